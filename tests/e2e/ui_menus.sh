#!/usr/bin/env bash
# Menus and drawn overlays driven by real clicks in a real X server with a
# window manager: every menu opens and switches; Sound effects and Bunny
# always on top are saved and hold at the next start; the language switches
# to Arabic and back through the picker; About is modal (a click where a
# panel button lies beneath it does nothing, and Escape closes it); a single
# archive asks what to do before anything is listed. Screenshots of every
# open menu and every overlay in German, Arabic and Japanese, at text scale
# 1 in the default window and 2 in the smallest one; no text may leave its
# panel in any of them (the program logs every text that does).
# Screenshots go to $HOKI_UI_SHOTS, by default ui-shots/menus beside the binary.
# Needs Xvfb, xdotool, xdpyinfo, xprop, openbox, import/convert, zip.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
BIN=${1:?path to hoppelkiste}
need_tools Xvfb xdotool xdpyinfo xprop openbox import convert zip
use_settings_tool

ui_session menus
export HOKI_LAYOUT_LOG=1 HOKI_NO_GTK=1 HOKI_NO_BROWSER=1
CASE=setup
shot() { sleep 0.3; shot_main "$1"; }
on_top() { xprop -id "$(pet_id)" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }

D=$WORK/data
mkdir -p "$D/stage"
echo "Hase" >"$D/stage/a.txt"
(cd "$D/stage" && zip -q "$D/box.zip" a.txt)

# --- Menus open, switch and close; the View menu has no snap item here.
CASE=menus
"$TOOL" language=en >/dev/null || fail "Einstellungen $CASE"
start_app
wait_for '[ -n "$(pet_id)" ]' "kein Hase"
sleep 0.5
on_top || fail "Hase anfangs nicht immer oben"
stop_app
start_app --pack-dialog "$D/stage"
wait_for 'has_button "$ANY_MODE" 7 && has_button "$ANY_MODE" 40 && has_button "$ANY_MODE" 11' "keine Menueleiste ueber der Buehne"
click_id "$ANY_MODE" 40
wait_for 'has_button "$ANY_MODE" 61 && has_button "$ANY_MODE" 62 && has_button "$ANY_MODE" 73 && has_button "$ANY_MODE" 63 && has_button "$ANY_MODE" 64' "Menue Datei unvollstaendig"
click_id "$ANY_MODE" 41
wait_for 'has_button "$ANY_MODE" 72 && has_button "$ANY_MODE" 65 && has_button "$ANY_MODE" 66 && has_button "$ANY_MODE" 67 && has_button "$ANY_MODE" 68' "Menue Ansicht unvollstaendig"
has_button "$ANY_MODE" 61 && fail "Menue Datei nach dem Wechsel noch offen"
has_button "$ANY_MODE" 74 && fail "Snap-Eintrag ohne SNAP"
click_id "$ANY_MODE" 41
wait_for '! has_button "$ANY_MODE" 65' "Menue schliesst nicht mit seinem Titel"
click_id "$ANY_MODE" 42
wait_for 'has_button "$ANY_MODE" 69 && has_button "$ANY_MODE" 70' "Menue Hilfe unvollstaendig"
keys Escape
wait_for '! has_button "$ANY_MODE" 69' "Escape schliesst das Menue nicht"
has_button "$ANY_MODE" 7 || fail "Escape hat mehr als das Menue geschlossen"

# --- Sound and always-on-top: saved, and still so at the next start.
click_id "$ANY_MODE" 41
wait_for 'has_button "$ANY_MODE" 65' "Menue Ansicht"
click_id "$ANY_MODE" 65
wait_for '[ "$(setting sound)" = 0 ]' "Ton aus nicht gespeichert"
click_id "$ANY_MODE" 41
wait_for 'has_button "$ANY_MODE" 66' "Menue Ansicht"
click_id "$ANY_MODE" 66
wait_for '[ "$(setting pet_on_top)" = 0 ]' "immer oben nicht gespeichert"
stop_app
# The next start shows the bunny alone: no longer above the other windows.
"$TOOL" main_open=0 >/dev/null || fail "Einstellungen $CASE"
start_app
wait_for '[ -n "$(pet_id)" ]' "zweiter Start: kein Hase"
sleep 0.5
on_top && fail "immer oben nach dem Neustart wieder an"
[ "$(setting sound)" = 0 ] || fail "Ton nach dem Neustart wieder an"
stop_app
start_app --pack-dialog "$D/stage"
wait_for 'has_button "$ANY_MODE" 11' "dritter Start"
# The speaker button turns the sound on again.
click_id "$ANY_MODE" 11
wait_for '[ "$(setting sound)" = 1 ]' "Lautsprecher schaltet den Ton nicht ein"
echo "ok: menus open and switch; sound and always-on-top are saved"

# --- About is modal: a click where Pack lies beneath it does nothing.
CASE=modal
pack=$(place_of "$ANY_MODE" 7)
[ -n "$pack" ] || fail "kein Packen-Knopf"
click_id "$ANY_MODE" 42
wait_for 'has_button "$ANY_MODE" 69' "Menue Hilfe"
click_id "$ANY_MODE" 69
wait_for 'has_button "$ANY_MODE" 6 && has_button "$ANY_MODE" 70 && ! has_button "$ANY_MODE" 7' "About nicht offen oder nicht modal: $(buttons "$ANY_MODE")"
has_button "$ANY_MODE" 40 && fail "Menueleiste unter About klickbar"
click_at "${pack#* 7@}"
sleep 0.5
in_log "Packe " && fail "Klick durch About hat gepackt"
has_button "$ANY_MODE" 70 || fail "About nach dem Klick daneben geschlossen"
keys Return
sleep 0.5
in_log "Packe " && fail "Enter unter About hat gepackt"
click_id "$ANY_MODE" 70
wait_for 'has_button "$ANY_MODE" 6 && ! has_button "$ANY_MODE" 70' "Lizenzen nicht aus About geoeffnet"
keys Escape
wait_for 'has_button "$ANY_MODE" 7' "Escape schliesst die Lizenzen nicht"
stop_app
echo "ok: About and the licences are modal"

# --- Language: Arabic through the picker (Settings without a native window) and back.
CASE=language
start_app --pack-dialog "$D/stage"
wait_for 'has_button "$ANY_MODE" 41' "keine Menueleiste"
click_id "$ANY_MODE" 41
wait_for 'has_button "$ANY_MODE" 72' "Menue Ansicht"
click_id "$ANY_MODE" 72
wait_for 'has_button "$ANY_MODE" 1000 && has_button "$ANY_MODE" 6' "keine Sprachwahl"
n=$(buttons "$ANY_MODE" | grep -oE " 10[0-9]{2}@" | wc -l)
[ "$n" -ge 20 ] || fail "Sprachwahl zeigt nur $n Sprachen"
# The picker's id of a language is 1001 + its row in the language table.
idx=$(awk '/^[a-z]/ { if ($1 == "ar") { print n; exit } n++ }' "$(dirname "${BASH_SOURCE[0]}")/../../src/i18n/languages.txt")
[ -n "$idx" ] || fail "ar nicht in der Sprachtabelle"
click_id "$ANY_MODE" $((1001 + idx))
wait_for 'in_log "Sprache: ar"' "Arabisch nicht gewaehlt"
[ "$(setting language)" = ar ] || fail "Sprache nicht gespeichert"
has_button "$ANY_MODE" 1000 && fail "Sprachwahl bleibt nach der Wahl offen"
shot ar-after-switch
click_id "$ANY_MODE" 41
wait_for 'has_button "$ANY_MODE" 72' "Menue Ansicht (ar)"
click_id "$ANY_MODE" 72
wait_for 'has_button "$ANY_MODE" 1000' "keine Sprachwahl (ar)"
click_id "$ANY_MODE" 1000
wait_for 'in_log "Sprache: en"' "Systemsprache nicht gewaehlt"
[ -z "$(setting language)" ] || fail "Systemsprache nicht als leer gespeichert"
stop_app
echo "ok: the language switches to Arabic and back to the system language"

# --- One archive: the question comes first; Look inside lists it.
CASE=ask
start_app "$D/box.zip"
wait_for 'has_button "$ANY_MODE" 9 && has_button "$ANY_MODE" 10' "keine Frage zum Archiv"
in_log "Inhalt: " && fail "Archiv vor der Antwort gelistet"
click_id "$ANY_MODE" 9
wait_for 'in_log "Inhalt: 1 Dateien"' "Ansehen listet nicht"
stop_app
echo "ok: a single archive asks first"

# --- Screenshots: every menu and overlay in three scripts, two sizes.
for scale in 100 200; do
  for lang in de ar ja; do
    CASE="$lang-$scale"
    rm -rf "$XDG_CONFIG_HOME"
    if [ "$scale" = 100 ]; then
      "$TOOL" language=$lang font_pct=$scale xp=1234 >/dev/null || fail "Einstellungen $CASE"
    else
      "$TOOL" language=$lang font_pct=$scale xp=1234567 win_w=900 win_h=640 >/dev/null || fail "Einstellungen $CASE"
    fi
    start_app --pack-dialog "$D/stage"
    wait_for 'has_button "$ANY_MODE" 7 && has_button "$ANY_MODE" 42' "$CASE: keine Buehne"
    for m in 0 1 2; do
      click_id "$ANY_MODE" $((40 + m))
      wait_for "has_button "$ANY_MODE" $((m == 0 ? 61 : m == 1 ? 65 : 69))" "$CASE: Menue $m"
      shot "$CASE-menu-$m"
    done
    click_id "$ANY_MODE" 69
    wait_for 'has_button "$ANY_MODE" 70' "$CASE: kein About"
    shot "$CASE-about"
    click_id "$ANY_MODE" 70
    wait_for 'has_button "$ANY_MODE" 6 && ! has_button "$ANY_MODE" 70' "$CASE: keine Lizenzen"
    keys Next Next
    shot "$CASE-licences"
    keys Escape
    click_id "$ANY_MODE" 41
    wait_for 'has_button "$ANY_MODE" 72' "$CASE: Menue Ansicht"
    click_id "$ANY_MODE" 72
    wait_for 'has_button "$ANY_MODE" 1000' "$CASE: keine Sprachwahl"
    shot "$CASE-languages"
    keys Escape
    stop_app
    start_app "$D/box.zip"
    wait_for 'has_button "$ANY_MODE" 9' "$CASE: keine Frage"
    shot "$CASE-ask"
    stop_app
  done
done
echo "ok: screenshots of every menu and overlay in $SHOTS"
