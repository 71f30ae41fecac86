# Shared by run.sh and test.sh: dependencies, configure, incremental build.
# shellcheck source=scripts/deps.sh
hoki_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$hoki_root/scripts/deps.sh"

hoki_build() {
  hoki_deps
  local bdir="$hoki_root/build"
  local prefix_args=()
  [ -n "${SDL3_PREFIX:-}" ] && prefix_args=(-DCMAKE_PREFIX_PATH="$SDL3_PREFIX")
  if [ ! -f "$bdir/build.ninja" ]; then
    cmake -S "$hoki_root" -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${prefix_args[@]}"
  fi
  cmake --build "$bdir" -j "$(nproc)"
}
