#!/usr/bin/env bash
# Starts the built launcher in a demo Windows environment of its own (build/demo): a Wine
# prefix with the stand-in platform, Steam and game installed, as on a player's computer.
# On the person's display when DISPLAY is set and usable; otherwise on a fresh Xvfb, where it
# saves a screenshot, says where, and ends the launcher, the prefix's wineserver and the
# display by their ids.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
demo=$build/demo
export WINEPREFIX=$demo/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
# The stand-ins' installer finds the built programs through this (a Linux path).
export VELMORA_BUILD_DIR=$build

launcher=$build/bin/VelmoraDodududi.exe
world=$build/bin/standins/demo_world.exe
for exe in "$launcher" "$world"; do
  [ -f "$exe" ] || { echo "missing $exe: run tools/run.sh, which builds first" >&2; exit 1; }
done
mkdir -p "$demo"

xvfb_pid=
headless=1
if [ -n "${DISPLAY:-}" ] && xset q >/dev/null 2>&1; then
  headless=0
else
  fd_file=$demo/display.fd
  rm -f "$fd_file"
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
  n=$(head -n1 "$fd_file" | tr -d '[:space:]')
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; kill "$xvfb_pid"; exit 1; }
  export DISPLAY=:$n
fi

cleanup() {
  [ -n "${launcher_pid:-}" ] && kill "$launcher_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
[ "$headless" = 1 ] && trap cleanup EXIT

if [ ! -f "$demo/prefix/system.reg" ]; then
  echo "Making the demo Windows environment in $demo/prefix (takes a minute the first time)..."
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d 'DejaVu Sans Condensed' /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI Semibold' /d 'DejaVu Sans Condensed' /f >/dev/null 2>&1
  # Let the new prefix settle (its first wineserver ends) before services are started in it.
  wineserver -w
fi
wine "$world" 'C:\VelmoraDemo' </dev/null

if [ "$headless" = 0 ]; then
  echo "Starting the launcher on $DISPLAY; close its window to end the demo."
  wine "$launcher" </dev/null
  exit 0
fi

wine "$launcher" </dev/null >/dev/null 2>&1 &
launcher_pid=$!
sleep 8
shot=$demo/launcher.png
import -display "$DISPLAY" -window root "$shot"
echo "No usable display: the launcher ran headless on Xvfb $DISPLAY."
echo "Screenshot of it: $shot"
