#!/usr/bin/env bash
# Ends the test update server of one build tree, by the process id start.sh wrote.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
pid_file=$build/updateserver/server.pid
if [ -f "$pid_file" ]; then
  kill "$(cat "$pid_file")" 2>/dev/null || true
  rm -f "$pid_file"
fi
