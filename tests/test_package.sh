#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and starts the installed editor
# offscreen on a demo installation; it must run, read only, and end cleanly on SIGTERM.
set -euo pipefail
BUILD_DIR="$1"
SOURCE_DIR="$2"
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool missing"; exit 77; fi
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

(cd "$BUILD_DIR" && cpack -G DEB -B "$WORK/pkg" >/dev/null)
DEB="$(ls "$WORK"/pkg/*.deb)"
dpkg-deb -f "$DEB" Depends | grep -q 'libqt6widgets6'
dpkg-deb -x "$DEB" "$WORK/root"
for f in usr/bin/quelvaris-config usr/share/applications/quelvaris-config.desktop \
         usr/share/icons/hicolor/scalable/apps/quelvaris-config.svg \
         usr/share/icons/hicolor/48x48/apps/quelvaris-config.png usr/share/doc/quelvaris-config/LICENSE; do
    test -f "$WORK/root/$f" || { echo "missing in package: $f"; exit 1; }
done
desktop-file-validate "$WORK/root/usr/share/applications/quelvaris-config.desktop"

"$BUILD_DIR/demo/quelvaris-demo" "$WORK/prefix" >/dev/null
before="$(cd "$WORK/prefix" && find . -type f -exec md5sum {} + | sort)"
QT_QPA_PLATFORM=offscreen WINEPREFIX="$WORK/prefix" "$WORK/root/usr/bin/quelvaris-config" &
PID=$!
sleep 2
kill -0 "$PID"
kill -TERM "$PID"
wait "$PID"
after="$(cd "$WORK/prefix" && find . -type f -exec md5sum {} + | sort)"
[ "$before" = "$after" ] || { echo "the editor changed files without Save"; exit 1; }
echo "package: built, unpacked, started and ended cleanly"
