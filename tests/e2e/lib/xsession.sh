# Shared by the UI tests: a scratch folder with clean-up, a private X server
# and a scratch home for the program.

LOG=/dev/null
# Ends the test with a message and, when there is one, the program's log.
fail() { echo "FAIL: $*"; [ -f "$LOG" ] && { echo "--- log"; cat "$LOG"; }; exit 1; }

ui_workspace() {  # WORK, removed at exit after every process in PIDS ended
  WORK=$(mktemp -d)
  PIDS=()
  trap ui_cleanup EXIT
}
ui_cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$WORK"
}

start_xvfb() {  # a free display number, an Xvfb on it, DISPLAY exported
  N=$((40 + RANDOM % 200))
  while [ -e /tmp/.X$N-lock ] || [ -e /tmp/.X11-unix/X$N ]; do N=$((N + 1)); done
  export DISPLAY=:$N
  Xvfb :$N -screen 0 1280x800x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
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
