#!/usr/bin/env bash
# CPU cost of the idle program: starts it in a private Xvfb (optionally with
# openbox), waits until it has settled, then reads its CPU time from /proc
# over a measuring window and prints the share of one core it used, for the
# program and for the X server beside it.
#   bench/idle_cost.sh [seconds (default 20)] [--wm]
# For the floor beneath it (SDL, GL and X for an empty loop of the same
# rate): cmake --build build --target idle_floor, then run this script with
# HOKI_BIN=build/idle_floor.
# Environment: HOKI_BIN (default build/hoppelkiste), HOKI_IDLE_SETTLE
# (seconds before measuring, default 6), HOKI_IDLE_THREADS=1 (CPU time per
# thread as well). Extra environment for the program
# (say HOKI_SLEEP_AFTER=3) is passed through.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${HOKI_BIN:-$here/build/hoppelkiste}"
secs="${1:-20}"
wm="${2:-}"
settle="${HOKI_IDLE_SETTLE:-6}"
for tool in Xvfb xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
[ -x "$bin" ] || { echo "program not found: $bin" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

n=$((300 + RANDOM % 200))
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xpid=$!
pids+=("$xpid")
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if [ "$wm" = --wm ]; then
  openbox >"$work/wm.log" 2>&1 &
  pids+=($!)
  sleep 1
fi

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$bin" >"$work/app.out" 2>&1 &
app=$!
pids+=("$app")
sleep "$settle"
kill -0 "$app" 2>/dev/null || { echo "the program ended early:" >&2; cat "$work/app.out" >&2; exit 1; }

# CPU time in nanoseconds summed over all threads (the scheduler's own
# accounting; the clock-tick figures of /proc/<pid>/stat are too coarse for
# a process that runs in short bursts).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
per_thread() { for t in /proc/"$1"/task/*; do echo "$(cat "$t/comm") $(cut -d' ' -f1 "$t/schedstat")"; done; }
[ -n "${HOKI_IDLE_THREADS:-}" ] && per_thread "$app" > "$work/threads0"
a0=$(cpu_ns "$app") x0=$(cpu_ns "$xpid") t0=$(date +%s.%N)
sleep "$secs"
a1=$(cpu_ns "$app") x1=$(cpu_ns "$xpid") t1=$(date +%s.%N)
if [ -n "${HOKI_IDLE_THREADS:-}" ]; then
  per_thread "$app" | paste -d' ' "$work/threads0" - | awk '{printf "  thread %-16s %8.1f ms\n", $1, ($4 - $2) / 1e6}'
fi
awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v t0="$t0" -v t1="$t1" -v wm="${wm:-none}" 'BEGIN {
  t = t1 - t0
  printf "idle over %.1f s (window manager: %s): program %.2f %% of one core, X server %.2f %%\n",
         t, wm == "--wm" ? "openbox" : "none", 100 * a / 1e9 / t, 100 * x / 1e9 / t
}'
