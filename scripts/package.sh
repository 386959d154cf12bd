#!/usr/bin/env bash
# Builds the Debian package of the editor into build/packages/.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" dpkg-dev file
configure_build
cmake --build "$BUILD_DIR" --target quelvaris-config package-files
mkdir -p "$BUILD_DIR/packages"
(cd "$BUILD_DIR" && cpack -G DEB -B "$BUILD_DIR/packages" >/dev/null)
ls "$BUILD_DIR"/packages/*.deb
