#!/usr/bin/env bash
# Makes the signed documents and files the verification tests read, with the signing tool and
# the test keys: OUT/release.json (file list a\b.dll and a.dll), OUT/release-empty.json,
# OUT/release-other-key.json, OUT/payload.bin with its signature, a signature by the other key
# and one over other data.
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
printf '{"files":[]}' >"$out/release-empty.json"
"$sign" files "$key" "$out/release-empty.json"

head -c 10000 /dev/urandom >"$out/payload.bin"
head -c 100 /dev/urandom >"$out/other.bin"
"$sign" setup "$key" "$out/payload.bin"
"$sign" setup "$other" "$out/payload.bin" "$out/payload-other-key.sig"
"$sign" setup "$key" "$out/other.bin" "$out/payload-other-data.sig"
touch "$out/stamp"
