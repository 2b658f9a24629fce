#!/usr/bin/env bash
# Makes the README's pictures of arranged game windows: runs the arranging case of the monitor
# tests on a fresh test display and keeps its screenshots of two and six characters, compressed,
# in docs/images/. Run after building launcher_monitor_tests into BUILD_DIR (default: build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/tools/wineenv.sh" start "$build" >/dev/null
status=0
"$root/tools/wine-run" "$build/tests/launcher_monitor_tests.exe" --gtest_brief=1 \
  --gtest_filter='WindowPlacesTest.ArrangingTwoFourAndSixGivesTheGrids' || status=$?
"$root/tools/wineenv.sh" stop "$build"
[ "$status" -eq 0 ] || exit "$status"

mkdir -p "$root/docs/images"
for k in 2 6; do
  convert "$build/screenshots/arranged-$k.png" -strip -define png:compression-level=9 "$root/docs/images/arranged-$k.png"
  echo "docs/images/arranged-$k.png"
done
