#!/usr/bin/env bash
# Builds the programs and the stand-ins, then starts the launcher in its demo Windows
# environment (tools/demo.sh): on your display when there is one, otherwise headless with a
# screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
export BUILD_DIR=$build

"$root/tools/build.sh"
echo "The programs are in $build/bin:"
for exe in VelmoraDodududi.exe VelmoraDodududi-Setup.exe Freshen.exe; do
  echo "  $build/bin/$exe"
done
"$root/tools/demo.sh"
