#!/usr/bin/env bash
# CPU cost of the idle program: starts it in a private Xvfb (optionally with
# openbox), waits until it has settled, then reads its CPU time from /proc
# over a measuring window and prints the share of one core it used, for the
# program and for the X server beside it.
#   bench/idle_cost.sh [seconds (default 20)] [--wm]
# For the floor beneath it (SDL, GL and X for an empty loop of the same
# rate): cmake --build build --target idle_floor, then run this script with
# HOKI_BIN=build/idle_floor.
# HOKI_IDLE_BESIDE=<program> (the floor, say) runs a second program at the
# same time in a display of its own and prints its figure beside ours: on a
# machine whose speed drifts from minute to minute only figures taken in the
# same window compare.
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

# Starts a private Xvfb (and openbox when asked) and in it the program $1 with
# a home of its own; sets xpid and app.
launch() {
  local prog="$1" tag="$2" n
  n=$((300 + RANDOM % 200))
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb-$tag.log" 2>&1 &
  xpid=$!
  pids+=("$xpid")
  for _ in $(seq 100); do DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  if [ "$wm" = --wm ]; then
    DISPLAY=":$n" openbox >"$work/wm-$tag.log" 2>&1 &
    pids+=($!)
    sleep 1
  fi
  local home="$work/home-$tag"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  DISPLAY=":$n" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
    "$prog" >"$work/app-$tag.out" 2>&1 &
  app=$!
  pids+=("$app")
}

launch "$bin" main
main_x=$xpid main_app=$app
beside_app=
if [ -n "${HOKI_IDLE_BESIDE:-}" ]; then
  [ -x "$HOKI_IDLE_BESIDE" ] || { echo "program not found: $HOKI_IDLE_BESIDE" >&2; exit 2; }
  launch "$HOKI_IDLE_BESIDE" beside
  beside_x=$xpid beside_app=$app
fi
sleep "$settle"
for a in $main_app $beside_app; do
  kill -0 "$a" 2>/dev/null || { echo "a program ended early:" >&2; cat "$work"/app-*.out >&2; exit 1; }
done

# CPU time in nanoseconds summed over all threads (the scheduler's own
# accounting; the clock-tick figures of /proc/<pid>/stat are too coarse for
# a process that runs in short bursts).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
per_thread() { for t in /proc/"$1"/task/*; do echo "$(cat "$t/comm") $(cut -d' ' -f1 "$t/schedstat")"; done; }
# Program and X server, and the same for the one beside when there is one.
watched=("$main_app" "$main_x")
[ -n "$beside_app" ] && watched+=("$beside_app" "$beside_x")
[ -n "${HOKI_IDLE_THREADS:-}" ] && per_thread "$main_app" > "$work/threads0"
before=() after=()
for p in "${watched[@]}"; do before+=("$(cpu_ns "$p")"); done
t0=$(date +%s.%N)
sleep "$secs"
for p in "${watched[@]}"; do after+=("$(cpu_ns "$p")"); done
t1=$(date +%s.%N)
if [ -n "${HOKI_IDLE_THREADS:-}" ]; then
  per_thread "$main_app" | paste -d' ' "$work/threads0" - | awk '{printf "  thread %-16s %8.1f ms\n", $1, ($4 - $2) / 1e6}'
fi
# Share of one core of watched process $1 over the window.
share() { awk -v d=$((after[$1] - before[$1])) -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", 100 * d / 1e9 / (t1 - t0) }'; }
echo "idle over $(awk -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", t1 - t0 }') s" \
     "(window manager: $([ "$wm" = --wm ] && echo openbox || echo none)):" \
     "program $(share 0) % of one core, X server $(share 1) %"
if [ -n "$beside_app" ]; then
  echo "  beside it, $(basename "$HOKI_IDLE_BESIDE"): $(share 2) % of one core, X server $(share 3) %"
fi
