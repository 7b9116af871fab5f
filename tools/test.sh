#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: a
# release build, a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# and short bounded runs of the fuzz targets (clang, libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

echo "== release build and tests"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEN_WERROR=ON -DMOLVEN_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== sanitizer build and tests"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DMOLVEN_SANITIZE=ON -DMOLVEN_WERROR=ON -DMOLVEN_BENCH=OFF >/dev/null
cmake --build build/sanitize -j "$jobs"
# The 20 MB link bursts (label long) ran in the release build above.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -LE long

echo "== fuzz targets (bounded runs, 20 s each; tools/fuzz.sh runs one longer)"
tools/fuzz.sh -t 20

echo "== clang-tidy over src/"
tools/tidy.sh

echo "== all tests passed"
