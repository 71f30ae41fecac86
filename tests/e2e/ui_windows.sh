#!/usr/bin/env bash
# The two windows in a real X server, once without and once with a window
# manager (openbox): the shaped pet window, right click to the main window and
# back, geometry saved on SIGTERM/SIGINT and restored on the next start.
# Needs Xvfb, xdotool, xwininfo/xprop (x11-utils), openbox, import (imagemagick).
# Screenshots are kept in $HOKI_UI_SHOTS when that is set.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
BIN=${1:?path to hoppelkiste}
need_tools Xvfb xdotool xwininfo xprop xdpyinfo openbox import display convert

ui_session --no-wm

# A green desktop: outside the bunny's outline the pet window must show it.
display -window root xc:'#3a7a5a' >/dev/null 2>&1 || true

SETTINGS=$XDG_CONFIG_HOME/Hoppelkiste/settings.dat

APP=0
# Background jobs of a script start with SIGINT ignored; the program gets
# the default disposition back so that SIGINT reaches it as from a terminal.
start_app() { env --default-signal=INT "$BIN" >"$WORK/app.out" 2>&1 & APP=$!; PIDS+=($APP); }
stop_app() {  # signal, expected exit code 0
  kill -"$1" "$APP"
  local rc=0
  wait "$APP" || rc=$?
  [ "$rc" = 0 ] || fail "Exit-Code $rc nach SIG$1"
}
# Ids of the mapped top-level windows titled Hoppelkiste.
visible() { xdotool search --onlyvisible --name '^Hoppelkiste$' 2>/dev/null; }
wait_for() {  # condition command, what
  for _ in $(seq 100); do eval "$1" && return 0; sleep 0.1; done
  fail "$2"
}
shot() { shot_screen "$1"; }
pet_id() { xdotool search --name '^Hoppelkiste$' | while read -r w; do
  [ "$(xwininfo -id "$w" | awk '/Depth:/ {print $NF}')" = 32 ] && echo "$w"; done | head -n1; }
main_id() { xdotool search --name '^Hoppelkiste$' | while read -r w; do
  [ "$(xwininfo -id "$w" | awk '/Depth:/ {print $NF}')" != 32 ] && echo "$w"; done | head -n1; }

one_pass() {  # label, with_wm (0/1)
  local label=$1 wm=$2
  rm -rf "$HOME/.config"
  local wm_pid=0
  if [ "$wm" = 1 ]; then
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    wm_pid=$!; PIDS+=($wm_pid)
    wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' "$label: openbox startet nicht"
  fi

  start_app
  wait_for '[ -n "$(visible)" ]' "$label: kein Hasenfenster"
  sleep 1
  local pet; pet=$(pet_id)
  [ -n "$pet" ] || fail "$label: Hasenfenster ohne Alphakanal"
  xprop -id "$pet" WM_NAME | grep -q '"Hoppelkiste"' || fail "$label: X11-Titel fehlt"
  xprop -id "$pet" _NET_WM_NAME | grep -q '"Hoppelkiste"' || fail "$label: UTF-8-Titel fehlt"
  local x y w h
  read -r x y w h < <(geom "$pet")
  # First start: bottom-right corner, 40 pixels from both edges (1280 x 800, no panels).
  [ $((x + w)) = 1240 ] && [ $((y + h)) = 760 ] || fail "$label: Hase steht bei $x,$y ${w}x$h"
  local ext; ext=$(xwininfo -shape -id "$pet" | awk '/Window shape extents/ {print $NF}')
  [ -n "$ext" ] || fail "$label: kein Fensterumriss"
  local sw sh; sw=${ext%%x*}; sh=${ext#*x}; sh=${sh%%[+-]*}
  [ $((sw * sh)) -lt $((w * h)) ] || fail "$label: Umriss $ext nicht kleiner als ${w}x$h"
  # Without a compositor only a bounding shape keeps the corner see-through.
  local corner; corner=$(import -window root -crop 1x1+$((x + 1))+$((y + 1)) txt:- | tail -n1)
  [[ "$corner" == *"srgb(58,122,90)"* ]] || fail "$label: Ecke des Hasenfensters verdeckt den Desktop: $corner"
  shot "$label-pet"

  # Right click: the main window opens, the pet hides.
  right_click_pet
  wait_for '[ -n "$(main_id)" ] && mapped "$(main_id)" && ! mapped "$pet"' "$label: Rechtsklick oeffnet das Hauptfenster nicht"
  local main; main=$(main_id)
  local mx my mw mh
  read -r mx my mw mh < <(geom "$main")
  [ "$mw" = 900 ] && [ "$mh" = 640 ] || fail "$label: Hauptfenster ${mw}x$mh"
  sleep 0.6
  shot "$label-main"

  # Closing it brings the pet back: Escape without a window manager, the
  # window manager's close (WM_DELETE_WINDOW) with one.
  if [ "$wm" = 1 ]; then xdotool windowactivate --sync "$main" key alt+F4; else xdotool key Escape; fi
  wait_for 'mapped "$pet" && ! mapped "$main"' "$label: Schliessen bringt den Hasen nicht zurueck"

  # Move the pet and open the main window again, then SIGTERM.
  xdotool windowmove "$pet" 300 200
  wait_for '[ "$(geom "$pet" | cut -d" " -f1-2)" = "300 200" ]' "$label: Hase laesst sich nicht verschieben"
  sleep 0.6
  right_click_pet
  wait_for 'mapped "$main" && ! mapped "$pet"' "$label: zweites Oeffnen scheitert"
  sleep 0.6
  read -r mx my mw mh < <(geom "$main")
  stop_app TERM
  [ -s "$SETTINGS" ] || fail "$label: settings.dat fehlt"
  head -c 4 "$SETTINGS" | grep -q '[[:print:]]' && head -c 200 "$SETTINGS" | grep -q 'pet_x=' && fail "$label: settings.dat ist nicht versiegelt"
  # Saved is the place that reproduces the window: its client area less the
  # window manager's frame offset.
  local off fx fy
  off=$(grep -o "Rahmenversatz [0-9]*,[0-9]*" "$LOG" | tail -n1 | cut -d' ' -f2)
  fx=$((mx - ${off%,*})); fy=$((my - ${off#*,}))
  grep -q "\[window\] $fx,$fy ${mw}x$mh \[pet\] 300,200" "$LOG" || fail "$label: Geometrie $fx,$fy ${mw}x$mh / 300,200 nicht gesichert"
  for line in "INFO  Hoppelkiste 1.0.0 Build 1072 (plain)" "INFO  Start:  (0 Eintraege)" "INFO  Videotreiber: x11, Kerne: " "INFO  Renderer: " "INFO  Rahmenversatz "; do
    grep -qF "$line" "$LOG" || fail "$label: Logzeile '$line' fehlt"
  done

  # Restart: the main window was open at quit, so it opens again where it was.
  start_app
  wait_for '[ -n "$(main_id)" ] && mapped "$(main_id)"' "$label: Hauptfenster nach Neustart nicht offen"
  sleep 0.6
  main=$(main_id); pet=$(pet_id)
  local rx ry rw rh
  read -r rx ry rw rh < <(geom "$main")
  [ "$rx $ry $rw $rh" = "$mx $my $mw $mh" ] || fail "$label: Hauptfenster bei $rx,$ry ${rw}x$rh statt $mx,$my ${mw}x$mh"
  mapped "$pet" && fail "$label: Hase sichtbar neben dem Hauptfenster"
  if [ "$wm" = 1 ]; then xdotool windowactivate --sync "$main" key alt+F4; else xdotool key Escape; fi
  wait_for 'mapped "$pet"' "$label: Hase kommt nach Neustart nicht zurueck"
  read -r x y w h < <(geom "$pet")
  [ "$x $y" = "300 200" ] || fail "$label: Hase nach Neustart bei $x,$y statt 300,200"
  stop_app INT

  if [ "$wm" = 1 ]; then kill "$wm_pid"; wait "$wm_pid" 2>/dev/null; fi
  echo "ok: $label"
}

one_pass bare 0
one_pass openbox 1
echo "PASS"
