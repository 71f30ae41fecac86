#!/usr/bin/env bash
# 7z on folders whose content repeats across files, against 7-Zip at its
# normal level on the same cores: size, wall time, CPU time and peak memory
# of packing, and the time of unpacking our archive against `7z x` of its
# own (7-Zip's exit code is not looked at: it reports the links of
# /usr/include and the locale folder that point outside them as errors and
# skips them). The corpora are built once from files every Debian 12 machine with
# the build dependencies has, into the bench cache:
#   headers-backends  /usr/include + two compiler back-ends of one GCC build
#   backends          the two back-ends alone (cc1, cc1plus)
#   backend           one of them (cc1)
#   python-twice      two copies of /usr/lib/python3/dist-packages, 200 files
#                     of the second one changed, + /usr/share/locale/de
#   locale            /usr/share/locale/de alone
#   mixed             the benchmark corpus of bench/compare.sh, when built
#   bench/repeats.sh [corpus names…]   (default: all)
# Environment: HOKI_BIN (default build/hoppelkiste), HOKI_BENCH_RUNS
# (default 3; medians are shown).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${HOKI_BIN:-$here/build/hoppelkiste}"
runs="${HOKI_BENCH_RUNS:-3}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/hoppelkiste-bench"
n=$(nproc)
gcc_dir=$(dirname "$(gcc -print-prog-name=cc1)")

[ -x "$bin" ] || { echo "program not found: $bin (build first or set HOKI_BIN)" >&2; exit 2; }
for tool in 7z /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

# Changes `count` files of a tree in place, always the same ones: a line in
# the middle of every k-th Python file (in name order) is rewritten.
change_files() {  # folder, count
  local all k i=0 f
  mapfile -t all < <(find "$1" -type f -name '*.py' -size +2k | sort)
  k=$(( ${#all[@]} / $2 )); [ "$k" -ge 1 ] || k=1
  for ((i = 0; i < ${#all[@]} && i / k < $2; i += k)); do
    f=${all[$i]}
    sed -i "$(( $(wc -l < "$f") / 2 + 1 ))s/.*/# changed in the second copy ($i)/" "$f"
  done
}

build() {  # name, folder
  local name="$1" c="$2"
  echo "building $name in $c" >&2
  rm -rf "$c.tmp"
  mkdir -p "$c.tmp"
  case "$name" in
    headers-backends)
      cp -a /usr/include "$c.tmp/include"
      cp "$gcc_dir/cc1" "$gcc_dir/cc1plus" "$c.tmp/" ;;
    backends) cp "$gcc_dir/cc1" "$gcc_dir/cc1plus" "$c.tmp/" ;;
    backend) cp "$gcc_dir/cc1" "$c.tmp/" ;;
    python-twice)
      cp -a /usr/lib/python3/dist-packages "$c.tmp/a"
      cp -a /usr/lib/python3/dist-packages "$c.tmp/b"
      change_files "$c.tmp/b" 200
      cp -a /usr/share/locale/de "$c.tmp/locale-de" ;;
    locale) cp -a /usr/share/locale/de "$c.tmp/locale-de" ;;
    *) echo "unknown corpus: $name" >&2; exit 2 ;;
  esac
  mv "$c.tmp" "$c"
}

corpus_of() {  # name: prints the folder, builds it first when needed
  local c
  if [ "$1" = mixed ]; then
    c="$cache/corpus"
    [ -d "$c" ] || { echo "run bench/compare.sh once to build the mixed corpus" >&2; return 1; }
  else
    c="$cache/repeats/$1"
    [ -d "$c" ] || build "$1" "$c"
  fi
  echo "$c"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs two commands in turn, `runs` times each (A B A B …, so that a drift
# of the machine's speed hits both alike); prints for each the median wall
# seconds, CPU seconds and peak resident MB, on one line.
measure() {  # command A, command B
  local i c
  : >"$work/a"; : >"$work/b"
  for ((i = 0; i < runs; i++)); do
    for c in a b; do
      sync
      local cmd="$1"; [ "$c" = b ] && cmd="$2"
      /usr/bin/time -f '%e %U %S %M' -o "$work/t" bash -c "$cmd" >/dev/null 2>&1 || { echo "failed: $cmd" >&2; return 1; }
      awk '{printf "%s %.2f %.0f\n", $1, $2 + $3, $4 / 1024}' "$work/t" >>"$work/$c"
    done
  done
  for c in a b; do
    sort -n "$work/$c" | awk '{w[NR]=$1; c[NR]=$2; m[NR]=$3} END {i=int((NR+1)/2); printf "%s %s %s ", w[i], c[i], m[i]}'
  done
  echo
}

printf '%-17s %10s %10s %6s | %6s %6s %6s | %6s %6s | %5s %5s | %6s %6s %6s\n' corpus ours_KB 7z_KB size \
  ours_s 7z_s time ours_cpu 7z_cpu ours_MB 7z_MB x_ours x_7z x_time
for name in ${*:-headers-backends backends backend python-twice locale mixed}; do
  c=$(corpus_of "$name") || continue
  parent=$(dirname "$c")
  base=$(basename "$c")
  rm -f "$work/ours.7z" "$work/peer.7z"
  read -r ow oc om pw pc pm < <(measure "rm -f '$work/ours.7z'; '$bin' --pack '$work/ours.7z' '$c' --format 7z --strength 1" \
                                       "rm -f '$work/peer.7z'; cd '$parent' && 7z a -t7z -mx5 -mmt$n '$work/peer.7z' '$base'")
  os=$(stat -c %s "$work/ours.7z")
  ps=$(stat -c %s "$work/peer.7z")
  read -r xo _ _ xp _ _ < <(measure "rm -rf '$work/x'; '$bin' --unpack '$work/ours.7z' '$work/x'" \
                                   "rm -rf '$work/x'; 7z x -snld -y -mmt$n -o'$work/x' '$work/peer.7z'; true")
  rm -rf "$work/x"
  awk -v name="$name" -v os="$os" -v ps="$ps" -v ow="$ow" -v pw="$pw" -v oc="$oc" -v pc="$pc" -v om="$om" \
      -v pm="$pm" -v xo="$xo" -v xp="$xp" 'BEGIN {
    printf "%-17s %10d %10d %6.3f | %6.2f %6.2f %6.2f | %6.1f %6.1f | %5d %5d | %6.2f %6.2f %6.2f\n",
      name, os / 1000, ps / 1000, os / ps, ow, pw, ow / pw, oc, pc, om, pm, xo, xp, xo / xp }'
done
