#!/usr/bin/env bash
# Wine links the user's Desktop, Documents, Music and the like to the Linux user's home folder.
# Tests that put shortcuts on the desktop would then write into that home, which the tests of
# every build tree on the machine share; and a process with raised rights rightly refuses a
# desktop that is a link. Each becomes a folder of the prefix's own.
set -euo pipefail
for item in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$item" ]; then
    rm "$item"
    mkdir "$item"
  fi
done
