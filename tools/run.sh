#!/usr/bin/env bash
# Builds the programs and the stand-ins, then starts where a new user starts (tools/demo.sh):
# the setup page in a fresh demo Windows environment with the stand-in Steam and game and no
# platform. "tools/run.sh --launcher" starts straight at an installed launcher instead. On your
# display when there is one, otherwise headless with screenshots.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
export BUILD_DIR=$build

"$root/tools/build.sh"
echo "The programs are in $build/bin:"
for exe in VelmoraDodududi.exe VelmoraDodududi-Setup.exe Freshen.exe; do
  echo "  $build/bin/$exe"
done
"$root/tools/demo.sh" "$@"
