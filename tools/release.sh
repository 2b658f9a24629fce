#!/usr/bin/env bash
# Builds the three programs with a publisher's settings, Authenticode-signs them, verifies the
# signatures and writes a versioned folder with the programs, the players' guide with its
# pictures (guide/), CHANGES.txt (this version's section of CHANGES.md) and SHA256SUMS.
#
#   tools/release.sh [--build-dir DIR] [--out DIR] [--settings FILE]
#
# Settings come from the environment, or from a settings file of NAME=VALUE lines (read as
# data, never run). A password is never taken from the command line and never passed on one:
# osslsigncode reads it from a file.
#   RELEASE_PFX_FILE           code-signing certificate with its private key (PKCS#12)
#   RELEASE_PFX_PASSWORD_FILE  file whose first line is the PFX password, or
#   RELEASE_PFX_PASSWORD       the password itself (environment only: a settings file holding
#                              it is refused, for a settings file is easily shared or kept)
#   RELEASE_TIMESTAMP_URL      RFC 3161 timestamp server (optional; without one the signatures
#                              stop verifying when the certificate expires)
#   RELEASE_CA_FILE            roots the signatures are verified against
#                              (default: the machine's /etc/ssl/certs/ca-certificates.crt)
#   FRESHEN_PUBLIC_KEY         PEM file of the P-256 public key Freshen.exe trusts
#   FRESHEN_UPDATE_HOST        the update server Freshen.exe asks
#   VELMORA_PLATFORM_INSTALLER the platform's Classic installer the setup carries
#   LAUNCHER_RELEASE_KEY_FILE  the launcher's own P-256 release key (PEM, private; kept outside
#                              the repository): signs launcher-release.json, and its public half
#                              is built into the launcher
#   LAUNCHER_UPDATE_URL        the https address the launcher fetches launcher-release.json from
#   LAUNCHER_SETUP_URL         the https address the setup is published at (default: the folder
#                              of LAUNCHER_UPDATE_URL, then "<version>/VelmoraDodududi-Setup.exe")
#   LAUNCHER_DOCUMENT_DAYS     days until launcher-release.json expires (default 60): publish a
#                              fresh one before then, or launchers stop offering the version
#
# The result is a release only when it is signed, carries the publisher's key, update host
# and platform installer, the launcher's release key and address, and CHANGES.md says what this
# version changed. Otherwise the folder is named "...-not-a-release", holds a
# NOT-A-RELEASE.txt with the reasons, and the script ends with exit code 3.
set -euo pipefail
# A password given in the environment is taken out of it before anything runs: every program
# started below (the build, its compilers, the signing tool) would otherwise inherit it, and
# with it anyone who can read their environment. It stays in an unexported variable only.
pfx_password=${RELEASE_PFX_PASSWORD-}
unset RELEASE_PFX_PASSWORD
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-release
out=$root/dist
settings=

while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=${2:?}; shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    --settings) settings=${2:?}; shift 2 ;;
    *) echo "release.sh: unknown argument $1 (passwords and keys are settings, see the script's head)" >&2; exit 2 ;;
  esac
done

known=(RELEASE_PFX_FILE RELEASE_PFX_PASSWORD_FILE RELEASE_TIMESTAMP_URL RELEASE_CA_FILE
       FRESHEN_PUBLIC_KEY FRESHEN_UPDATE_HOST VELMORA_PLATFORM_INSTALLER
       LAUNCHER_RELEASE_KEY_FILE LAUNCHER_UPDATE_URL LAUNCHER_SETUP_URL LAUNCHER_DOCUMENT_DAYS)
if [ -n "$settings" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    case $line in ''|'#'*) continue ;; esac
    name=${line%%=*}
    value=${line#*=}
    if [ "$name" = RELEASE_PFX_PASSWORD ]; then
      echo "release.sh: $settings: a settings file never holds the password; put it in a file only you can" \
        "read and name that file with RELEASE_PFX_PASSWORD_FILE" >&2
      exit 2
    fi
    if [[ " ${known[*]} " != *" $name "* ]]; then
      echo "release.sh: $settings: unknown setting $name" >&2; exit 2
    fi
    # The environment wins over the file, so one run can change one setting.
    [ -n "${!name:-}" ] || printf -v "$name" '%s' "$value"
  done <"$settings"
fi

reasons=()
test_key=$root/tests/updater/keys/test-public.pem
if [ -z "${FRESHEN_PUBLIC_KEY:-}" ] || [ "$(realpath -m "$FRESHEN_PUBLIC_KEY")" = "$(realpath -m "$test_key")" ]; then
  reasons+=("Freshen.exe trusts the project's test key (set FRESHEN_PUBLIC_KEY)")
fi
if [ -z "${FRESHEN_UPDATE_HOST:-}" ] || [ "$FRESHEN_UPDATE_HOST" = localhost ]; then
  reasons+=("Freshen.exe asks the test update server (set FRESHEN_UPDATE_HOST)")
fi
if [ -z "${VELMORA_PLATFORM_INSTALLER:-}" ]; then
  reasons+=("the setup carries the stand-in platform installer (set VELMORA_PLATFORM_INSTALLER)")
fi
# The launcher's release key never lives in the repository: one found there that git does not
# ignore (the tests' key, or one about to be committed) makes no release.
launcher_key=${LAUNCHER_RELEASE_KEY_FILE:-}
if [ -z "$launcher_key" ]; then
  reasons+=("no launcher release key: launcher-release.json is not written (set LAUNCHER_RELEASE_KEY_FILE)")
elif [ ! -r "$launcher_key" ]; then
  echo "release.sh: cannot read the launcher release key $launcher_key" >&2; exit 2
elif [[ "$(realpath -m "$launcher_key")/" == "$(realpath -m "$root")/"* ]] &&
     ! git -C "$root" check-ignore -q "$(realpath -m "$launcher_key")" 2>/dev/null; then
  reasons+=("the launcher release key lies inside the repository; keep it outside (LAUNCHER_RELEASE_KEY_FILE)")
fi
launcher_url=${LAUNCHER_UPDATE_URL:-}
if [ -z "$launcher_url" ] || [[ "$launcher_url" == https://localhost/* ]]; then
  reasons+=("the launcher looks for new versions at the test update server (set LAUNCHER_UPDATE_URL)")
fi
if [ -n "$launcher_url" ] && [[ ! "$launcher_url" =~ ^https://[A-Za-z0-9.-]+(:[0-9]+)?/[A-Za-z0-9._~/-]*$ ]]; then
  echo "release.sh: LAUNCHER_UPDATE_URL is no plain https address: $launcher_url" >&2; exit 2
fi
if [ -n "${LAUNCHER_SETUP_URL:-}" ] && [[ "$LAUNCHER_SETUP_URL" != https://* ]]; then
  echo "release.sh: LAUNCHER_SETUP_URL must be an https address: $LAUNCHER_SETUP_URL" >&2; exit 2
fi
if [ -z "${RELEASE_PFX_FILE:-}" ]; then
  reasons+=("no code-signing certificate (set RELEASE_PFX_FILE)")
elif [ ! -r "$RELEASE_PFX_FILE" ]; then
  echo "release.sh: cannot read the certificate $RELEASE_PFX_FILE" >&2; exit 2
fi

"$root/tools/bootstrap.sh"
command -v osslsigncode >/dev/null || { echo "release.sh: osslsigncode is missing" >&2; exit 2; }

# The settings given reach CMake; those not given are taken out of the build folder's cache, so
# that a value from an earlier run never ends up in a build this run describes otherwise.
config=(-DVELMORA_TESTS=OFF)
for name in FRESHEN_PUBLIC_KEY FRESHEN_UPDATE_HOST VELMORA_PLATFORM_INSTALLER; do
  if [ -n "${!name:-}" ]; then config+=("-D$name=${!name}"); else config+=("-U$name"); fi
done
# The launcher is built with the public half of its release key (kept in the build folder: it is
# no secret) and with the document's address.
mkdir -p "$build"
if [ -n "$launcher_key" ]; then
  "$root/tools/launcher-release-document" public "$launcher_key" "$build/launcher-release-public.pem"
  config+=("-DVELMORA_UPDATE_PUBLIC_KEY=$build/launcher-release-public.pem")
else
  config+=(-UVELMORA_UPDATE_PUBLIC_KEY)
fi
if [ -n "$launcher_url" ]; then config+=("-DVELMORA_UPDATE_URL=$launcher_url"); else config+=(-UVELMORA_UPDATE_URL); fi
BUILD_DIR=$build "$root/tools/build.sh" "${config[@]}"

version=$(sed -n 's/^inline constexpr wchar_t kProductVersion\[\] = L"\(.*\)";$/\1/p' \
  "$build/resources/generated/velmora_version.h")
[ -n "$version" ] || { echo "release.sh: the build names no version" >&2; exit 2; }
programs=(VelmoraDodududi.exe VelmoraDodududi-Setup.exe Freshen.exe)

# This version's section of CHANGES.md: from its "## <version>" heading to the next heading.
changes=$(awk -v heading="## $version" '$0 == heading {on = 1; next} on && /^## / {exit} on' "$root/CHANGES.md" \
  2>/dev/null | sed '/./,$!d' || true)
[ -n "$changes" ] || reasons+=("CHANGES.md has no section \"## $version\" saying what changed")

name=VelmoraDodududi-$version
[ ${#reasons[@]} -eq 0 ] || name=$name-not-a-release
folder=$out/$name
rm -rf "$folder"
mkdir -p "$folder"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"

if [ -n "${RELEASE_PFX_FILE:-}" ]; then
  pass=$work/pass
  (umask 077
   if [ -n "${RELEASE_PFX_PASSWORD_FILE:-}" ]; then head -n 1 "$RELEASE_PFX_PASSWORD_FILE" | tr -d '\r\n' >"$pass"
   else printf '%s' "$pfx_password" >"$pass"; fi)
  stamp=()
  [ -z "${RELEASE_TIMESTAMP_URL:-}" ] || stamp=(-ts "$RELEASE_TIMESTAMP_URL")
  ca=${RELEASE_CA_FILE:-/etc/ssl/certs/ca-certificates.crt}
  for program in "${programs[@]}"; do
    osslsigncode sign -pkcs12 "$RELEASE_PFX_FILE" -readpass "$pass" -h sha256 \
      -n "Velmora Dodududi" "${stamp[@]}" -in "$build/bin/$program" -out "$folder/$program" >"$work/sign.log" 2>&1 ||
      { cat "$work/sign.log" >&2; echo "release.sh: signing $program failed" >&2; exit 1; }
    osslsigncode verify -CAfile "$ca" -in "$folder/$program" >"$work/verify.log" 2>&1 ||
      { cat "$work/verify.log" >&2; echo "release.sh: the signature of $program does not verify" >&2; exit 1; }
    echo "signed and verified: $program"
  done
else
  for program in "${programs[@]}"; do cp "$build/bin/$program" "$folder/"; done
fi

# The guide with the pictures it names, and what changed, beside the programs.
mkdir -p "$folder/guide/images"
cp "$root/docs/guide.md" "$folder/guide/"
cp "$root/docs/images/"*.png "$folder/guide/images/"
printf 'Velmora Dodududi %s\n\n%s\n' "$version" "$changes" >"$folder/CHANGES.txt"

# The launcher's release document beside the setup it names, signed with the launcher's key;
# its notes are this version's section of CHANGES.md.
documents=()
if [ -n "$launcher_key" ] && [ -n "$launcher_url" ] && [ -n "$changes" ]; then
  setup_url=${LAUNCHER_SETUP_URL:-${launcher_url%/*}/$version/VelmoraDodududi-Setup.exe}
  printf '%s\n' "$changes" >"$work/notes.txt"
  "$root/tools/launcher-release-document" write "$launcher_key" "$folder/launcher-release.json" \
    --version "$version" --setup "$folder/VelmoraDodududi-Setup.exe" --setup-url "$setup_url" \
    --notes-file "$work/notes.txt" --expires-days "${LAUNCHER_DOCUMENT_DAYS:-60}" ||
    { echo "release.sh: writing launcher-release.json failed" >&2; exit 1; }
  documents=(launcher-release.json)
  echo "launcher-release.json written: publish it at $launcher_url and the setup at $setup_url"
fi

(cd "$folder" && sha256sum "${programs[@]}" "${documents[@]}" CHANGES.txt guide/guide.md guide/images/*.png >SHA256SUMS)

if [ ${#reasons[@]} -gt 0 ]; then
  printf '%s\n' "This build of Velmora Dodududi $version is not a release:" "${reasons[@]/#/- }" >"$folder/NOT-A-RELEASE.txt"
  echo "NOT a release, written to $folder:" >&2
  printf '  - %s\n' "${reasons[@]}" >&2
  exit 3
fi
echo "release $version written to $folder"
