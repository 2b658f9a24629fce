#!/usr/bin/env bash
# Wine draws the minimise, maximise and close buttons of a title bar with its Marlett symbol
# font. Debian's Wine does not load the fonts of fonts-wine by itself, and without Marlett the
# buttons show the letters "0", "1" and "r". A copy in the prefix's Fonts folder is loaded.
set -euo pipefail
font=/usr/share/wine/fonts/marlett.ttf
if [ -f "$font" ]; then
  cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
else
  echo "symbol-font.sh: no $font (install fonts-wine): title bar buttons show letters" >&2
fi
