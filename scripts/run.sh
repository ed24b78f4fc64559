#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${TARVIK_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
if [ -x "$build/app/tarvik" ]; then
  exec "$build/app/tarvik" "$@"
fi
echo "The tarvik program was not built (Qt 6 missing?); the libraries and benchmarks are in $build."
