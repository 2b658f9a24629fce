#!/usr/bin/env bash
# Runs tools/release.sh with a throwaway code-signing certificate, publisher key, update host and
# platform installer, and checks what it writes: signatures that verify and break on a changed
# byte, SHA256SUMS, the guide and CHANGES.txt beside the programs, the version given once in the
# build, no password on show, and the refusal to call an unsigned build a release.
set -uo pipefail
src=${1:?source folder}
work=${2:?work folder}
installer=${3:?any program to carry as the platform installer}

# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

keys=$work/keys
rm -rf "$keys" "$work/dist"
mkdir -p "$keys"
(
  cd "$keys"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Throwaway Release Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >sign.ext
  openssl req -newkey rsa:2048 -nodes -keyout sign.key -out sign.csr -subj "/CN=Throwaway Publisher" 2>/dev/null
  openssl x509 -req -in sign.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out sign.pem -days 2 \
    -extfile sign.ext 2>/dev/null
  printf 'secret-%s-%s' "$RANDOM" "$RANDOM" >password
  openssl pkcs12 -export -inkey sign.key -in sign.pem -certfile ca.pem -out sign.pfx -passout file:password
  openssl ecparam -name prime256v1 -genkey -noout 2>/dev/null | openssl pkey -pubout -out publisher-public.pem
  openssl ecparam -name prime256v1 -genkey -noout 2>/dev/null | openssl pkey -out launcher-key.pem
  openssl pkey -in launcher-key.pem -pubout -out launcher-public.pem
) || { echo "FAILED: making the throwaway keys"; exit 1; }
password=$(cat "$keys/password")

cat >"$keys/release.settings" <<SETTINGS
# publisher settings of the test run
RELEASE_PFX_FILE=$keys/sign.pfx
RELEASE_PFX_PASSWORD_FILE=$keys/password
RELEASE_CA_FILE=$keys/ca.pem
FRESHEN_PUBLIC_KEY=$keys/publisher-public.pem
FRESHEN_UPDATE_HOST=updates.example.invalid
VELMORA_PLATFORM_INSTALLER=$installer
LAUNCHER_RELEASE_KEY_FILE=$keys/launcher-key.pem
LAUNCHER_UPDATE_URL=https://updates.example.invalid/launcher/release.json
SETTINGS

version=$(sed -n 's/^project(VelmoraDodududi VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
echo "the project's version: $version"

# A signed release.
status=0
"$src/tools/release.sh" --build-dir "$work/build" --out "$work/dist" --settings "$keys/release.settings" \
  >"$work/release.log" 2>&1 || status=$?
cat "$work/release.log"
folder=$work/dist/VelmoraDodududi-$version
check "a signed build with the publisher's settings is a release (exit 0)" test "$status" -eq 0
check "the release folder is named with the version" test -d "$folder"
refuse "no NOT-A-RELEASE.txt in a release" test -e "$folder/NOT-A-RELEASE.txt"
refuse "the password shows nowhere in the script's output" grep -qF "$password" "$work/release.log"
check "SHA256SUMS matches the programs" bash -c "cd '$folder' && sha256sum -c --strict SHA256SUMS"
for program in VelmoraDodududi.exe VelmoraDodududi-Setup.exe Freshen.exe; do
  check "SHA256SUMS lists $program" grep -q " $program\$" "$folder/SHA256SUMS"
  check "$program: marked aware of shared Remote Desktop servers" \
    bash -c "x86_64-w64-mingw32-objdump -p '$folder/$program' | grep -q TERMINAL_SERVICE_AWARE"
  check "$program: the signature verifies" osslsigncode verify -CAfile "$keys/ca.pem" -in "$folder/$program"
  refuse "$program: an unsigned build does not verify" osslsigncode verify -CAfile "$keys/ca.pem" -in "$work/build/bin/$program"
  # One byte changed in the middle of the program.
  cp "$folder/$program" "$work/changed.exe"
  size=$(stat -c %s "$work/changed.exe")
  offset=$((size / 2))
  byte=$(od -An -tu1 -j "$offset" -N1 "$work/changed.exe" | tr -d ' ')
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$work/changed.exe" bs=1 seek="$offset" conv=notrunc status=none
  refuse "$program: a changed byte breaks the signature" osslsigncode verify -CAfile "$keys/ca.pem" -in "$work/changed.exe"
done

# What players get beside the programs: the guide with every picture it names, and what changed.
check "the guide is beside the programs" cmp -s "$src/docs/guide.md" "$folder/guide/guide.md"
for picture in $(grep -o '](images/[^)]*)' "$src/docs/guide.md" | sed 's/^](//; s/)$//' | sort -u); do
  check "the guide's $picture is there" cmp -s "$src/docs/$picture" "$folder/guide/$picture"
done
check "CHANGES.txt names the version" bash -c "head -n 1 '$folder/CHANGES.txt' | grep -qx 'Velmora Dodududi $version'"
check "SHA256SUMS lists CHANGES.txt and the guide" \
  bash -c "grep -q ' CHANGES.txt\$' '$folder/SHA256SUMS' && grep -q ' guide/guide.md\$' '$folder/SHA256SUMS'"

# The launcher's release document: signed with the launcher's key for this version's setup, and
# the launcher built with the key's public half.
check "launcher-release.json verifies and names this version's setup" \
  "$src/tests/release/launcher_document_check.py" "$folder/launcher-release.json" "$keys/launcher-public.pem" \
  version="$version" --setup "$folder/VelmoraDodududi-Setup.exe"
check "the launcher is built with the launcher key's public half" \
  grep -q "Generated from the build settings VELMORA_UPDATE_URL" "$work/build/launcher/generated/launcher_update_settings.h"
check "the launcher asks the document's address" \
  grep -qF 'L"https://updates.example.invalid/launcher/release.json"' "$work/build/launcher/generated/launcher_update_settings.h"

# The version given once in the build: both window programs' version resources, and the header
# the setup's uninstall entry takes its DisplayVersion from.
IFS=. read -r major minor patch <<<"$version"
for program in VelmoraDodududi.exe VelmoraDodududi-Setup.exe; do
  x86_64-w64-mingw32-windres -i "$folder/$program" -O rc >"$work/resources.rc" 2>/dev/null
  check "$program: FILEVERSION $major, $minor, $patch, 0" grep -q "FILEVERSION $major, $minor, $patch, 0" "$work/resources.rc"
  check "$program: PRODUCTVERSION $major, $minor, $patch, 0" grep -q "PRODUCTVERSION $major, $minor, $patch, 0" "$work/resources.rc"
  check "$program: FileVersion $version.0" grep -q "VALUE \"FileVersion\", \"$version.0\"" "$work/resources.rc"
  check "$program: ProductVersion $version.0" grep -q "VALUE \"ProductVersion\", \"$version.0\"" "$work/resources.rc"
done
check "the uninstall entry's DisplayVersion source says $version" \
  grep -qF "kProductVersion[] = L\"$version\";" "$work/build/resources/generated/velmora_version.h"

# The same settings without a certificate: built, but not called a release.
status=0
env RELEASE_PFX_FILE= "$src/tools/release.sh" --build-dir "$work/build" --out "$work/dist" \
  --settings <(grep -v '^RELEASE_PFX_FILE=' "$keys/release.settings") >"$work/unsigned.log" 2>&1 || status=$?
cat "$work/unsigned.log"
check "without a certificate the script ends with 3" test "$status" -eq 3
check "without a certificate the folder says it is no release" test -d "$folder-not-a-release"
check "NOT-A-RELEASE.txt names the missing certificate" grep -q "no code-signing certificate" "$folder-not-a-release/NOT-A-RELEASE.txt"
refuse "the unsigned programs do not verify" osslsigncode verify -CAfile "$keys/ca.pem" -in "$folder-not-a-release/Freshen.exe"

# A password on the command line is refused outright.
refuse "a password argument is refused" "$src/tools/release.sh" --password "$password"

echo "release script checks: $failures failed"
exit $((failures > 0))
