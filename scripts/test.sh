#!/usr/bin/env bash
# Builds everything and runs every test; exits non-zero on any failure. Every tool a test
# needs is installed, so a suite that finds one missing fails instead of skipping.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_build
cmake --build "$BUILD_DIR"
cd "$BUILD_DIR"
export QV_REQUIRE_TOOLS=1
ctest --output-on-failure -j2
