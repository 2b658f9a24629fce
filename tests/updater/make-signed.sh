#!/usr/bin/env bash
# Makes the signed documents and files the verification tests read, with the signing tool and
# the test keys: OUT/release.json (file list a\b.dll and a.dll), OUT/release-empty.json,
# OUT/release-other-key.json, OUT/release-unicode.json, OUT/release-replacement.json,
# OUT/addons.json, and OUT/payload.bin
# with its signature, a signature by the other key and one over other data.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sign=$here/../../tools/freshen-sign
out=${1:?output folder}
mkdir -p "$out"
key=$here/keys/test-private.pem
other=$here/keys/other-private.pem

hash_a=$(printf 'first file' | sha256sum | cut -d' ' -f1)
hash_b=$(printf 'second file' | sha256sum | cut -d' ' -f1)
printf '{"version":"1.2.3","update":4,"files":[{"path":"a\\\\b.dll","hash":"%s","url":"https://localhost/a/b.dll"},{"path":"a.dll","hash":"%s","url":"https://localhost/a.dll"}]}' \
  "$hash_b" "$hash_a" >"$out/release.json"
cp "$out/release.json" "$out/release-other-key.json"
"$sign" files "$key" "$out/release.json"
"$sign" files "$other" "$out/release-other-key.json"
# Paths where code-unit order and code-point order differ (a surrogate pair against U+FF01),
# an escaped and a raw non-ASCII path, and one path given twice (the later element counts).
h() { printf '%s' "$1" | sha256sum | cut -d' ' -f1; }
printf '{"files":[{"path":"\\uff01.dll","hash":"%s","url":""},{"path":"\\ud83d\\ude00.dll","hash":"%s","url":""},{"path":"\\u00e9.dll","hash":"%s","url":""},{"path":"\303\251.dll","hash":"%s","url":""},{"path":"Z.dll","hash":"%s","url":""},{"path":"Z.dll","hash":"%s","url":""},"skipped"]}' \
  "$(h 1)" "$(h 2)" "$(h 3)" "$(h 4)" "$(h 5)" "$(h 6)" >"$out/release-unicode.json"
"$sign" files "$key" "$out/release-unicode.json"
# An addon document as the server's "addons" member holds it, signed per platform variant.
printf '{"list":[{"id":"Tools","files":[{"path":"t.dll","hash":"%s","url":""}],"files-x64":[{"path":"t64.dll","hash":"%s","url":""}]}]}' \
  "$(h t)" "$(h t64)" >"$out/addons.json"
"$sign" files "$key" "$out/addons.json" --object list.0
"$sign" files "$key" "$out/addons.json" --object list.0 --files-key files-x64
# A path with U+FFFD itself: an unpaired surrogate must not sign the same.
printf '{"files":[{"path":"\\ufffd.dll","hash":"%s","url":""}]}' "$hash_a" >"$out/release-replacement.json"
"$sign" files "$key" "$out/release-replacement.json"
printf '{"files":[]}' >"$out/release-empty.json"
"$sign" files "$key" "$out/release-empty.json"

head -c 10000 /dev/urandom >"$out/payload.bin"
head -c 100 /dev/urandom >"$out/other.bin"
"$sign" setup "$key" "$out/payload.bin"
"$sign" setup "$other" "$out/payload.bin" "$out/payload-other-key.sig"
"$sign" setup "$key" "$out/other.bin" "$out/payload-other-data.sig"
touch "$out/stamp"
