#!/bin/bash
# --render-sounds: fifteen 16-bit mono WAV files at 48000 Hz with the sounds'
# lengths, the same byte for byte on a second run; a missing folder and a
# full disk end with exit code 1, a message naming the file, and no partial
# or temporary file left behind.
set -euo pipefail

BIN="$1"
T="$(mktemp -d)"
MNT=""
cleanup() {
    if [ -n "$MNT" ]; then umount "$MNT" 2>/dev/null || true; fi
    rm -rf "$T"
}
trap cleanup EXIT
export HOME="$T/home" XDG_CONFIG_HOME="$T/config" XDG_DATA_HOME="$T/data"
mkdir -p "$HOME" "$T/a" "$T/b"

"$BIN" --render-sounds "$T/a" >/dev/null 2>&1
"$BIN" --render-sounds "$T/b" >/dev/null 2>&1
for f in "$T"/a/*.wav; do cmp "$f" "$T/b/$(basename "$f")"; done

python3 - "$T/a" <<'PY'
import os, sys, wave
folder = sys.argv[1]
lengths = {"boing": 18240, "plop": 10560, "pop": 4320, "whoosh": 21600, "ding": 67200,
           "sparkle": 43200, "oops": 24000, "hover": 12000, "bonk": 10560, "levelup": 43200,
           "giggle": 29760, "bonk-1": 10560, "bonk-2": 10560, "bonk-3": 10560, "bonk-4": 10560}
found = sorted(os.listdir(folder))
want = sorted(n + ".wav" for n in lengths)
if found != want:
    sys.exit("files: %s, expected %s" % (found, want))
for name, n in lengths.items():
    path = os.path.join(folder, name + ".wav")
    with wave.open(path, "rb") as w:
        got = (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())
        if got != (1, 2, 48000, n):
            sys.exit("%s: channels, width, rate, frames = %s, expected %s" % (name, got, (1, 2, 48000, n)))
    if os.path.getsize(path) != 44 + 2 * n:
        sys.exit("%s: %d bytes" % (name, os.path.getsize(path)))
PY

expect_failure() {  # folder, file named in the message
    local out rc
    set +e
    out="$("$BIN" --render-sounds "$1" 2>&1 >/dev/null)"
    rc=$?
    set -e
    if [ "$rc" -ne 1 ]; then
        echo "--render-sounds $1: exit code $rc, expected 1"
        exit 1
    fi
    case "$out" in
        *"$2"*) ;;
        *) echo "--render-sounds $1: message does not name $2: $out"; exit 1 ;;
    esac
}

expect_failure "$T/fehlt" "$T/fehlt"
[ ! -e "$T/fehlt" ] || { echo "the missing folder was created"; exit 1; }

# A full disk: a 64 KiB tmpfs holds boing and plop, then pop runs out of room.
if [ "$(id -u)" -ne 0 ]; then
    echo "full disk: skipped (needs root to mount a tmpfs)"
    exit 0
fi
mkdir -p "$T/voll"
if ! mount -t tmpfs -o size=64k tmpfs "$T/voll" 2>/dev/null; then
    echo "full disk: skipped (mounting a tmpfs is not allowed here)"
    exit 0
fi
MNT="$T/voll"
expect_failure "$MNT" "pop.wav"
python3 - "$MNT" "$T/a" <<'PY'
import filecmp, os, sys
folder, reference = sys.argv[1], sys.argv[2]
left = sorted(os.listdir(folder))
if left != ["boing.wav", "plop.wav"]:
    sys.exit("left on the full disk: %s, expected the two complete files" % left)
for name in left:
    if not filecmp.cmp(os.path.join(folder, name), os.path.join(reference, name), shallow=False):
        sys.exit("%s on the full disk differs from a normal export" % name)
PY
