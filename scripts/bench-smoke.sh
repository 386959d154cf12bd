#!/usr/bin/env bash
# Runs every benchmark once in its smoke mode (one round, small data) on the build of
# scripts/test.sh, and fails when one cannot run. The full runs are for people: see README.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_build
cmake --build "$BUILD_DIR"
export QV_BENCH_SMOKE=1
failed=()
for bench in bench_registry bench_startup bench_search bench_xstart bench_coldsearch stress_saves; do
    echo "== $bench (smoke)"
    start=$(date +%s)
    if ! "$BUILD_DIR/bench/$bench"; then failed+=("$bench"); fi
    echo "   $(( $(date +%s) - start )) s"
done
# As root, also the stress program whose disk is mounted again between kill and start.
if [ "$(id -u)" -eq 0 ]; then
    echo "== stress_saves --remount (smoke)"
    "$BUILD_DIR/bench/stress_saves" --remount || failed+=("stress_saves --remount")
fi
if [ ${#failed[@]} -gt 0 ]; then
    echo "benchmarks that could not run: ${failed[*]}"
    exit 1
fi
echo "every benchmark ran"
