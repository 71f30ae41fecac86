#!/usr/bin/env bash
# The built-in self-test passes, ends with its summary line and removes its
# scratch folder; it never touches the user's configuration.
set -u
bin="$1"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export HOME="$t/home" XDG_CONFIG_HOME="$t/config" TMPDIR="$t/tmp"
mkdir -p "$HOME" "$TMPDIR"
"$bin" --selftest > "$t/out" 2>&1
rc=$?
fail=0
if [ $rc != 0 ]; then echo "FAIL: exit $rc"; grep -v '^  ok' "$t/out"; fail=1; fi
[ "$(tail -n 1 "$t/out")" = "Selbsttest bestanden (0 Fehler)" ] || { echo "FAIL: last line: $(tail -n 1 "$t/out")"; fail=1; }
# The level curve is checked between the settings round trip and the seal.
grep -A1 -F "Einstellungen Rundreise" "$t/out" | grep -qF "ok    Level-Kurve (1, 2, 777, Obergrenze 99999)" ||
  { echo "FAIL: no level curve check after the settings round trip"; fail=1; }
[ -z "$(ls -A "$TMPDIR")" ] || { echo "FAIL: scratch folder left: $(ls "$TMPDIR")"; fail=1; }
[ ! -e "$t/config" ] || { echo "FAIL: the user's configuration folder was touched"; fail=1; }
exit $fail
