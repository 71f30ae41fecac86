# Shared by the UI tests: the program's windows on the X server, found by
# class and depth, their places and screenshots, keys and clicks, and where
# the program says its buttons are. Sourced by xsession.sh.

# SDL's windows carry the class "hoppelkiste" (GTK's "Hoppelkiste"); of
# those the pet window is the one with an alpha channel.
sdl_windows() {
  local w
  for w in $(xdotool search --onlyvisible --classname '^hoppelkiste$' 2>/dev/null); do
    xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"hoppelkiste"$' && echo "$w"
  done
}
main_id() { sdl_windows | while read -r w; do
  [ "$(xwininfo -id "$w" | awk '/Depth:/ {print $NF}')" != 32 ] && echo "$w"; done | head -n1; }
pet_id() { sdl_windows | while read -r w; do
  [ "$(xwininfo -id "$w" | awk '/Depth:/ {print $NF}')" = 32 ] && echo "$w"; done | head -n1; }
geom() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'; }
mapped() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
right_click_pet() {
  local pet x y w h
  pet=$(pet_id)
  read -r x y w h < <(geom "$pet")
  # The belly: 0.42 w across, 0.3 figure sizes above the feet.
  xdotool mousemove $((x + w * 42 / 100)) $((y + h - h * 30 / 137)) click 3
}
# GTK's windows carry the class "Hoppelkiste", SDL's "hoppelkiste"; the
# newest visible one whose title starts with $1.
gtk_win() {
  local w
  for w in $(xdotool search --onlyvisible --classname '^hoppelkiste$' 2>/dev/null); do
    xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"Hoppelkiste"$' || continue
    xdotool getwindowname "$w" 2>/dev/null | grep -q -- "^$1" && echo "$w"
  done | tail -n1
}

# The whole screen into $HOKI_UI_SHOTS/<name>.png, only when that is set.
shot_screen() { [ -n "${HOKI_UI_SHOTS:-}" ] && mkdir -p "$HOKI_UI_SHOTS" && import -window root "$HOKI_UI_SHOTS/$1.png"; return 0; }
# A screenshot of the main window into $SHOTS/<name>.png; it must not be blank.
shot_main() {
  local f="$SHOTS/$1.png" m colours
  m=$(main_id)
  [ -n "$m" ] || fail "kein Hauptfenster fuer $1"
  import -window "$m" "$f" 2>/dev/null || fail "import $1"
  colours=$(convert "$f" -format %k info:)
  [ "${colours:-0}" -ge 200 ] || fail "$1: Fenster leer ($colours Farben)"
}
keys() { local m; m=$(main_id); [ -n "$m" ] || fail "kein Hauptfenster fuer Tasten"; xdotool windowactivate --sync "$m" key "$@"; }

# Where the main window's buttons are, as the program laid them out: with
# HOKI_LAYOUT_LOG set it logs "Knoepfe <mode>: id@x,y,w,h ..." in window
# coordinates whenever they change.
# A mode is its number, or ANY_MODE for the newest line of any mode.
ANY_MODE='[0-9]*'
buttons() { grep -o "Knoepfe $1:.*" "$LOG" 2>/dev/null | tail -n1; }  # mode
has_button() { buttons "$1" | grep -qE " $2@"; }                       # mode, id
place_of() {  # mode, id: "x,y,w,h" of that button, empty when it is not there
  local p
  p=$(buttons "$1" | grep -oE " $2@[-0-9]+,[-0-9]+,[0-9]+,[0-9]+" | tail -n1)
  echo "${p#* $2@}"
}
click_at() {  # "x,y,w,h" in window coordinates: clicks its middle
  local x y w h m
  IFS=, read -r x y w h <<<"$1"
  m=$(main_id)
  xdotool windowactivate --sync "$m" mousemove --window "$m" $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.3
}
click_id() {  # mode, id: clicks that button (a long log line may still be on its way: asks again)
  local place=""
  for _ in $(seq 50); do place=$(place_of "$1" "$2"); [ -n "$place" ] && break; sleep 0.1; done
  [ -n "$place" ] || fail "Knopf $2 nicht da${CASE:+ ($CASE)}: $(buttons "$1")"
  click_at "$place"
}
