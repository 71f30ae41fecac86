#!/usr/bin/env bash
# Installs what is missing, builds incrementally, then runs every test, and
# replays the fuzz targets over their committed corpora under the sanitizers.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/build.sh
source "$here/scripts/build.sh"
hoki_build
status=0
(cd "$here/build" && ctest --output-on-failure -j2 --timeout 1200) || status=1
"$here/scripts/fuzz.sh" --replay || status=1
exit $status
