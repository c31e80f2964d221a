#!/usr/bin/env bash
# The bash completion of vexo, as bash calls it: COMP_WORDS and COMP_CWORD in, COMPREPLY out.
set -euo pipefail
. "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/image.hex"
failed=0
expect() {  # "words ..." expected-reply
  local line=$1 want=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _vexo
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$want" ]; then
    echo "completing '$line': '$got', not '$want'" >&2
    failed=1
  fi
}
expect "vexo fl" "flash"
expect "vexo m" "monitor"
expect "vexo --js" "--json"
expect "vexo flash --y" "--yes"
expect "vexo --id x pi" "ping"
expect "vexo info --pa" "--path"
expect "vexo flash $work/ima" "$work/image.hex"
expect "vexo list --id " ""
expect "vexo flash --ea" "--each"
expect "vexo --serial VX0001 pi" "ping"
exit "$failed"
