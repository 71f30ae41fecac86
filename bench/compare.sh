#!/usr/bin/env bash
# Packing speed, size and memory of `--pack` beside the usual command-line
# tools, on the same data in the same run:
#   bench/compare.sh [folder]
# Without a folder a mixed corpus (text, source code, binaries, already
# compressed files; about 170 MB) is built once in the user's cache folder.
# Each format is packed three times by us and by its peer, alternating, and
# the medians are shown. Environment: HOKI_BIN (the program; default
# build/hoppelkiste), HOKI_BENCH_RUNS (default 3), HOKI_BENCH_FORMATS
# (default "tar.gz tar.zst tar.xz tar.bz2 tar.lz4 tar").
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${HOKI_BIN:-$here/build/hoppelkiste}"
runs="${HOKI_BENCH_RUNS:-3}"
formats="${HOKI_BENCH_FORMATS:-tar.gz tar.zst tar.xz tar.bz2 tar.lz4 tar}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/hoppelkiste-bench"
n=$(nproc)

[ -x "$bin" ] || { echo "program not found: $bin (build first or set HOKI_BIN)" >&2; exit 2; }
for tool in tar pigz zstd xz lbzip2 lz4 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/deps.sh installs it)" >&2; exit 2; }
done

# Copies files from `find` output (size path) until `budget` bytes are taken.
take() {  # budget, target folder; reads "size<TAB>path" lines
  local budget="$1" dest="$2" size path got=0
  mkdir -p "$dest"
  while IFS=$'\t' read -r size path; do
    [ "$got" -ge "$budget" ] && break
    local rel="${path#/}"
    mkdir -p "$dest/$(dirname "$rel")"
    cp -P -- "$path" "$dest/$rel" 2>/dev/null && got=$((got + size))
  done
  echo "  $(basename "$dest"): $((got / 1000000)) MB" >&2
}

build_corpus() {
  local c="$1" mb=1000000
  echo "building the corpus in $c" >&2
  rm -rf "$c.tmp"
  mkdir -p "$c.tmp"
  # Source code: headers and Python modules.
  find /usr/include /usr/lib/python3* -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.py' \) \
       -printf '%s\t%p\n' 2>/dev/null | sort -k2 | take $((50 * mb)) "$c.tmp/quelltext" || true
  # Text: manual pages and change logs, unpacked.
  mkdir -p "$c.tmp/text"
  local got=0 f i=0
  while IFS= read -r f; do
    [ "$got" -ge $((40 * mb)) ] && break
    i=$((i + 1))
    zcat -- "$f" > "$c.tmp/text/$i-$(basename "${f%.gz}")" 2>/dev/null || continue
    got=$((got + $(stat -c %s "$c.tmp/text/$i-$(basename "${f%.gz}")")))
  done < <(find /usr/share/man /usr/share/doc -type f -name '*.gz' 2>/dev/null | sort)
  echo "  text: $((got / mb)) MB" >&2
  # Binaries: shared libraries.
  find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -size +200k -size -8M -printf '%s\t%p\n' 2>/dev/null |
    sort -k2 | take $((45 * mb)) "$c.tmp/binaer" || true
  # Already compressed: packages, compressed documents, pictures, fonts.
  find /var/cache/apt/archives /usr/share -type f \( -name '*.deb' -o -name '*.gz' -o -name '*.xz' \
       -o -name '*.png' -o -name '*.jpg' -o -name '*.woff2' -o -name '*.zip' \) -size +20k \
       -printf '%s\t%p\n' 2>/dev/null | sort -k2 | take $((30 * mb)) "$c.tmp/komprimiert" || true
  mv "$c.tmp" "$c"
}

if [ $# -ge 1 ]; then
  corpus="$(cd "$1" && pwd)"
else
  corpus="$cache/corpus"
  [ -d "$corpus" ] || build_corpus "$corpus"
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/hoki-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
parent="$(dirname "$corpus")"
name="$(basename "$corpus")"
total=$(du -sb "$corpus" | cut -f1)
echo "corpus: $corpus, $((total / 1000000)) MB; $n cores; $runs runs each; strength 1" >&2
cat "$(command -v tar)" > /dev/null
tar -cf - -C "$parent" "$name" > /dev/null  # warm the page cache

peer_command() {  # format, output
  case "$1" in
    tar.gz)  echo "tar -cf - -C '$parent' '$name' | pigz -6 -p $n > '$2'" ;;
    tar.zst) echo "tar -cf - -C '$parent' '$name' | zstd -q -6 -T$n > '$2'" ;;
    tar.xz)  echo "tar -cf - -C '$parent' '$name' | xz -6 -T$n > '$2'" ;;
    tar.bz2) echo "tar -cf - -C '$parent' '$name' | lbzip2 -6 -n $n > '$2'" ;;
    tar.lz4) echo "tar -cf - -C '$parent' '$name' | lz4 -q -5 > '$2'" ;;
    tar)     echo "tar -cf '$2' -C '$parent' '$name'" ;;
  esac
}
peer_label() {
  case "$1" in
    tar.gz) echo "pigz -6 -p $n" ;; tar.zst) echo "zstd -6 -T$n" ;; tar.xz) echo "xz -6 -T$n" ;;
    tar.bz2) echo "lbzip2 -6 -n $n" ;; tar.lz4) echo "lz4 -5" ;; tar) echo "tar" ;;
  esac
}

# Runs a command under /usr/bin/time; prints "seconds peak_kB cpu_seconds".
measure() {  # command text
  /usr/bin/time -f '%e %M %U %S' -o "$work/time" bash -c "$1" > "$work/stdout" 2> "$work/stderr" ||
    { echo "failed: $1" >&2; cat "$work/stderr" >&2; return 1; }
  awk '{ print $1, $2, $3 + $4 }' "$work/time"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-8s %8s %7s %8s %-15s %6s %7s %8s %8s %7s %7s\n' format ours_s hash_s peer_s peer ratio size peak_MB peer_MB cpu_us cpu_pr
for fmt in $formats; do
  ours_t=() hash_t=() peer_t=() ours_m=() peer_m=() ours_c=() peer_c=()
  ours_size=0 peer_size=0
  for ((r = 1; r <= runs; r++)); do
    for side in $( ((r % 2)) && echo "ours peer" || echo "peer ours"); do
      rm -f "$work"/out.*
      if [ "$side" = ours ]; then
        read -r secs kb cpu < <(measure "'$bin' --pack '$work/out.$fmt' '$corpus' --format $fmt")
        ours_t+=("$secs")
        ours_c+=("$cpu")
        ours_m+=("$kb")
        hash_t+=("$(sed -n 's/^Pruefsummen: \([0-9.]*\) s$/\1/p' "$work/stdout")")
        ours_size=$(stat -c %s "$work/out.$fmt")
      else
        read -r secs kb cpu < <(measure "$(peer_command "$fmt" "$work/out.peer")")
        peer_t+=("$secs")
        peer_m+=("$kb")
        peer_c+=("$cpu")
        peer_size=$(stat -c %s "$work/out.peer")
      fi
    done
  done
  mo=$(median "${ours_t[@]}"); mh=$(median "${hash_t[@]}"); mp=$(median "${peer_t[@]}")
  mm=$(median "${ours_m[@]}"); mpm=$(median "${peer_m[@]}"); mco=$(median "${ours_c[@]}"); mcp=$(median "${peer_c[@]}")
  # The time ratio leaves out our checksum step, which the peers do not do.
  awk -v f="$fmt" -v o="$mo" -v h="$mh" -v p="$mp" -v l="$(peer_label "$fmt")" \
      -v so="$ours_size" -v sp="$peer_size" -v m="$mm" -v co="$mco" -v cp="$mcp" -v pm="$mpm" 'BEGIN {
    printf "%-8s %8.2f %7.2f %8.2f %-15s %6.3f %7.4f %8.1f %8.1f %7.2f %7.2f\n", f, o, h, p, l,
           (p > 0 ? (o - h) / p : 0), (sp > 0 ? so / sp : 0), m / 1024, pm / 1024, co, cp }'
done
echo "ratio: (ours - checksum time) / peer time; size: our bytes / peer bytes; peak_MB / peer_MB:" \
     "largest resident set of ours / of the peer's biggest process; cpu_us / cpu_pr: user + system" \
     "seconds of ours / of the peer pipeline (all medians)" >&2
