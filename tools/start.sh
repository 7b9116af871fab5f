#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it against the
# built-in demo node, in a scratch folder that holds the shipped data files.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 2)" --target molven
scratch=${MOLVEN_SCRATCH:-${TMPDIR:-/tmp}/molven-demo}
mkdir -p "$scratch"
for f in data/*; do [ -e "$scratch/$(basename "$f")" ] || cp "$f" "$scratch/"; done
cd "$scratch"
exec "$OLDPWD/build/release/molven" --com1 demo "$@"
