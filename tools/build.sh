#!/usr/bin/env bash
# Configures and builds everything into BUILD_DIR (default: build/). Extra arguments go to
# the CMake configuration, e.g. -DFRESHEN_PUBLIC_KEY=/path/key.pem.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/tools/bootstrap.sh"
# A compiler cache, where the machine has one, makes rebuilds of other checkouts cheap.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The test programs' sources include a precompiled header, which ccache caches only with these.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
