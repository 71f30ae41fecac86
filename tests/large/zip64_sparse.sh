#!/usr/bin/env bash
# ZIP64 with real sizes: a sparse file of 4.3 GB (4 GiB + 12,345 bytes, with
# marker bytes at both ends) packed at strength 0 (fastest deflate) and at
# strength 1 with a password, then listed by unzip with its exact size, tested by 7z, read by
# python's zipfile (size and CRC) and unpacked by us with the marker bytes in
# place. Needs a few GB of free disk space and a few minutes, so it is not
# part of ./test.sh:
#   tests/large/zip64_sparse.sh [path to hoppelkiste]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BIN="${1:-$here/build/hoppelkiste}"
[ -x "$BIN" ] || { echo "program not found: $BIN" >&2; exit 2; }
for tool in unzip 7z python3 truncate; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zip64-sparse.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

SIZE=$((4 * 1024 * 1024 * 1024 + 12345))
mkdir "$WORK/in"
BIG="$WORK/in/gross.bin"
printf 'ANFANG' > "$BIG"
truncate -s $((SIZE - 4)) "$BIG"
printf 'ENDE' >> "$BIG"
[ "$(stat -c %s "$BIG")" = "$SIZE" ] || fail "sparse file has the wrong size"
echo "input: $SIZE bytes (sparse)"

check() {  # archive, password (may be empty)
  local zip="$1" pw="$2" listed
  listed=$(unzip -Z -l "$zip" | awk '$NF == "in/gross.bin" {print $4}')
  [ "$listed" = "$SIZE" ] || fail "unzip lists '$listed' bytes for in/gross.bin, expected $SIZE"
  if [ -n "$pw" ]; then
    7z t -bd "-p$pw" "$zip" > "$WORK/7z.log" || { cat "$WORK/7z.log"; fail "7z t $zip"; }
    7z t -bd -pfalsch "$zip" > /dev/null 2>&1 && fail "7z t accepted a wrong password"
  else
    7z t -bd "$zip" > "$WORK/7z.log" || { cat "$WORK/7z.log"; fail "7z t $zip"; }
    python3 - "$zip" "$SIZE" <<'PY' || fail "python zipfile $zip"
import sys, zipfile, zlib
path, size = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path) as z:
    info = z.getinfo("in/gross.bin")
    assert info.file_size == size, (info.file_size, size)
    crc = 0
    with z.open(info) as f:
        while True:
            block = f.read(1 << 24)
            if not block:
                break
            crc = zlib.crc32(block, crc)
    assert crc == info.CRC, (hex(crc), hex(info.CRC))
PY
  fi
  rm -rf "$WORK/out"
  local args=(--unpack "$zip" "$WORK/out")
  [ -n "$pw" ] && args+=(--password "$pw")
  "$BIN" "${args[@]}" > /dev/null || fail "our unpacker on $zip"
  local got="$WORK/out/in/gross.bin"
  [ "$(stat -c %s "$got")" = "$SIZE" ] || fail "unpacked size"
  [ "$(head -c 6 "$got")" = ANFANG ] && [ "$(tail -c 4 "$got")" = ENDE ] || fail "marker bytes"
  rm -rf "$WORK/out"
}

echo "strength 0"
"$BIN" --pack "$WORK/fast.zip" "$WORK/in" --format zip --strength 0 > /dev/null || fail "pack at strength 0"
check "$WORK/fast.zip" ""
rm -f "$WORK/fast.zip"

echo "deflated with a password (strength 1)"
"$BIN" --pack "$WORK/aes.zip" "$WORK/in" --format zip --strength 1 --password 'Moehre 4.3 GB' > /dev/null ||
  fail "pack with password"
check "$WORK/aes.zip" 'Moehre 4.3 GB'
echo PASS
