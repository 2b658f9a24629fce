#!/usr/bin/env bash
# Runs one setup scenario (a test of setup_scenarios.exe) in a Windows environment made fresh
# for it: a copy of a never-used prefix (made once per build tree, as wineenv.sh makes one),
# its own wineserver, and the build tree's test display. A scenario that passes leaves nothing;
# one that fails leaves its prefix (with the shared log under the user's local application
# data) and its output in build/setup-scenarios/<name> for a person to look at.
#   scenario.sh BUILD_DIR NAME [DPI]   (DPI 96 unless given: the environment's screen DPI)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
name=${2:?scenario name}
dpi=${3:-96}
root=$(cd "$(dirname "$0")/../.." && pwd)
scenarios=$build/setup-scenarios
template=$scenarios/template
dir=$scenarios/$name-$dpi
exe=$build/tests/setup_scenarios.exe
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
export VELMORA_BUILD_DIR=$build
mkdir -p "$scenarios"

# The test display of the build tree when it is up, else one of our own.
xvfb_pid=
if [ -s "$build/wine/display" ] && [ -n "$(cat "$build/wine/xvfb.pid" 2>/dev/null)" ]; then
  export DISPLAY=$(cat "$build/wine/display")
else
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n1 "$fd_file" | tr -d '[:space:]')
  rm -f "$fd_file"
fi

server_pid=
cleanup() {
  if [ -d "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# The never-used prefix, made once (the scenarios of a run share the lock while it is made).
(
  flock 9
  if [ ! -f "$template/system.reg" ]; then
    rm -rf "$template"
    export WINEPREFIX=$template
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d 'DejaVu Sans Condensed' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI Semibold' /d 'DejaVu Sans Condensed' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    bash "$root/tools/wine-setup.d/own-user-folders.sh" "$build"
  fi
) 9>"$scenarios/template.lock"

rm -rf "$dir"
mkdir -p "$dir"
cp -a "$template" "$dir/prefix"
export WINEPREFIX=$dir/prefix
export VELMORA_SCENARIO_DPI=$dpi
wineserver -p &
server_pid=$!
if [ "$dpi" != 96 ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
fi
status=0
wine "$exe" --gtest_brief=1 --gtest_filter="SetupScenario.$name" </dev/null >"$dir/output.txt" 2>&1 || status=$?
cat "$dir/output.txt"
if grep -q '^\[  PASSED  \] 1 test' "$dir/output.txt" && [ "$status" = 0 ]; then
  cleanup
  trap - EXIT
  rm -rf "$dir"
  exit 0
fi
echo "scenario $name failed: its Windows environment is kept in $dir/prefix" >&2
exit 1
