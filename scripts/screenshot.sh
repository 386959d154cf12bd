#!/usr/bin/env bash
# Starts the editor on the demo installation under Xvfb and saves a screenshot once the
# window shows its loaded caption.
# Usage: scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
source "$(dirname "$0")/common.sh"
OUT="${1:-$ROOT/docs/screenshot.png}"
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xauth imagemagick xdotool
configure_build
cmake --build "$BUILD_DIR" --target quelvaris-config demo-prefix >/dev/null
# Xvfb picks a free display itself and tells its number on the descriptor given.
exec {FD}< <(Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r -u "$FD" line
XVFB="${line#pid }"
read -r -u "$FD" number
trap 'kill ${APP:-} "$XVFB" 2>/dev/null || true' EXIT
export DISPLAY=":$number"
WINEPREFIX="$BUILD_DIR/demo-prefix" "$BUILD_DIR/src/quelvaris-config" &
APP=$!
# The load stamps the caption; the window is painted loaded by the next frame.
if ! timeout 30 xdotool search --sync --name '^Quelvaris-Config \[' >/dev/null; then
    echo "the window did not load" >&2
    exit 1
fi
sleep 0.3
import -window root "$OUT"
echo "$OUT"
