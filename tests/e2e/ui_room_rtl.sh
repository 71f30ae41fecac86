#!/usr/bin/env bash
# Right-to-left languages and a window that uses its room, met as a user
# meets them: a bigger window lists more rows and longer names; the smallest
# window is a half-screen tile of a 1366 x 768 laptop; at 200 % text the card
# scrolls to every chip and keeps its list; in Hebrew and Arabic the window
# is mirrored (menus, chips and buttons from the right) and clicks still hit
# what they point at. Screenshots of the stage and the listing at 680x520,
# 900x640 and 1550x950, text 100 % and 200 %, in English, Arabic and Hebrew,
# plus Thai and Hindi chips, go to $HOKI_UI_SHOTS (by default
# ui-shots/room-rtl beside the binary); no text may leave its card in any.
# Where the buttons are comes from the program's own layout (HOKI_LAYOUT_LOG,
# in window coordinates, so mirrored in a right-to-left language).
# Needs Xvfb, xdotool, xdpyinfo, xwininfo, openbox, import/convert, zip.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
BIN=${1:?path to hoppelkiste}
need_tools Xvfb xdotool xdpyinfo xwininfo openbox import convert zip
use_settings_tool

export HOKI_XVFB_SIZE=1920x1080
ui_session room-rtl
export HOKI_LAYOUT_LOG=1

# Sixty files with long names, some Hebrew and Arabic, and their archive.
D=$WORK/data
mkdir -p "$D/room"
for i in $(seq -w 1 40); do
  echo "$i" >"$D/room/Jahresbericht der Abteilung fuer Hoppeln und Springen, Teil $i.txt"
done
for i in $(seq -w 1 10); do echo "$i" >"$D/room/דוח שנתי $i.txt"; echo "$i" >"$D/room/تقرير سنوي $i.txt"; done
(cd "$D" && zip -qr room.zip room)

settings() { rm -rf "$XDG_CONFIG_HOME"; "$TOOL" "$@" >/dev/null || fail "Einstellungen $*"; }
# The n-th field (x y w h = 1..4) of a button's place.
field() { place_of "$1" "$2" | cut -d, -f"$3"; }
rows_in() { buttons 2 | grep -oE " 2[0-9]{5}@" | wc -l; }
size_of() { local m; m=$(main_id); xwininfo -id "$m" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
open_list() {
  start_app --open "$D/room.zip"
  wait_for 'in_log "Inhalt: 60 Dateien" && in_log "MD5 des Archivs" && sleep 0.4 && has_button 2 200000' "keine Liste"
  sleep 0.3
}
open_stage() {
  start_app --pack-dialog "$D/room"/*
  wait_for 'has_button 1 6' "keine Buehne"
  sleep 0.5
}

# --- A bigger window lists more rows and longer names instead of zooming.
CASE=room
declare -A ROWS WIDTH
for size in 900x640 1550x950; do
  settings language=en font_pct=100 win_w=${size%x*} win_h=${size#*x}
  open_list
  [ "$(size_of)" = "$size" ] || fail "room: Fenster $(size_of) statt $size"
  ROWS[$size]=$(rows_in)
  WIDTH[$size]=$(field 2 200000 3)
  stop_app
done
[ $((ROWS[1550x950] * 10)) -ge $((ROWS[900x640] * 13)) ] ||
  fail "room: 1550x950 zeigt ${ROWS[1550x950]} Zeilen, 900x640 ${ROWS[900x640]}"
[ $((WIDTH[1550x950] * 10)) -ge $((WIDTH[900x640] * 16)) ] ||
  fail "room: Zeilen ${WIDTH[1550x950]} px breit statt mehr als ${WIDTH[900x640]} px x 1.6"
echo "ok: 1550x950 lists ${ROWS[1550x950]} rows ${WIDTH[1550x950]} px wide, 900x640 ${ROWS[900x640]} rows ${WIDTH[900x640]} px"

# --- The smallest window: 680 x 520, not less.
CASE=smallest
settings language=en font_pct=100 win_w=500 win_h=400
open_stage
got=$(size_of)
[ "${got%x*}" -ge 680 ] && [ "${got#*x}" -ge 520 ] || fail "smallest: Fenster $got kleiner als 680x520"
xdotool windowsize --sync "$(main_id)" 680 520 2>/dev/null || xdotool windowsize "$(main_id)" 680 520
sleep 0.5
[ "$(size_of)" = 680x520 ] || fail "smallest: 680x520 nicht erreichbar ($(size_of))"
wait_for 'has_button 1 7 && has_button 1 100' "smallest: Buehne unvollstaendig"
stop_app
echo "ok: the main window goes down to 680x520"

# --- 200 % text in the smallest window: the card scrolls to every chip and
# its list stays; a chip reached by scrolling works (Tar is written).
CASE=big-text
settings language=en font_pct=200 win_w=680 win_h=520
open_stage
shot_main en-680x520-200-stage-top
at=$(place_of 1 100)
[ -n "$at" ] || fail "big-text: Formatchips nicht sichtbar"
IFS=, read -r x y w h <<<"$at"
m=$(main_id)
for _ in $(seq 12); do
  has_button 1 303 && break
  xdotool mousemove --window "$m" $((x + w / 2)) $((y + h / 2)) click 5
  sleep 0.25
done
has_button 1 303 || fail "big-text: Teilen-Chips nicht erreichbar: $(buttons 1)"
shot_main en-680x520-200-stage-scrolled
click_id 1 107
click_id 1 7
wait_for 'in_log "MD5 "' "big-text: Packen endet nicht"
[ -f "$D/room/room.tar" ] || fail "big-text: kein Tar geschrieben ($(ls "$D/room" | tail -n3))"
rm -f "$D/room/room.tar"
stop_app
open_list
[ "$(rows_in)" -ge 3 ] || fail "big-text: Liste zeigt $(rows_in) Zeilen"
shot_main en-680x520-200-browse
stop_app
echo "ok: at 200 % in 680x520 every chip is reachable and the lists stay"

# --- Right to left: mirrored, and clicks hit what they point at.
for lang in he ar; do
  CASE=mirror-$lang
  settings language=$lang font_pct=100 win_w=900 win_h=640
  open_stage
  [ "$(field 1 100 1)" -gt "$(field 1 101 1)" ] || fail "$CASE: Chips nicht von rechts: $(buttons 1)"
  [ "$(field 1 40 1)" -gt 450 ] || fail "$CASE: Menue nicht rechts: $(buttons 1)"
  [ "$(field 1 7 1)" -lt "$(field 1 6 1)" ] || fail "$CASE: Knoepfe nicht gespiegelt: $(buttons 1)"
  click_id 1 102
  click_id 1 7
  wait_for 'in_log "MD5 "' "$CASE: Packen endet nicht"
  [ -f "$D/room/room.tar.gz" ] || fail "$CASE: Klick auf tar.gz traf nicht ($(ls "$D/room" | tail -n3))"
  rm -f "$D/room/room.tar.gz"
  stop_app
  # The menu opens from the right; its first item is clicked where it is drawn.
  open_list
  click_id 2 40
  wait_for 'has_button 2 61' "$CASE: Menue oeffnet nicht"
  [ "$(field 2 61 1)" -gt 450 ] || fail "$CASE: Menue nicht rechts ausgeklappt: $(buttons 2)"
  shot_main "$lang-900x640-100-menu"
  stop_app
  echo "ok: $lang is mirrored and clicks hit their chips"
done

# --- Screenshots: three sizes, two text sizes, three languages.
for lang in en ar he; do
  for scale in 100 200; do
    for size in 680x520 900x640 1550x950; do
      CASE="$lang-$size-$scale"
      settings language=$lang font_pct=$scale win_w=${size%x*} win_h=${size#*x}
      open_stage
      has_button 1 7 || fail "$CASE: kein Packen-Knopf"
      shot_main "$CASE-stage"
      stop_app
      open_list
      has_button 2 4 || fail "$CASE: kein Entpacken-Knopf"
      shot_main "$CASE-browse"
      stop_app
    done
  done
done
# A running job in a mirrored window: the progress grows from the right.
mkdir -p "$D/big"; head -c 60000000 /dev/urandom >"$D/big/noise.bin"
for lang in he ar; do
  CASE=$lang-busy
  settings language=$lang font_pct=100 win_w=900 win_h=640 format=3 strength=2
  start_app --pack-dialog "$D/big"
  wait_for 'has_button 1 7' "$CASE: keine Buehne"
  click_id 1 7
  wait_for 'in_log "Packe "' "$CASE: Packen startet nicht"
  sleep 2
  shot_main "$CASE"
  stop_app
  rm -f "$D"/big.tar.* "$D"/*.part
done
# The scene's views at 200 % in the smallest window.
mkdir -p "$D/small"; echo "Hase" >"$D/small/a.txt"
for lang in en he; do
  CASE=$lang-scene
  settings language=$lang font_pct=200 win_w=680 win_h=520
  start_app --pack-dialog "$D/small"
  wait_for 'has_button 1 7' "$CASE: keine Buehne"
  click_id 1 7
  wait_for 'in_log "MD5 " && has_button 4 3' "$CASE: kein Ergebnis"
  sleep 1
  shot_main "$lang-680x520-200-done"
  keys Escape
  wait_for 'buttons 0 >/dev/null' "$CASE: nicht zurueck"
  sleep 0.8
  shot_main "$lang-680x520-200-idle"
  stop_app
  rm -f "$D"/small.zip
done
# Chip labels of other scripts.
for lang in th hi ar he; do
  CASE=$lang-chips
  settings language=$lang font_pct=100 win_w=900 win_h=640
  open_stage
  shot_main "$lang-900x640-100-chips"
  stop_app
done
echo "ok: screenshots in $SHOTS"
