#!/usr/bin/env bash
# `--unpack` end to end: success output, and every kind of bad input ends
# with exit code 1, "Fehler: …" with the right text, and nothing left behind.
set -u
bin="$1"
fail=0
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export HOME="$t/home" XDG_CONFIG_HOME="$t/config" HOKI_LANG=en LC_ALL=C.UTF-8
mkdir -p "$HOME" "$t/src/Ordner/leer"
printf 'Grüße\n' > "$t/src/Ordner/Grüße.txt"
head -c 300000 /dev/urandom > "$t/src/Ordner/noise.bin"
ln -s Grüße.txt "$t/src/Ordner/verweis"
(cd "$t/src" && tar -czf "$t/good.tar.gz" Ordner && zip -qry "$t/good.zip" Ordner \
  && 7z a -bd -tzip -mem=AES256 -psecret "$t/enc.zip" Ordner/noise.bin > /dev/null)
head -c 150000 "$t/good.tar.gz" > "$t/cut.tar.gz"
# A plain tar cut where a header would start: nothing but its end marker is missing.
(cd "$t/src" && tar -b1 -cf "$t/good.tar" Ordner)
head -c $(( $(stat -c %s "$t/good.tar") - 1024 )) "$t/good.tar" > "$t/cut.tar"
head -c 4000 /dev/urandom > "$t/random.zip"
: > "$t/empty.zip"
mkdir -p "$t/busy" && echo mine > "$t/busy/keep.txt"

out=$("$bin" --unpack "$t/good.zip" "$t/ok" 2>&1); rc=$?
if [ $rc != 0 ] || [ "$out" != "$t/ok: 5 Eintraege" ]; then echo "FAIL: good.zip: rc=$rc out=$out"; fail=1; fi
if ! diff -r --no-dereference "$t/src/Ordner" "$t/ok/Ordner" > /dev/null; then echo "FAIL: content differs"; fail=1; fi
out=$("$bin" --unpack "$t/enc.zip" "$t/enc-ok" --password secret 2>&1); rc=$?
[ $rc = 0 ] && cmp -s "$t/src/Ordner/noise.bin" "$t/enc-ok/Ordner/noise.bin" || { echo "FAIL: password: $out"; fail=1; }

check_fail() {  # archive target expected-text [password]
  local archive="$1" target="$2" text="$3"; shift 3
  local err rc
  err=$("$bin" --unpack "$archive" "$target" "$@" 2>&1 >/dev/null); rc=$?
  if [ $rc != 1 ]; then echo "FAIL: $archive: exit $rc"; fail=1; fi
  case "$err" in
    "Fehler: $text ("*) ;;
    *) echo "FAIL: $archive: message: $err"; fail=1 ;;
  esac
  if [ -e "$target.part" ]; then echo "FAIL: $archive left $target.part"; fail=1; fi
}
check_fail "$t/cut.tar.gz" "$t/o1" "The archive is damaged or in a format this app does not read."
check_fail "$t/cut.tar" "$t/o7" "The archive is damaged or in a format this app does not read."
err=$("$bin" --unpack "$t/cut.tar" "$t/o7" 2>&1 >/dev/null)
case "$err" in *"ohne Endmarke"*) ;; *) echo "FAIL: cut.tar: detail: $err"; fail=1 ;; esac
# Not an archive at all: the message names what the file holds.
check_unsupported() {  # archive target detail
  local err rc
  err=$("$bin" --unpack "$1" "$2" 2>&1 >/dev/null); rc=$?
  if [ $rc != 1 ]; then echo "FAIL: $1: exit $rc"; fail=1; fi
  case "$err" in
    "Fehler: "*" ($3)") ;;
    *) echo "FAIL: $1: message: $err"; fail=1 ;;
  esac
  if [ -e "$2" ] || [ -e "$2.part" ]; then echo "FAIL: $1 left $2"; fail=1; fi
}
check_unsupported "$t/random.zip" "$t/o2" "unbekanntes Format"
check_unsupported "$t/empty.zip" "$t/o3" "leere Datei"
check_fail "$t/missing.zip" "$t/o4" "The archive cannot be opened."
check_fail "$t/enc.zip" "$t/o5" "The archive is encrypted. A password is needed."
check_fail "$t/enc.zip" "$t/o6" "Wrong password" --password wrong
check_fail "$t/good.tar.gz" "$t/busy" "The file cannot be written here."
for o in o1 o2 o3 o4 o5 o6 o7; do [ -e "$t/$o" ] && { echo "FAIL: target $o exists"; fail=1; }; done
[ "$(ls -A "$t/busy")" = keep.txt ] || { echo "FAIL: busy target changed"; fail=1; }

# A busy target is named in the detail.
err=$("$bin" --unpack "$t/good.tar.gz" "$t/busy" 2>&1 >/dev/null)
case "$err" in *"Ziel ist nicht leer: $t/busy"*) ;; *) echo "FAIL: busy detail: $err"; fail=1 ;; esac

# "dir/", ".", an existing empty folder and a folder left over from a crash.
mkdir -p "$t/here" "$t/empty" "$t/slash.part"
out=$("$bin" --unpack "$t/good.zip" "$t/slash/" 2>&1) && [ -f "$t/slash/Ordner/noise.bin" ] \
  || { echo "FAIL: trailing slash: $out"; fail=1; }
[ -d "$t/slash.part" ] && [ -z "$(ls -A "$t/slash.part")" ] || { echo "FAIL: leftover .part touched"; fail=1; }
out=$(cd "$t/here" && "$bin" --unpack "$t/good.zip" . 2>&1) && [ -f "$t/here/Ordner/noise.bin" ] \
  || { echo "FAIL: dot target: $out"; fail=1; }
out=$("$bin" --unpack "$t/good.zip" "$t/empty" 2>&1) && [ "$(ls -A "$t/empty")" = Ordner ] \
  || { echo "FAIL: empty folder target: $out"; fail=1; }

# The message follows the environment's language.
err=$(HOKI_LANG=fr "$bin" --unpack "$t/missing.zip" "$t/o7" 2>&1 >/dev/null)
case "$err" in "Fehler: Impossible d'ouvrir l'archive."*) ;; *) echo "FAIL: French message: $err"; fail=1 ;; esac
exit $fail
