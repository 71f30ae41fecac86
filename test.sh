#!/usr/bin/env bash
# Installs what is missing, builds incrementally, then runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/build.sh
source "$here/scripts/build.sh"
hoki_build
cd "$here/build"
exec ctest --output-on-failure -j2 --timeout 1200
