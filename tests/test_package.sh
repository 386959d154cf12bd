#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and starts the installed editor
# offscreen on a demo installation; it must run, read only, and end cleanly on SIGTERM.
set -euo pipefail
BUILD_DIR="$1"
SOURCE_DIR="$2"
# Without a tool the test is skipped (status 77), unless QV_REQUIRE_TOOLS is set (the README's
# test command and CI install every tool): then it fails.
missing() {
    echo "missing: $1"
    if [ -n "${QV_REQUIRE_TOOLS:-}" ]; then exit 1; fi
    exit 77
}
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate lintian appstreamcli; do
    command -v "$tool" >/dev/null || missing "$tool"
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

(cd "$BUILD_DIR" && cpack -G DEB -B "$WORK/pkg" >/dev/null)
DEB="$(ls "$WORK"/pkg/*.deb)"
dpkg-deb -f "$DEB" Depends | grep -q 'libqt6widgets6'
dpkg-deb -f "$DEB" Depends | grep -q 'qt6-translations-l10n'
dpkg-deb -x "$DEB" "$WORK/root"
for f in usr/bin/quelvaris-config usr/share/applications/quelvaris-config.desktop \
         usr/share/icons/hicolor/scalable/apps/quelvaris-config.svg \
         usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/quelvaris-config.png \
         usr/share/doc/quelvaris-config/copyright \
         usr/share/doc/quelvaris-config/changelog.gz usr/share/man/man1/quelvaris-config.1.gz \
         usr/share/metainfo/org.example.quelvaris_config.metainfo.xml; do
    test -f "$WORK/root/$f" || { echo "missing in package: $f"; exit 1; }
done
desktop-file-validate "$WORK/root/usr/share/applications/quelvaris-config.desktop"
# The manual page says what --help says.
zcat "$WORK/root/usr/share/man/man1/quelvaris-config.1.gz" | grep -q 'list\\-prefixes'
# Errors and warnings fail; lintian's exit status alone would pass warnings.
out="$(lintian --tag-display-limit 0 "$DEB" 2>&1 || true)"
if echo "$out" | grep -E '^(E|W): '; then echo "lintian found the above"; exit 1; fi
METAINFO="$WORK/root/usr/share/metainfo/org.example.quelvaris_config.metainfo.xml"
appstreamcli validate --no-net "$METAINFO"
# Its launchers come from the search's table, as --help's do: every launcher that --help
# names before plain Wine, its last, is in it.
if grep -q '@LAUNCHERS' "$METAINFO"; then echo "the metainfo does not name the launchers"; exit 1; fi
launchers="$(QT_QPA_PLATFORM=offscreen "$WORK/root/usr/bin/quelvaris-config" --help | tr '\n' ' ' |
    sed -n 's/.*die Präfixe von \(.*\), soweit sie das Spiel enthalten.*/\1/p' | sed 's/ und Wine (.*//')"
[ -n "$launchers" ] || { echo "--help names no launchers"; exit 1; }
IFS=',' read -ra names <<<"$launchers"
for name in "${names[@]}"; do
    name="${name# }"
    grep -qF "$name" "$METAINFO" || { echo "the metainfo does not name $name"; exit 1; }
done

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
