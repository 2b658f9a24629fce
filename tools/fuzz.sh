#!/usr/bin/env bash
# The long fuzzing run: every parser's fuzz program for SECONDS seconds each (default 600),
# with a seed taken from the clock (printed, so a run can be repeated with FUZZ_SEED=...).
# Inputs that fail are saved to fuzz/crashers/<target>/, where the short runs of the test
# suite replay them from then on: commit them with the fix.
#   tools/fuzz.sh [seconds] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(json vdf stall_log settings updater_command_line)
seed=${FUZZ_SEED:-$(date +%s)}

# Only the fuzz programs are built: the run needs nothing else of the tree.
"$root/tools/bootstrap.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
"$root/tools/wineenv.sh" start "$build"
trap '"$root/tools/wineenv.sh" stop "$build"' EXIT

failed=()
for target in "${targets[@]}"; do
  echo "fuzz $target: $seconds s, seed $seed"
  if ! "$root/tools/wine-run" "$build/fuzz/fuzz_$target.exe" \
      --corpus "Z:$root/fuzz/corpus/$target" --corpus "Z:$root/fuzz/crashers/$target" \
      --save "Z:$root/fuzz/crashers/$target" --seed "$seed" --seconds "$seconds" --timeout-ms 5000; then
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found failures in: ${failed[*]} (inputs in fuzz/crashers/)"
  exit 1
fi
echo "fuzzing found no failure (seed $seed)"
