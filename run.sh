#!/usr/bin/env bash
# Installs what is missing, builds incrementally, then runs the program:
#   ./run.sh [arguments]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/build.sh
source "$here/scripts/build.sh"
hoki_build >&2
exec "$here/build/hoppelkiste" "$@"
