#!/usr/bin/env bash
# Builds the Debian package from this checkout:
#   ./package.sh      -> build-deb/hoppelkiste_<version>-<revision>_<arch>.deb
# Installs what the build needs (debhelper, the packages named in
# debian/control's Build-Depends, and a static SDL3 built once into the same
# cache as scripts/deps.sh uses), copies the checkout's files into
# build-deb/src and runs dpkg-buildpackage there: binary only, unsigned.
# SOURCE_DATE_EPOCH comes from debian/changelog, so building twice from the
# same checkout gives the same bytes. Uses ccache when it is installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/deps.sh
source "$here/scripts/deps.sh"

# The package names of Build-Depends (versions and alternatives dropped).
build_depends() {
  awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") } on && /^[A-Za-z]/ && !/^Build-Depends/ { on = 0 }
       on { print }' "$here/debian/control" | tr ',' '\n' | sed -e 's/[(|].*//' -e 's/^ *//' -e 's/ *$//' | grep -v '^$'
}

hoki_install build-essential dpkg-dev debhelper fakeroot $(build_depends | grep -v '^debhelper-compat')
hoki_sdl3_static

version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
program=$(sed -n 's/^set(HOKI_VERSION "\(.*\)")$/\1/p' "$here/CMakeLists.txt")
if [ "${version%-*}" != "$program" ]; then
  echo "package.sh: debian/changelog names ${version%-*}, the program says $program" >&2
  exit 1
fi

out="$here/build-deb"
src="$out/src"
rm -rf "$src"
mkdir -p "$src"
rm -f "$out"/hoppelkiste_*
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$here" && git ls-files -z --cached --others --exclude-standard |
     tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$src"
else
  tar -C "$here" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -xf - -C "$src"
fi

if command -v ccache >/dev/null; then
  # Paths below the copy are hashed relative to it, so a second build (and
  # one in another clone) finds the first one's objects.
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="${CCACHE_BASEDIR:-$src}"
fi
export SDL3_STATIC_PREFIX
(cd "$src" && dpkg-buildpackage -b -us -uc -J"$(nproc)" >"$out/build.log" 2>&1) || {
  tail -n 60 "$out/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed (whole log: $out/build.log)" >&2
  exit 1
}
deb=$(ls "$out"/hoppelkiste_"$version"_*.deb)
echo "$deb"
