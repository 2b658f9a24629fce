#!/usr/bin/env bash
# The Windows environment of one build tree: a Wine prefix of its own, an Xvfb display and a
# wineserver kept up while the tests run.
#   wineenv.sh start BUILD_DIR   makes a fresh prefix (reports Windows 10, "Segoe UI" drawn
#                                with DejaVu Sans Condensed), starts the display and the wineserver
#   wineenv.sh stop BUILD_DIR    ends both, by their process ids
#   wineenv.sh shell BUILD_DIR   prints the export lines for a shell that wants to use it
set -euo pipefail

action=${1:?start, stop or shell}
build=$(cd "${2:?build folder}" && pwd)
env_dir=$build/wine
export WINEPREFIX=$env_dir/prefix
export WINEDEBUG=-all
# No Mono or Gecko installers (there is no network); the programs need neither. No menu
# builder: a shortcut saved in the prefix's start menu would otherwise become a menu entry in
# the Linux user's own desktop menus.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"

start_display() {
  local fd_file=$env_dir/display.fd
  rm -f "$fd_file"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
  echo $! >"$env_dir/xvfb.pid"
  for _ in $(seq 1 100); do
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  local n
  n=$(head -n1 "$fd_file" | tr -d '[:space:]')
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; exit 1; }
  echo ":$n" >"$env_dir/display"
}

case "$action" in
  start)
    "$0" stop "$build" 2>/dev/null || true
    rm -rf "$env_dir"
    mkdir -p "$env_dir"
    start_display
    export DISPLAY=$(cat "$env_dir/display")
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d 'DejaVu Sans Condensed' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI Semibold' /d 'DejaVu Sans Condensed' /f >/dev/null 2>&1
    wineserver -w
    # Keep the wineserver up for the whole run; each test then starts in about a second.
    wineserver -p &
    echo $! >"$env_dir/wineserver.pid"
    # Start Wine's own services now, with their output away from ours: started later by a
    # test they would inherit ctest's pipes and keep it waiting.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    # Further set-up steps of the environment, one script each (e.g. a trusted test CA).
    for hook in "$(dirname "$0")"/wine-setup.d/*.sh; do
      [ -e "$hook" ] && bash "$hook" "$build"
    done
    echo "Windows environment ready: WINEPREFIX=$WINEPREFIX DISPLAY=$DISPLAY"
    ;;
  stop)
    [ -d "$env_dir" ] || exit 0
    if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
    for f in xvfb.pid wineserver.pid; do
      if [ -f "$env_dir/$f" ]; then
        kill "$(cat "$env_dir/$f")" 2>/dev/null || true
        rm -f "$env_dir/$f"
      fi
    done
    ;;
  shell)
    echo "export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='$WINEDLLOVERRIDES' DISPLAY='$(cat "$env_dir/display" 2>/dev/null)'"
    ;;
  *) echo "unknown action $action" >&2; exit 2 ;;
esac
