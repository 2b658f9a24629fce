#!/usr/bin/env bash
# The test display has no window manager. Wine then waits two seconds for one to withdraw every
# window it destroys or hides; with its windows unmanaged Wine maps and unmaps them itself.
set -euo pipefail
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
