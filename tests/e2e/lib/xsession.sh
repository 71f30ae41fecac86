# Shared by the UI tests: a scratch folder with clean-up, a private X server
# and a scratch home for the program.

LOG=/dev/null

# X clients that can block for good: "xdotool ... --sync" waits for a window
# that may never become active, and import hangs when its window goes away
# while it reads. Every call is bounded, so a hang fails instead of stalling.
xdotool() { timeout 20 xdotool "$@"; }
import() { timeout 20 import "$@"; }
xwininfo() { timeout 10 xwininfo "$@"; }
xprop() { timeout 10 xprop "$@"; }
# Ends the test with a message and, when there is one, the program's log.
fail() { echo "FAIL: $*"; [ -f "${WORK:-}/app.out" ] && { echo "--- app.out"; tail -n 20 "$WORK/app.out"; }; [ -f "$LOG" ] && { echo "--- log"; cat "$LOG"; }; exit 1; }

ui_workspace() {  # WORK, removed at exit after every process in PIDS ended
  WORK=$(mktemp -d)
  PIDS=()
  trap ui_cleanup EXIT
}
ui_cleanup() {  # SIGTERM, then SIGKILL for what is still there after 10 s
  local p _
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for _ in $(seq 100); do
    for p in "${PIDS[@]}"; do kill -0 "$p" 2>/dev/null && break; p=; done
    [ -z "$p" ] && break
    sleep 0.1
  done
  for p in "${PIDS[@]}"; do kill -KILL "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$WORK"
}

start_xvfb() {  # a free display number, an Xvfb on it (HOKI_XVFB_SIZE, default 1280x800), DISPLAY exported
  N=$((40 + RANDOM % 200))
  while [ -e /tmp/.X$N-lock ] || [ -e /tmp/.X11-unix/X$N ]; do N=$((N + 1)); done
  export DISPLAY=:$N
  Xvfb :$N -screen 0 "${HOKI_XVFB_SIZE:-1280x800}x24" -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb :$N startet nicht"
}

scratch_home() {  # HOME, configuration and runtime folders inside WORK; LOG
  export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY HOKI_XP HOKI_HOVER HOKI_SLEEP_AFTER SNAP HOKI_FOLDER HOKI_SAVE
  LOG=$XDG_CONFIG_HOME/Hoppelkiste/Hoppelkiste.log
}

start_openbox() {  # a window manager on DISPLAY, waited for
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
}

# The program under test ($BIN) with arguments; its log starts afresh. A
# Ctrl+C of the test run must not reach it first (INT restored to default).
APP=0
start_app() { rm -f "$LOG"; env --default-signal=INT "$BIN" "$@" >"$WORK/app.out" 2>&1 & APP=$!; PIDS+=($APP); }
# Ends it with SIGTERM: it must exit with 0, and no text it drew may have
# left its card (the program logs each one).
stop_app() {
  kill -TERM "$APP"
  local rc=0
  wait "$APP" || rc=$?
  [ "$rc" = 0 ] || fail "Exit-Code $rc nach SIGTERM"
  if grep -q "Text ausserhalb seiner Karte" "$LOG" 2>/dev/null; then
    fail "Text ausserhalb seiner Karte: $(grep "ausserhalb" "$LOG" | head -n3)"
  fi
  return 0
}
wait_for() {  # condition, what (up to 30 s); CASE, when set, names the case
  for _ in $(seq 300); do eval "$1" && return 0; sleep 0.1; done
  fail "$2${CASE:+ ($CASE)}"
}
in_log() { grep -qF -- "$1" "$LOG" 2>/dev/null; }
# SDL's windows carry the class "hoppelkiste" (GTK's "Hoppelkiste"); of
# those the pet window is the one with an alpha channel.
sdl_windows() {
  local w
  for w in $(xdotool search --onlyvisible --classname '^hoppelkiste$' 2>/dev/null); do
    xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"hoppelkiste"$' && echo "$w"
  done
}
main_id() { sdl_windows | while read -r w; do
  [ "$(xwininfo -id "$w" | awk '/Depth:/ {print $NF}')" != 32 ] && echo "$w"; done | head -n1; }
pet_id() { sdl_windows | while read -r w; do
  [ "$(xwininfo -id "$w" | awk '/Depth:/ {print $NF}')" = 32 ] && echo "$w"; done | head -n1; }
# A screenshot of the main window into $SHOTS/<name>.png; it must not be blank.
shot_main() {
  local f="$SHOTS/$1.png" m colours
  m=$(main_id)
  [ -n "$m" ] || fail "kein Hauptfenster fuer $1"
  import -window "$m" "$f" 2>/dev/null || fail "import $1"
  colours=$(convert "$f" -format %k info:)
  [ "${colours:-0}" -ge 200 ] || fail "$1: Fenster leer ($colours Farben)"
}
keys() { local m; m=$(main_id); [ -n "$m" ] || fail "kein Hauptfenster fuer Tasten"; xdotool windowactivate --sync "$m" key "$@"; }

# Where the main window's buttons are, as the program laid them out: with
# HOKI_LAYOUT_LOG set it logs "Knoepfe <mode>: id@x,y,w,h ..." in window
# coordinates whenever they change.
# A mode is its number, or ANY_MODE for the newest line of any mode.
ANY_MODE='[0-9]*'
buttons() { grep -o "Knoepfe $1:.*" "$LOG" 2>/dev/null | tail -n1; }  # mode
has_button() { buttons "$1" | grep -qE " $2@"; }                       # mode, id
place_of() {  # mode, id: "x,y,w,h" of that button, empty when it is not there
  local p
  p=$(buttons "$1" | grep -oE " $2@[-0-9]+,[-0-9]+,[0-9]+,[0-9]+" | tail -n1)
  echo "${p#* $2@}"
}
click_at() {  # "x,y,w,h" in window coordinates: clicks its middle
  local x y w h m
  IFS=, read -r x y w h <<<"$1"
  m=$(main_id)
  xdotool windowactivate --sync "$m" mousemove --window "$m" $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.3
}
click_id() {  # mode, id: clicks that button (a long log line may still be on its way: asks again)
  local place=""
  for _ in $(seq 50); do place=$(place_of "$1" "$2"); [ -n "$place" ] && break; sleep 0.1; done
  [ -n "$place" ] || fail "Knopf $2 nicht da${CASE:+ ($CASE)}: $(buttons "$1")"
  click_at "$place"
}
