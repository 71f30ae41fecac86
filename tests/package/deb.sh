#!/usr/bin/env bash
# The Debian package as a user meets it: built twice by ./package.sh (the two
# files must be the same bytes), checked by lintian and the freedesktop
# validators, installed with apt-get, run from /usr/bin (version, self-test,
# the launcher's Exec line under Xvfb with a screenshot, the file-manager
# menus), then purged: nothing of the package may stay, and the program may
# have written nothing outside the user's home (and its runtime folder)
# meanwhile: strace sees every file it writes. Needs root (apt-get); without it the test says so and
# passes. Artefacts (lintian output, screenshot, times) go to build-deb/test.
#   tests/package/deb.sh
#   HOKI_PACKAGE_DEB=file.deb tests/package/deb.sh   checks that file, no builds
#                                                    (artefacts: build-deb/test-given)
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if [ "$(id -u)" != 0 ]; then
  echo "SKIP: the package test installs with apt-get and needs root"
  exit 0
fi

art="$root/build-deb/test"
[ -n "${HOKI_PACKAGE_DEB:-}" ] && art="$root/build-deb/test-given"
rm -rf "$art"
mkdir -p "$art"
failed=0
checks=0
check() {  # what, command…: one named check
  local what=$1
  shift
  checks=$((checks + 1))
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failed=$((failed + 1)); fi
}

# Tools of this test only; the package does not depend on them.
source "$root/scripts/deps.sh"
set +e +o pipefail  # deps.sh switches both on; here each check counts on its own
hoki_install lintian appstream desktop-file-utils strace xvfb xauth x11-utils xdotool openbox imagemagick \
  man-db ccache >/dev/null

# --- build twice -------------------------------------------------------------
build() {  # n: builds, keeps the .deb as $art/<n>.deb, notes the time
  local t0 deb
  t0=$(date +%s)
  deb=$("$root/package.sh" | tail -n 1) || return 1
  echo "package.sh run $1: $(( $(date +%s) - t0 )) s" | tee -a "$art/times.txt"
  cp "$deb" "$art/$1.deb"
  DEB=$deb
}
DEB=""
if [ -n "${HOKI_PACKAGE_DEB:-}" ]; then
  DEB=$(realpath "$HOKI_PACKAGE_DEB")
elif ! build 1; then
  echo "FAIL ./package.sh"
  echo "0 passed, 1 failed"
  exit 1
fi
same_bytes() {
  cmp -s "$art/1.deb" "$art/2.deb" && return 0
  diff <(dpkg-deb -c "$art/1.deb") <(dpkg-deb -c "$art/2.deb") | head -n 20
  return 1
}
if [ -z "${HOKI_PACKAGE_DEB:-}" ]; then
  check "second build runs" build 2
  check "two builds give the same .deb" same_bytes
fi
echo "package: $(basename "$DEB"), $(stat -c %s "$DEB") bytes, Installed-Size" \
  "$(dpkg-deb -f "$DEB" Installed-Size) KiB" | tee -a "$art/times.txt"

# --- lint and validators ------------------------------------------------------
lint() {
  lintian --info --display-level '>=pedantic' --tag-display-limit 0 "$DEB" >"$art/lintian.txt" 2>&1
  cat "$art/lintian.txt"
  ! grep -qE '^[EW]: ' "$art/lintian.txt"
}
check "lintian: no errors, no warnings" lint
content=$(mktemp -d)
dpkg-deb -x "$DEB" "$content"
desktop=$(ls "$content"/usr/share/applications/*.desktop)
check "launcher passes desktop-file-validate" desktop-file-validate "$desktop"
check "AppStream metadata passes appstreamcli validate" \
  appstreamcli validate --no-net --pedantic "$content"/usr/share/metainfo/*.metainfo.xml
depends_field() {  # GTK recommended, not required; SDL3 nowhere
  local dep rec
  dep=$(dpkg-deb -f "$DEB" Depends) rec=$(dpkg-deb -f "$DEB" Recommends)
  echo "Depends: $dep"
  [[ "$rec" == *libgtk-3-0* && "$dep" != *gtk* && "$dep" != *sdl* && "$dep" == *libarchive13* ]]
}
check "Depends from the libraries, GTK only recommended" depends_field
icons() {
  local s f
  for s in 16 22 24 32 48 64 128 256 512; do
    f="$content/usr/share/icons/hicolor/${s}x${s}/apps/hoppelkiste.png"
    [ "$(identify -format '%wx%h' "$f" 2>/dev/null)" = "${s}x${s}" ] || { echo "icon $s: $f"; return 1; }
  done
  [ "$(convert "$content/usr/share/icons/hicolor/256x256/apps/hoppelkiste.png" -format %k info:)" -ge 100 ]
}
check "icons 16 to 512 px, painted" icons
rm -rf "$content"

# --- install ------------------------------------------------------------------
dpkg -s hoppelkiste >/dev/null 2>&1 && apt-get purge -y -qq hoppelkiste >/dev/null 2>&1
install_deb() {
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$DEB" >"$art/install.log" 2>&1 || {
    cat "$art/install.log"; return 1; }
  local dep
  for dep in $(dpkg-deb -f "$DEB" Depends | tr ',' '\n' | sed 's/[ (|].*//; s/^ *//'); do
    [ -z "$dep" ] && continue
    dpkg-query -W -f='${Status}' "${dep%%:*}" 2>/dev/null | grep -q 'ok installed' || { echo "$dep missing"; return 1; }
  done
}
check "apt-get install ./hoppelkiste_*.deb, with its dependencies" install_deb
dpkg -L hoppelkiste | sort >"$art/files.txt"
check "man hoppelkiste shows the exit codes" bash -c 'MANWIDTH=80 man -P cat hoppelkiste 2>/dev/null | grep -q "EXIT STATUS"'
check "copyright file is machine-readable" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' /usr/share/doc/hoppelkiste/copyright

# --- run as installed, every write recorded -------------------------------------
source "$root/tests/e2e/lib/xsession.sh"
ui_workspace
scratch_home
# Mesa's shader cache follows XDG_CACHE_HOME, else the home of the passwd
# entry (not HOME): both point into the scratch home.
export TMPDIR=$HOME/tmp LANG=C.UTF-8 XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
mkdir -p "$TMPDIR"
BIN=/usr/bin/hoppelkiste
SHOTS=$art
trace() {  # command…: runs it with every file-writing system call recorded
  strace -f -qq --seccomp-bpf -o "$art/strace.$checks" \
    -e trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,link,linkat,symlink,symlinkat,truncate,chmod,fchmodat \
    "$@"
}
version() { trace "$BIN" --version >"$art/version.txt" && grep -q "^Hoppelkiste 1.0.0 (Build" "$art/version.txt"; }
check "--version" version
check "--selftest" trace "$BIN" --selftest
integrate() {
  HOKI_LANG=en trace "$BIN" --integrate >/dev/null || return 1
  local share=$HOME/.local/share
  grep -qxF "EXE = '/usr/bin/hoppelkiste'" "$share/caja-python/extensions/hoppelkiste.py" &&
    grep -qxF 'Exec="/usr/bin/hoppelkiste" --pack-dialog %F' "$share/nemo/actions/hoppelkiste-pack.nemo_action" &&
    grep -qxF 'Exec="/usr/bin/hoppelkiste" --open %f' "$share/applications/hoppelkiste-open.desktop" &&
    ! grep -q '^MimeType=' "$share/applications/hoppelkiste-open.desktop" &&
    HOKI_LANG=en trace "$BIN" --unintegrate | grep -qxF "Entfernt: 10 Dateien"
}
check "--integrate names /usr/bin/hoppelkiste, leaves opening archives to the launcher" integrate
launcher() {  # the menu entry's Exec line, field codes dropped, under Xvfb
  local exec
  local entry
  entry=$(grep '^/usr/share/applications/.*\.desktop$' "$art/files.txt")
  exec=$(sed -n 's/^Exec=//p' "$entry" | head -n 1 | sed 's/ %[fFuU]//g')
  [ "$exec" = "hoppelkiste" ] || { echo "Exec: $exec"; return 1; }
  start_xvfb
  start_openbox
  rm -f "$LOG"
  (cd "$HOME" && PATH=/usr/bin:/bin exec strace -f -qq --seccomp-bpf -o "$art/strace.launcher" \
     -e trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,link,linkat,symlink,symlinkat,truncate,chmod,fchmodat \
     $exec) >"$WORK/app.out" 2>&1 &
  APP=$!
  PIDS+=($APP)
  wait_for '[ -n "$(pet_id)" ]' "bunny window"
  sleep 2
  import -window root "$art/launcher.png" || return 1
  grep -q "(deb)" "$LOG" || { echo "log: $(head -n 2 "$LOG")"; return 1; }
  # strace keeps running through a SIGTERM: the program itself is ended, and
  # strace then returns its exit code.
  kill -TERM $(ps -o pid= --ppid "$APP")
  wait "$APP"
}
check "the launcher starts the bunny (screenshot launcher.png)" launcher
outside_home() {  # every path the program wrote, from the strace records
  local hits
  hits=$(cat "$art"/strace.* | grep -v ' = -1 ' |
    grep -E 'O_WRONLY|O_RDWR|O_CREAT|creat\(|mkdir|rename|unlink|link\(|linkat|symlink|truncate|chmod' |
    grep -oE '"/[^"]*"' | tr -d '"' | sort -u |
    grep -vE "^($HOME/|$XDG_RUNTIME_DIR/|/dev/|/proc/|/tmp/\.X11-unix/)" || true)
  [ -z "$hits" ] || { echo "written outside the home:"; echo "$hits" | head -n 20; return 1; }
}
check "nothing written outside the home" outside_home

# --- purge ----------------------------------------------------------------------
purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq hoppelkiste >"$art/purge.log" 2>&1 || {
    cat "$art/purge.log"; return 1; }
  local p left=0
  while read -r p; do
    [ "$p" = /. ] && continue
    if [ -d "$p" ] && [ ! -L "$p" ]; then
      # A folder may stay when another package owns it or something else is in it.
      dpkg -S "$p" >/dev/null 2>&1 || [ -n "$(ls -A "$p")" ] || { echo "left: $p/"; left=1; }
    elif [ -e "$p" ] || [ -L "$p" ]; then
      echo "left: $p"
      left=1
    fi
  done <"$art/files.txt"
  return $left
}
check "apt-get purge leaves no file of the package" purge

echo "$((checks - failed)) passed, $failed failed"
[ "$failed" = 0 ]
