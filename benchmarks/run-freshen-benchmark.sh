#!/usr/bin/env bash
# Runs the update utility's benchmark against the test update server of one build tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
"$root/standins/updateserver/start.sh" "$build"
trap '"$root/standins/updateserver/stop.sh" "$build"' EXIT
"$root/tools/wine-run" "$build/benchmarks/freshen_benchmark.exe"
