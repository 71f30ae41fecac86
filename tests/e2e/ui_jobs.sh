#!/usr/bin/env bash
# Work started from the windows, in a real X server with a window manager:
# --extract-here of two archives, --extract-to answered by HOKI_FOLDER,
# --pack-dialog then Enter (the checksum in the log is the archive's), --open
# of an AES ZIP extracted only after the password was typed, real drops on the
# bunny and the main window (also while a listing loads and while packing),
# Escape and quitting during a long pack leaving nothing behind.
# Needs Xvfb, xdotool, xdpyinfo, openbox, zip/unzip, 7z, md5sum, lbzip2; the
# drops need python3-gi with GTK 3 (skipped without).
# Screenshots are kept in $HOKI_UI_SHOTS when that is set.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
# shellcheck source=lib/drag.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/drag.sh"
BIN=${1:?path to hoppelkiste}
need_tools Xvfb xdotool xdpyinfo openbox import unzip zip 7z md5sum lbzip2

ui_session
# The archive question is the drawn one here (the native one has its own test).
export HOKI_LAYOUT_LOG=1 HOKI_NO_GTK=1

shot() { shot_screen "jobs-$1"; }

D=$WORK/data
mkdir -p "$D"

# --- Extract here: one archive with a single top folder, one with loose files.
mkdir -p "$D/src1/proj/sub" "$D/src2"
echo alpha >"$D/src1/proj/a.txt"; echo beta >"$D/src1/proj/sub/b.txt"
echo one >"$D/src2/f1.txt"; echo two >"$D/src2/f2.txt"
tar -C "$D/src1" -czf "$D/top.tar.gz" proj
(cd "$D/src2" && zip -q "$D/loose.zip" f1.txt f2.txt)
start_app --extract-here "$D/top.tar.gz" "$D/loose.zip"
wait_for 'in_log "Fertig nach" && [ "$(grep -c "Fertig nach" "$LOG")" = 2 ]' "extract-here: nicht beide entpackt"
shot extract-here
[ "$(cat "$D/proj/a.txt")" = alpha ] && [ "$(cat "$D/proj/sub/b.txt")" = beta ] || fail "extract-here: proj/ fehlt neben top.tar.gz"
[ "$(cat "$D/loose/f1.txt")" = one ] && [ "$(cat "$D/loose/f2.txt")" = two ] || fail "extract-here: loose/ fehlt"
in_log "Entpacke $D/top.tar.gz -> $D" || fail "extract-here: Startzeile fehlt"
grep -q "XP +" "$LOG" || fail "extract-here: keine XP"
stop_app
ls "$D"/*.part >/dev/null 2>&1 && fail "extract-here: .part liegt herum"
echo "ok: extract-here"

# --- Extract to: HOKI_FOLDER answers the folder question.
mkdir -p "$D/target"
HOKI_FOLDER=$D/target start_app --extract-to "$D/loose.zip"
wait_for 'in_log "Fertig nach"' "extract-to: nicht entpackt"
in_log "Zielordner: $D/target" || fail "extract-to: Zielordner nicht genommen"
[ "$(cat "$D/target/loose/f1.txt")" = one ] || fail "extract-to: $D/target/loose/f1.txt fehlt"
stop_app
echo "ok: extract-to"

# --- Pack dialog, Enter: DIR.zip, and the hasher's MD5 is the archive's.
mkdir -p "$D/docs"
for i in 1 2 3; do head -c 20000 /dev/urandom >"$D/docs/r$i.bin"; done
echo text >"$D/docs/t.txt"
start_app --pack-dialog "$D/docs"
wait_for 'in_log "Bereit zum Packen: 1 Eintraege" && [ -n "$(main_id)" ]' "pack-dialog: keine Buehne"
sleep 0.3
keys Return
wait_for 'in_log "MD5 "' "pack-dialog: keine MD5 im Log"
shot pack-done
[ -f "$D/docs.zip" ] || fail "pack-dialog: docs.zip fehlt"
unzip -tq "$D/docs.zip" >/dev/null || fail "pack-dialog: unzip -t lehnt docs.zip ab"
want=$(md5sum "$D/docs.zip" | cut -d' ' -f1)
grep -q "INFO  MD5 $want\$" "$LOG" || fail "pack-dialog: MD5 im Log ist nicht $want"
in_log "Packe $D/docs -> $D/docs.zip" || fail "pack-dialog: Startzeile fehlt"
stop_app
echo "ok: pack-dialog"

# --- Open an AES ZIP: Enter without a password returns to the listing with
# the password field focused; the typed password then extracts it.
mkdir -p "$D/sec"; echo geheim-inhalt >"$D/sec/s.txt"
(cd "$D/sec" && 7z a -tzip -mem=AES256 -pHase42 "$D/enc.zip" s.txt >/dev/null) || fail "7z fehlt AES"
start_app --open "$D/enc.zip"
wait_for 'in_log "Inhalt: 1 Dateien" && in_log "MD5 des Archivs"' "open: kein Inhalt"
in_log "verschluesselt" || fail "open: nicht als verschluesselt erkannt"
keys Return
wait_for 'in_log "Passwort gefragt: $D/enc.zip"' "open: Passwort nicht gefragt"
in_log "Fehlgeschlagen: err.password " || fail "open: Fehlerzeile fehlt"
[ -e "$D/enc" ] || [ -e "$D/s.txt" ] && fail "open: ohne Passwort entpackt"
shot password
xdotool type --delay 30 "Hase42"
keys Return
wait_for 'in_log "Fertig nach"' "open: nach dem Passwort nicht entpackt"
[ "$(cat "$D/s.txt" 2>/dev/null || cat "$D/enc/s.txt")" = geheim-inhalt ] || fail "open: Inhalt falsch"
stop_app
echo "ok: open"

# --- A 7z whose names are encrypted (-mhe=on): the listing asks for the
# password first, lists with it, and Enter then extracts with the same one.
mkdir -p "$D/sec7"; echo sieben-inhalt >"$D/sec7/g.txt"
(cd "$D/sec7" && 7z a -pHase42 -mhe=on "$D/hdr.7z" g.txt >/dev/null) || fail "7z -mhe fehlt"
start_app --open "$D/hdr.7z"
wait_for 'in_log "(err.password - "' "7z-mhe: Liste fragt nicht nach dem Passwort"
xdotool type --delay 30 "Hase42"
keys Return
wait_for 'in_log "Liste mit Passwort: $D/hdr.7z" && in_log "Inhalt: 1 Dateien, 7Z"' "7z-mhe: keine Liste mit Passwort"
keys Return
wait_for 'in_log "Fertig nach"' "7z-mhe: nicht entpackt"
[ "$(cat "$D/g.txt" 2>/dev/null || cat "$D/hdr/g.txt")" = sieben-inhalt ] || fail "7z-mhe: Inhalt falsch"
stop_app
echo "ok: 7z with encrypted names"

# --- Real drops: a small GTK window offers paths as text/uri-list; xdotool
# drags from it onto the bunny (or the main window).
HAVE_DRAG=0
if have_drag; then
  HAVE_DRAG=1
  start_drag_source
fi

if [ "$HAVE_DRAG" = 1 ]; then
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$D/drop"; echo d1 >"$D/drop/d1.txt"; echo d2 >"$D/drop/d2.txt"
  start_app
  wait_for '[ -n "$(pet_id)" ]' "drop: kein Hase"
  sleep 0.5
  read -r px py pw ph < <(geom "$(pet_id)")
  # The belly: 0.42 of the width across, 0.3 figure sizes above the feet.
  drag_to $((px + pw * 42 / 100)) $((py + ph - ph * 30 / 137)) "$D/drop/d1.txt" "$D/drop/d2.txt"
  wait_for 'in_log "Abgelegt: 2 Eintraege"' "drop: nichts auf dem Hasen abgelegt"
  wait_for 'in_log "Bereit zum Packen: 2 Eintraege" && [ -n "$(main_id)" ]' "drop: zwei Dateien nicht zum Packen bereit"
  shot drop-stage
  # A second drop adds only what is new, in order.
  read -r mx my mw mh < <(geom "$(main_id)")
  drag_to $((mx + mw / 2)) $((my + mh / 2)) "$D/drop/d2.txt" "$D/top.tar.gz"
  wait_for 'in_log "Bereit zum Packen: 3 Eintraege"' "drop: zweite Ablage nicht angehaengt"
  sleep 0.3
  keys Return
  wait_for 'in_log "MD5 "' "drop: Packen nach Enter endet nicht"
  [ "$(unzip -Z1 "$D/drop/drop.zip" | sort | tr '\n' ' ')" = "d1.txt d2.txt top.tar.gz " ] || fail "drop: drop.zip haelt $(unzip -Z1 "$D/drop/drop.zip" | tr '\n' ' ')"
  stop_app
  echo "ok: drop"

  # A folder dropped on the bunny opens the stage; one archive its listing.
  for what in folder archive; do
    rm -rf "$XDG_CONFIG_HOME"  # the main window was open at the last quit: start with the bunny
    start_app
    wait_for '[ -n "$(pet_id)" ]' "drop $what: kein Hase"
    sleep 0.5
    read -r px py pw ph < <(geom "$(pet_id)")
    if [ "$what" = folder ]; then
      drag_to $((px + pw * 42 / 100)) $((py + ph - ph * 30 / 137)) "$D/drop"
      wait_for 'in_log "Bereit zum Packen: 1 Eintraege" && [ -n "$(main_id)" ]' "drop: Ordner nicht zum Packen bereit"
    else
      drag_to $((px + pw * 42 / 100)) $((py + ph - ph * 30 / 137)) "$D/loose.zip"
      # One archive: the question what to do with it; Look inside lists it.
      wait_for 'has_button "$ANY_MODE" 9 && [ -n "$(main_id)" ]' "drop: keine Frage zum Archiv"
      in_log "Inhalt: " && fail "drop: Archiv vor der Antwort gelistet"
      click_id "$ANY_MODE" 9
      wait_for 'in_log "Inhalt: 2 Dateien"' "drop: Archiv nicht gelistet"
    fi
    shot "drop-$what"
    stop_app
  done
  echo "ok: drop of a folder and of an archive on the bunny"

  # A drop while an archive's listing still loads opens the dropped archive:
  # the loading listing is cancelled and its thread ended first.
  mkdir -p "$D/slow"; head -c 60000000 /dev/urandom >"$D/slow/r.bin"
  tar -C "$D/slow" -cf - r.bin | lbzip2 -1 >"$D/slow.tar.bz2"
  rm -rf "$D/slow"
  # On one processor, so the listing (whose decoding otherwise takes every
  # core) still runs when the drop arrives.
  printf '#!/bin/sh\nexec taskset -c 0 "%s" "$@"\n' "$BIN" >"$D/one-cpu.sh"
  chmod +x "$D/one-cpu.sh"
  real_bin="$BIN" BIN="$D/one-cpu.sh"
  start_app --open "$D/slow.tar.bz2"
  BIN="$real_bin"
  wait_for 'in_log "Liste $D/slow.tar.bz2" && [ -n "$(main_id)" ]' "relist: Liste startet nicht"
  read -r mx my mw mh < <(geom "$(main_id)")
  DRAG_PAUSE=0.05 drag_to $((mx + mw / 2)) $((my + mh / 2)) "$D/loose.zip"
  wait_for 'has_button "$ANY_MODE" 9' "relist: keine Frage zum Archiv"
  click_id "$ANY_MODE" 9
  wait_for 'in_log "Inhalt: "' "relist: kein Inhalt"
  in_log "Warte auf das Ende des laufenden Auftrags" || fail "relist: Ablage kam erst nach der Liste (zu langsam?)"
  in_log "Liste $D/loose.zip" || fail "relist: abgelegtes Archiv nicht gelistet"
  [ "$(grep -c "Inhalt: " "$LOG")" = 1 ] && in_log "Inhalt: 2 Dateien" || fail "relist: falscher Inhalt"
  kill -0 "$APP" 2>/dev/null || fail "relist: Programm beendet"
  stop_app
  echo "ok: drop while listing"
fi

# --- Escape during a long pack: cancelled, nothing left behind. A drop on
# the window while it packs only raises the window.
mkdir -p "$D/big"
for i in 1 2 3 4; do head -c 100000000 /dev/urandom >"$D/big/b$i.bin"; done
start_app --pack-dialog "$D/big"
wait_for 'in_log "Bereit zum Packen" && [ -n "$(main_id)" ]' "cancel: keine Buehne"
sleep 0.3
keys Return
wait_for 'in_log "Packe $D/big"' "cancel: Packen startet nicht"
if [ "$HAVE_DRAG" = 1 ]; then
  read -r mx my mw mh < <(geom "$(main_id)")
  drag_to $((mx + mw / 2)) $((my + mh / 2)) "$D/drop/d1.txt"
  wait_for 'in_log "Ablage nicht uebernommen"' "cancel: Ablage waehrend des Packens genommen"
  in_log "Abgebrochen" && fail "cancel: Packen vor Escape schon abgebrochen"
else
  sleep 0.5
fi
keys Escape
wait_for 'in_log "Abgebrochen"' "cancel: kein Abbruch"
shot cancelled
in_log "Fertig nach" && fail "cancel: trotzdem fertig"
ls "$D" | grep -q '\.part$' && fail "cancel: .part liegt herum: $(ls "$D")"
[ -e "$D/big.zip" ] && fail "cancel: big.zip liegt herum"
stop_app
echo "ok: cancel"

# --- Quitting (SIGTERM) during a pack cancels it and waits for it: exit 0,
# nothing left behind.

start_app --pack-dialog "$D/big"
wait_for 'in_log "Bereit zum Packen" && [ -n "$(main_id)" ]' "quit: keine Buehne"
sleep 0.3
keys Return
wait_for 'in_log "Packe $D/big"' "quit: Packen startet nicht"
sleep 0.3
stop_app
in_log "Fertig nach" && fail "quit: trotzdem fertig"
ls "$D" | grep -q '\.part$' && fail "quit: .part liegt herum: $(ls "$D")"
[ -e "$D/big.zip" ] && fail "quit: big.zip liegt herum"
echo "ok: quit while packing"

# --- With "move to trash" switched on, the packed folder goes into the trash
# (GIO's real one, inside this test's HOME) only after the new archive was
# verified; the archive stays.
TOOL=$(dirname "$BIN")/tests/hoki_settings_tool
if [ -x "$TOOL" ]; then
  export XDG_DATA_HOME=$HOME/.local/share
  "$TOOL" trash_sources=1 || fail "trash: Einstellung nicht gespeichert"
  mkdir -p "$D/weg/innen"
  echo eins >"$D/weg/eins.txt"; echo zwei >"$D/weg/innen/zwei.txt"
  start_app --pack-dialog "$D/weg"
  wait_for 'in_log "Bereit zum Packen" && [ -n "$(main_id)" ]' "trash: keine Buehne"
  sleep 0.3
  keys Return
  wait_for 'in_log "Originale in den Papierkorb" || in_log "Originale behalten"' "trash: kein Ergebnis"
  in_log "1 Originale in den Papierkorb" || fail "trash: nicht verschoben"
  [ -e "$D/weg" ] && fail "trash: weg/ liegt noch da"
  unzip -tq "$D/weg.zip" >/dev/null || fail "trash: weg.zip nicht lesbar"
  [ "$(cat "$XDG_DATA_HOME/Trash/files/weg/innen/zwei.txt" 2>/dev/null)" = zwei ] || fail "trash: nicht im Papierkorb des Tests"
  stop_app
  "$TOOL" trash_sources=0
  echo "ok: trash after verification"
else
  echo "SKIP: trash ($TOOL fehlt)"
fi
echo "PASS"
