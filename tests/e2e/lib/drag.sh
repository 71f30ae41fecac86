# Real drops for the UI tests: drag_source.py shows a small GTK window that
# offers the paths listed in $DRAG, and xdotool drags from it with the mouse
# like a hand would. Needs python3 with GTK 3 (have_drag tells) and
# xsession.sh sourced before.

have_drag() { /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null; }

start_drag_source() {  # shows the window (nothing offered yet), waited for
  DRAG=$WORK/drag.txt
  : >"$DRAG"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/drag_source.py" "$DRAG" >"$WORK/drag.log" 2>&1 &
  PIDS+=($!)
  wait_for '[ -n "$(xdotool search --onlyvisible --name "^hoki-drag-source$" 2>/dev/null)" ]' "Ziehquelle erscheint nicht"
}

# Takes the paths from the source and carries them to (x, y) in six steps
# with DRAG_PAUSE (default 0.1 s) between, the button still held.
drag_hold() {  # x, y, paths...
  local tx=$1 ty=$2 src sx sy sw sh i; shift 2
  local pause=${DRAG_PAUSE:-0.1}
  printf '%s\n' "$@" >"$DRAG"
  src=$(xdotool search --onlyvisible --name '^hoki-drag-source$' | head -n1)
  read -r sx sy sw sh < <(geom "$src")
  xdotool mousemove $((sx + sw / 2)) $((sy + sh / 2)); sleep "$pause"
  xdotool mousedown 1; sleep "$pause"
  for i in 1 2 3 4 5 6; do
    xdotool mousemove $((sx + sw / 2 + (tx - sx - sw / 2) * i / 6)) $((sy + sh / 2 + (ty - sy - sh / 2) * i / 6))
    sleep "$pause"
  done
}
drag_to() {  # x, y, paths...: drag_hold, and the drop
  drag_hold "$@"
  xdotool mousemove "$1" "$2"; sleep "${DRAG_PAUSE:-0.1}"
  xdotool mouseup 1
}
