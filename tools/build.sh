#!/usr/bin/env bash
# Configures and builds everything into BUILD_DIR (default: build/). Extra arguments go to
# the CMake configuration, e.g. -DFRESHEN_PUBLIC_KEY=/path/key.pem.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/tools/bootstrap.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
