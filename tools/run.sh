#!/usr/bin/env bash
# Builds the three programs and says where they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
export BUILD_DIR=$build

"$root/tools/build.sh" -DVELMORA_TESTS=OFF
echo "The programs are in $build/bin:"
for exe in VelmoraDodududi.exe VelmoraDodududi-Setup.exe Freshen.exe; do
  echo "  $build/bin/$exe"
done
