#!/usr/bin/env bash
# Command-line failures print the translated error text of the environment's
# language (the rest of the line stays German).
set -u
bin="$1"
# shellcheck source=lib/cli.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
mkdir -p "$t/some-folder"
echo hi > "$t/some-folder/a.txt"
texts="$(cd "$(dirname "$0")/../../src/i18n/texts" && pwd)"
for pair in fr:fr en:en de_AT.UTF-8:de zh_HK:zh_TW; do
  lang=${pair%%:*} code=${pair#*:}
  want=$(sed -n 's/^err\.password_format = //p' "$texts/$code.txt")
  err=$(HOKI_LANG="$lang" "$bin" --pack "$t/x.7z" "$t/some-folder" --password pw 2>&1 >/dev/null); rc=$?
  if [ -z "$want" ] || [ $rc != 1 ] || [ "$err" != "Fehler: $want" ]; then
    echo "FAIL: $lang: rc=$rc: $err"; fail=1
  fi
done
[ -e "$t/x.7z" ] || [ -e "$t/x.7z.part" ] && { echo "FAIL: output written"; fail=1; }
exit $fail
