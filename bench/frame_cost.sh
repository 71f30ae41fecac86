#!/usr/bin/env bash
# What a frame costs: starts the program in a private X server with a window
# manager, its main window at 900 x 640, stages a large file, presses Enter
# and lets the packing scene run (tar.xz, strong, so the job outlasts the
# measurement), then quits and prints the UI thread's CPU time per frame
# (median and 95th percentile) for the main window in Busy and for the pet
# window beside it. Run once with SDL's software renderer (everything is
# drawn on the UI thread, so its CPU time is the whole cost) and once with
# the renderer SDL picks by default.
#   bench/frame_cost.sh [seconds of Busy to measure (default 10)]
# Environment: HOKI_BIN (default build/hoppelkiste).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=../tests/e2e/lib/xsession.sh
source "$here/tests/e2e/lib/xsession.sh"
BIN="${HOKI_BIN:-$here/build/hoppelkiste}"
TOOL="$here/build/tests/hoki_settings_tool"
secs="${1:-10}"
for tool in Xvfb xdotool xdpyinfo openbox; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
[ -x "$BIN" ] && [ -x "$TOOL" ] || { echo "build first (program or settings tool missing)" >&2; exit 2; }

ui_workspace
start_xvfb
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done

mkdir -p "$WORK/data/big"
# Text of random letters: xz works hard on it (raw noise it stores quickly),
# so the job outlasts the measurement.
head -c 120000000 /dev/urandom | base64 >"$WORK/data/big/noise.txt"

main_id() { xdotool search --onlyvisible --name '^Hoppelkiste$' | while read -r w; do
  [ "$(xwininfo -id "$w" | awk '/Depth:/ {print $NF}')" != 32 ] && echo "$w"; done | head -n1; }
wait_log() { for _ in $(seq 300); do grep -qF -- "$1" "$LOG" 2>/dev/null && return 0; sleep 0.1; done; fail "$2"; }

# One measurement: $1 the renderer ("" for SDL's choice), $2 "main" (stage
# through --pack-dialog, Enter, the main window's packing scene) or "pet"
# (the same, then the main window closed with Alt+F4 so that the job goes
# on behind the pet window's packing pose). Prints the Busy figure of that
# window.
measure() {
  local driver="$1" which="$2" app m
  rm -rf "$WORK/home" "$WORK/run" "$WORK"/data/big.*
  scratch_home
  "$TOOL" win_w=900 win_h=640 format=3 strength=2 >/dev/null || fail "settings"
  local envs=(HOKI_FRAME_STATS=1 LP_NUM_THREADS=0)
  [ -n "$driver" ] && envs+=(SDL_RENDER_DRIVER="$driver")
  env "${envs[@]}" "$BIN" --pack-dialog "$WORK/data/big" >"$WORK/app.out" 2>&1 &
  app=$!
  PIDS+=($app)
  wait_log "Bereit zum Packen" "no stage"
  for _ in $(seq 50); do m=$(main_id); [ -n "$m" ] && break; sleep 0.1; done
  [ -n "$m" ] || fail "no main window"
  sleep 1
  xdotool windowactivate --sync "$m" key Return
  wait_log "Packe " "the pack did not start"
  if [ "$which" = pet ]; then
    xdotool windowactivate --sync "$m" key alt+F4
    sleep 0.5
  fi
  sleep "$secs"
  grep -q "Fertig nach" "$LOG" && echo "warning: the job ended during the measurement" >&2
  kill -TERM "$app"
  wait "$app" 2>/dev/null
  local renderer figure
  renderer=$(grep -o "Renderer: .*" "$LOG" | head -n1 | cut -d' ' -f2)
  # The main window may draw with another renderer than the pet.
  [ "$which" = main ] && grep -q "Renderer Hauptfenster: " "$LOG" &&
    renderer=$(grep -o "Renderer Hauptfenster: .*" "$LOG" | head -n1 | cut -d' ' -f3)
  if [ "$which" = main ]; then
    figure=$(grep -o "Bildkosten Hauptfenster Busy: .*" "$LOG" | sed 's/.*Busy: //')
    printf '%-9s main window, Busy, 900x640:  %s\n' "$renderer" "${figure:-no frames}"
    grep -o "Bildkosten Hauptfenster [A-Z][a-z]*: .*" "$LOG" | grep -v Busy | sed 's/Bildkosten Hauptfenster /            (/; s/$/)/' 
  else
    figure=$(grep -o "Bildkosten Hasenfenster: .*" "$LOG" | sed 's/.*Hasenfenster: //')
    printf '%-9s pet window, packing:         %s\n' "$renderer" "${figure:-no frames}"
  fi
}

echo "UI thread CPU time per frame (llvmpipe drawing on the UI thread); target: main window Busy p95 <= 4 ms"
for driver in software ""; do
  measure "$driver" main
  measure "$driver" pet
done
