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

echo "== fuzz targets (bounded runs)"
CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEN_SANITIZE=ON -DMOLVEN_FUZZ=ON \
  -DMOLVEN_BENCH=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_all
for target in build/fuzz/tests/fuzz_*; do
  [ -x "$target" ] || continue
  echo "-- $target"
  "$target" -max_total_time=20 -max_len=4096 -print_final_stats=0 2>&1 | tail -3
done

echo "== all tests passed"
