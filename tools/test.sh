#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine in a fresh Windows environment
# of the build tree, ending with ctest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
export BUILD_DIR=$build

"$root/tools/build.sh"
"$root/tools/wineenv.sh" start "$build"
trap '"$root/tools/wineenv.sh" stop "$build"' EXIT
cd "$build"
ctest -j "$(nproc)" --output-on-failure "$@"
