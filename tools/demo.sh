#!/usr/bin/env bash
# The demo Windows environment (build/demo), as on a player's computer.
#   demo.sh              a new user's computer: a fresh prefix with the stand-in Steam and game
#                        (signed in) and no platform, and the real setup page on screen. Install,
#                        "Start it now", then the launcher's buttons.
#   demo.sh --launcher   straight at an installed launcher: the stand-in platform, Steam and game
#                        installed (prefix kept between runs) and the built launcher started.
# On the person's display when DISPLAY is set and usable; otherwise on a fresh Xvfb, where it
# saves screenshots (of the setup page and of the installed launcher, or of the launcher), says
# where, and ends every program it started, the prefix's wineserver and the display by their ids.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
mode=setup
case "${1:-}" in
  "") ;;
  --launcher) mode=launcher ;;
  *) echo "usage: $0 [--launcher]" >&2; exit 2 ;;
esac
demo=$build/demo
if [ "$mode" = setup ]; then prefix=$demo/new-user-prefix; else prefix=$demo/prefix; fi
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
# The stand-ins' installer finds the built programs through this (a Linux path).
export VELMORA_BUILD_DIR=$build

launcher=$build/bin/VelmoraDodududi.exe
setup=$build/bin/VelmoraDodududi-Setup.exe
world=$build/bin/standins/demo_world.exe
for exe in "$launcher" "$setup" "$world"; do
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

started_pids=()
cleanup() {
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
[ "$headless" = 1 ] && trap cleanup EXIT

make_prefix() {
  echo "Making the demo Windows environment in $prefix (takes a minute)..."
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d 'DejaVu Sans Condensed' /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI Semibold' /d 'DejaVu Sans Condensed' /f >/dev/null 2>&1
  # Let the new prefix settle (its first wineserver ends) before services are started in it.
  wineserver -w
}

shot() {
  sleep "$2"
  import -display "$DISPLAY" -window root "$1"
  echo "Screenshot: $1"
}

if [ "$mode" = launcher ]; then
  [ -f "$prefix/system.reg" ] || make_prefix
  wine "$world" 'C:\VelmoraDemo' </dev/null
  if [ "$headless" = 0 ]; then
    echo "Starting the launcher on $DISPLAY; close its window to end the demo."
    wine "$launcher" </dev/null
    exit 0
  fi
  wine "$launcher" </dev/null >/dev/null 2>&1 &
  started_pids+=($!)
  echo "No usable display: the launcher runs headless on Xvfb $DISPLAY."
  shot "$demo/launcher.png" 8
  exit 0
fi

# A new user's computer, made fresh every time: nothing of an earlier demo is installed.
if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
rm -rf "$prefix"
make_prefix
wine "$world" 'C:\VelmoraDemo' --without-platform </dev/null
if [ "$headless" = 0 ]; then
  echo "Starting the setup on $DISPLAY: click Install, then \"Start it now\"."
  wine "$setup" </dev/null || true
  echo "The setup has ended. The installed launcher, once started, runs until you close it;"
  echo "everything in the demo environment ends with: WINEPREFIX='$prefix' wineserver -k"
  exit 0
fi

echo "No usable display: the setup runs headless on Xvfb $DISPLAY."
wine "$setup" </dev/null >/dev/null 2>&1 &
setup_pid=$!
started_pids+=($setup_pid)
shot "$demo/setup.png" 8
kill "$setup_pid" 2>/dev/null || true
wait "$setup_pid" 2>/dev/null || true
# Without a pointer to click Install with, the same install runs silently.
status=0
wine "$setup" /S </dev/null >/dev/null 2>&1 || status=$?
echo "The silent install ended with exit code $status."
wine 'C:\Program Files\Velmora Dodududi\VelmoraDodududi.exe' </dev/null >/dev/null 2>&1 &
started_pids+=($!)
shot "$demo/launcher.png" 8
