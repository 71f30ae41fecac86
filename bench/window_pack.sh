#!/usr/bin/env bash
# Packing through the window against packing on the command line, same input,
# same run: `--pack-dialog <folder>` then Enter (main window visible, the
# scene animating) against `--pack <folder>.zip <folder>`, both ZIP at
# strength 1, alternated, medians of HOKI_BENCH_RUNS (default 3).
#   bench/window_pack.sh <folder>
# The archive is written next to the folder (<folder>.zip) and removed again.
# The window's time runs from the Enter key to the archive in place (ratio),
# and to the log line of the finished job (result_s: a pack shorter than
# 2.5 s shows its scene for 2.5 s, so use a folder that takes longer); the
# command line's is its wall time less its checksum step (the window computes
# checksums afterwards, on the hasher). Needs Xvfb, openbox, xdotool, xwininfo.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${HOKI_BIN:-$here/build/hoppelkiste}"
runs="${HOKI_BENCH_RUNS:-3}"
src="$(cd "${1:?usage: $0 <folder>}" && pwd)"
for tool in Xvfb openbox xdotool xdpyinfo xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/hoki-window.XXXXXX")"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; rm -f "${out:-}"; }
trap cleanup EXIT

d=$((300 + RANDOM % 200))
while [ -e /tmp/.X$d-lock ]; do d=$((d + 1)); done
export DISPLAY=:$d
Xvfb ":$d" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
log="$XDG_CONFIG_HOME/Hoppelkiste/Hoppelkiste.log"

# The window puts the archive next to the folder, under the folder's name.
out="$src.zip"
[ -e "$out" ] && { echo "$out exists already; move it away first" >&2; exit 2; }

cli_once() {
  rm -f "$out"
  local start end hash
  start=$(date +%s.%N)
  hash=$("$bin" --pack "$out" "$src" | awk '/^Pruefsummen:/ { print $2 }')
  end=$(date +%s.%N)
  echo "$end - $start - $hash" | bc -l
}

# The main window: the visible one named Hoppelkiste that is not the pet
# (the pet's window has an alpha channel, depth 32).
main_window() {
  xdotool search --onlyvisible --name '^Hoppelkiste$' | while read -r w; do
    [ "$(xwininfo -id "$w" | awk '/Depth:/ {print $NF}')" != 32 ] && echo "$w"; done | head -n1
}

window_once() {
  rm -f "$out" "$log"
  "$bin" --pack-dialog "$src" >/dev/null 2>&1 & local app=$!
  local main="" t0 t1 t2
  for _ in $(seq 300); do
    grep -q "Bereit zum Packen" "$log" 2>/dev/null && main=$(main_window) && [ -n "$main" ] && break
    sleep 0.05
  done
  [ -n "$main" ] || { echo "no main window" >&2; kill "$app"; return 1; }
  sleep 0.5
  t0=$(date +%s.%N)
  xdotool windowactivate --sync "$main" key Return
  # Enter that reached no window starts nothing: that run is given up.
  if ! timeout 10 grep -m1 -q "Packe " <(tail -F -n +1 "$log" 2>/dev/null); then
    echo "the pack did not start" >&2; kill -TERM "$app"; wait "$app" || true; return 1
  fi
  # The archive is renamed into place when the engine is done. Waiting for
  # it must not cost the machine what the command line's run does not pay:
  # no process per look, and a pause is a read from a pipe nobody writes to.
  local nap waited=0
  exec {nap}<> <(:)
  until [ -e "$out" ]; do
    kill -0 "$app" 2>/dev/null || { echo "the program ended early" >&2; return 1; }
    ((++waited < 90000)) || { echo "no archive after 15 minutes" >&2; kill -TERM "$app"; return 1; }
    read -r -t 0.01 -u "$nap" _ || true
  done
  t1=$(date +%s.%N)
  exec {nap}<&-
  # The result line follows: a pack shorter than 2.5 s keeps its scene for
  # 2.5 s while the main window is open (by design), so this time has that floor.
  timeout 900 grep -m1 -q "Fertig nach" <(tail -F -n +1 "$log" 2>/dev/null) ||
    { echo "no result line" >&2; kill -TERM "$app"; wait "$app" || true; return 1; }
  t2=$(date +%s.%N)
  kill -TERM "$app"; wait "$app" || true
  echo "$(echo "$t1 - $t0" | bc -l) $(echo "$t2 - $t0" | bc -l)"
}

# A window run that failed is left out (and said on stderr).
add_window_run() {
  local t
  if t=$(window_once) && [ -n "$t" ]; then win+=("${t% *}"); res+=("${t#* }"); fi
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cli=() win=() res=()
for ((r = 0; r < runs; r++)); do
  if ((r % 2 == 0)); then cli+=("$(cli_once)"); add_window_run; else add_window_run; cli+=("$(cli_once)"); fi
done
[ "${#win[@]}" -gt 0 ] || { echo "no window run finished" >&2; exit 1; }
c=$(median "${cli[@]}") w=$(median "${win[@]}") e=$(median "${res[@]}")
printf '%-28s %9s %9s %8s %7s\n' input archive_s result_s cli_s ratio
printf '%-28s %9.2f %9.2f %8.2f %7.3f\n' "window pack (zip s1)" "$w" "$e" "$c" "$(echo "$w / $c" | bc -l)"
