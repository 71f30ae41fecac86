#!/usr/bin/env bash
# The main window driven by real mouse and key events in a real X server
# with a window manager: chips chosen by clicking change what Pack writes;
# two ticked entries of a listing are all that Extract here writes; a listing
# of 5,000 entries scrolls to its end; Enter does nothing on a listing that
# failed; Save as and Join parts; and a screenshot of every mode (Idle,
# Stage, Browse, Busy, Done, Failed) in German, Arabic, Japanese and Hindi
# at text scale 1 (default window) and 2 (smallest window). No text may leave
# its card in any of them: the program logs every text that does.
# Where the buttons are comes from the program's own layout (HOKI_LAYOUT_LOG).
# Screenshots go to $HOKI_UI_SHOTS, by default ui-shots/main-window beside
# the binary.
# Needs Xvfb, xdotool, xdpyinfo, openbox, import/convert, zip, unzip.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
BIN=${1:?path to hoppelkiste}
need_tools Xvfb xdotool xdpyinfo openbox import convert zip unzip
use_settings_tool

ui_session main-window
export HOKI_LAYOUT_LOG=1

shot() { shot_main "$1"; }
CASE=setup
D=$WORK/data
mkdir -p "$D"

# --- Chips: tar.gz and strong chosen by clicking, then Pack.
CASE=chips
mkdir -p "$D/chips"
for i in 1 2 3; do head -c 30000 /dev/urandom >"$D/chips/r$i.bin"; done
start_app --pack-dialog "$D/chips"
wait_for 'has_button 1 102' "chips: kein Formatchip in der Buehne"
click_id 1 102
click_id 1 202
wait_for 'buttons 1 | grep -q " 7@"' "chips: Packen-Knopf fehlt"
click_id 1 7
wait_for 'in_log "MD5 "' "chips: Packen endet nicht"
[ -f "$D/chips.tar.gz" ] || fail "chips: chips.tar.gz fehlt ($(ls "$D"))"
[ "$(tar -tzf "$D/chips.tar.gz" | grep -c 'r[123].bin')" = 3 ] || fail "chips: Inhalt von chips.tar.gz"
stop_app
echo "ok: chips choose what Pack writes"

# --- Ticking two entries (one ticked, unticked and ticked again): Extract
# here writes only those.
CASE=tick
mkdir -p "$D/five"
for i in 1 2 3 4 5; do echo "file $i" >"$D/five/f$i.txt"; done
(cd "$D/five" && zip -q "$D/five.zip" f1.txt f2.txt f3.txt f4.txt f5.txt)
rm -rf "$D/five"
start_app --open "$D/five.zip"
# The list moves down once the archive's MD5 line appears: wait for it.
wait_for 'in_log "Inhalt: 5 Dateien" && in_log "MD5 des Archivs" && sleep 0.3 && has_button 2 200004' "tick: keine Liste"
click_id 2 200001
click_id 2 200003
click_id 2 200003  # a second click unticks
click_id 2 200003
click_id 2 4
wait_for 'in_log "Fertig nach"' "tick: nicht entpackt"
got=$(cd "$D" && find five -type f 2>/dev/null | sort | tr '\n' ' ')
[ "$got" = "five/f2.txt five/f4.txt " ] || fail "tick: entpackt wurde '$got' statt f2 und f4"
stop_app
echo "ok: Extract here takes only the ticked entries"

# --- A listing that failed: Extract here is disabled, and so is Enter.
CASE=failed-listing
{ printf 'PK\003\004'; head -c 2000 /dev/urandom; } >"$D/bad.zip"
start_app --open "$D/bad.zip"
wait_for 'in_log "Inhalt: 0 Dateien" && has_button 2 6' "failed-listing: Liste scheitert nicht"
has_button 2 4 && fail "failed-listing: Hier entpacken nimmt Klicks an"
keys Return
sleep 1
in_log "Entpacke" && fail "failed-listing: Enter entpackt trotz gescheiterter Liste"
stop_app
echo "ok: Enter on a failed listing extracts nothing"

# --- 5,000 entries: End shows the last one, Home the first.
CASE=scroll
mkdir -p "$D/many"
(cd "$D/many" && for i in $(seq -w 1 5000); do : >"e$i"; done && zip -q -r "$D/many.zip" .)
start_app --open "$D/many.zip"
wait_for 'in_log "Inhalt: 5000 Dateien" && has_button 2 200000' "scroll: keine Liste"
keys End
wait_for 'has_button 2 204999' "scroll: End zeigt den letzten Eintrag nicht"
has_button 2 17 || fail "scroll: keine Bildlaufleiste"
keys Home
wait_for 'has_button 2 200000 && ! has_button 2 204999' "scroll: Home zeigt den ersten Eintrag nicht"
keys Next
wait_for '! has_button 2 200000' "scroll: Bild ab blaettert nicht"
stop_app
echo "ok: a listing of 5,000 entries scrolls to its end"

# --- Save as: a name chosen without its extension whose full name is taken
# (the dialog asked about "saved", not "saved.zip") replaces nothing.
CASE=save-as
mkdir -p "$D/keep"; echo keep >"$D/keep/k.txt"
echo old >"$D/saved.zip"
rm -rf "$XDG_CONFIG_HOME"  # ZIP again, not the chips' choice
HOKI_SAVE=$D/saved start_app --pack-dialog "$D/keep"
wait_for 'has_button 1 16' "save-as: kein Knopf Speichern unter"
click_id 1 16
wait_for 'in_log "MD5 "' "save-as: Packen endet nicht"
[ "$(cat "$D/saved.zip")" = old ] || fail "save-as: saved.zip ueberschrieben"
new=$(grep -o "gespeichert als .*" "$LOG" | sed 's/gespeichert als //')
[ -n "$new" ] && [ "$new" != "$D/saved.zip" ] || fail "save-as: kein freier Name gemeldet"
unzip -tq "$new" >/dev/null || fail "save-as: $new ist kein gueltiges ZIP"
stop_app
echo "ok: Save as keeps a taken name and says where it saved"

# --- Join parts: the button of a split set writes the whole archive.
CASE=join
mkdir -p "$D/splitsrc"; head -c 2500000 /dev/urandom >"$D/splitsrc/noise.bin"
"$BIN" --pack "$D/parts.zip" "$D/splitsrc" --split 1 >/dev/null 2>&1 || fail "join: geteiltes Archiv nicht erzeugt"
[ -f "$D/parts.zip.001" ] && [ -f "$D/parts.zip.002" ] || fail "join: keine Teile ($(ls "$D"))"
start_app --open "$D/parts.zip.001"
wait_for 'has_button 2 12' "join: kein Knopf Teile verbinden"
click_id 2 12
wait_for 'in_log "Fertig nach"' "join: nicht verbunden"
[ -f "$D/parts.zip" ] || fail "join: parts.zip fehlt ($(ls "$D"))"
unzip -p "$D/parts.zip" splitsrc/noise.bin 2>/dev/null | cmp -s - "$D/splitsrc/noise.bin" || fail "join: Inhalt falsch"
stop_app
echo "ok: Join parts writes the whole archive"

# --- Every mode, four languages, text scale 1 and 2.
mkdir -p "$D/shot"; echo "Hase" >"$D/shot/a.txt"; head -c 50000 /dev/urandom >"$D/shot/b.bin"
(cd "$D/shot" && zip -q "$D/shot-list.zip" a.txt b.bin)
printf 'PK\003\004 not really a zip archive at all, just bytes' >"$D/broken.zip"
for scale in 100 200; do
  for lang in de ar ja hi; do
    CASE="$lang-$scale"
    rm -rf "$XDG_CONFIG_HOME" "$D/shot.zip" "$D/shot-list"
    if [ "$scale" = 100 ]; then
      "$TOOL" language=$lang font_pct=$scale >/dev/null || fail "Einstellungen $CASE"
    else
      "$TOOL" language=$lang font_pct=$scale win_w=900 win_h=640 >/dev/null || fail "Einstellungen $CASE"
    fi
    start_app --pack-dialog "$D/shot"
    wait_for 'has_button 1 7' "$CASE: keine Buehne"
    sleep 0.5
    shot "$CASE-stage"
    keys Return
    wait_for 'in_log "Packe "' "$CASE: Packen startet nicht"
    sleep 0.8
    shot "$CASE-busy"
    wait_for 'in_log "MD5 " && has_button 4 3' "$CASE: kein Ergebnis"
    sleep 1
    shot "$CASE-done"
    keys Escape
    wait_for 'buttons 0 >/dev/null' "$CASE: nicht zurueck"
    sleep 0.8
    shot "$CASE-idle"
    stop_app
    start_app --open "$D/shot-list.zip"
    wait_for 'in_log "Inhalt: 2 Dateien" && in_log "MD5 des Archivs" && has_button 2 200001' "$CASE: keine Liste"
    sleep 0.5
    shot "$CASE-browse"
    stop_app
    start_app --extract-here "$D/broken.zip"
    wait_for 'in_log "Fehlgeschlagen: " && has_button 5 3' "$CASE: kein Fehler"
    sleep 0.8
    shot "$CASE-failed"
    stop_app
  done
done
echo "ok: screenshots of every mode in $SHOTS"
