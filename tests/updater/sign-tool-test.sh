#!/usr/bin/env bash
# The signing tool signs no file list that Freshen.exe would refuse (so that nothing it signs
# fails the check), and still signs every list the check accepts.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sign=$here/../../tools/freshen-sign
key=$here/keys/test-private.pem
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
good=$(printf 'x' | sha256sum | cut -d' ' -f1)
upper=$(printf '%s' "$good" | tr a-f A-F)
failures=0

# expect WANTED_EXIT WHAT JSON
expect() {
  local wanted=$1 what=$2 json=$3 got=0
  printf '%s' "$json" >"$work/doc.json"
  "$sign" files "$key" "$work/doc.json" 2>"$work/err" || got=$?
  if [ "$got" != "$wanted" ]; then
    echo "FAILED: $what: exit $got, wanted $wanted: $(cat "$work/err")"
    failures=$((failures + 1))
  elif [ "$wanted" != 0 ] && grep -q signature "$work/doc.json"; then
    echo "FAILED: $what: refused, yet the document was changed"
    failures=$((failures + 1))
  fi
}

file() { printf '{"files":[{"path":"%s","hash":"%s","url":""}]}' "$1" "$2"; }

expect 0 "a plain list" "$(file 'a\\b.dll' "$good")"
expect 0 "an upper-case hash passes (it never matches a file)" "$(file 'a.dll' "$upper")"
expect 0 "a surrogate pair" "$(file '\ud83d\ude00.dll' "$good")"
expect 0 "U+FFFD itself" "$(file '\ufffd.dll' "$good")"
expect 0 "no files" '{"files":[]}'
expect 0 "an unusable element is dropped before the later one counts" \
  "{\"files\":[{\"path\":\"a.dll\",\"hash\":\"bad\"},{\"path\":\"a.dll\",\"hash\":\"$good\"}]}"
expect 1 "a hash holding a line feed and a second line" "$(file 'a.dll' "$good\\na\\\\b.dll:$good")"
expect 1 "a hash one character short" "$(file 'a.dll' "${good:1}")"
expect 1 "a hash one character long" "$(file 'a.dll' "${good}0")"
expect 1 "a hash with a non-hexadecimal character" "$(file 'a.dll' "g${good:1}")"
expect 1 "no hash" '{"files":[{"path":"a.dll"}]}'
expect 1 "an empty path" "$(file '' "$good")"
expect 1 "no path" "{\"files\":[{\"hash\":\"$good\"}]}"
expect 1 "a path with ':'" "$(file 'a.dll:x' "$good")"
expect 1 "a path with a line feed" "$(file 'a\n.dll' "$good")"
expect 1 "a path with a tab" "$(file 'a\t.dll' "$good")"
expect 1 "a path with DEL" "$(file 'a\u007f.dll' "$good")"
expect 1 "a lone high surrogate" "$(file '\ud800.dll' "$good")"
expect 1 "a lone low surrogate" "$(file '\udc00.dll' "$good")"
expect 1 "surrogates in the wrong order" "$(file '\ude00\ud83d.dll' "$good")"
expect 1 "a later bad element of an addon" \
  "{\"id\":\"A\",\"files\":[{\"path\":\"a.dll\",\"hash\":\"$good\"},{\"path\":\"b:c\",\"hash\":\"$good\"}]}"
[ "$failures" = 0 ] && echo "all cases passed"
exit "$failures"
