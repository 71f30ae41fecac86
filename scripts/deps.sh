#!/usr/bin/env bash
# Makes sure everything Hoppelkiste needs to build, test and run is on this
# machine. Sourced by run.sh and test.sh; exports SDL3_PREFIX for CMake.
#
# A machine that already has everything makes no network access: every
# package is checked with dpkg first, and SDL3 (which Debian 12 does not
# ship) is built once from Debian's trixie source package into a per-user
# cache outside the checkout.

set -euo pipefail

hoki_packages=(
  # tool chain and tests
  build-essential cmake pkg-config ninja-build googletest libgtest-dev
  # the fuzz targets: clang with libFuzzer and the sanitizer run-times
  clang libclang-rt-14-dev
  # archive engine
  libarchive-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev liblz4-dev libdivsufsort-dev
  libssl-dev libsodium-dev libuchardet-dev
  # text and drawing
  libfreetype-dev libharfbuzz-dev libfribidi-dev libcairo2-dev
  fonts-noto-core fonts-noto-cjk libharfbuzz-bin
  # SDL3 build dependencies (X11 and Wayland, audio, input)
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev
  libxss-dev libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols
  libdecor-0-dev libegl-dev libgl-dev libgles-dev libdrm-dev libgbm-dev
  libpulse-dev libasound2-dev libpipewire-0.3-dev libdbus-1-dev libudev-dev
  dpkg-dev xz-utils ca-certificates
  # run-time libraries loaded with dlopen, and the X server for UI tests
  libgtk-3-0 libglib2.0-0 libx11-6 libxext6 xvfb xauth x11-utils
  # driving the windows in the UI tests: input, a window manager, screenshots
  xdotool openbox imagemagick x11-apps
  # a drag source for the drop tests
  python3-gi gir1.2-gtk-3.0
  # independent tools for interop tests and benchmarks
  p7zip-full zip unzip libarchive-tools python3 pigz zstd xz-utils lbzip2 lz4 cpio bzip2 gzip
  # checking the file-manager menus and the autostart entry
  desktop-file-utils xdg-utils
  # peak-memory figures of bench/compare.sh (/usr/bin/time -v)
  time
)

hoki_log() { printf '[deps] %s\n' "$*" >&2; }

hoki_as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

hoki_apt_updated=0
hoki_apt_update() {
  if [ "$hoki_apt_updated" = 0 ]; then
    hoki_log "apt-get update"
    hoki_as_root apt-get update -qq >&2
    hoki_apt_updated=1
  fi
}

hoki_missing_packages() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      printf '%s\n' "$p"
    fi
  done
}

hoki_install() {
  local missing
  missing=$(hoki_missing_packages "$@")
  [ -z "$missing" ] && return 0
  hoki_log "installing: $(echo $missing)"
  hoki_apt_update
  local log
  log=$(mktemp)
  # shellcheck disable=SC2086
  if ! DEBIAN_FRONTEND=noninteractive hoki_as_root apt-get install -y -qq -o Dpkg::Use-Pty=0 \
       --no-install-recommends $missing >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    rm -f "$log"
    hoki_log "package installation failed"
    return 1
  fi
  rm -f "$log"
}

# The first Debian archive URI named in the machine's apt sources (one-line
# or deb822 format), skipping the security archive.
hoki_debian_mirror() {
  local f
  {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) { print $i; break } }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'tolower($1) == "uris:" { for (i = 2; i <= NF; i++) print $i }' "$f"
    done
  } | grep -v -- '-security' | grep -E '/debian/?$' | head -n 1
}

# Builds SDL3 from Debian's trixie source into the cache. $1: "shared" (the
# development build, prefix sdl3) or "static" (linked into the Debian package,
# prefix sdl3-static, position-independent and built with the package's
# hardening flags). Sets SDL3_PREFIX.
hoki_sdl3_from_source() {
  local kind="${1:-shared}"
  local cache="${XDG_CACHE_HOME:-$HOME/.cache}/hoppelkiste-deps"
  local prefix="$cache/sdl3"
  [ "$kind" = static ] && prefix="$cache/sdl3-static"
  if [ -f "$prefix/.complete" ] && [ -f "$prefix/lib/cmake/SDL3/SDL3Config.cmake" ]; then
    SDL3_PREFIX="$prefix"
    return 0
  fi
  local mirror
  mirror=$(hoki_debian_mirror)
  if [ -z "$mirror" ]; then
    hoki_log "no Debian mirror found in the apt sources; cannot fetch SDL3's source"
    return 1
  fi
  hoki_log "building SDL3 ($kind) from Debian's trixie source package (mirror from apt sources) into $prefix"
  local work="$cache/sdl3-$kind-work"
  rm -rf "$work" "$prefix"
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/etc/sources.list.d" \
           "$work/apt/etc/preferences.d" "$work/src"
  printf 'deb-src %s trixie main\n' "${mirror%/}" > "$work/apt/etc/sources.list"
  local aptopts=(
    -o "Dir::Etc::SourceList=$work/apt/etc/sources.list"
    -o "Dir::Etc::SourceParts=$work/apt/etc/sources.list.d"
    -o "Dir::Etc::Preferences=$work/apt/etc/preferences"
    -o "Dir::Etc::PreferencesParts=$work/apt/etc/preferences.d"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache=$work/apt/cache"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root"
  )
  apt-get "${aptopts[@]}" update -qq >&2
  (cd "$work/src" && apt-get "${aptopts[@]}" source --download-only -qq libsdl3 >&2)
  local orig
  orig=$(ls "$work/src"/libsdl3_*.orig.tar.* 2>/dev/null | head -n 1)
  if [ -z "$orig" ]; then
    hoki_log "SDL3 source package not found"
    return 1
  fi
  mkdir -p "$work/src/tree"
  tar -xf "$orig" -C "$work/src/tree" --strip-components=1
  local kind_args=(-DSDL_SHARED=ON -DSDL_STATIC=OFF)
  if [ "$kind" = static ]; then
    # Linked like Debian's own SDL packages: the X11, Wayland and audio
    # libraries are linked, not loaded by name, so that dpkg-shlibdeps sees
    # them. The flags are the package's hardening flags; the source path is
    # mapped away so that it does not reach the program.
    local flags
    flags="$(cd / && dpkg-buildflags --get CFLAGS) $(cd / && dpkg-buildflags --get CPPFLAGS)"
    kind_args=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DSDL_DEPS_SHARED=OFF
               -DCMAKE_C_FLAGS="$flags -ffile-prefix-map=$work/src/tree=SDL3")
  fi
  cmake -S "$work/src/tree" -B "$work/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    "${kind_args[@]}" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_TESTS=OFF \
    -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_RPATH=OFF >&2
  cmake --build "$work/build" -j "$(nproc)" >&2
  cmake --install "$work/build" >&2
  basename "$orig" > "$prefix/.complete"
  rm -rf "$work"
  SDL3_PREFIX="$prefix"
}

hoki_sdl3() {
  SDL3_PREFIX=""
  if dpkg-query -W -f='${Status}\n' libsdl3-dev 2>/dev/null | grep -q '^install ok installed$'; then
    return 0
  fi
  local cache="${XDG_CACHE_HOME:-$HOME/.cache}/hoppelkiste-deps/sdl3"
  if [ -f "$cache/.complete" ]; then
    SDL3_PREFIX="$cache"
    return 0
  fi
  # Prefer the distribution's package where it has one (Debian 13 and later).
  hoki_apt_update
  if apt-cache show libsdl3-dev >/dev/null 2>&1 && \
     [ -n "$(apt-cache policy libsdl3-dev | awk '/Candidate:/ { if ($2 != "(none)") print $2 }')" ]; then
    hoki_install libsdl3-dev
    return 0
  fi
  hoki_sdl3_from_source
}

# The static SDL3 that the Debian package links (Debian 12 has no SDL3
# package to depend on). Sets SDL3_STATIC_PREFIX.
hoki_sdl3_static() {
  local SDL3_PREFIX=""
  hoki_sdl3_from_source static
  SDL3_STATIC_PREFIX="$SDL3_PREFIX"
  export SDL3_STATIC_PREFIX
}

hoki_deps() {
  hoki_install "${hoki_packages[@]}"
  hoki_sdl3
  export SDL3_PREFIX
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  hoki_deps
  echo "SDL3_PREFIX=${SDL3_PREFIX}"
fi
