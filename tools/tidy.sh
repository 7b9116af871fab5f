#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over src/, every finding an
# error, on the compile commands of a clang build in build/tidy. Prints each
# finding once (a header's findings come once per file that includes it in
# the full log) and a count per check; exits non-zero on any finding.
# Usage: tools/tidy.sh [regex of the files to check, default all of src/]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

for tool in clang-tidy-14 run-clang-tidy-14 clang++; do
  command -v "$tool" >/dev/null || { echo "tidy.sh: $tool is missing (Debian: clang-tidy-14, clang)" >&2; exit 2; }
done

# Only the compile commands are needed, not a build.
cmake -S . -B build/tidy -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DBUILD_TESTING=OFF -DMOLVEN_BENCH=OFF >/dev/null

# run-clang-tidy of clang 14 has no -warnings-as-errors of its own.
wrapper=build/tidy/clang-tidy-werror
printf '#!/bin/sh\nexec clang-tidy-14 -warnings-as-errors="*" "$@"\n' >"$wrapper"
chmod +x "$wrapper"

log=build/tidy/tidy.log
status=0
run-clang-tidy-14 -quiet -j 8 -p build/tidy -clang-tidy-binary "$wrapper" \
  -header-filter="^($root/src/|$root/build/tidy/include/)" "${1:-^$root/src/}" >"$log" 2>&1 || status=$?

findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*: (error|warning): ' | sed "s|^$root/||" | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "== findings per check (full log: $log)"
  echo "$findings" | sed -E 's/.*\[([^],]+)(,-warnings-as-errors)?\]$/\1/' | sort | uniq -c | sort -rn
elif [ "$status" -ne 0 ]; then
  cat "$log"
fi
exit "$status"
