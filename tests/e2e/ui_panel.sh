#!/usr/bin/env bash
# The side panel under a real mouse: a click on a listing row selects the
# entry and Enter extracts only that one; a click on it again unselects it.
# Enter on a listing that failed does nothing (Extract here is disabled).
# Needs Xvfb, xdotool, xdpyinfo, xwininfo, openbox, zip.
# Screenshots are kept in $HOKI_UI_SHOTS when that is set.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
BIN=${1:?path to hoppelkiste}
for tool in Xvfb xdotool xdpyinfo xwininfo openbox import zip python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool fehlt"; exit 0; }
done

ui_workspace
start_xvfb
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
scratch_home

APP=0
start_app() { rm -f "$LOG"; "$BIN" "$@" >"$WORK/app.out" 2>&1 & APP=$!; PIDS+=($APP); }
stop_app() { kill -TERM "$APP"; wait "$APP" 2>/dev/null; }
wait_for() {  # condition, what (up to 30 s)
  for _ in $(seq 300); do eval "$1" && return 0; sleep 0.1; done
  fail "$2"
}
in_log() { grep -qF -- "$1" "$LOG" 2>/dev/null; }
shot() { [ -n "${HOKI_UI_SHOTS:-}" ] && mkdir -p "$HOKI_UI_SHOTS" && import -window root "$HOKI_UI_SHOTS/panel-$1.png"; return 0; }
main_id() { xdotool search --onlyvisible --name '^Hoppelkiste$' | while read -r w; do
  [ "$(xwininfo -id "$w" | awk '/Depth:/ {print $NF}')" != 32 ] && echo "$w"; done | head -n1; }
keys() { xdotool windowactivate --sync "$(main_id)" key "$@"; }
# Centre of listing row $1 (from 0) of the main window, in window
# coordinates: the panel's layout at text size 100 % with the MD5 line shown.
row_at() {
  local w h
  read -r w h < <(xwininfo -id "$(main_id)" | awk '/Width:/ {w=$NF} /Height:/ {h=$NF} END {print w, h}')
  python3 - "$w" "$h" "$1" <<'PY'
import sys
w, h, i = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
u = min(h / 820, w / 1280)
left = min(0.27 * w, 300 * u)
x = 20 * u + left + 14 * u + 20 * u + 160 * u
top = 16 * u + 38 * u + 20 * u + 32 * u + 26 * u + 26 * u
print(int(x), int(top + (i + 0.5) * 28 * u))
PY
}
click_row() { local x y; read -r x y < <(row_at "$1"); xdotool mousemove --window "$(main_id)" "$x" "$y" click 1; sleep 0.3; }

D=$WORK/data
mkdir -p "$D/src"
for n in a b c; do echo "inhalt-$n" >"$D/src/$n.txt"; done
(cd "$D/src" && zip -q "$D/three.zip" a.txt b.txt c.txt)

# --- Select the middle entry, unselect and select it again: only it is extracted.
start_app --open "$D/three.zip"
wait_for 'in_log "Inhalt: 3 Dateien" && in_log "MD5 des Archivs" && [ -n "$(main_id)" ]' "kein Inhalt"
sleep 0.5
click_row 1
click_row 1
click_row 1
shot selected
keys Return
wait_for 'in_log "Fertig nach"' "Auswahl nicht entpackt"
got=$(cd "$D" && find . -name '*.txt' -not -path './src/*' | sort | tr '\n' ' ')
[ "$got" = "./b.txt " ] || [ "$got" = "./three/b.txt " ] || fail "statt nur b.txt entpackt: $got"
stop_app
echo "ok: selected row"

# --- A damaged archive: the listing fails, Enter does nothing.
{ printf 'PK\003\004'; head -c 2000 /dev/urandom; } >"$D/bad.zip"
start_app --open "$D/bad.zip"
wait_for 'in_log "Inhalt: 0 Dateien" && [ -n "$(main_id)" ]' "Liste scheitert nicht"
sleep 0.3
keys Return
sleep 1
shot failed
in_log "Entpacke" && fail "Enter entpackt trotz gescheiterter Liste"
stop_app
echo "ok: failed listing"
echo PASS
