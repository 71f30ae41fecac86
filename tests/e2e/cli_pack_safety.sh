#!/usr/bin/env bash
# The command line refuses misuse (exit 2, nothing written), every "Fehler:"
# line carries a real detail, temporaries never take foreign names, a shorter
# split set leaves no old volumes behind, a set of one is the plain archive,
# compressed tars carry their checksums, refused entries make --unpack fail,
# and a start without any display says so.
set -u
bin="$1"
# shellcheck source=lib/cli.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
mkdir -p "$t/in" "$t/out"
printf 'eins\n' > "$t/in/a.txt"
head -c 300000 /dev/urandom > "$t/in/zufall.bin"

run() {  # expected exit code, description, command…
  local want="$1" what="$2"; shift 2
  "$@" >"$t/stdout" 2>"$t/stderr"
  local rc=$?
  [ "$rc" = "$want" ] || { say_fail "$what: exit $rc, wanted $want"; cat "$t/stdout" "$t/stderr"; }
  # A failure line names its detail, never an empty or unknown one.
  if grep -qE '^Fehler: .*\((\?)?\)$' "$t/stderr"; then say_fail "$what: empty detail"; cat "$t/stderr"; fi
}

# Misuse: exit 2 with a German line, and never an archive (above all never
# one without the encryption that was asked for).
while IFS='|' read -r what args; do
  # shellcheck disable=SC2086
  run 2 "$what" "$bin" --pack "$t/out/x.zip" "$t/in" $args
  grep -q '^Fehler: ' "$t/stderr" || say_fail "$what: no Fehler line"
  [ -z "$(ls -A "$t/out")" ] || { say_fail "$what: wrote $(ls -A "$t/out")"; rm -f "$t/out"/*; }
done <<'CASES'
split text|--split abc
split negative|--split -5
split junk|--split 5MB
split inf|--split inf
strength 9|--strength 9
strength x|--strength x
format without value|--format
split without value|--split
strength without value|--strength
password last|--password
password before option|--password --strength 1
unknown option|--schnell
CASES
run 2 "unpack unknown option" "$bin" --unpack "$t/x.zip" "$t/ziel" -v
run 2 "unpack password without value" "$bin" --unpack "$t/x.zip" "$t/ziel" --password
[ ! -e "$t/ziel" ] || say_fail "misuse of --unpack created the target"

# Input errors name the path and the reason.
run 1 "missing input" "$bin" --pack "$t/out/x.tar" "$t/in" "$t/fehlt"
grep -qF "($t/fehlt: No such file or directory)" "$t/stderr" || { say_fail "missing input not named"; cat "$t/stderr"; }
[ -z "$(ls -A "$t/out")" ] || say_fail "a failed pack left $(ls -A "$t/out")"

# Someone else's names where the temporary would go stay untouched.
echo "nicht anfassen" > "$t/opfer"
ln -s "$t/opfer" "$t/out/x.zip.part"
echo "meins" > "$t/out/x.zip.1.part"
run 0 "pack beside foreign temporaries" "$bin" --pack "$t/out/x.zip" "$t/in"
[ "$(cat "$t/opfer")" = "nicht anfassen" ] || say_fail "archive written through a planted link"
[ -L "$t/out/x.zip.part" ] || say_fail "planted link removed"
[ "$(cat "$t/out/x.zip.1.part")" = "meins" ] || say_fail "a user's file was overwritten"
unzip -tq "$t/out/x.zip" >/dev/null 2>&1 || say_fail "the archive is not sound"
[ "$(ls -A "$t/out" | wc -l)" = 3 ] || { say_fail "temporaries left"; ls -A "$t/out"; }
rm -f "$t/out"/*

# A shorter set under the same name leaves no old volumes behind; what fits
# into one part is the plain archive, not a set of one.
run 0 "split into several volumes" "$bin" --pack "$t/out/s.tar" "$t/in" --split 0.1
[ -e "$t/out/s.tar.004" ] || say_fail "expected at least four volumes"
head -c 150000 /dev/urandom > "$t/in/zufall.bin"
run 0 "split again, shorter" "$bin" --pack "$t/out/s.tar" "$t/in" --split 0.1
[ "$(ls -A "$t/out" | tr '\n' ' ')" = "s.tar.001 s.tar.002 " ] || { say_fail "stale volumes left"; ls -A "$t/out"; }
run 0 "unpack the shorter set" "$bin" --unpack "$t/out/s.tar.001" "$t/back"
[ "$(cat "$t/back/in/a.txt")" = "eins" ] || say_fail "shorter set does not unpack"
rm -rf "$t/back"
rm "$t/in/zufall.bin"
run 0 "split, fits into one part" "$bin" --pack "$t/out/s.tar" "$t/in" --split 0.1
[ "$(ls -A "$t/out")" = "s.tar" ] || { say_fail "a set of one instead of the plain archive"; ls -A "$t/out"; }
run 0 "unpack the plain archive" "$bin" --unpack "$t/out/s.tar" "$t/back"
[ "$(cat "$t/back/in/a.txt")" = "eins" ] || say_fail "the plain archive does not unpack"
rm -rf "$t/out"/* "$t/back"
head -c 300000 /dev/urandom > "$t/in/zufall.bin"

# Compressed tars check their own content.
run 0 "tar.zst" "$bin" --pack "$t/out/c.tar.zst" "$t/in"
zstd -lv "$t/out/c.tar.zst" 2>&1 | grep -q '^Check: XXH64' || { say_fail "tar.zst without checksum"; zstd -lv "$t/out/c.tar.zst"; }
run 0 "tar.xz" "$bin" --pack "$t/out/c.tar.xz" "$t/in"
xz -lvv "$t/out/c.tar.xz" 2>&1 | grep -q 'CRC64' || say_fail "tar.xz without CRC64"
xz -t "$t/out/c.tar.xz" || say_fail "tar.xz does not test sound"
run 0 "tar.lz4" "$bin" --pack "$t/out/c.tar.lz4" "$t/in"
flg=$(od -An -tu1 -j4 -N1 "$t/out/c.tar.lz4" | tr -d ' ')
[ $((flg & 4)) = 4 ] || say_fail "tar.lz4 frame without content checksum (FLG $flg)"

# Entries refused for safety: the rest is extracted, the exit code says 1.
python3 - "$t/boese.tar" <<'PY'
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w") as tar:
    for name, data in (("gut.txt", b"gut\n"), ("../boese.txt", b"boese\n")):
        info = tarfile.TarInfo(name)
        info.size = len(data)
        tar.addfile(info, io.BytesIO(data))
PY
mkdir -p "$t/entpackt"
run 1 "unpack with a refused entry" "$bin" --unpack "$t/boese.tar" "$t/entpackt/ziel"
grep -q '^Fehler: ' "$t/stderr" || say_fail "no Fehler line for refused entries"
[ "$(cat "$t/entpackt/ziel/gut.txt" 2>/dev/null)" = "gut" ] || say_fail "the good entry was not extracted"
[ ! -e "$t/entpackt/boese.txt" ] || say_fail "an entry escaped the target"

# No display at all: one clear line, exit 1.
run 1 "no display" env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin"
grep -qx 'Fehler: keine grafische Anzeige gefunden (DISPLAY und WAYLAND_DISPLAY nicht gesetzt)' "$t/stderr" ||
  { say_fail "no display message"; cat "$t/stderr"; }

exit $fail
