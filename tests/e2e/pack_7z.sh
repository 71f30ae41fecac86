#!/usr/bin/env bash
# 7z archives written by `--pack` against 7-Zip and bsdtar, and back through
# `--unpack`: machine code (which goes through the branch converter), files
# of many extensions (which the writer reorders), links, an empty file and
# folder, enough names for a compressed header; whole and split.
set -u
bin="$1"
# shellcheck source=lib/cli.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
export LC_ALL=C.UTF-8

for tool in 7z bsdtar; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing (scripts/deps.sh installs it)"; exit 0; }
done

src="$t/Quelle"
mkdir -p "$src/bin" "$src/leerer Ordner" "$src/viele"
head -c 600000 "$bin" > "$src/bin/programm"   # an x86-64 ELF file, cut short
chmod 755 "$src/bin/programm"
yes 'Hase Kiste Moehre' | head -c 300000 > "$src/text.txt"
seq 1 40000 > "$src/zahlen.TXT"
head -c 300000 /dev/urandom > "$src/rauschen.bin"
printf 'eins\n' > "$src/a.md"
printf 'zwei\n' > "$src/bin/b.md"
printf 'drei' > "$src/ohne Endung"
: > "$src/leer.txt"
ln -s text.txt "$src/verweis"
for i in $(seq 1 300); do printf 'Inhalt %s\n' "$i" > "$src/viele/datei-$i.$((i % 4))"; done

same_tree() {  # extracted folder, description
  diff -r --no-dereference "$src" "$1" > "$t/diff" 2>&1 || { say_fail "$2: tree differs"; head -20 "$t/diff"; }
}

for strength in 0 1; do
  arc="$t/out/s$strength.7z"
  mkdir -p "$t/out"
  "$bin" --pack "$arc" "$src" --format 7z --strength "$strength" > /dev/null 2> "$t/stderr" ||
    { say_fail "7z/$strength: pack failed"; cat "$t/stderr"; continue; }
  7z t "$arc" > /dev/null || say_fail "7z/$strength: 7z t"
  7z l -slt "$arc" | grep -q '^Method = BCJ' || say_fail "7z/$strength: no branch converter for the program"
  rm -rf "$t/x" && mkdir "$t/x"
  7z x -y -o"$t/x" "$arc" > /dev/null && same_tree "$t/x/Quelle" "7z/$strength: 7z x" || say_fail "7z/$strength: 7z x"
  rm -rf "$t/x" && mkdir "$t/x"
  bsdtar -xf "$arc" -C "$t/x" && same_tree "$t/x/Quelle" "7z/$strength: bsdtar" || say_fail "7z/$strength: bsdtar"
  rm -rf "$t/x"
  "$bin" --unpack "$arc" "$t/x" > /dev/null 2> "$t/stderr" && same_tree "$t/x/Quelle" "7z/$strength: --unpack" ||
    { say_fail "7z/$strength: --unpack"; cat "$t/stderr"; }
done

mkdir -p "$t/split"
if "$bin" --pack "$t/split/teile.7z" "$src" --format 7z --split 0.2 > /dev/null 2> "$t/stderr"; then
  [ -e "$t/split/teile.7z.002" ] || say_fail "split: only one part"
  rm -rf "$t/x" && mkdir "$t/x"
  7z x -y -o"$t/x" "$t/split/teile.7z.001" > /dev/null && same_tree "$t/x/Quelle" "split: 7z x" ||
    say_fail "split: 7z x"
  rm -rf "$t/x"
  "$bin" --unpack "$t/split/teile.7z.001" "$t/x" > /dev/null 2> "$t/stderr" &&
    same_tree "$t/x/Quelle" "split: --unpack" || { say_fail "split: --unpack"; cat "$t/stderr"; }
else
  say_fail "split pack failed"; cat "$t/stderr"
fi

if [ "$fail" = 0 ]; then echo "pack_7z: all checks passed"; fi
exit "$fail"
