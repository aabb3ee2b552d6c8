#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# the whole test suite (GUI tests on the offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "${VIGORANT_BUILD_DIR:-build-test}" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug -DVIGORANT_SANITIZE=ON -DVIGORANT_BENCH=ON >/dev/null
cmake --build "${VIGORANT_BUILD_DIR:-build-test}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "${VIGORANT_BUILD_DIR:-build-test}" --output-on-failure -j2
