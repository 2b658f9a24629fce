#!/usr/bin/env bash
# The players' guide as it is delivered: every picture it names is there and is a PNG picture,
# every picture in docs/images is one it names (tools/guide_pictures.sh takes no other), and
# the README points players to it.
set -uo pipefail
src=${1:?source folder}
guide=$src/docs/guide.md

failures=0
check() {  # check "what" command...
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

check "docs/guide.md is there" test -s "$guide"
named=$(grep -o '](images/[^)]*)' "$guide" | sed 's/^](//; s/)$//' | sort -u)
check "the guide names pictures" test -n "$named"
for picture in $named; do
  check "$picture is there" test -s "$src/docs/$picture"
  check "$picture is a PNG picture" bash -c "head -c 8 '$src/docs/$picture' | od -An -tx1 | tr -d ' \n' | grep -qx 89504e470d0a1a0a"
done
for file in "$src"/docs/images/*; do
  [ -e "$file" ] || continue
  check "images/${file##*/} is named by the guide" grep -qF "](images/${file##*/})" "$guide"
done
check "the README's players' paragraph links the guide" grep -qF "(docs/guide.md)" "$src/README.md"

echo "guide checks: $failures failed"
exit $((failures > 0))
