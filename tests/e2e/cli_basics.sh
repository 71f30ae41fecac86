#!/usr/bin/env bash
# The informational options and the exit codes of command-line misuse, run
# against the real binary.
set -u
bin="$1"
# shellcheck source=lib/cli.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"

expect_rc() {  # expected, description, command…
  local want="$1" what="$2"; shift 2
  "$@" >"$t/out" 2>"$t/err"
  local rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL: $what: exit $rc, wanted $want"; cat "$t/out" "$t/err"; fail=1
  fi
}
expect_text() {  # file, exact line, description
  if ! grep -qxF -- "$2" "$1"; then echo "FAIL: $3: missing line: $2"; cat "$1"; fail=1; fi
}

expect_rc 0 "--version" "$bin" --version
expect_text "$t/out" "Hoppelkiste 1.0.0 (Build 1072)" "version line"
if ! sed -n 2p "$t/out" | grep -q '^libarchive [0-9]'; then echo "FAIL: second line is not libarchive's"; fail=1; fi
[ "$(wc -l < "$t/out")" = 2 ] || { echo "FAIL: --version prints two lines"; fail=1; }

for opt in --help -h; do
  expect_rc 0 "$opt" "$bin" "$opt"
  expect_text "$t/out" "Hoppelkiste 1.0.0 (Build 1072)" "$opt header"
  expect_text "$t/out" "  --unpack <archiv> <zielordner> [--password <pw>] [--charset <codepage>]" "$opt unpack line"
  expect_text "$t/out" "  Hoppelkiste [Datei|Ordner …]              Hase auf dem Desktop; mit Dateien: Archiv ansehen bzw. Packen-Ansicht" "$opt first line"
  expect_text "$t/out" "                            [--strength 0|1|2] [--password <pw>] [--split <MB>]" "$opt options line"
done

expect_rc 2 "--pack without inputs" "$bin" --pack "$t/out.zip"
expect_text "$t/out" "  --version" "help on misuse"
expect_rc 2 "--pack alone" "$bin" --pack
expect_rc 2 "--pack unknown format" "$bin" --pack "$t/o" "$t" --format rar
expect_text "$t/err" "unbekanntes Format: rar" "unknown format message"
expect_rc 2 "--unpack unknown charset" "$bin" --unpack "$t/none.zip" "$t/o" --charset CP-NONSENSE
HOKI_ZIP_CHARSET=CP-NONSENSE expect_rc 2 "--unpack unknown HOKI_ZIP_CHARSET" "$bin" --unpack "$t/none.zip" "$t/o"
expect_rc 2 "--pack tgz is no alias" "$bin" --pack --format tgz "$t/o" "$t"
expect_rc 2 "--unpack without target" "$bin" --unpack "$t/a.zip"
expect_rc 2 "--unpack alone" "$bin" --unpack
[ ! -e "$t/o" ] || { echo "FAIL: misuse wrote output"; fail=1; }

# An input that cannot be read when its turn comes (reading the process's own
# memory at offset 0 fails with EIO) fails the ZIP with the file's name and
# leaves no archive behind.
if [ -r /proc/self/mem ]; then
  expect_rc 1 "--pack of an unreadable input" env HOKI_LANG=de "$bin" --pack "$t/mem.zip" /proc/self/mem --format zip
  if ! grep -q '^Fehler: .*(mem: ' "$t/err"; then echo "FAIL: no error naming the input"; cat "$t/err"; fail=1; fi
  ls "$t"/mem.zip* > /dev/null 2>&1 && { echo "FAIL: a failed ZIP left a file"; fail=1; }
fi

exit $fail
