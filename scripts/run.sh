#!/usr/bin/env bash
# Builds the editor and starts it on the demo installation the build generates.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}"
configure_build
cmake --build "$BUILD_DIR" --target quelvaris-config demo-prefix
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY leer): bitte in einer grafischen Sitzung starten." >&2
    exit 2
fi
export WINEPREFIX="$BUILD_DIR/demo-prefix"
exec "$BUILD_DIR/src/quelvaris-config"
