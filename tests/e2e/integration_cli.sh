#!/usr/bin/env bash
# --integrate / --unintegrate against the real binary, in a scratch home:
# German install, Japanese removal, Caja's compiled copies, refusals that write
# nothing, and the open-with entry as the desktop's default for ZIP files.
set -u
bin=$(realpath "$1")
fail=0
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
unset SNAP SNAP_NAME SNAP_REAL_HOME FLATPAK_ID APPIMAGE XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION \
      GNOME_DESKTOP_SESSION_ID LANGUAGE LC_ALL LC_MESSAGES LANG
export HOME="$t/home" XDG_CONFIG_HOME="$t/config" XDG_DATA_HOME="$t/home/.local/share" XDG_DATA_DIRS="$t/sys"
mkdir -p "$HOME" "$t/sys"
share="$HOME/.local/share"
marker="$share/applications/hoppelkiste-open.desktop"

say() { echo "FAIL: $*"; fail=1; }
count_files() { find "$1" -type f 2>/dev/null | wc -l; }

# German install: ten files, scripts under their German names.
HOKI_LANG=de "$bin" --integrate >"$t/out" 2>"$t/err" || say "--integrate (de) exit $?: $(cat "$t/err")"
grep -qxF "Eingetragen: 10 Dateien" "$t/out" || say "summary line: $(tail -1 "$t/out")"
[ -x "$share/nautilus/scripts/Hier entpacken" ] || say "German Nautilus script missing"
[ "$(count_files "$HOME")" = 10 ] || say "$(count_files "$HOME") files after install, wanted 10"
[ "$(sed -n 10p "$t/out")" = "  $marker" ] ||
  say "open-with entry is not written last"

# The desktop takes the entry as the opener of ZIP files.
if command -v update-desktop-database >/dev/null && command -v xdg-mime >/dev/null; then
  update-desktop-database "$share/applications" || say "update-desktop-database"
  got=$(xdg-mime query default application/zip 2>&1)
  [ "$got" = "hoppelkiste-open.desktop" ] || say "xdg-mime default for application/zip: '$got'"
else
  say "desktop-file-utils / xdg-utils missing (scripts/deps.sh)"
fi
rm -f "$share/applications/mimeinfo.cache"

# Japanese removal takes the German scripts too.
HOKI_LANG=ja "$bin" --unintegrate >"$t/out" 2>"$t/err" || say "--unintegrate (ja) exit $?"
grep -qxF "Entfernt: 10 Dateien" "$t/out" || say "removal summary: $(tail -1 "$t/out")"
[ "$(count_files "$HOME")" = 0 ] || { say "files left after removal"; find "$HOME" -type f; }

# Caja's compiled copies of our extension go with it (only ours; the folder
# too once it is empty).
cache="$share/caja-python/extensions/__pycache__"
for others in "nachbar.cpython-311.pyc hoppelkiste_alt.cpython-311.pyc" ""; do
  "$bin" --integrate >/dev/null 2>"$t/err" || say "--integrate before the pyc case: $(cat "$t/err")"
  rm -rf "$cache"
  mkdir -p "$cache"
  for f in hoppelkiste.cpython-311.pyc hoppelkiste.cpython-311.opt-1.pyc $others; do : >"$cache/$f"; done
  "$bin" --unintegrate >"$t/out" 2>&1 || say "--unintegrate with pyc files exit $?"
  grep -qxF "Entfernt: 12 Dateien" "$t/out" || say "pyc removal summary: $(tail -1 "$t/out")"
  left=$(ls "$cache" 2>/dev/null | sort | tr '\n' ' ')
  want=$(for f in $others; do echo "$f"; done | sort | tr '\n' ' ')
  [ "$left" = "$want" ] || say "pyc left behind: '$left', wanted '$want'"
  if [ -z "$others" ] && [ -e "$cache" ]; then say "empty __pycache__ stays"; fi
done
rm -rf "$share"

# No home: refused, and nothing written anywhere, not even a configuration
# folder in the working folder.
mkdir -p "$t/cwd"
for h in unset empty; do
  for mode in --integrate --unintegrate; do
    if [ $h = unset ]; then (cd "$t/cwd" && env -u HOME -u XDG_CONFIG_HOME "$bin" $mode) >"$t/out" 2>"$t/err"
    else (cd "$t/cwd" && HOME= XDG_CONFIG_HOME= "$bin" $mode) >"$t/out" 2>"$t/err"; fi
    rc=$?
    [ $rc = 1 ] || say "HOME $h $mode: exit $rc, wanted 1"
    grep -q "kein Heimatordner" "$t/err" || say "HOME $h $mode: message: $(cat "$t/err")"
    [ -z "$(ls -A "$t/cwd")" ] || { say "HOME $h $mode: wrote into the working folder"; ls -AR "$t/cwd"; }
  done
done

# A read-only data folder (a read-only tmpfs in a private mount namespace).
if unshare -rm true 2>/dev/null; then
  mkdir -p "$share"
  unshare -rm sh -c 'mount -t tmpfs -o ro tmpfs "$1" && "$2" --integrate; echo "rc=$?"; find "$1" -type f' \
    sh "$share" "$bin" >"$t/out" 2>"$t/err"
  grep -qx "rc=1" "$t/out" || say "read-only: $(cat "$t/out")"
  grep -q "^kann nicht schreiben: .*Read-only file system" "$t/err" || say "read-only message: $(cat "$t/err")"
  [ "$(grep -c / "$t/out")" = 0 ] || say "read-only: files listed: $(cat "$t/out")"
  [ ! -e "$marker" ] || say "read-only: marker present"
else
  echo "note: no private mount namespace, read-only case skipped"
fi

exit $fail
