#!/usr/bin/env bash
# Lists every include that crosses folders, within the archive engine
# (src/packer and its subfolders) and between the top folders of src/, and
# fails when one runs upward. The floors, lowest first:
#   engine:  common < io, extract < zip, sevenz, bzip2, tar < read < packer (the API)
#   program: engine (all of src/packer), i18n < store < draw, sfx, dialogs, desktop < app < selftest < main
# Folders on one floor may not include each other, except tar, which may use
# bzip2 (its compressed streams). The self-test checks the window's rules
# from above; what the window needs of the pictures, main hands it.
# Usage: scripts/check_layering.sh [-v]   (-v lists each include, not only
# the count per pair of folders)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
verbose=0
[ "${1:-}" = "-v" ] && verbose=1

declare -A floor=(
  [packer/common]=0 [packer/io]=1 [packer/extract]=1
  [packer/zip]=2 [packer/sevenz]=2 [packer/bzip2]=2 [packer/tar]=2
  [packer/read]=3 [packer]=4
  [engine]=0 [i18n]=0 [store]=1 [draw]=2 [sfx]=2 [dialogs]=2 [desktop]=2
  [app]=3 [selftest]=4 [main]=5
)
allowed=" packer/tar>packer/bzip2 "

# The folder a path belongs to: below src/packer its subfolder, elsewhere the
# top folder of src/ (the whole engine counts as "packer" from outside).
folder_of() {
  local p="$1"
  case "$p" in
    packer/*/*) p="${p#packer/}"; echo "packer/${p%%/*}" ;;
    packer/*) echo packer ;;
    */*) echo "${p%%/*}" ;;
    *) echo "" ;;
  esac
}

bad=0
declare -A pairs=()
while IFS= read -r line; do
  file="${line%%:*}"
  [[ "$line" =~ \#include\ \"([^\"]+)\" ]] || continue
  target="${BASH_REMATCH[1]}"
  rel="${file#src/}"
  from="$(folder_of "$rel")"
  to="$(folder_of "$target")"
  [ -z "$to" ] || [ "$from" = "$to" ] && continue
  # Between top folders the engine is one floor: only its own files see inside.
  if [[ "$from" != packer* ]]; then
    [[ "$to" == packer* ]] && to=engine
  fi
  if [[ "$from" == packer* && "$to" != packer* ]]; then
    verdict="UP (the engine includes the program outside it)"
  elif [ -z "${floor[$from]+x}" ] || [ -z "${floor[$to]+x}" ]; then
    verdict="UNKNOWN folder (add it to a floor in this script)"
  elif (( floor[$to] < floor[$from] )); then
    verdict=ok
  elif [[ "$allowed" == *" $from>$to "* ]]; then
    verdict=ok
  else
    verdict="UP"
  fi
  key="$from -> $to"
  pairs[$key]=$(( ${pairs[$key]:-0} + 1 ))
  if [ "$verdict" != ok ]; then
    echo "$verdict: $file includes $target"
    bad=1
  elif (( verbose )); then
    echo "ok: $file includes $target"
  fi
done < <(cd "$root" && grep -rn --include='*.h' --include='*.cpp' '^#include "' src)

echo "Includes that cross folders (count, from -> to):"
for key in "${!pairs[@]}"; do printf '%5d  %s\n' "${pairs[$key]}" "$key"; done | sort -k2
if (( bad )); then
  echo "layering: some includes run upward (see above)"
  exit 1
fi
echo "layering: every include runs downward"
