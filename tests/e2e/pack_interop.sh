#!/usr/bin/env bash
# Archives written by `--pack` against the independent tools: each format is
# decompressed by its own command-line tool and extracted by bsdtar to a tree
# identical to the source; split parts join to the archive; the printed
# checksums match md5sum and sha256sum; refusals leave nothing behind.
set -u
bin="$1"
# shellcheck source=lib/cli.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
export LC_ALL=C.UTF-8

for tool in gzip bzip2 xz zstd lz4 bsdtar md5sum sha256sum; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing (scripts/deps.sh installs it)"; exit 0; }
done

# The source: links (to a file and to a folder), an empty folder, hidden
# files, non-ASCII names, an empty file and data crossing the 1 MiB and
# 4 MiB chunk borders (compressible and not).
src="$t/Quelle"
mkdir -p "$src/leerer Ordner" "$src/a/b" "$src/.versteckt"
printf 'Grüße aus der Packstube\n' > "$src/Umlaute äöü ß.txt"
printf 'テスト\n' > "$src/日本語.txt"
: > "$src/leer.txt"
printf 'psst\n' > "$src/.versteckt/.datei"
head -c 1500000 /dev/urandom > "$src/a/zufall.bin"
yes 'Hase Kiste Moehre 0123456789' | head -c 4500000 > "$src/a/b/text.txt"
ln -s "Umlaute äöü ß.txt" "$src/verweis"
ln -s a/b "$src/ordnerverweis"
ln -s fehlt "$src/ins leere"

same_tree() {  # extracted folder, description
  if ! diff -r --no-dereference "$src" "$1" > "$t/diff" 2>&1; then
    say_fail "$2: tree differs"; head -20 "$t/diff"; return
  fi
  local l
  for l in verweis ordnerverweis "ins leere"; do
    [ -L "$1/$l" ] && [ "$(readlink "$1/$l")" = "$(readlink "$src/$l")" ] || say_fail "$2: link $l"
  done
  [ -d "$1/leerer Ordner" ] || say_fail "$2: empty folder missing"
}

# The four lines of a successful pack; checks them against the archive.
check_output() {  # stdout file, archive path, description
  local out="$1" arc="$2" what="$3"
  [ "$(wc -l < "$out")" = 4 ] || { say_fail "$what: expected 4 lines"; cat "$out"; }
  grep -qE '^Pruefsummen: [0-9]+\.[0-9]{2} s$' "$out" || say_fail "$what: checksum time line"
  grep -qE "^$(printf '%s' "$arc" | sed 's/[.[\*^$]/\\&/g'): 9 Dateien, [0-9]+ -> $(stat -c %s "$arc") Bytes, [0-9]+ Kerne$" "$out" ||
    { say_fail "$what: summary line"; cat "$out"; }
  [ "$(sed -n 3p "$out")" = "MD5     $(md5sum < "$arc" | cut -d' ' -f1)" ] || say_fail "$what: MD5"
  [ "$(sed -n 4p "$out")" = "SHA-256 $(sha256sum < "$arc" | cut -d' ' -f1)" ] || say_fail "$what: SHA-256"
}

declare -A decompress=(
  [tar]="cat" [tar.gz]="gzip -dc" [tar.bz2]="bzip2 -dc" [tar.xz]="xz -dc"
  [tar.zst]="zstd -dcq" [tar.lz4]="lz4 -dcq"
)
for fmt in tar tar.gz tar.xz tar.zst tar.bz2 tar.lz4; do
  for strength in 0 2; do
    arc="$t/out/s$strength.$fmt"
    mkdir -p "$t/out"
    if ! "$bin" --pack "$arc" "$src" --strength "$strength" > "$t/stdout" 2> "$t/stderr"; then
      say_fail "$fmt/$strength: pack failed"; cat "$t/stderr"; continue
    fi
    check_output "$t/stdout" "$arc" "$fmt/$strength"
    ${decompress[$fmt]} "$arc" > "$t/plain.tar" || { say_fail "$fmt/$strength: ${decompress[$fmt]} rejects it"; continue; }
    rm -rf "$t/x" && mkdir "$t/x"
    bsdtar -xf "$t/plain.tar" -C "$t/x" || { say_fail "$fmt/$strength: bsdtar rejects it"; continue; }
    same_tree "$t/x/Quelle" "$fmt/$strength"
  done
done
# The format comes from the name; nothing temporary stays.
ls "$t/out" | grep -q '\.part$' && say_fail "a .part file was left"
# gzip's own integrity check sees one member with the right CRC and length.
gzip -tv "$t/out/s2.tar.gz" 2>&1 | grep -q OK || say_fail "gzip -t"
# Our own bzip2 encoder against every bzip2 reader at hand: bzip2's and
# lbzip2's integrity checks, 7-Zip's and libarchive's (bsdtar) decoders.
for s in 0 2; do
  bz="$t/out/s$s.tar.bz2"
  bzip2 -t "$bz" || say_fail "bzip2 -t s$s"
  if command -v lbzip2 >/dev/null; then lbzip2 -t "$bz" || say_fail "lbzip2 -t s$s"; fi
  if command -v 7z >/dev/null; then 7z t "$bz" >/dev/null || say_fail "7z t s$s"; fi
  [ "$(bsdtar -tf "$bz" | wc -l)" -ge 14 ] || say_fail "bsdtar -tf s$s"
done

# Split: the parts concatenate to the archive; checksums are the whole's.
"$bin" --pack "$t/split/teile.tar.zst" "$src" --split 0.5 > "$t/stdout" 2> "$t/stderr" &&
  say_fail "pack into a missing folder succeeded"
mkdir -p "$t/split"
if "$bin" --pack "$t/split/teile.tar.zst" "$src" --split 0.5 --strength 0 > "$t/stdout" 2> "$t/stderr"; then
  n=$(ls "$t/split" | wc -l)
  [ "$n" -ge 3 ] || say_fail "split: only $n parts"
  ls "$t/split" | grep -qvE '^teile\.tar\.zst\.[0-9]{3}$' && say_fail "split: unexpected names: $(ls "$t/split")"
  grep -qE "^$t/split/teile\.tar\.zst\.001: 9 Dateien, [0-9]+ -> [0-9]+ Bytes, [0-9]+ Kerne, $n Teile$" "$t/stdout" ||
    { say_fail "split summary"; cat "$t/stdout"; }
  for f in "$t/split"/teile.tar.zst.*; do
    [ "$f" = "$t/split/teile.tar.zst.$(printf %03d "$n")" ] || [ "$(stat -c %s "$f")" = 500000 ] || say_fail "split: $f size"
  done
  cat "$t/split"/teile.tar.zst.* > "$t/joined.tar.zst"
  [ "$(sed -n 3p "$t/stdout")" = "MD5     $(md5sum < "$t/joined.tar.zst" | cut -d' ' -f1)" ] || say_fail "split MD5"
  [ "$(sed -n 4p "$t/stdout")" = "SHA-256 $(sha256sum < "$t/joined.tar.zst" | cut -d' ' -f1)" ] || say_fail "split SHA-256"
  rm -rf "$t/x" && mkdir "$t/x"
  zstd -dcq "$t/joined.tar.zst" | bsdtar -xf - -C "$t/x" && same_tree "$t/x/Quelle" "split" || say_fail "split: joined archive unreadable"
else
  say_fail "split pack failed"; cat "$t/stderr"
fi

# Refusals: exit 1, "Fehler: …" on stderr, nothing written.
mkdir -p "$t/leer"
expect_refusal() {  # description, arguments…
  local what="$1"; shift
  "$bin" --pack "$@" > "$t/stdout" 2> "$t/stderr"
  local rc=$?
  [ "$rc" = 1 ] || say_fail "$what: exit $rc, wanted 1"
  grep -q '^Fehler: ' "$t/stderr" || { say_fail "$what: no error line"; cat "$t/stderr"; }
  [ -z "$(ls -A "$t/leer")" ] || { say_fail "$what: left $(ls -A "$t/leer")"; rm -rf "$t/leer"/*; }
}
expect_refusal "password with tar.gz" "$t/leer/p.tar.gz" "$src" --password geheim
expect_refusal "missing input" "$t/leer/n.tar" "$t/gibt-es-nicht"
expect_refusal "missing target folder" "$t/leer/fehlt/x.tar" "$src"
grep -q 'No such file or directory\|Datei oder Verzeichnis nicht gefunden' "$t/stderr" || say_fail "system message missing: $(cat "$t/stderr")"
expect_refusal "split too small" "$t/leer/k.tar" "$src" --split 0.01
grep -q 'Teilgroesse zu klein' "$t/stderr" || say_fail "split size message: $(cat "$t/stderr")"

# A missing input next to a real one fails the pack and is named: an archive
# without it would look complete.
expect_refusal "missing input beside a real one" "$t/leer/teil.tar" "$t/gibt-es-nicht" "$src/leer.txt"
grep -qF "$t/gibt-es-nicht: " "$t/stderr" || say_fail "missing input not named: $(cat "$t/stderr")"

if [ "$fail" = 0 ]; then echo "pack_interop: all checks passed"; fi
exit "$fail"
