#!/usr/bin/env bash
# Starts the editor on the demo installation under Xvfb and saves a screenshot.
# Usage: scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
source "$(dirname "$0")/common.sh"
OUT="${1:-$ROOT/docs/screenshot.png}"
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xauth imagemagick
configure_build
cmake --build "$BUILD_DIR" --target quelvaris-config demo-prefix >/dev/null
DISP=":$((90 + RANDOM % 9))"
Xvfb "$DISP" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $APP $XVFB 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$DISP" WINEPREFIX="$BUILD_DIR/demo-prefix" "$BUILD_DIR/src/quelvaris-config" &
APP=$!
sleep 2
DISPLAY="$DISP" import -window root "$OUT"
echo "$OUT"
