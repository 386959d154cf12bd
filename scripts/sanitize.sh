#!/usr/bin/env bash
# Builds the project (without the benchmarks) with AddressSanitizer and
# UndefinedBehaviorSanitizer in its own build directory and runs every test there; any report
# fails the run.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ASAN_DIR="${ASAN_DIR:-$ROOT/build-asan}"
if [ ! -f "$ASAN_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
fi
cmake --build "$ASAN_DIR"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$ASAN_DIR"
# The package test packs the instrumented program; the plain build's run covers it.
ctest --output-on-failure -j2 -E '^package$'
