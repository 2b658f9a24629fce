#!/usr/bin/env bash
# The release tools' handling of secrets and what they put beside the programs, without a
# build: tools/release.sh runs in a copy of the tree whose bootstrap, build and signing tool are
# stand-ins that record what they were given, and freshen-sign keygen runs with an openssl that
# records, after each of its runs, who may read the file at the key's path once it holds a
# private key.
set -uo pipefail
src=${1:?source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

# --- freshen-sign keygen ---------------------------------------------------------------------

real_openssl=$(command -v openssl)
mkdir -p "$work/keygen-bin"
cat >"$work/keygen-bin/openssl" <<EOF
#!/bin/sh
"$real_openssl" "\$@"
status=\$?
! grep -qs "PRIVATE KEY" "\$WATCHED_KEY" || stat -c %a "\$WATCHED_KEY" >>"\$MODES_LOG"
exit \$status
EOF
chmod +x "$work/keygen-bin/openssl"

# keygen_case "why" PREPARE: PREPARE is run first to leave something at the key's path.
keygen_case() {
  local why=$1 prepare=$2 dir=$work/keygen-$RANDOM
  mkdir -p "$dir"
  (cd "$dir" && eval "$prepare")
  local status=0
  (umask 022
   PATH=$work/keygen-bin:$PATH WATCHED_KEY=$dir/private.pem MODES_LOG=$dir/modes \
     "$src/tools/freshen-sign" keygen "$dir/private.pem" "$dir/public.pem") || status=$?
  check "keygen, $why: succeeds" test "$status" -eq 0
  # Regression: openssl wrote the key into the file already there, keeping its permissions
  # (readable by everyone), and only a chmod afterwards made it private.
  check "keygen, $why: the private key was never readable by others" \
    bash -c "test -s '$dir/modes' && ! grep -qv '^600\$' '$dir/modes'"
  check "keygen, $why: the private key is the owner's only" test "$(stat -c %a "$dir/private.pem")" = 600
  check "keygen, $why: the public key is the private key's half" \
    bash -c "cmp -s <('$real_openssl' pkey -in '$dir/private.pem' -pubout) '$dir/public.pem'"
  refuse "keygen, $why: no temporary file stays beside the key" bash -c "ls -A '$dir' | grep -q '^\\.freshen-key-'"
}
keygen_case "a new key file" ":"
keygen_case "over a key file readable by everyone" "echo old >private.pem && chmod 644 private.pem"

# --- tools/release.sh --------------------------------------------------------------------------

# A copy of the tree's release script whose helpers record their environment.
fake=$work/tree
mkdir -p "$fake/tools" "$fake/bin"
cp "$src/tools/release.sh" "$src/tools/launcher-release-document" "$fake/tools/"
cat >"$fake/tools/bootstrap.sh" <<'EOF'
#!/bin/sh
env >>"$RECORD/environments"
EOF
cat >"$fake/tools/build.sh" <<'EOF'
#!/bin/sh
env >>"$RECORD/environments"
mkdir -p "$BUILD_DIR/resources/generated" "$BUILD_DIR/bin"
echo 'inline constexpr wchar_t kProductVersion[] = L"9.8.7";' >"$BUILD_DIR/resources/generated/velmora_version.h"
for p in VelmoraDodududi.exe VelmoraDodududi-Setup.exe Freshen.exe; do echo "$p" >"$BUILD_DIR/bin/$p"; done
EOF
# osslsigncode: "sign" copies -in to -out and records the password file's contents.
cat >"$fake/bin/osslsigncode" <<'EOF'
#!/bin/bash
env >>"$RECORD/environments"
echo "$*" >>"$RECORD/arguments"
[ "$1" = sign ] || exit 0
shift
while [ $# -gt 0 ]; do
  case $1 in
    -readpass) cat "$2" >"$RECORD/password-used"; shift 2 ;;
    -in) in=$2; shift 2 ;;
    -out) out=$2; shift 2 ;;
    *) shift ;;
  esac
done
cp "$in" "$out"
EOF
chmod +x "$fake/tools/"*.sh "$fake/bin/osslsigncode"
# The guide with one picture, and a CHANGES.md whose newest section is the fake build's version.
mkdir -p "$fake/docs/images"
printf '# Guide\n\n![The window](images/window.png)\n' >"$fake/docs/guide.md"
printf 'png' >"$fake/docs/images/window.png"
printf '# Changes\n\n## 9.8.7\n\n- what 9.8.7 changed\n\n## 9.8.6\n\n- what 9.8.6 changed\n' >"$fake/CHANGES.md"
secret="pfx-secret-$RANDOM$RANDOM"
printf '%s\n' "$secret-from-file" >"$work/password-file"
echo certificate >"$work/sign.pfx"
echo key >"$work/publisher.pem"
# The launcher's release key, outside the tree, and a copy of it inside.
openssl ecparam -name prime256v1 -genkey -noout 2>/dev/null | openssl pkey -out "$work/launcher-key.pem"
openssl pkey -in "$work/launcher-key.pem" -pubout -out "$work/launcher-public.pem"
mkdir -p "$fake/keys"
cp "$work/launcher-key.pem" "$fake/keys/launcher-key.pem"

# release_run NAME SETTINGS_LINES [VAR=VALUE...]: runs the fake tree's release script with the
# settings file holding SETTINGS_LINES and the given environment; the exit code lands in
# $record/status.
release_run() {
  local name=$1 lines=$2
  shift 2
  record=$work/record-$name
  mkdir -p "$record"
  {
    echo "RELEASE_PFX_FILE=$work/sign.pfx"
    echo "FRESHEN_PUBLIC_KEY=$work/publisher.pem"
    echo "FRESHEN_UPDATE_HOST=updates.example.invalid"
    echo "VELMORA_PLATFORM_INSTALLER=$work/publisher.pem"
    printf '%s' "$lines"
    # After the lines: the first of two same names wins, so a case can change these.
    [ -n "${no_launcher_key:-}" ] || echo "LAUNCHER_RELEASE_KEY_FILE=$work/launcher-key.pem"
    echo "LAUNCHER_UPDATE_URL=https://updates.example.invalid/launcher/release.json"
  } >"$record/settings"
  local status=0
  env -u RELEASE_PFX_PASSWORD -u RELEASE_PFX_PASSWORD_FILE PATH="$fake/bin:$PATH" RECORD="$record" "$@" \
    "$fake/tools/release.sh" --build-dir "$record/build" --out "$record/dist" --settings "$record/settings" \
    >"$record/output" 2>&1 || status=$?
  echo "$status" >"$record/status"
}

# Regression: the password stayed in the environment of the build, its compilers and the
# signing tool.
release_run environment "" RELEASE_PFX_PASSWORD="$secret"
check "a password in the environment: the release is written" test "$(cat "$record/status")" = 0
check "a password in the environment: the signing tool gets it through its file" \
  test "$(cat "$record/password-used")" = "$secret"
check "a password in the environment: every program started saw the environment" \
  test -s "$record/environments"
refuse "a password in the environment: no program started finds it in its environment" \
  grep -qF "$secret" "$record/environments"
refuse "a password in the environment: no command line carries it" grep -qF "$secret" "$record/arguments"
refuse "a password in the environment: the output does not show it" grep -qF "$secret" "$record/output"

release_run password-file "RELEASE_PFX_PASSWORD_FILE=$work/password-file"$'\n'
check "a password file named in the settings: the release is written" test "$(cat "$record/status")" = 0
check "a password file named in the settings: its first line is the password" \
  test "$(cat "$record/password-used")" = "$secret-from-file"

# Regression: a settings file could hold the password itself, and it was used.
release_run in-settings "RELEASE_PFX_PASSWORD=$secret"$'\n'
check "a password in the settings file: refused with exit code 2" test "$(cat "$record/status")" = 2
check "a password in the settings file: the message names the way to give it" \
  grep -q "never holds the password.*RELEASE_PFX_PASSWORD_FILE" "$record/output"
refuse "a password in the settings file: nothing was started" test -e "$record/environments"
refuse "a password in the settings file: nothing was written" test -e "$record/dist"
refuse "a password in the settings file: the message does not show it" grep -qF "$secret" "$record/output"

# The guide and what changed, beside the programs.
release_run guide ""
folder=$record/dist/VelmoraDodududi-9.8.7
check "guide: the release is written" test "$(cat "$record/status")" = 0
check "guide: the guide is beside the programs" cmp -s "$fake/docs/guide.md" "$folder/guide/guide.md"
check "guide: with the pictures it names" cmp -s "$fake/docs/images/window.png" "$folder/guide/images/window.png"
check "CHANGES.txt names the version" bash -c "head -n 1 '$folder/CHANGES.txt' | grep -qx 'Velmora Dodududi 9.8.7'"
check "CHANGES.txt holds this version's changes" grep -qx -- "- what 9.8.7 changed" "$folder/CHANGES.txt"
refuse "CHANGES.txt holds no older version's changes" grep -q "9.8.6" "$folder/CHANGES.txt"
check "SHA256SUMS covers the guide and CHANGES.txt" \
  bash -c "cd '$folder' && grep -q ' guide/images/window.png\$' SHA256SUMS && grep -q ' CHANGES.txt\$' SHA256SUMS && sha256sum -c --strict SHA256SUMS"

# The launcher's release document beside the setup, signed with the launcher's key, and the
# launcher built with that key's public half and the document's address.
document=$folder/launcher-release.json
check "launcher document: written beside the setup" test -s "$document"
check "launcher document: signed by the launcher key, names this version, its setup and its changes" \
  "$src/tests/release/launcher_document_check.py" "$document" "$work/launcher-public.pem" \
  product=VelmoraDodududi channel=stable version=9.8.7 \
  setupUrl=https://updates.example.invalid/launcher/9.8.7/VelmoraDodududi-Setup.exe \
  "notes=- what 9.8.7 changed" --setup "$folder/VelmoraDodududi-Setup.exe"
refuse "launcher document: not under another key" \
  "$src/tests/release/launcher_document_check.py" "$document" "$src/tests/launcher/keys/update-test-public.pem"
check "launcher document: the launcher is built with the key's public half" \
  cmp -s "$record/build/launcher-release-public.pem" "$work/launcher-public.pem"
check "launcher document: SHA256SUMS lists it" grep -q ' launcher-release.json$' "$folder/SHA256SUMS"
refuse "launcher document: the private key shows nowhere in the output" grep -q "PRIVATE KEY" "$record/output"

release_run setup-url "LAUNCHER_SETUP_URL=https://cdn.example.invalid/s.exe"$'\n'"LAUNCHER_DOCUMENT_DAYS=3"$'\n'
check "launcher document: LAUNCHER_SETUP_URL names the setup's address" \
  "$src/tests/release/launcher_document_check.py" "$record/dist/VelmoraDodududi-9.8.7/launcher-release.json" \
  "$work/launcher-public.pem" setupUrl=https://cdn.example.invalid/s.exe
check "launcher document: it expires LAUNCHER_DOCUMENT_DAYS on" \
  grep -q "\"expires\": \"$(date -u -d '+3 days' +%Y-%m-%d)" "$record/dist/VelmoraDodududi-9.8.7/launcher-release.json"

release_run key-in-tree "LAUNCHER_RELEASE_KEY_FILE=$fake/keys/launcher-key.pem"$'\n'
check "a launcher key inside the repository: no release (exit 3)" test "$(cat "$record/status")" = 3
check "a launcher key inside the repository: NOT-A-RELEASE.txt says so" \
  grep -q "launcher release key lies inside the repository" "$record/dist/VelmoraDodududi-9.8.7-not-a-release/NOT-A-RELEASE.txt"

release_run test-address "LAUNCHER_UPDATE_URL=https://localhost/launcher/release.json"$'\n'
check "the test server's address: no release (exit 3)" test "$(cat "$record/status")" = 3
check "the test server's address: NOT-A-RELEASE.txt says so" \
  grep -q "test update server (set LAUNCHER_UPDATE_URL)" "$record/dist/VelmoraDodududi-9.8.7-not-a-release/NOT-A-RELEASE.txt"

release_run plain-http "LAUNCHER_UPDATE_URL=http://updates.example.invalid/launcher/release.json"$'\n'
check "an http address for the document: refused with exit code 2" test "$(cat "$record/status")" = 2

no_launcher_key=1 release_run no-launcher-key ""
check "no launcher key: no release (exit 3)" test "$(cat "$record/status")" = 3
refuse "no launcher key: no document is written" test -e "$record/dist/VelmoraDodududi-9.8.7-not-a-release/launcher-release.json"

# A version CHANGES.md says nothing about is built, but not called a release.
sed -i 's/^## 9.8.7$/## 9.8.5/' "$fake/CHANGES.md"
release_run no-changes ""
check "no CHANGES.md section for the version: the script ends with 3" test "$(cat "$record/status")" = 3
check "no CHANGES.md section for the version: NOT-A-RELEASE.txt says so" \
  grep -q 'CHANGES.md has no section "## 9.8.7"' "$record/dist/VelmoraDodududi-9.8.7-not-a-release/NOT-A-RELEASE.txt"

echo "release tool checks: $failures failed"
exit $((failures > 0))
