#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan and UBSan) in build/fuzz and
# runs them, each for a bounded time, from a fresh copy of its seed corpus
# in tests/fuzz/corpus/<target>/, so that what the fuzzer adds never lands
# in the repository. An input that breaks a target is kept in
# build/fuzz/artifacts/ and its log is shown; the script then stops with
# status 1.
#
# Usage: tools/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]
#   -t SECONDS  how long each target runs (default 20, as tools/test.sh runs them)
#   -j JOBS     parallel fuzzing processes per target (default 1)
#   TARGET      fuzz_country_file, fuzz_telnet_link ... (default: every target)
# For example, one target for an hour on four processes:
#   tools/fuzz.sh -t 3600 -j 4 fuzz_cty_conversion
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
jobs=1
while getopts "t:j:" option; do
  case $option in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '9,15p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

build_jobs=$(nproc 2>/dev/null || echo 2)
CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOLVEN_SANITIZE=ON -DMOLVEN_FUZZ=ON \
  -DMOLVEN_BENCH=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build build/fuzz -j "$build_jobs" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for target in build/fuzz/tests/fuzz_*; do
    [ -x "$target" ] && targets+=("$(basename "$target")")
  done
fi

mkdir -p build/fuzz/artifacts
for name in "${targets[@]}"; do
  target=build/fuzz/tests/$name
  [ -x "$target" ] || { echo "fuzz.sh: no target $name" >&2; exit 2; }
  corpus=build/fuzz/corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp tests/fuzz/corpus/"$name"/* "$corpus"/; fi
  echo "-- $name (${seconds} s)"
  log=build/fuzz/$name.log
  fork=()
  [ "$jobs" -gt 1 ] && fork=(-fork="$jobs" -ignore_crashes=0)
  if ! "$target" "${fork[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build/fuzz/artifacts/$name-" "$corpus" >"$log" 2>&1; then
    tail -40 "$log"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec' "$log" | tr '\n' ' '
  echo
done
