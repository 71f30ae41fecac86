#!/usr/bin/env bash
# One program per session, in a real X server with a window manager: while
# the bunny runs, a start with --extract-here (two archives, the first not an
# archive at all) and a plain second start hand over and end at once; the
# running program extracts the good archive, names the bad one and why, and
# shows its window; the log is still the first program's. --pack is not
# handed over. After the program was killed (SIGKILL, no clean-up) the next
# start is the program again.
# Needs Xvfb, xdotool, xdpyinfo, openbox, zip. Screenshots are kept in
# $HOKI_UI_SHOTS when that is set.
set -u
# shellcheck source=lib/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xsession.sh"
BIN=${1:?path to hoppelkiste}
need_tools Xvfb xdotool xdpyinfo openbox import zip

ui_session
export HOKI_NO_GTK=1

shot() { shot_screen "instance-$1"; }
# A second start: it must end by itself, with exit code 0, within 15 s.
second() {
  local rc=0
  timeout 15 "$BIN" "$@" >"$WORK/second.out" 2>&1 || rc=$?
  [ "$rc" = 0 ] || fail "zweiter Start ($*): Exit-Code $rc $(cat "$WORK/second.out")"
}

D=$WORK/data
mkdir -p "$D/src"
echo eins >"$D/src/a.txt"; echo zwei >"$D/src/b.txt"
(cd "$D/src" && zip -q "$D/good.zip" a.txt b.txt)
echo "kein Archiv" >"$D/bad.zip"

# --- The bunny alone; then a file-manager entry's start with two archives.
start_app
wait_for '[ -n "$(pet_id)" ] && in_log "Start: "' "erster Start: kein Hase"
first_line=$(head -n1 "$LOG")
second --extract-here "$D/bad.zip" "$D/good.zip"
kill -0 "$APP" 2>/dev/null || fail "der laufende Hase ist weg"
wait_for 'in_log "Uebernommen von einem weiteren Start: Modus 3 (2 Eintraege)"' "extract-here nicht uebernommen"
wait_for '[ "$(cat "$D/good/a.txt" 2>/dev/null)" = eins ]' "good.zip nicht entpackt (der Stapel hielt beim kaputten an)"
wait_for 'in_log "1 von 2 Archiven nicht entpackt"' "keine Sammelmeldung"
in_log "Fehlgeschlagen: $D/bad.zip: err." || fail "bad.zip nicht mit Grund genannt"
[ "$(head -n1 "$LOG")" = "$first_line" ] || fail "der zweite Start hat das Log neu begonnen"
[ "$(grep -c "INFO  Start: " "$LOG")" = 1 ] || fail "zwei Programme im Log"
[ -n "$(main_id)" ] || fail "kein Hauptfenster nach der Uebergabe"
sleep 0.5
shot batch-failed
echo "ok: extract-here handed over, every archive tried"

# --- A plain second start shows the running program's window.
# (closed first through the window manager, so that showing it is the start's doing)
keys alt+F4
for _ in $(seq 30); do [ -z "$(main_id)" ] && break; sleep 0.1; done
[ -z "$(main_id)" ] || echo "note: main window did not close, the show is not shown to be the start's doing"
second
wait_for 'in_log "Uebernommen von einem weiteren Start: Modus 0 (0 Eintraege)"' "zweiter Start nicht uebernommen"
wait_for '[ -n "$(main_id)" ]' "zweiter Start: Hauptfenster nicht gezeigt"
[ "$(sdl_windows | wc -l)" -le 2 ] || fail "mehr Fenster als ein Programm hat: $(sdl_windows | wc -l)"

# --- --pack runs to completion on its own, beside the running program.
timeout 60 "$BIN" --pack "$D/out.zip" "$D/src" >"$WORK/pack.out" 2>&1 || fail "--pack neben dem Hasen: $(cat "$WORK/pack.out")"
[ -f "$D/out.zip" ] || fail "--pack neben dem Hasen: out.zip fehlt"
in_log "Uebernommen von einem weiteren Start: Modus 1" && fail "--pack wurde uebergeben"
echo "ok: second start shows the window, --pack is not handed over"

# --- A crash leaves the lock behind in the file system, but it is free.
kill -KILL "$APP"
wait "$APP" 2>/dev/null
[ -e "$XDG_CONFIG_HOME/Hoppelkiste/instance.lock" ] || fail "keine Sperrdatei"
start_app --open "$D/good.zip"
wait_for 'in_log "Inhalt: 2 Dateien"' "nach SIGKILL: der neue Start ist nicht das Programm"
kill -0 "$APP" 2>/dev/null || fail "nach SIGKILL: der neue Start hat sich beendet"
shot after-crash
stop_app
echo "ok: a stale lock after a crash does not block"
