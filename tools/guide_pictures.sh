#!/usr/bin/env bash
# Takes the pictures of docs/guide.md: the real windows as the tests draw them at 96 DPI, saved
# by the test programs themselves (VELMORA_SCREENSHOT_DIR) and copied into docs/images/ under
# the names the guide uses. Never retouch them by hand: run this again after a window changes.
#   tools/guide_pictures.sh      (BUILD_DIR as for build.sh; the tree is configured if needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
images=$root/docs/images

# picture in the guide <- picture a test saves
pictures=(
  "launcher-2-characters.png  launcher-2-characters.png"
  "launcher-6-characters.png  launcher-6-characters.png"
  "launcher-button-states.png launcher-button-states.png"
  "launcher-update-ready.png  launcher-update-ready.png"
  "arranged-2.png             arranged-2.png"
  "arranged-6.png             arranged-6.png"
  "first-time-message.png     e2e-4-first-time-again.png"
  "names-page.png             e2e-4-names-page.png"
  "options-page.png           options-page.png"
  "options-keys.png           options-keys.png"
  "tray-menu.png              tray-menu.png"
  "setup-offer.png            e2e-setup-6-offer-96.png"
  "setup-no-steam.png         e2e-setup-6-offer-without-steam-96.png"
  "setup-installing.png       e2e-setup-6-working-96.png"
  "setup-done.png             e2e-setup-6-done-96.png"
)

[ -f "$build/CMakeCache.txt" ] || BUILD_DIR=$build "$root/tools/build.sh"
cmake --build "$build" --target launcher_page_tests launcher_report_tests launcher_monitor_tests launcher_start_tests e2e_tests setup_scenarios

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
export VELMORA_SCREENSHOT_DIR=$shots

# The tests' stand-ins listen on the loopback: where we may, they get a network of their own,
# as in the test runs, so that other checkouts running theirs are not disturbed.
take() {
  local run=$build/tests
  set +e
  "$root/tools/wineenv.sh" start "$build" >/dev/null
  "$root/tools/wine-run" "$run/launcher_page_tests.exe" --gtest_filter='LauncherScreenshots.*:TrayIconTest.MenuPicture'
  "$root/tools/wine-run" "$run/launcher_monitor_tests.exe" --gtest_filter='WindowPlacesTest.ArrangingTwoFourAndSixGivesTheGrids'
  "$root/tools/wine-run" "$run/launcher_report_tests.exe" --gtest_filter='ProblemReportButton.*'
  "$root/tools/wine-run" "$run/launcher_start_tests.exe" --gtest_filter='OptionsPage.AKeyTakenElsewhereOrGivenTwiceIsNamed'
  "$root/tools/wine-run" "$run/e2e_tests.exe" \
    --gtest_filter='EndToEnd.FirstRunSignsInOnceAndTheSecondStartAsksNothing:EndToEnd.NamesPageRenamesAddsAndSignsOut'
  "$root/tests/setup/scenario.sh" "$build" InteractivePagesInEveryState 96
  "$root/tools/wineenv.sh" stop "$build"
  set -e
}
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  export root build
  export -f take
  unshare -n bash -c 'ip link set lo up; take'
else
  take
fi

mkdir -p "$images"
missing=0
for line in "${pictures[@]}"; do
  read -r name source <<<"$line"
  if [ -s "$shots/$source" ]; then
    # The tests write their PNG files uncompressed; the same pixels, compressed, for the tree.
    convert "$shots/$source" -strip "$images/$name"
    echo "docs/images/$name"
  else
    echo "guide_pictures.sh: no $source was drawn (did its test fail?)" >&2
    missing=1
  fi
done
exit $missing
