# Shared by the UI tests: a scratch folder with clean-up, a private X server
# and a scratch home for the program, the usual start of a test, and the
# program started, stopped and waited for. The windows themselves (finding,
# clicking, screenshots) are in xwindows.sh, sourced at the end.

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

need_tools() {  # commands: the test is skipped (exit 0) when one is missing
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool fehlt"; exit 0; }
  done
}

# The usual start: WORK, Xvfb, openbox (not with --no-wm) and a scratch home.
# With a name, SHOTS is $HOKI_UI_SHOTS or ui-shots/<name> beside $BIN, made.
ui_session() {  # [--no-wm] [shots name]
  local wm=1
  [ "${1:-}" = --no-wm ] && { wm=0; shift; }
  ui_workspace
  start_xvfb
  [ "$wm" = 1 ] && start_openbox
  scratch_home
  if [ -n "${1:-}" ]; then
    SHOTS=${HOKI_UI_SHOTS:-$(dirname "$BIN")/ui-shots/$1}
    mkdir -p "$SHOTS"
  fi
}

# The settings tool built beside the program: TOOL, and setting KEY prints
# the value saved for KEY.
use_settings_tool() {
  TOOL=$(dirname "$BIN")/tests/hoki_settings_tool
  [ -x "$TOOL" ] || fail "$TOOL fehlt"
}
setting() { "$TOOL" --print | sed -n "s/^$1=//p"; }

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

# shellcheck source=lib/xwindows.sh
source "$(dirname "${BASH_SOURCE[0]}")/xwindows.sh"
