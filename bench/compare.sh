#!/usr/bin/env bash
# Speed, size and memory of `--pack`, `--unpack` and the checksum step beside
# the usual command-line tools, on the same data in the same run:
#   bench/compare.sh [--only tar|zip|7z|unpack|hash] [folder]
# Without a folder a mixed corpus (text, source code, binaries, already
# compressed files; about 170 MB) is built once in the user's cache folder,
# and for the ZIP section one single 200 MB file of concatenated corpus
# pieces beside it. Every measurement runs ours and its peers alternately
# (the order rotates from run to run) and shows the medians. Sections:
#   tar     the tar family at strength 1 against pigz, zstd, xz, lbzip2, lz4, tar
#   zip     ZIP at strength 1 against `zip -6` (one thread) and `7z -tzip -mx5`,
#           on the corpus and on the single file; ZIP with a password against
#           ZIP without one and against 7-Zip's AES-256 ZIP
#   7z      7z at strength 1 against `7z -mx5` and `tar | xz -5`; strength 2
#           (memory only) on a quarter of the corpus
#   unpack  `--unpack` of the corpus archive of every format we write
#           against `bsdtar -xf` and `7z x`; a 7-Zip archive with a password
#           (-mhe=on) against the same without one
#   hash    a 1 GB tar with its checksums against `tar`, then `md5sum & sha256sum`
#   window  ZIP packing through the window (`--pack-dialog` + Enter) against
#           `--pack` on the corpus (bench/window_pack.sh; needs Xvfb)
# Environment: HOKI_BIN (the program; default build/hoppelkiste),
# HOKI_BENCH_RUNS (default 3), HOKI_BENCH_FORMATS (tar section; default
# "tar.gz tar.zst tar.xz tar.bz2 tar.lz4 tar").
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${HOKI_BIN:-$here/build/hoppelkiste}"
runs="${HOKI_BENCH_RUNS:-3}"
formats="${HOKI_BENCH_FORMATS:-tar.gz tar.zst tar.xz tar.bz2 tar.lz4 tar}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/hoppelkiste-bench"
n=$(nproc)
mb=1000000

only=all
if [ "${1:-}" = --only ]; then
  only="${2:-}"
  shift 2 || true
fi
case "$only" in
  all | tar | zip | 7z | unpack | hash | window) ;;
  *) echo "usage: $0 [--only tar|zip|7z|unpack|hash|window] [folder]" >&2; exit 2 ;;
esac
wanted() { [ "$only" = all ] || [ "$only" = "$1" ]; }

[ -x "$bin" ] || { echo "program not found: $bin (build first or set HOKI_BIN)" >&2; exit 2; }
for tool in tar pigz zstd xz lbzip2 lz4 zip 7z bsdtar md5sum sha256sum /usr/bin/time; do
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
  local c="$1"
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

# Concatenates the files of a folder in a fixed shuffled order (so text,
# code, binaries and compressed data alternate) until `bytes` are written.
build_single() {  # folder, bytes, output
  local src="$1" bytes="$2" out="$3"
  echo "building $out" >&2
  find "$src" -type f -print0 | sort -z | shuf -z --random-source=<(yes) > "$out.list"
  # Repeats the list until `head` has enough; then cat dies of SIGPIPE and
  # xargs reports it, which ends the loop.
  while xargs -0 cat < "$out.list"; do :; done 2>/dev/null | head -c "$bytes" > "$out.tmp" || true
  rm -f "$out.list"
  mv "$out.tmp" "$out"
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
echo "corpus: $corpus, $((total / mb)) MB; $n cores; $runs runs each; strength 1 unless shown" >&2
cat "$(command -v tar)" > /dev/null
tar -cf - -C "$parent" "$name" > /dev/null  # warm the page cache

# Runs a command under /usr/bin/time; prints "seconds peak_kB cpu_seconds".
measure() {  # command text
  /usr/bin/time -f '%e %M %U %S' -o "$work/time" bash -c "$1" > "$work/stdout" 2> "$work/stderr" ||
    { echo "failed: $1" >&2; cat "$work/stderr" >&2; return 1; }
  awk '{ print $1, $2, $3 + $4 }' "$work/time"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One contest: side 0 is ours, sides 1.. are peers. Each side is a command
# and the file or folder it produces (removed before every run). All sides
# run `runs` times; run r starts with side r-1 (modulo the side count), so
# every side goes first now and then. A side whose command fails is marked
# and left out of the rows. Results per side in the arrays below (medians).
sides_cmd=() sides_out=() sides_label=()
res_t=() res_h=() res_m=() res_c=() res_s=() res_ok=()
side() { sides_cmd+=("$1"); sides_out+=("$2"); sides_label+=("$3"); }
contest() {
  local k=${#sides_cmd[@]} r j i secs kb cpu
  local -a t h m c
  for ((i = 0; i < k; i++)); do t[i]="" h[i]="" m[i]="" c[i]="" res_s[i]=0 res_ok[i]=1; done
  for ((r = 0; r < runs; r++)); do
    for ((j = 0; j < k; j++)); do
      i=$(((r + j) % k))
      [ "${res_ok[i]}" = 1 ] || continue
      rm -rf "${sides_out[@]}"
      if ! read -r secs kb cpu < <(measure "${sides_cmd[i]}" || echo fail); then res_ok[i]=0; continue; fi
      [ "$secs" = fail ] && { res_ok[i]=0; continue; }
      t[i]+=" $secs" m[i]+=" $kb" c[i]+=" $cpu"
      h[i]+=" $(sed -n 's/^Pruefsummen: \([0-9.]*\) s$/\1/p' "$work/stdout" | grep . || echo 0)"
      res_s[i]=$(du -sb "${sides_out[i]}" 2>/dev/null | cut -f1 || echo 0)
    done
  done
  rm -rf "${sides_out[@]}"
  for ((i = 0; i < k; i++)); do
    [ "${res_ok[i]}" = 1 ] || continue
    # shellcheck disable=SC2086
    res_t[i]=$(median ${t[i]}) res_h[i]=$(median ${h[i]}) res_m[i]=$(median ${m[i]}) res_c[i]=$(median ${c[i]})
  done
}
clear_sides() { sides_cmd=() sides_out=() sides_label=() res_t=() res_h=() res_m=() res_c=() res_s=() res_ok=(); }

header() {
  printf '%-16s %7s %6s %7s %-20s %6s %7s %7s %7s %7s %6s %6s\n' "$1" ours_s hash_s peer_s peer \
         ratio ratio_nh size peak_MB peer_MB cpu_us cpu_pr
}
# One row: ours against side i.
row() {  # label, side index
  local i=$2
  if [ "${res_ok[i]}" != 1 ]; then
    printf '%-16s %7.2f %6.2f %7s %-20s (peer failed or cannot)\n' "$1" "${res_t[0]}" "${res_h[0]}" - \
           "${sides_label[i]}"
    return
  fi
  awk -v f="$1" -v o="${res_t[0]}" -v h="${res_h[0]}" -v p="${res_t[i]}" -v l="${sides_label[i]}" \
      -v so="${res_s[0]}" -v sp="${res_s[i]}" -v m="${res_m[0]}" -v pm="${res_m[i]}" \
      -v co="${res_c[0]}" -v cp="${res_c[i]}" 'BEGIN {
    printf "%-16s %7.2f %6.2f %7.2f %-20s %6.3f %7.3f %7.4f %7.1f %7.1f %7.2f %6.2f\n", f, o, h, p, l,
           (p > 0 ? o / p : 0), (p > 0 ? (o - h) / p : 0), (sp > 0 ? so / sp : 0), m / 1024, pm / 1024, co, cp }'
}
# One row per peer side.
rows() {  # label
  local i
  if [ "${res_ok[0]}" != 1 ]; then printf '%-16s ours failed\n' "$1"; return; fi
  for ((i = 1; i < ${#sides_cmd[@]}; i++)); do row "$1" "$i"; done
}
# Only the row of the fastest peer that succeeded.
best_row() {  # label
  local i best=0
  if [ "${res_ok[0]}" != 1 ]; then printf '%-16s ours failed\n' "$1"; return; fi
  for ((i = 1; i < ${#sides_cmd[@]}; i++)); do
    [ "${res_ok[i]}" = 1 ] || continue
    if [ "$best" = 0 ] || awk -v a="${res_t[i]}" -v b="${res_t[best]}" 'BEGIN { exit !(a < b) }'; then best=$i; fi
  done
  if [ "$best" = 0 ]; then printf '%-16s (no peer succeeded)\n' "$1"; return; fi
  row "$1" "$best"
}
legend() {
  echo "ratio: ours / peer time, our checksum step included; ratio_nh: (ours - checksum time) / peer time;" \
       "size: our bytes / peer bytes; peak_MB / peer_MB: largest resident set of ours / of the peer's" \
       "biggest process; cpu_us / cpu_pr: user + system seconds of ours / of the peer (all medians)" >&2
}

# Tar family ---------------------------------------------------------------
# The peers' tar lists names sorted, as ours does, so that sizes compare the
# compressors and not the order of the files.
tar_peer() {  # format, output
  case "$1" in
    tar.gz)  echo "tar --sort=name -cf - -C '$parent' '$name' | pigz -6 -p $n > '$2'" ;;
    tar.zst) echo "tar --sort=name -cf - -C '$parent' '$name' | zstd -q -6 -T$n > '$2'" ;;
    tar.xz)  echo "tar --sort=name -cf - -C '$parent' '$name' | xz -6 -T$n > '$2'" ;;
    tar.bz2) echo "tar --sort=name -cf - -C '$parent' '$name' | lbzip2 -6 -n $n > '$2'" ;;
    tar.lz4) echo "tar --sort=name -cf - -C '$parent' '$name' | lz4 -q -5 > '$2'" ;;
    tar)     echo "tar --sort=name -cf '$2' -C '$parent' '$name'" ;;
  esac
}
tar_label() {
  case "$1" in
    tar.gz) echo "pigz -6 -p $n" ;; tar.zst) echo "zstd -6 -T$n" ;; tar.xz) echo "xz -6 -T$n" ;;
    tar.bz2) echo "lbzip2 -6 -n $n" ;; tar.lz4) echo "lz4 -5" ;; tar) echo "tar" ;;
  esac
}
section_tar() {
  echo "== tar family: --pack against the stream tools"
  header format
  local fmt
  for fmt in $formats; do
    clear_sides
    side "'$bin' --pack '$work/out.$fmt' '$corpus' --format $fmt" "$work/out.$fmt" ours
    side "$(tar_peer "$fmt" "$work/out.peer")" "$work/out.peer" "$(tar_label "$fmt")"
    contest
    rows "$fmt"
  done
}

# ZIP ----------------------------------------------------------------------
section_zip() {
  local single="$cache/single-200mb.bin"
  [ "$corpus" = "$cache/corpus" ] || single="$work/single-200mb.bin"
  [ -f "$single" ] || { mkdir -p "$(dirname "$single")"; build_single "$corpus" $((200 * mb)) "$single"; }
  cat "$single" > /dev/null
  echo "== ZIP, strength 1 (deflate 6): corpus and the single file $(basename "$single")," \
       "$(($(stat -c %s "$single") / mb)) MB"
  header input
  clear_sides
  side "'$bin' --pack '$work/out.zip' '$corpus' --format zip --strength 1" "$work/out.zip" ours
  side "cd '$parent' && zip -6 -r -q -y '$work/peer.zip' '$name'" "$work/peer.zip" "zip -6"
  side "cd '$parent' && 7z a -tzip -mx5 -mmt=$n '$work/peer7.zip' '$name'" "$work/peer7.zip" "7z -tzip -mx5 -mmt$n"
  contest
  rows "zip corpus"
  clear_sides
  local dir base
  dir="$(dirname "$single")" base="$(basename "$single")"
  side "'$bin' --pack '$work/out.zip' '$single' --format zip --strength 1" "$work/out.zip" ours
  side "cd '$dir' && zip -6 -q '$work/peer.zip' '$base'" "$work/peer.zip" "zip -6"
  side "cd '$dir' && 7z a -tzip -mx5 -mmt=$n '$work/peer7.zip' '$base'" "$work/peer7.zip" "7z -tzip -mx5 -mmt$n"
  contest
  rows "zip single"
  clear_sides
  side "'$bin' --pack '$work/out.zip' '$corpus' --format zip --strength 1 --password Moehre-42" \
       "$work/out.zip" ours
  side "'$bin' --pack '$work/plain.zip' '$corpus' --format zip --strength 1" "$work/plain.zip" "ours, no password"
  side "cd '$parent' && 7z a -tzip -mem=AES256 -pMoehre-42 -mx5 -mmt=$n '$work/peer7.zip' '$name'" \
       "$work/peer7.zip" "7z -tzip AES256 -mx5"
  contest
  rows "zip AES corpus"
  aes_floor
}

# The least a password can cost on this machine: every encrypted file gets
# its own salt and keys from PBKDF2-HMAC-SHA1 (1000 iterations, 4 output
# blocks: 8000 runs of the SHA-1 block function), at the best rate OpenSSL's
# SHA-1 reaches here. Added to the CPU time of the run without a password and
# spread over all cores, that gives a lower bound for the time ratio above
# with the checksum step on both sides (ratio; the plain run's CPU time
# includes its checksum step).
aes_floor() {
  command -v openssl > /dev/null && [ "${res_ok[1]}" = 1 ] || return 0
  local files kbps
  files=$(find "$corpus" -type f | wc -l)
  kbps=$(openssl speed -evp sha1 -seconds 1 -bytes 16384 2>/dev/null | awk '$1 == "sha1" { sub(/k$/, "", $2); print $2 }')
  [ -n "$kbps" ] || return 0
  awk -v f="$files" -v k="$kbps" -v c="${res_c[1]}" -v t="${res_t[1]}" -v n="$n" 'BEGIN {
    d = f * 8000 * 64 / (k * 1000)
    printf "  key derivation alone: %d files x 8000 SHA-1 blocks at %.0f MB/s = %.2f s of CPU;\n", f, k / 1000, d
    printf "  with the %.2f s of CPU of the run without a password on %d cores: ratio at least %.3f" \
           " (when both runs met the machine at the same speed)\n", c, n, (c + d) / (n * t)
  }'
}

# 7z -----------------------------------------------------------------------
section_7z() {
  echo "== 7z: --format 7z against 7z and tar | xz"
  header input
  clear_sides
  side "'$bin' --pack '$work/out.7z' '$corpus' --format 7z --strength 1" "$work/out.7z" ours
  side "cd '$parent' && 7z a -t7z -mx5 -mmt=$n '$work/peer.7z' '$name'" "$work/peer.7z" "7z -mx5 -mmt$n"
  side "tar --sort=name -cf - -C '$parent' '$name' | xz -5 -T$n > '$work/peer.tar.xz'" "$work/peer.tar.xz" "tar | xz -5 -T$n"
  contest
  rows "7z s1 corpus"
  # Strength 2 (64 MiB dictionary, one thread per 192 MiB block) is slow;
  # a quarter of the corpus (every fourth file) shows its memory and speed.
  local slice="$work/slice/$name"
  mkdir -p "$slice"
  (cd "$corpus" && find . -type f -print0 | sort -z | awk -v RS='\0' -v ORS='\0' 'NR % 4 == 1' |
     xargs -0 cp --parents -t "$slice" --)
  cat "$(command -v 7z)" > /dev/null
  echo "   strength 2 on every fourth corpus file: $(($(du -sb "$slice" | cut -f1) / mb)) MB"
  clear_sides
  side "'$bin' --pack '$work/out.7z' '$slice' --format 7z --strength 2" "$work/out.7z" ours
  side "tar --sort=name -cf - -C '$work/slice' '$name' | xz -9 -T$n > '$work/peer.tar.xz'" "$work/peer.tar.xz" "tar | xz -9 -T$n"
  contest
  rows "7z s2 quarter"
  rm -rf "$work/slice"
}

# Unpacking ----------------------------------------------------------------
section_unpack() {
  echo "== unpacking the corpus archives (packed by us at strength 1)"
  local fmt a
  mkdir -p "$work/arch"
  for fmt in zip 7z tar.gz tar.zst tar.xz tar.bz2 tar.lz4 tar; do
    "$bin" --pack "$work/arch/corpus.$fmt" "$corpus" --format "$fmt" > /dev/null
  done
  echo "   every peer per format, then (best) the fastest of them"
  header format
  local tool
  for fmt in zip 7z tar.gz tar.zst tar.xz tar.bz2 tar.lz4 tar; do
    a="$work/arch/corpus.$fmt"
    clear_sides
    side "'$bin' --unpack '$a' '$work/x.ours'" "$work/x.ours" ours
    side "mkdir '$work/x.bsd' && bsdtar -xf '$a' -C '$work/x.bsd'" "$work/x.bsd" "bsdtar -xf"
    case "$fmt" in
      zip | 7z | tar) side "7z x -y '$a' -o'$work/x.7z'" "$work/x.7z" "7z x" ;;
      tar.lz4) ;;  # p7zip reads no LZ4
      *) side "set -o pipefail; 7z x -so '$a' | 7z x -si -ttar -y -o'$work/x.7z'" "$work/x.7z" "7z x -so | 7z x -si" ;;
    esac
    # The format's own parallel (or fastest) stream tool feeding tar.
    case "$fmt" in
      tar.gz) tool="pigz -d -c -p $n" ;;
      tar.zst) tool="zstd -d -c -q -T$n" ;;
      tar.xz) tool="xz -d -c -T$n" ;;
      tar.bz2) tool="lbzip2 -d -c -n $n" ;;
      tar.lz4) tool="lz4 -d -c -q" ;;
      *) tool="" ;;
    esac
    [ -n "$tool" ] && side "set -o pipefail; mkdir '$work/x.pipe' && $tool '$a' | tar -xf - -C '$work/x.pipe'" \
      "$work/x.pipe" "${tool%% *} -d | tar -x"
    contest
    rows "$fmt"
    best_row "$fmt (best)"
  done
  # A password-protected 7z (names encrypted too) against the same archive
  # without a password, both made by 7-Zip and unpacked by us.
  (cd "$parent" && 7z a -bd -mx=1 -mmt=$n -pMoehre-42 -mhe=on "$work/arch/aes.7z" "$name" > /dev/null &&
   7z a -bd -mx=1 -mmt=$n "$work/arch/plain.7z" "$name" > /dev/null)
  clear_sides
  side "'$bin' --unpack '$work/arch/aes.7z' '$work/x.aes' --password Moehre-42" "$work/x.aes" ours
  side "'$bin' --unpack '$work/arch/plain.7z' '$work/x.plain'" "$work/x.plain" "ours, no password"
  contest
  rows "7z AES (7-Zip)"
  rm -rf "$work/arch"
}

# Checksums ----------------------------------------------------------------
section_hash() {
  local big="$work/big.bin" single="$cache/single-200mb.bin" i
  local need=$((2200 * mb)) free
  free=$(($(df -B1 --output=avail "$work" | tail -1)))
  if [ "$free" -lt $((need + 2000 * mb)) ]; then
    echo "== checksums: skipped, only $((free / mb)) MB free" >&2
    return
  fi
  [ -f "$single" ] || single="$work/single-200mb.bin"
  [ -f "$single" ] || build_single "$corpus" $((200 * mb)) "$single"
  for i in 1 2 3 4 5; do cat "$single"; done > "$big"
  echo "== checksums: a tar of a $(($(stat -c %s "$big") / mb)) MB file with its MD5 and SHA-256"
  echo "   ours: --pack --format tar, whose digests are taken while the archive is written (hash_s: the"
  echo "   wait for them after the last byte); peer: tar, then md5sum & sha256sum of the archive in parallel"
  header input
  clear_sides
  side "'$bin' --pack '$work/big.tar' '$big' --format tar" "$work/big.tar" ours
  side "tar -cf '$work/peer.tar' -C '$work' big.bin && { md5sum '$work/peer.tar' > '$work/sums' &
        sha256sum '$work/peer.tar' > '$work/sums.2'; wait; }" "$work/peer.tar" "tar + md5sum & sha256sum"
  contest
  rows "tar+sums 1 GB"
  rm -f "$big" "$work/big.tar" "$work/peer.tar" "$work/sums" "$work/sums.2"
}

wanted tar && section_tar
wanted zip && section_zip
wanted 7z && section_7z
wanted unpack && section_unpack
wanted hash && section_hash
if wanted window; then
  echo "== packing through the window"
  HOKI_BIN="$bin" HOKI_BENCH_RUNS="$runs" "$here/bench/window_pack.sh" "$corpus"
fi
legend
