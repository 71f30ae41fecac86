#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs them.
#
#   scripts/fuzz.sh [-j N] [minutes] [target]   fuzz each target (or one) for
#                                                the given minutes (default 1),
#                                                N at a time (default 1)
#   scripts/fuzz.sh --replay [target]           run the committed corpora once,
#                                                no fuzzing: a regression check
#   scripts/fuzz.sh --corpus [target]           remake the committed corpora:
#                                                the inputs that found faults
#                                                plus the seeds that reach the
#                                                most code (libFuzzer's merge)
#
# Seeds are made here from our own writers (the built hoppelkiste --pack)
# and the peer tools (7z, zip, bsdtar, bzip2, lbzip2, xz). After a fuzzing
# run each target's executions, coverage (cov/ft) and findings are printed;
# findings are kept in build-fuzz/findings/<target>/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bdir="$root/build-fuzz"
all_targets=(bzip2 lzma2 sevenz_header zip_dir charset unpack)

mode=fuzz
jobs=1
minutes=1
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --replay) mode=replay ;;
    --corpus) mode=corpus ;;
    -j) jobs="$2"; shift ;;
    -j*) jobs="${1#-j}" ;;
    [0-9]*) minutes="$1" ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) only="$1" ;;
  esac
  shift
done
targets=("${all_targets[@]}")
if [ -n "$only" ]; then
  printf '%s\n' "${all_targets[@]}" | grep -qx "$only" || { echo "unknown target: $only" >&2; exit 2; }
  targets=("$only")
fi

say() { printf '[fuzz] %s\n' "$*" >&2; }

# ---- Build ------------------------------------------------------------------
build_targets() {
  # shellcheck source=scripts/deps.sh
  source "$root/scripts/deps.sh"
  hoki_install "${hoki_packages[@]}"
  # The top-level project with HOKI_FUZZ: the engine and the targets only.
  if ! grep -qs '^HOKI_FUZZ:BOOL=ON' "$bdir/CMakeCache.txt"; then
    rm -rf "$bdir/CMakeCache.txt" "$bdir/CMakeFiles"
    CC=clang CXX=clang++ cmake -S "$root" -B "$bdir" -G Ninja -DHOKI_FUZZ=ON \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  fi
  cmake --build "$bdir" -j "$(nproc)" >&2
}

# Sanitizer settings for every run: stop at the first report, with a trace.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# ---- Seeds ------------------------------------------------------------------
# Writes the seed corpora to $bdir/seeds/<target>/.
make_seeds() {
  local s="$bdir/seeds" w="$bdir/seed-work"
  rm -rf "$s" "$w"
  mkdir -p "$w/src/Ordner/leer" "$w/arc"
  for t in "${all_targets[@]}"; do mkdir -p "$s/$t"; done
  # A small tree: text, noise, runs, an empty file, a link, names beyond ASCII.
  head -c 3000 /dev/urandom > "$w/src/Ordner/noise.bin"
  for i in $(seq 1 120); do echo "Zeile $i: Hoppelkiste packt und entpackt"; done > "$w/src/Ordner/text.txt"
  head -c 30000 /dev/zero | tr '\0' 'a' > "$w/src/Ordner/runs.txt"
  : > "$w/src/Ordner/leer.txt"
  printf 'Grüße\n' > "$w/src/Ordner/Grüße.txt"
  ln -s text.txt "$w/src/Ordner/verweis"
  # A small x86 program, for the branch converter.
  head -c 12000 /usr/bin/true > "$w/src/Ordner/prog"

  local bin="$root/build/hoppelkiste"
  if [ ! -x "$bin" ]; then
    # shellcheck source=scripts/build.sh
    (source "$root/scripts/build.sh" && hoki_build >&2)
  fi
  local fmt
  for fmt in zip 7z tar.gz tar.xz tar.zst tar.bz2 tar.lz4 tar; do
    "$bin" --pack "$w/arc/own.$fmt" "$w/src/Ordner" > /dev/null
  done
  "$bin" --pack "$w/arc/own-enc.zip" "$w/src/Ordner" --password secret > /dev/null
  (
    cd "$w/src"
    7z a -bd -t7z "$w/arc/p7.7z" Ordner > /dev/null
    7z a -bd -t7z -mf=BCJ -mhc=off "$w/arc/p7-bcj.7z" Ordner > /dev/null
    7z a -bd -t7z -psecret -mhe=on "$w/arc/p7-enc.7z" Ordner > /dev/null
    7z a -bd -tzip -mem=AES256 -psecret "$w/arc/p7-aes.zip" Ordner > /dev/null
    7z a -bd -tzip -mem=ZipCrypto -psecret "$w/arc/p7-zc.zip" Ordner > /dev/null
    zip -qry "$w/arc/zip.zip" Ordner
    bsdtar -cf "$w/arc/bsd.tar" Ordner
    bsdtar -czf "$w/arc/bsd.tar.gz" Ordner
    bsdtar -cJf "$w/arc/bsd.tar.xz" Ordner
    bsdtar --format=pax -cjf "$w/arc/bsd-pax.tar.bz2" Ordner
  )
  bzip2 -1 -c "$w/arc/bsd.tar" > "$w/arc/bzip2.tar.bz2"
  lbzip2 -1 -c "$w/arc/bsd.tar" > "$w/arc/lbzip2.tar.bz2"
  xz -c "$w/arc/bsd.tar" > "$w/arc/xz.tar.xz"
  head -c $(( $(stat -c %s "$w/arc/bsd.tar") - 1024 )) "$w/arc/bsd.tar" > "$w/arc/no-end-marker.tar"

  local f n=0
  # unpack: flags (bit 0 password, bit 1 two volumes), cut position, archive.
  for f in "$w"/arc/*; do
    n=$((n + 1))
    { printf '\000\000\000'; cat "$f"; } > "$s/unpack/$n-$(basename "$f")"
    case "$f" in *enc*|*aes*|*-zc*) { printf '\001\000\000'; cat "$f"; } > "$s/unpack/$n-pw-$(basename "$f")" ;; esac
  done
  { printf '\002\020\000'; cat "$w/arc/own.tar.gz"; } > "$s/unpack/split-own.tar.gz"
  # bzip2: mode byte (bit 0: repair CRCs), stream.
  for f in "$w"/arc/*.bz2; do { printf '\000'; cat "$f"; } > "$s/bzip2/$(basename "$f")"; done
  printf 'Hase' | bzip2 -c > "$w/tiny.bz2"
  { printf '\001'; cat "$w/tiny.bz2"; } > "$s/bzip2/tiny-repair"
  head -c 3000 "$w/src/Ordner/text.txt" | bzip2 -c > "$w/small.bz2"
  { printf '\001'; cat "$w/small.bz2"; } > "$s/bzip2/small-repair"
  cat "$w/tiny.bz2" "$w/small.bz2" > "$w/two.bz2"
  { printf '\000'; cat "$w/two.bz2"; } > "$s/bzip2/two-streams"
  # lzma2: flags (bit 0 x86, bits 1-3 dictionary: 4 = 64 KiB), read seed, declared size, raw stream.
  local raw="$w/raw"
  mkdir -p "$raw"
  head -c 200000 "$w/arc/bsd.tar" | xz --format=raw --lzma2=preset=1,dict=64KiB -c > "$raw/tar"
  xz --format=raw --lzma2=preset=1,dict=64KiB -c < "$w/src/Ordner/noise.bin" > "$raw/noise"
  xz --format=raw --x86 --lzma2=preset=1,dict=64KiB -c < "$w/src/Ordner/prog" > "$raw/prog-x86"
  # Two streams joined as the 7z writer joins blocks: a dictionary reset inside.
  { head -c -1 "$raw/tar"; cat "$raw/noise"; } > "$raw/joined"
  for f in tar noise joined; do { printf '\010\001\002\003\004\000\000\000'; cat "$raw/$f"; } > "$s/lzma2/$f"; done
  { printf '\011\005\006\007\010\000\000\000'; cat "$raw/prog-x86"; } > "$s/lzma2/prog-x86"
  # sevenz_header: flag 1 and a whole archive; flag 0 and a bare streams header.
  for f in "$w"/arc/*.7z; do { printf '\001'; cat "$f"; } > "$s/sevenz_header/$(basename "$f")"; done
  python3 - "$w/arc/p7-bcj.7z" "$s/sevenz_header/streams-bcj" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
off, size = struct.unpack_from('<QQ', b, 12)
h = b[32 + off:32 + off + size]
if h[:2] == b'\x01\x04':  # a plain header: Header, MainStreamsInfo, then the streams
    open(sys.argv[2], 'wb').write(b'\x00' + h[2:])
PY
  # zip_dir: the archives as they are.
  for f in "$w"/arc/*.zip; do cp "$f" "$s/zip_dir/"; done
  # charset: locale byte, then names, one per line, in a few code pages.
  local cp names='Grüße/Café.txt
Отчёт за май.doc
Документы/план.txt
中文文件.txt
報告書.doc
보고서.hwp
Příloha č. 1.doc
Müşteri listesi.xls'
  for cp in CP437 CP850 CP866 CP1251 CP932 CP936 CP949 CP950 CP852 CP857 UTF-8; do
    { printf '\000'; printf '%s\n' "$names" | iconv -c -f UTF-8 -t "$cp"; } > "$s/charset/$cp" 2> /dev/null || true
  done
  rm -rf "$w"
}

# ---- Runs -------------------------------------------------------------------
# One target for the given minutes; prints one line of results.
run_target() {
  local t="$1" secs=$(( minutes * 60 ))
  local work="$bdir/work/$t" found="$bdir/findings/$t" log="$bdir/logs/$t.log"
  mkdir -p "$work" "$found" "$(dirname "$log")"
  local dirs=("$work" "$bdir/seeds/$t")
  [ -d "$root/tests/fuzz/corpus/$t" ] && dirs+=("$root/tests/fuzz/corpus/$t")
  "$bdir/fuzz_$t" -max_total_time="$secs" -timeout=25 -rss_limit_mb=3072 -max_len=1048576 \
    -print_final_stats=1 -artifact_prefix="$found/" "${dirs[@]}" > "$log" 2>&1 || true
  local execs cov ft faults
  execs=$(awk '/stat::number_of_executed_units/ { print $NF }' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  faults=$(find "$found" -type f | wc -l)
  printf '%-14s executions %-10s cov %-6s ft %-7s findings %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$faults"
}

# Every committed input of a target once: 0 when none of them fails.
replay_target() {
  local t="$1" dir="$root/tests/fuzz/corpus/$t"
  [ -d "$dir" ] || { say "$t: no corpus"; return 0; }
  local n
  n=$(find "$dir" -type f | wc -l)
  if "$bdir/fuzz_$t" -runs=0 -timeout=60 -rss_limit_mb=3072 "$dir" > "$bdir/logs/replay-$t.log" 2>&1; then
    printf '%-14s %s inputs replayed, no finding\n' "$t" "$n"
  else
    printf '%-14s FAILED (log: %s)\n' "$t" "$bdir/logs/replay-$t.log"
    tail -n 30 "$bdir/logs/replay-$t.log" >&2
    return 1
  fi
}

# The committed corpus of a target anew: inputs that found faults (named
# fault-*) stay; of the seeds and the old corpus only those that add coverage.
corpus_target() {
  local t="$1" dir="$root/tests/fuzz/corpus/$t" next="$bdir/corpus-next/$t"
  rm -rf "$next"
  mkdir -p "$next" "$dir"
  find "$dir" -maxdepth 1 -type f -name 'fault-*' -exec cp {} "$next/" \;
  "$bdir/fuzz_$t" -merge=1 -timeout=60 -rss_limit_mb=3072 "$next" "$dir" "$bdir/seeds/$t" \
    > "$bdir/logs/merge-$t.log" 2>&1
  find "$dir" -maxdepth 1 -type f ! -name 'fault-*' -delete
  find "$next" -maxdepth 1 -type f ! -name 'fault-*' -exec cp {} "$dir/" \;
  printf '%-14s %s inputs, %s bytes\n' "$t" "$(find "$dir" -type f | wc -l)" "$(du -sb "$dir" | cut -f1)"
}

build_targets
mkdir -p "$bdir/logs"
case "$mode" in
  replay)
    status=0
    for t in "${targets[@]}"; do replay_target "$t" || status=1; done
    exit $status
    ;;
  corpus)
    make_seeds
    for t in "${targets[@]}"; do corpus_target "$t"; done
    ;;
  fuzz)
    make_seeds
    say "fuzzing ${targets[*]} for $minutes min each, $jobs at a time"
    running=0
    for t in "${targets[@]}"; do
      run_target "$t" &
      running=$((running + 1))
      if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
    done
    wait
    ;;
esac
