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
# Each target starts from a fresh copy of its seed corpus, so that what the
# fuzzer adds never lands in the repository; an input that breaks a target
# is kept in build/fuzz/artifacts/.
mkdir -p build/fuzz/artifacts
for target in build/fuzz/tests/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=build/fuzz/corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp tests/fuzz/corpus/"$name"/* "$corpus"/; fi
  echo "-- $name"
  if ! "$target" -max_total_time=20 -print_final_stats=0 -artifact_prefix="build/fuzz/artifacts/$name-" \
      "$corpus" >"build/fuzz/$name.log" 2>&1; then
    tail -40 "build/fuzz/$name.log"
    exit 1
  fi
  tail -1 "build/fuzz/$name.log"
done

echo "== clang-tidy over src/"
tools/tidy.sh

echo "== all tests passed"
