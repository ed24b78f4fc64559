#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and UBSan, and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${TARVIK_TEST_BUILD:-build/test}
# ccache keys on paths relative to the checkout, so a fresh clone elsewhere reuses an earlier build's objects.
export CCACHE_BASEDIR="$PWD"
# Precompiled headers are cached only when the cache may ignore their build time.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=ON -DCMAKE_CXX_FLAGS="-O1"
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
