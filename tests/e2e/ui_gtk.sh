#!/usr/bin/env bash
# The native GTK windows on a real X server with a window manager, driven
# with the keyboard like a user would:
# - a single archive given to the program asks first; "look inside" (the
#   default answer, Return) opens the listing, "pack it" (a click) stages it,
#   Escape does neither;
# - through hoki_gtk_probe, in German and Arabic: Settings (text size and
#   language changed by keys, the window rebuilt in the new language), About,
#   Licences, the snap help and a question replaced by a second one whose
#   first answer callback must never run; each closed by Return on its
#   focused Close button;
# - with the menu bar present: About, Licences and Settings opened by real
#   clicks on the menu, the text size and language changed in Settings, and
#   both found in the settings file by the next start.
# Screenshots go to $HOKI_UI_SHOTS, by default ui-shots/gtk beside the binary.
# Needs Xvfb, xdotool, xdpyinfo, xprop, openbox, import/convert, zip.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
BIN=${1:?path to hoppelkiste}
PROBE=$(dirname "$BIN")/tests/hoki_gtk_probe
need_tools Xvfb xdotool xdpyinfo xprop openbox import convert zip
[ -x "$PROBE" ] || fail "$PROBE fehlt"
unset HOKI_NO_GTK

ui_session gtk
export HOKI_LAYOUT_LOG=1 HOKI_NO_BROWSER=1
CASE=setup

gtk_count() {
  local w n=0
  for w in $(xdotool search --onlyvisible --classname '^hoppelkiste$' 2>/dev/null); do
    xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"Hoppelkiste"$' && n=$((n + 1))
  done
  echo $n
}
# The title of the one GTK window once it shows.
only_title() {
  wait_for '[ -n "$(gtk_win "")" ]' "kein GTK-Fenster sichtbar"
  xdotool getwindowname "$(gtk_win "")"
}
# Keys to the GTK window titled $1*.
gtk_keys() {
  local w; w=$(gtk_win "$1"); [ -n "$w" ] || fail "kein Fenster '$1' fuer Tasten ($CASE)"
  xdotool windowactivate --sync "$w" key --delay 80 "${@:2}"
  sleep 0.4
}
# A screenshot of the GTK window titled $1*; it must show more than a plain area.
gtk_shot() {
  local w f="$SHOTS/$2.png" colours
  w=$(gtk_win "$1"); [ -n "$w" ] || fail "kein Fenster '$1' fuer $2"
  sleep 0.3
  import -window "$w" "$f" 2>/dev/null || fail "import $2"
  colours=$(convert "$f" -format %k info:)
  [ "${colours:-0}" -ge 40 ] || fail "$2: Fenster leer ($colours Farben)"
}

# Steps the language list of the open settings window from the system
# language down to Arabic (af, am, ar); $1 tells that language $CODE was
# taken. Each change rebuilds the window, so its title is looked up anew;
# t is left at the title before the last change.
step_to_arabic() {
  for CODE in af am ar; do
    sleep 0.5
    t=$(only_title)
    gtk_keys "$t" Tab Down
    wait_for "$1" "Sprache $CODE nicht gewaehlt"
  done
}

# --- The program asks about a single archive.
D=$WORK/data
mkdir -p "$D/src"
echo inside >"$D/src/a.txt"
(cd "$D/src" && zip -q "$D/view.zip" a.txt && zip -q "$D/pack.zip" a.txt && zip -q "$D/esc.zip" a.txt)
question() { wait_for 'in_log "Dialoge: GTK 3" && [ -n "$(gtk_win Hoppelkiste)" ]' "keine Frage zum Archiv"; }

CASE=ask-view
HOKI_LANG=de start_app "$D/view.zip"
question
gtk_shot Hoppelkiste de-ask-program
gtk_keys Hoppelkiste Return
wait_for 'in_log "Inhalt: 1 Dateien"' "Inhalt ansehen oeffnet die Liste nicht"
[ "$(gtk_count)" = 0 ] || fail "Frage bleibt offen"
stop_app
echo "ok: look inside opens the listing"

CASE=ask-pack
HOKI_LANG=de start_app "$D/pack.zip"
question
w=$(gtk_win Hoppelkiste)
eval "$(xdotool getwindowgeometry --shell "$w")"
# The buttons fill the bottom edge: Pack on the left, Look inside on the right.
xdotool windowactivate --sync "$w" mousemove --window "$w" $((WIDTH / 4)) $((HEIGHT - 12)) click 1
wait_for 'in_log "Bereit zum Packen: 1 Eintraege"' "Packen stellt das Archiv nicht bereit"
in_log "Liste " && fail "Packen oeffnet die Liste"
stop_app
echo "ok: pack it stages the archive"

CASE=ask-escape
HOKI_LANG=de start_app "$D/esc.zip"
question
gtk_keys Hoppelkiste Escape
wait_for '[ "$(gtk_count)" = 0 ]' "Escape schliesst die Frage nicht"
sleep 0.5
in_log "Liste " && fail "Escape oeffnet die Liste"
in_log "Bereit zum Packen" && fail "Escape stellt das Archiv bereit"
stop_app
echo "ok: Escape answers nothing"

# --- The windows one by one through the probe.
P=0
probe_start() {
  rm -f "$WORK/cmd"; mkfifo "$WORK/cmd"
  : >"$WORK/probe.out"; "$PROBE" live "$1" <"$WORK/cmd" >>"$WORK/probe.out" 2>"$WORK/probe.err" &
  P=$!; PIDS+=($P)
  exec 3>"$WORK/cmd"
}
probe_says() { grep -qxF -- "$1" "$WORK/probe.out" 2>/dev/null; }
probe() { WHAT=$1; echo "$WHAT" >&3; wait_for 'probe_says "$WHAT shown" || probe_says asked' "Sonde: $WHAT"; }
closed_by_return() {  # title, what
  gtk_keys "$1" Return
  wait_for 'probe_says "none open"' "$2 schliesst nicht mit Return auf Schliessen"
  cat "$WORK/probe.out" >>"$WORK/probe.all"
  : >"$WORK/probe.out"
}

for lang in de ar; do
  CASE=probe-$lang
  probe_start $lang
  LOG=$WORK/probe.out
  probe settings
  wait_for '[ -n "$(gtk_win "")" ]' "Einstellungen nicht sichtbar"
  title=$(only_title)
  gtk_shot "$title" $lang-settings
  if [ $lang = de ]; then
    # Tab from Close wraps to the language box, then the two scales.
    gtk_keys "$title" Tab Tab Tab Right
    wait_for 'probe_says "font_pct 110"' "Textgroesse per Pfeiltaste"
    # The start-at-login box is refused by the probe: it must not stay ticked.
    gtk_keys "$title" Tab Tab Tab space
    wait_for 'probe_says "autostart 1 refused"' "Autostart-Haken"
    gtk_shot "$title" de-settings-refused
    gtk_keys "$title" Tab
  fi
  closed_by_return "$title" Einstellungen
  probe about
  title=$(only_title)
  gtk_shot "$title" $lang-about
  closed_by_return "$title" About
  probe licenses
  title=$(only_title)
  gtk_shot "$title" $lang-licenses
  closed_by_return "$title" Lizenzen
  probe snap
  title=$(only_title)
  gtk_shot "$title" $lang-snap
  gtk_keys "$title" shift+Tab space Tab
  wait_for 'probe_says "dont_show 1"' "Nicht mehr zeigen"
  closed_by_return "$title" Snap-Hilfe
  probe ask-twice
  [ "$(gtk_count)" = 1 ] || fail "zwei Fragen offen"
  gtk_shot Hoppelkiste $lang-ask
  gtk_keys Hoppelkiste Return
  wait_for 'probe_says "answer second 1"' "Antwort auf die zweite Frage"
  grep -q "answer first" "$WORK/probe.out" && fail "die ersetzte Frage hat geantwortet"
  if [ $lang = de ]; then
    # Language: system language, then three steps down to Arabic; every
    # change rebuilds the window, in place, with the focus on Close again.
    probe settings
    title=$(only_title)
    eval "$(xdotool getwindowgeometry --shell "$(gtk_win "")")"; before="$X,$Y"
    gtk_keys "$title" Tab Home
    wait_for 'probe_says "language "' "Systemsprache"
    step_to_arabic 'probe_says "language $CODE"'
    sleep 0.5
    title=$(only_title)
    [ "$title" != "$t" ] || fail "Einstellungen nicht in der neuen Sprache neu gebaut ($title)"
    [ "$(gtk_count)" = 1 ] || fail "nach dem Neubau $(gtk_count) Einstellungsfenster"
    eval "$(xdotool getwindowgeometry --shell "$(gtk_win "")")"
    [ "$X,$Y" = "$before" ] || fail "neu gebaute Einstellungen springen von $before nach $X,$Y"
    gtk_shot "$title" de-settings-now-ar
    closed_by_return "$title" Einstellungen
  fi
  echo quit >&3
  exec 3>&-
  wait "$P" || fail "Sonde endet mit Fehler: $(cat "$WORK/probe.err")"
  grep -q "CRITICAL\|Gtk-WARNING" "$WORK/probe.err" && fail "GTK warnt: $(grep -m3 "CRITICAL\|WARNING" "$WORK/probe.err")"
  echo "ok: the windows in $lang"
done

# --- From the menu bar of the program.
use_settings_tool
LOG=$XDG_CONFIG_HOME/Hoppelkiste/Hoppelkiste.log
menu_item() {  # menu title id, item id
  click_id "$ANY_MODE" "$1"
  wait_for "has_button \"\$ANY_MODE\" $2" "Menue $1 ohne Eintrag $2"
  click_id "$ANY_MODE" "$2"
}

CASE=menu
"$TOOL" language=de font_pct=100 >/dev/null || fail "Einstellungen vorbereiten"
start_app --pack-dialog "$D/src"
wait_for 'has_button "$ANY_MODE" 7' "keine Buehne"
if ! has_button "$ANY_MODE" 42; then
  echo "SKIP: no menu bar in this build"
  stop_app
  exit 0
fi
wait_for 'in_log "Knoepfe"' "kein Layout"
menu_item 42 69
wait_for 'in_log "Dialoge: GTK 3" && [ "$(gtk_count)" = 1 ]' "About nicht nativ geoeffnet"
title=$(only_title)
gtk_shot "$title" de-about-menu
# Licences from the About window's own button, next to Close.
gtk_keys "$title" shift+Tab Return
wait_for '[ "$(gtk_count)" = 2 ]' "Lizenzen nicht aus About geoeffnet"
sleep 0.5
gtk_keys "$(xdotool getwindowname "$(xdotool getactivewindow)")" Return
wait_for '[ "$(gtk_count)" = 1 ]' "Lizenzen schliessen nicht"
# Closing the main window closes the native windows with it.
menu_item 40 63
wait_for '[ "$(gtk_count)" = 0 ]' "native Fenster ueberleben das Hauptfenster"
stop_app
echo "ok: About and Licences from the menu, closed with the main window"

CASE=menu-settings
start_app --pack-dialog "$D/src"
wait_for 'has_button "$ANY_MODE" 41' "keine Menueleiste"
menu_item 42 70
wait_for '[ "$(gtk_count)" = 1 ]' "Lizenzen nicht nativ"
title=$(only_title)
gtk_shot "$title" de-licenses-menu
gtk_keys "$title" Return
wait_for '[ "$(gtk_count)" = 0 ]' "Lizenzen schliessen nicht"
menu_item 41 72
wait_for '[ "$(gtk_count)" = 1 ]' "Einstellungen nicht nativ"
title=$(only_title)
gtk_shot "$title" de-settings-menu
gtk_keys "$title" Tab Tab Tab Right
wait_for 'in_log "Schriftgroesse 110 %"' "Textgroesse nicht uebernommen"
gtk_keys "$title" shift+Tab shift+Tab Home
wait_for 'in_log "Sprache: en"' "Systemsprache nicht gewaehlt"
step_to_arabic 'in_log "Sprache: $CODE"'
sleep 0.8
title=$(only_title)
gtk_shot "$title" ar-settings-menu
gtk_keys "$title" Return
wait_for '[ "$(gtk_count)" = 0 ]' "Einstellungen schliessen nicht"
sleep 0.5
shot_main ar-main-after-settings
stop_app
[ "$(setting font_pct)" = 110 ] || fail "Textgroesse nicht gespeichert: $(setting font_pct)"
[ "$(setting language)" = ar ] || fail "Sprache nicht gespeichert: $(setting language)"
# The next start speaks Arabic at the new size.
start_app --pack-dialog "$D/src"
wait_for 'has_button "$ANY_MODE" 41' "zweiter Start ohne Menueleiste"
sleep 0.5
shot_main ar-main-next-start
stop_app
echo "ok: Settings from the menu change the text size and the language for good"
