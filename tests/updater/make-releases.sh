#!/usr/bin/env bash
# Publishes the releases the release-run tests ask for, with the project's publishing tool and
# the test keys. The files go where the test update server serves them (BUILD/updateserver/www/
# releases/NAME), the server's answers to BUILD/tests/updater-releases/NAME.json; a test copies
# an answer into www/published/<its software>/... to make the server give it.
#   basic          a release of twelve files (below), member "release"
#   basic-version  the same as the member "update", version 1.2.3, update 4
#   altered        the same list, every URL on the server's lying mirror
#   error-status   the same list, every file served with the right bytes but the status 503
#   not-found      the same list, every URL answered with the server's 404 page
#   other-key      signed with the other key;  unsigned: without "signature"
#   only-freshen   a release of Freshen.exe alone
#   confine-N      a valid signed release of ok.dll and one path that leaves the folder
#   platform       the stand-in platform's programs, ClstSvc.exe changed, Contents1.txt new,
#                  and the built Freshen.exe (only with STANDINS and FRESHEN given)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sign=$here/../../tools/freshen-sign
build=$(cd "${1:?build folder}" && pwd)
standins=${2:-}
freshen=${3:-}
www=$build/updateserver/www/releases
answers=$build/tests/updater-releases
key=$here/keys/test-private.pem
other=$here/keys/other-private.pem
mkdir -p "$www" "$answers"

basic=$www/basic
rm -rf "$basic"
mkdir -p "$basic/sub/deep"
printf 'new content of changed' >"$basic/changed.dll"
printf 'a file that is new' >"$basic/new.dll"
printf 'unchanged bytes' >"$basic/same.dll"
printf 'deep inside' >"$basic/sub/deep/inner.dll"
printf 'case differs' >"$basic/Case.dll"
printf 'driver' >"$basic/ClstDrv.sys"
printf 'driver signature' >"$basic/ClstDrv.sys.sig"
printf 'messages' >"$basic/ClstMsg.dll"
printf 'languages' >"$basic/languages.7z"
printf '[presets]' >"$basic/Presets.ini"
printf 'manager' >"$basic/ClstMan.exe"
printf 'not the running utility' >"$basic/Freshen.exe"
"$sign" release "$key" "$basic" https://localhost/releases/basic "$answers/basic.json"
"$sign" release "$key" "$basic" https://localhost/releases/basic "$answers/basic-version.json" \
  --member update --version 1.2.3 --update 4
"$sign" release "$key" "$basic" https://localhost/altered/releases/basic "$answers/altered.json"
"$sign" release "$key" "$basic" https://localhost/status/503/releases/basic "$answers/error-status.json"
"$sign" release "$key" "$basic" https://localhost/releases/nowhere "$answers/not-found.json"
"$sign" release "$other" "$basic" https://localhost/releases/basic "$answers/other-key.json"
python3 - "$answers/basic.json" "$answers/unsigned.json" <<'PY'
import json, sys
answer = json.load(open(sys.argv[1]))
del answer["release"]["signature"]
open(sys.argv[2], "w").write(json.dumps(answer, separators=(",", ":")))
PY

only=$www/only-freshen
rm -rf "$only"
mkdir -p "$only"
printf 'not the running utility' >"$only/Freshen.exe"
"$sign" release "$key" "$only" https://localhost/releases/only-freshen "$answers/only-freshen.json"

# Paths that would leave the folder they are joined to; each is listed beside a harmless file
# in a release whose signature is valid.
python3 - "$answers" "$(sha256sum "$basic/same.dll" | cut -d' ' -f1)" <<'PY'
import json, sys
paths = ["..\\escape.dll", "sub\\..\\..\\escape.dll", "\\escape.dll", "C:\\escape.dll", "C:escape.dll",
         "\\\\?\\C:\\escape.dll", "\\??\\C:\\escape.dll", "\\\\localhost\\c$\\escape.dll", "ok.dll:stream",
         "CON", "nul.dll", "COM1.txt", "LPT1", "sub/escape.dll", "../escape.dll"]
for n, path in enumerate(paths):
    files = [{"path": "ok.dll", "hash": sys.argv[2], "url": "https://localhost/releases/basic/same.dll"},
             {"path": path, "hash": sys.argv[2], "url": "https://localhost/releases/basic/same.dll"}]
    with open("%s/confine-%d.json" % (sys.argv[1], n), "w") as f:
        f.write(json.dumps({"release": {"files": files}}, separators=(",", ":")))
with open("%s/confine-paths.txt" % sys.argv[1], "w", encoding="utf-8") as f:
    f.write("\n".join(paths) + "\n")
PY
# The signing tool refuses to sign a list with a ":" in a path (the check refuses such lists
# too); those releases stay unsigned and are refused all the same.
for answer in "$answers"/confine-[0-9]*.json; do
  "$sign" files "$key" "$answer" --object release 2>/dev/null || true
done

if [ -n "$standins" ] && [ -n "$freshen" ]; then
  platform=$www/platform
  rm -rf "$platform"
  mkdir -p "$platform"
  for program in Portal.exe ClstIni.exe ClstDll.dll DrvCtl.exe ClstSvc.exe; do
    cp "$standins/$program" "$platform/$program"
  done
  # A changed service program: the same program with bytes after its image, which the loader
  # ignores.
  printf 'release 2' >>"$platform/ClstSvc.exe"
  printf 'contents of the new release' >"$platform/Contents1.txt"
  cp "$freshen" "$platform/Freshen.exe"
  "$sign" release "$key" "$platform" https://localhost/releases/platform "$answers/platform.json" --version 2.0.0
fi
touch "$answers/stamp"
