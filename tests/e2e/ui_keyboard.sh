#!/usr/bin/env bash
# The main window without a mouse: real keys in a real X server with a
# window manager.
# - stage: Tab from nothing visits every button, chip and field once, in
#   reading order, and comes round again; Shift+Tab goes back; the arrows
#   move between chips and Space chooses one (saved); Tab into the password
#   field lets typed text in, and Enter there packs with that password;
# - browse: Down enters the list, the arrows move row by row, Space ticks a
#   row, and Enter extracts just the ticked entry;
# - menus: F10 opens the first menu, the arrows move between its items and
#   to the next menu, Escape closes it and leaves the focus on its title;
#   Alt with a title's letter opens that menu; Enter on an item runs it, the
#   drawn About is reached by Tab and closed by Escape; the GTK About window
#   closes with Escape too;
# - Ctrl+Q with nothing running ends the program; Ctrl+Q while a big pack
#   runs cancels it ("Cancelling…" on the busy card), the program ends once
#   the job has stopped, and nothing is left behind.
# The focus ring shows in the screenshots (stage chip, password field, list
# row, menu item, overlay button, busy card), in $HOKI_UI_SHOTS, by default
# ui-shots/keyboard beside the binary.
# Needs Xvfb, xdotool, xdpyinfo, xprop, openbox, import/convert, zip.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
BIN=${1:?path to hoppelkiste}
need_tools Xvfb xdotool xdpyinfo xprop openbox import convert zip python3
use_settings_tool

ui_session keyboard
export HOKI_LAYOUT_LOG=1 HOKI_NO_GTK=1 HOKI_NO_BROWSER=1
CASE=setup
shot() { sleep 0.4; shot_main "$1"; }

# The focus as the program logs it: the id, "0" for none.
focus_now() { grep -o 'Fokus [0-9]*' "$LOG" 2>/dev/null | tail -n1 | cut -d' ' -f2; }
focus_lines() { grep -c 'Fokus ' "$LOG" 2>/dev/null; }
wait_focus() { WANT=$1; wait_for '[ "$(focus_now)" = "$WANT" ]' "Fokus nicht auf $1"; }
# One key, then waits until the focus line changed.
step_key() {
  local n; n=$(focus_lines)
  keys "$1"
  wait_for '[ "$(focus_lines)" -gt "$n" ]' "Taste $1 bewegt den Fokus nicht (bleibt $(focus_now))"
}
# Tab until the focus is on $1 (at most 60 presses).
tab_to() {
  local i
  for i in $(seq 60); do [ "$(focus_now)" = "$1" ] && return 0; step_key Tab; done
  fail "Tab erreicht $1 nicht"
}

D=$WORK/data
mkdir -p "$D/stage" "$D/list"
echo "Hase" >"$D/stage/a.txt"
echo "Moehre" >"$D/stage/b.txt"
for n in eins zwei drei; do echo "inhalt-$n" >"$D/list/$n.txt"; done
(cd "$D/list" && zip -q "$D/drei.zip" eins.txt zwei.txt drei.txt)
"$TOOL" language=en format=1 strength=0 split=0 >/dev/null || fail "Einstellungen"

# --- Stage: Tab walks every stop once in reading order.
CASE=stage
start_app --pack-dialog "$D/stage"
wait_for 'has_button "$ANY_MODE" 7 && has_button "$ANY_MODE" 40' "keine Buehne"
sleep 0.5
STOPS=$(buttons 1 | tr ' ' '\n' | grep -E '^[0-9]+@' | grep -vE '^17@')
COUNT=$(echo "$STOPS" | wc -l)
SEEN=()
for _ in $(seq "$COUNT"); do step_key Tab; SEEN+=("$(focus_now)"); done
step_key Tab
[ "$(focus_now)" = "${SEEN[0]}" ] || fail "Tab kommt nach $COUNT Stopps nicht zum ersten zurueck"
step_key shift+Tab
[ "$(focus_now)" = "${SEEN[$((COUNT - 1))]}" ] || fail "Shift+Tab geht nicht zum letzten Stopp"
python3 - "${SEEN[*]}" "$STOPS" <<'PY' || fail "Tab-Reihenfolge"
import sys
seen = [int(x) for x in sys.argv[1].split()]
place = {}
for line in sys.argv[2].split():
    i, r = line.split("@")
    x, y, w, h = map(int, r.split(","))
    place[int(i)] = (x, y, w, h)
if sorted(seen) != sorted(place):
    sys.exit(f"besucht {sorted(seen)}, Knoepfe {sorted(place)}")
for a, b in zip(seen, seen[1:]):
    ax, ay, aw, ah = place[a]
    bx, by, bw, bh = place[b]
    same_line = ay <= by + bh / 2 < ay + ah
    if not (same_line and bx > ax) and not (not same_line and by + bh / 2 >= ay + ah):
        sys.exit(f"{b} folgt {a} nicht in Lesereihenfolge: {place[a]} -> {place[b]}")
PY
echo "ok: Tab visits $COUNT stops in reading order"

# Chips: the arrows move, Space chooses; ZIP for the password below.
tab_to 101
shot stage-chip-focus
step_key Left
[ "$(focus_now)" = 100 ] || fail "Links vom 7z-Chip nicht ZIP"
keys space
wait_for '[ "$(setting format)" = 0 ]' "Leertaste waehlt ZIP nicht"
tab_to 8
xdotool type --delay 40 "Hase42"
shot stage-password-focus
keys Return
wait_for 'in_log "Fertig nach"' "Enter im Passwortfeld packt nicht"
[ -f "$D/stage.zip" ] || fail "stage.zip fehlt: $(ls "$D")"
python3 - "$D/stage.zip" <<'PY' || fail "Archiv ohne das getippte Passwort"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
files = [i for i in z.infolist() if not i.filename.endswith("/")]
assert files and all(i.flag_bits & 1 for i in files), [(i.filename, i.flag_bits) for i in files]
PY
stop_app
echo "ok: chips and password by keys"

# --- Browse: the list by arrows and Space, Enter extracts the ticked row.
CASE=browse
start_app --open "$D/drei.zip"
wait_for 'in_log "Inhalt: 3 Dateien" && has_button 2 200002' "keine Liste"
step_key Down
[ "$(focus_now)" = 200000 ] || fail "Runter betritt die Liste nicht ($(focus_now))"
step_key Down
[ "$(focus_now)" = 200001 ] || fail "Runter geht nicht zur zweiten Zeile"
step_key Down
step_key Up
[ "$(focus_now)" = 200001 ] || fail "Hoch geht nicht zurueck"
keys space
shot browse-row-ticked
keys Return
wait_for 'in_log "Fertig nach"' "Enter entpackt nicht"
found=$(cd "$D" && ls zwei.txt drei/zwei.txt 2>/dev/null | head -n1)
[ -n "$found" ] || fail "zwei.txt nicht entpackt: $(ls -R "$D")"
[ -e "$D/eins.txt" ] || [ -e "$D/drei/eins.txt" ] && fail "nicht angekreuzte Zeile entpackt"
echo "ok: list by keys"

# --- Menus by keys, on the result card.
CASE=menus
keys F10
wait_for 'has_button "$ANY_MODE" 61' "F10 oeffnet kein Menue"
wait_focus 61
step_key Down
[ "$(focus_now)" = 62 ] || fail "Runter im Menue"
shot menu-item-focus
step_key Right
wait_for 'has_button "$ANY_MODE" 72' "Rechts oeffnet das naechste Menue nicht"
keys Escape
wait_for '! has_button "$ANY_MODE" 72' "Escape schliesst das Menue nicht"
wait_focus 41
keys alt+h
wait_for 'has_button "$ANY_MODE" 69' "Alt+H oeffnet Hilfe nicht"
wait_focus 69
keys Return
wait_for '! has_button "$ANY_MODE" 40 && has_button "$ANY_MODE" 6' "Enter auf Ueber oeffnet nichts"
tab_to 6
shot overlay-close-focus
keys Escape
wait_for 'has_button "$ANY_MODE" 40' "Escape schliesst Ueber nicht"
echo "ok: menus by keys"

# --- Ctrl+Q with nothing running ends the program.
CASE=quit
keys ctrl+q
wait_for '! kill -0 "$APP" 2>/dev/null' "Strg+Q beendet nicht"
wait "$APP" || fail "Exit-Code nach Strg+Q"
echo "ok: Ctrl+Q"

# --- Ctrl+Q while a pack runs: cancelled, ended, nothing left.
CASE=busy
mkdir -p "$D/big"
head -c 150000000 /dev/urandom >"$D/big/noise.bin"
"$TOOL" format=1 strength=2 >/dev/null || fail "Einstellungen $CASE"
start_app --pack-dialog "$D/big"
wait_for 'has_button 1 7' "keine Buehne"
keys Return
wait_for 'has_button 3 1' "kein Abbrechen-Knopf"
sleep 1
shot busy
keys ctrl+q
wait_for 'in_log "Beenden: laufender Auftrag wird abgebrochen"' "Strg+Q bricht nicht ab"
(shot_main busy-cancelling) >/dev/null 2>&1 || true  # the window may be going away
wait_for '! kill -0 "$APP" 2>/dev/null' "beendet nach dem Abbruch nicht"
wait "$APP" || fail "Exit-Code nach Strg+Q beim Packen"
in_log "Abgebrochen" || in_log "Beenden nach" || fail "kein Abbruch im Protokoll"
echo "  $(grep -o 'Beenden nach [0-9]* ms Abbruch' "$LOG")"
left=$(cd "$D" && ls | grep -v -e '^big$' -e '^stage' -e '^list$' -e '^drei' -e '^zwei' -e '^eins')
[ -z "$left" ] || fail "liegen geblieben: $left"
echo "ok: Ctrl+Q while packing"

# --- The GTK About window closes with Escape.
CASE=gtk
if [ -z "${HOKI_SKIP_GTK:-}" ]; then
  unset HOKI_NO_GTK
  gtk_about() {
    local w
    for w in $(xdotool search --onlyvisible --name '^About Hoppelkiste' 2>/dev/null); do
      xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"Hoppelkiste"$' && echo "$w"
    done | tail -n1
  }
  start_app --pack-dialog "$D/stage"
  wait_for 'has_button "$ANY_MODE" 40' "kein Hauptfenster"
  keys alt+h
  wait_for 'has_button "$ANY_MODE" 69' "Alt+H oeffnet Hilfe nicht"
  keys Return
  if in_log "GTK 3 nicht vorhanden"; then
    echo "SKIP: GTK fehlt"
  else
    wait_for '[ -n "$(gtk_about)" ]' "kein GTK-Fenster Ueber"
    xdotool windowactivate --sync "$(gtk_about)" key Escape
    wait_for '[ -z "$(gtk_about)" ]' "Escape schliesst das GTK-Fenster Ueber nicht"
    echo "ok: Escape closes the GTK About window"
  fi
  stop_app
fi
echo "PASS"
