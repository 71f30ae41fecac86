#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP while --pack or --unpack runs: the operation
# stops, its temporary output is removed, nothing final appears, and the
# exit code is 128 + the signal's number.
set -u
bin="$1"
# shellcheck source=lib/cli.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/cli.sh"
mkdir -p "$t/in"

python3 - "$t/in" <<'PY'
import os, random, sys
random.seed(7)
words = [b"Hase ", b"Kiste ", b"packen ", b"Moehre ", b"\n", b"1234 "]
with open(os.path.join(sys.argv[1], "text.txt"), "wb") as f:
    f.write(b"".join(random.choice(words) for _ in range(3000000)))
with open(os.path.join(sys.argv[1], "zufall.bin"), "wb") as f:
    f.write(random.randbytes(20000000))
PY

# Waits until $1 exists (the operation has started writing), at most 20 s.
wait_for() {
  local i
  for i in $(seq 1 1000); do [ -e "$1" ] && return 0; sleep 0.02; done
  return 1
}

leftovers() {  # folder: everything but the inputs and the prepared archive
  ls -A "$1" | grep -v -x -e in -e config -e home -e big.tar.bz2 -e err -e zufall
}

run_signal() {  # signal, expected exit code, file to wait for, delay, command…
  local sig="$1" want="$2" marker="$3" delay="$4"; shift 4
  "$@" >/dev/null 2>"$t/err" &
  local pid=$!
  if ! wait_for "$marker"; then
    echo "FAIL: $sig: $marker never appeared"; kill -KILL "$pid" 2>/dev/null; wait "$pid"; fail=1; return
  fi
  sleep "$delay"
  kill -s "$sig" "$pid"
  wait "$pid"
  local rc=$?
  if [ "$rc" != "$want" ]; then echo "FAIL: $sig: exit $rc, wanted $want"; cat "$t/err"; fail=1; fi
}

for pair in INT:130 TERM:143 HUP:129; do
  sig=${pair%%:*} code=${pair##*:}
  run_signal "$sig" "$code" "$t/out.tar.xz.part" 0.3 "$bin" --pack "$t/out.tar.xz" "$t/in" --strength 2
  left=$(leftovers "$t")
  [ -z "$left" ] || { echo "FAIL: pack $sig left: $left"; fail=1; rm -rf "${t:?}/out".*; }
done

"$bin" --pack "$t/big.tar.bz2" "$t/in" --strength 0 >/dev/null 2>&1 || { echo "FAIL: preparing the archive"; exit 1; }
for pair in INT:130 TERM:143 HUP:129; do
  sig=${pair%%:*} code=${pair##*:}
  run_signal "$sig" "$code" "$t/ziel.part" 0.2 "$bin" --unpack "$t/big.tar.bz2" "$t/ziel"
  left=$(leftovers "$t")
  [ -z "$left" ] || { echo "FAIL: unpack $sig left: $left"; fail=1; rm -rf "${t:?}/ziel" "${t:?}/ziel.part"; }
done

# A signal during the checksums, after the archive was published: the archive
# is complete and stays, the exit code is still the signal's. (A ZIP: its
# checksums are read back after writing, the tar family's come with the
# writing itself.)
rm -f "$t/big.tar.bz2"
mkdir -p "$t/zufall"
head -c 150000000 /dev/urandom > "$t/zufall/zufall.bin"
run_signal TERM 143 "$t/fertig.zip" 0 "$bin" --pack "$t/fertig.zip" "$t/zufall" --strength 0
grep -q 'vollstaendig' "$t/err" || { echo "FAIL: no word that the archive is complete"; cat "$t/err"; fail=1; }
unzip -tq "$t/fertig.zip" >/dev/null 2>&1 || { echo "FAIL: archive not complete"; fail=1; }
ls "$t"/fertig.zip.* >/dev/null 2>&1 && { echo "FAIL: temporaries left"; fail=1; }

exit $fail
