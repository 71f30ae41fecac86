#!/usr/bin/env bash
# What a new user met in the first hour, on a real X server, by keys, clicks
# and drops:
# - the main window closed and opened again several times, and the program
#   restarted, comes back exactly where it was left, with openbox and
#   without a window manager; one moved half off the screen comes back fully
#   onto it;
# - File › Pack files… and Open archive… on a desktop without a chooser
#   service: GTK's own chooser takes the answer; without GTK a toast says why
#   nothing opens. "Show in folder" without a file manager says so;
# - a wrong or missing password keeps the listing, says which it was and
#   leaves the focus in the field; the right one then extracts;
# - a file named like an archive that is none says so and names it;
# - the archive question offers Extract here (drawn and native);
# - a staged item taken off the list is not packed;
# - a job running with the main window closed shows a ring on the pet and
#   the percentage under the pointer; a drop on the busy window is refused
#   visibly; "Copied" shows when a checksum is copied.
# Screenshots go to $HOKI_UI_SHOTS, by default ui-shots/first-hour beside the
# binary. Needs Xvfb, xdotool, xdpyinfo, xwininfo, openbox, import, zip, 7z.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
# shellcheck source=lib/drag.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/drag.sh"
BIN=${1:?path to hoppelkiste}
need_tools Xvfb xdotool xdpyinfo xwininfo openbox import convert zip unzip 7z
use_settings_tool

ui_session --no-wm first-hour
# No desktop portal and no zenity: SDL finds no file chooser of the desktop.
unset DBUS_SESSION_BUS_ADDRESS
export HOKI_LAYOUT_LOG=1 HOKI_NO_BROWSER=1
D=$WORK/data
mkdir -p "$D"
CASE=setup

close_main() {  # the window manager's close with one, Escape without
  local m; m=$(main_id)
  if [ "$1" = 1 ]; then xdotool windowactivate --sync "$m" key alt+F4; else xdotool key Escape; fi
  wait_for '! mapped "$m" && [ -n "$(pet_id)" ]' "Hauptfenster schliesst nicht"
}
open_main() {  # by a right click on the pet, unless it is open already
  local m; m=$(main_id)
  [ -n "$m" ] && mapped "$m" && return 0
  sleep 0.4
  right_click_pet
  wait_for '[ -n "$(main_id)" ] && mapped "$(main_id)"' "Hauptfenster oeffnet nicht"
  sleep 0.8  # the window manager has placed it, the program checked
}
shot_root() { import -window root "$SHOTS/$1.png" 2>/dev/null || fail "import $1"; }
menu_item() {  # mode, menu index, item id: opens the menu and clicks the item
  click_id "$1" $((40 + $2))
  click_id "$1" $((60 + $3))
}

# --- The window stays put: three reopenings and a restart, with and
# without a frame; a window moved half off the screen comes back onto it.
window_case() {  # with_wm (0/1)
  local wm=$1 label
  label=$([ "$wm" = 1 ] && echo openbox || echo bare)
  CASE="window-$label"
  rm -rf "$XDG_CONFIG_HOME"
  start_app
  wait_for '[ -n "$(pet_id)" ]' "kein Hase"
  sleep 0.5
  open_main
  local first; first=$(geom "$(main_id)")
  local i now
  for i in 1 2 3; do
    close_main "$wm"
    open_main
    now=$(geom "$(main_id)")
    [ "$now" = "$first" ] || fail "nach $i-mal Oeffnen bei $now statt $first"
  done
  shot_root "$label-reopened"
  # Moved up and left beyond the screen's edges (title bar out of reach).
  xdotool windowmove "$(main_id)" -300 -200
  sleep 0.8
  close_main "$wm"
  open_main
  local x y w h
  read -r x y w h < <(geom "$(main_id)")
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 800 ] ||
    fail "nicht zurueck auf dem Bildschirm: $x,$y ${w}x$h"
  [ "$w $h" = "$(echo "$first" | cut -d' ' -f3-4)" ] || fail "Groesse ${w}x$h statt $(echo "$first" | cut -d' ' -f3-4)"
  shot_root "$label-back-on-screen"
  # Quit with the window open: the next start shows it where it was.
  local before; before=$(geom "$(main_id)")
  stop_app
  start_app
  wait_for '[ -n "$(main_id)" ] && mapped "$(main_id)"' "Hauptfenster nach Neustart nicht offen"
  sleep 0.8
  now=$(geom "$(main_id)")
  [ "$now" = "$before" ] || fail "nach Neustart bei $now statt $before"
  close_main "$wm"
  open_main
  now=$(geom "$(main_id)")
  [ "$now" = "$before" ] || fail "nach Neustart und Oeffnen bei $now statt $before"
  stop_app
  echo "ok: $CASE"
}

# --- No chooser service: GTK's chooser answers; without GTK a toast.
chooser_case() {
  CASE=chooser-gtk
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$D/pick"; echo eins >"$D/pick/eins.txt"
  unset HOKI_NO_GTK
  start_app
  wait_for '[ -n "$(pet_id)" ]' "kein Hase"
  open_main
  menu_item 0 0 1
  wait_for '[ -n "$(gtk_win "")" ]' "kein GTK-Dateiwaehler"
  in_log "Dateiauswahl von GTK" || fail "Logzeile fehlt"
  sleep 0.5
  import -window "$(gtk_win "")" "$SHOTS/chooser-gtk.png" 2>/dev/null
  xdotool windowactivate --sync "$(gtk_win "")" key ctrl+l
  sleep 0.3
  xdotool type --delay 20 "$D/pick/eins.txt"
  xdotool key Return
  wait_for 'in_log "Bereit zum Packen: 1 Eintraege" && has_button 1 7' "gewaehlte Datei nicht zum Packen bereit"
  # Open archive…: the same chooser, cancelled with Escape changes nothing.
  menu_item 1 0 2
  wait_for '[ -n "$(gtk_win "")" ]' "kein GTK-Dateiwaehler fuer Archive"
  xdotool windowactivate --sync "$(gtk_win "")" key Escape
  wait_for 'in_log "Dialog abgebrochen"' "Abbruch nicht gemeldet"
  has_button 1 7 || fail "nach dem Abbruch nicht mehr bei der Buehne"
  stop_app
  echo "ok: $CASE"

  CASE=chooser-none
  rm -rf "$XDG_CONFIG_HOME"
  export HOKI_NO_GTK=1
  start_app
  wait_for '[ -n "$(pet_id)" ]' "kein Hase"
  open_main
  menu_item 0 0 1
  wait_for 'in_log "Keine Dateiauswahl verfuegbar"' "kein Hinweis ohne Dateiwaehler"
  sleep 0.3
  shot_main chooser-none-toast
  stop_app
  echo "ok: $CASE"
}

# --- "Show in folder" with no file manager to open it: said so.
show_folder_case() {
  CASE=show-folder
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$D/fm/bin" "$D/fm/src"; echo x >"$D/fm/src/x.txt"
  printf '#!/bin/sh\nexit 4\n' >"$D/fm/bin/xdg-open"; chmod +x "$D/fm/bin/xdg-open"
  unset HOKI_NO_BROWSER
  PATH="$D/fm/bin:$PATH" start_app --pack-dialog "$D/fm/src"
  export HOKI_NO_BROWSER=1
  wait_for 'has_button 1 7' "keine Buehne"
  keys Return
  wait_for 'in_log "MD5 " && has_button 4 2' "kein Ergebnis"
  click_id 4 2
  wait_for 'in_log "Ordner nicht geoeffnet"' "Fehlschlag nicht geloggt"
  sleep 0.2
  shot_main show-folder-failed
  stop_app
  echo "ok: $CASE"
}

# --- A wrong password keeps the listing; so does none.
password_case() {
  CASE=password
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$D/sec"; echo geheim >"$D/sec/s.txt"; echo offen >"$D/sec/t.txt"
  (cd "$D/sec" && 7z a -tzip -mem=AES256 -pHase42 "$D/enc.zip" s.txt t.txt >/dev/null) || fail "7z ohne AES"
  start_app --open "$D/enc.zip"
  wait_for 'in_log "Inhalt: 2 Dateien" && has_button 2 4' "keine Liste"
  click_id 2 200001  # only t.txt
  keys Return
  wait_for 'in_log "Passwort gefragt: $D/enc.zip (err.password)"' "ohne Passwort nicht gefragt"
  wait_for 'has_button 2 200000 && has_button 2 8' "ohne Passwort nicht zurueck in der Liste"
  shot_main password-missing
  xdotool type --delay 30 "falsch"
  keys Return
  wait_for 'in_log "Passwort gefragt: $D/enc.zip (err.password_wrong)"' "falsches Passwort nicht gemeldet"
  wait_for 'has_button 2 200000' "nach falschem Passwort nicht zurueck in der Liste"
  sleep 0.3
  shot_main password-wrong
  # The focus is still in the field: Backspace and typing replace it.
  local i; for i in 1 2 3 4 5 6; do xdotool key BackSpace; done
  xdotool type --delay 30 "Hase42"
  keys Return
  wait_for 'in_log "Fertig nach"' "mit dem richtigen Passwort nicht entpackt"
  [ "$(cat "$D/t.txt" 2>/dev/null || cat "$D/enc/t.txt")" = offen ] || fail "t.txt falsch"
  [ -e "$D/s.txt" ] || [ -e "$D/enc/s.txt" ] && fail "Auswahl nicht beachtet"
  stop_app
  echo "ok: $CASE"
}

# --- A file named like an archive that is none; errors name their file.
not_archive_case() {
  CASE=not-archive
  rm -rf "$XDG_CONFIG_HOME"
  echo "just some notes" >"$D/notes.zip"
  start_app "$D/notes.zip"
  wait_for 'in_log "Fehler err.not_archive: $D/notes.zip" && has_button 5 3' "kein Fehler fuer notes.zip"
  in_log "Bereit zum Packen" && fail "notes.zip zum Packen bereit"
  sleep 0.8
  shot_main not-archive
  stop_app
  CASE=names-file
  printf 'PK\003\004 not really a zip archive at all, just bytes' >"$D/broken.zip"
  start_app --extract-here "$D/broken.zip"
  wait_for 'in_log "Fehlgeschlagen: " && has_button 5 3' "kein Fehler"
  grep "Fehlgeschlagen: " "$LOG" | grep -qF "($D/broken.zip)" || fail "Fehler nennt die Datei nicht: $(grep Fehlgeschlagen "$LOG")"
  sleep 0.8
  shot_main error-names-file
  stop_app
  echo "ok: not an archive, errors name their file"
}

# --- Extract here from the archive question, drawn and native.
ask_case() {
  CASE=ask-drawn
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$D/q1" "$D/q2"; echo q1 >"$D/q1/q1.txt"; echo q2 >"$D/q2/q2.txt"
  (cd "$D/q1" && zip -q "$D/ask1.zip" q1.txt); (cd "$D/q2" && zip -q "$D/ask2.zip" q2.txt)
  HOKI_NO_GTK=1 start_app "$D/ask1.zip"
  wait_for 'has_button "$ANY_MODE" 18' "keine Frage mit Hier entpacken"
  has_button "$ANY_MODE" 9 && has_button "$ANY_MODE" 10 || fail "Frage ohne Ansehen und Packen"
  sleep 0.3
  shot_main ask-drawn
  click_id "$ANY_MODE" 18
  wait_for 'in_log "Fertig nach"' "nicht entpackt"
  [ "$(cat "$D/q1.txt" 2>/dev/null || cat "$D/ask1/q1.txt")" = q1 ] || fail "q1.txt fehlt"
  stop_app
  CASE=ask-native
  unset HOKI_NO_GTK
  start_app "$D/ask2.zip"
  wait_for '[ -n "$(gtk_win "Hoppelkiste")" ]' "keine native Frage"
  sleep 0.5
  import -window "$(gtk_win "Hoppelkiste")" "$SHOTS/ask-native.png" 2>/dev/null
  # Look inside has the focus; Extract here stands before it.
  xdotool windowactivate --sync "$(gtk_win "Hoppelkiste")" key shift+Tab Return
  wait_for 'in_log "Fertig nach"' "native Frage: nicht entpackt"
  [ "$(cat "$D/q2.txt" 2>/dev/null || cat "$D/ask2/q2.txt")" = q2 ] || fail "q2.txt fehlt"
  stop_app
  echo "ok: archive question offers Extract here"
}

# --- A staged item taken off the list is not packed.
unstage_case() {
  CASE=unstage
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$D/st"; echo a >"$D/st/a.txt"; echo b >"$D/st/b.txt"; echo c >"$D/st/c.txt"
  start_app --pack-dialog "$D/st/a.txt" "$D/st/b.txt" "$D/st/c.txt"
  wait_for 'has_button 1 150001' "kein Entfernen-Knopf"
  shot_main unstage-before
  click_id 1 150001
  wait_for 'in_log "Nicht mehr zum Packen: $D/st/b.txt"' "b.txt nicht entfernt"
  wait_for '! has_button 1 150002' "Liste nicht kuerzer"
  shot_main unstage-after
  keys Return
  wait_for 'in_log "MD5 "' "nicht gepackt"
  local zipf; zipf=$(grep -o "Fertig nach [^:]*: [^ ]*" "$LOG" | sed 's/.*: //')
  [ "$(unzip -Z1 "$zipf" | sort | tr '\n' ' ')" = "a.txt c.txt " ] || fail "$zipf haelt $(unzip -Z1 "$zipf" | tr '\n' ' ')"
  stop_app
  echo "ok: $CASE"
}

# --- While a job runs: the pet's ring (and the percentage under the
# pointer) with the main window closed; a drop on the busy window refused
# visibly; afterwards "Copied" for a checksum.
busy_case() {
  CASE=busy
  have_drag || { echo "SKIP: busy (python3-gi fehlt)"; return 0; }
  rm -rf "$XDG_CONFIG_HOME"
  "$TOOL" format=1 strength=2 >/dev/null || fail "Einstellungen"
  mkdir -p "$D/big" "$D/drop"; head -c 40000000 /dev/urandom >"$D/big/r.bin"; echo d >"$D/drop/d.txt"
  start_drag_source
  # On one processor the strong 7z takes long enough to look at.
  printf '#!/bin/sh\nexec taskset -c 0 "%s" "$@"\n' "$BIN" >"$D/one-cpu.sh"; chmod +x "$D/one-cpu.sh"
  local real_bin=$BIN; BIN=$D/one-cpu.sh
  start_app --pack-dialog "$D/big"
  BIN=$real_bin
  wait_for 'has_button 1 7' "keine Buehne"
  keys Return
  wait_for 'in_log "Packe $D/big"' "Packen startet nicht"
  sleep 1
  close_main 1
  local pet x y w h
  pet=$(pet_id)
  xdotool mousemove 5 790
  sleep 1.5
  read -r x y w h < <(geom "$pet")
  import -window root -crop "${w}x${h}+${x}+${y}" "$SHOTS/pet-ring.png" 2>/dev/null
  xdotool mousemove $((x + w * 42 / 100)) $((y + h / 2))
  sleep 1
  import -window root -crop "${w}x${h}+${x}+${y}" "$SHOTS/pet-ring-hover.png" 2>/dev/null
  in_log "Abgebrochen" && fail "Packen abgebrochen"
  in_log "Fertig nach" && fail "Packen zu schnell fertig, nichts zu sehen"
  # The drop on the busy window: no welcome while dragging, a note after.
  open_main
  local mx my mw mh
  read -r mx my mw mh < <(geom "$(main_id)")
  DRAG_PAUSE=0.15 drag_hold $((mx + mw / 2)) $((my + mh / 2)) "$D/drop/d.txt"
  sleep 0.6
  shot_main busy-drag
  xdotool mouseup 1
  wait_for 'in_log "Auftrag laeuft, Ablage nicht uebernommen"' "Ablage waehrend des Packens genommen"
  sleep 0.3
  shot_main busy-dropped
  keys Escape
  wait_for 'in_log "Abgebrochen"' "kein Abbruch"
  stop_app
  # "Copied" after a click on the checksum.
  rm -rf "$XDG_CONFIG_HOME"
  start_app --pack-dialog "$D/drop"
  wait_for 'has_button 1 7' "Kopieren: keine Buehne"
  keys Return
  wait_for 'in_log "MD5 " && has_button 4 13' "Kopieren: keine Pruefsumme"
  sleep 1.2
  click_id 4 13
  wait_for 'in_log "Kopiert: MD5"' "Kopieren nicht gemeldet"
  sleep 0.2
  shot_main copied
  stop_app
  echo "ok: $CASE"
}

# Without a window manager first, then everything with openbox.
case " ${CASES:-window} " in *" window "*) window_case 0 ;; esac
start_openbox
for c in ${CASES:-window chooser show_folder password not_archive ask unstage busy}; do
  if [ "$c" = window ]; then window_case 1; else "${c}_case"; fi
done
echo "PASS"
