# Shared by the run and test commands: installs missing Debian packages and configures the build.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev libx11-dev libxdamage-dev libxcb1-dev libfontconfig-dev libyaml-cpp-dev fonts-liberation)
# What the tests run besides the build: an X server, the package tools, Wine with mingw-w64
# for the probe that tells how the game sees its files, and bindfs and btrfs for the file
# systems the save tests mount (as root, in a mount namespace of their own).
TEST_PACKAGES=(python3 bindfs btrfs-progs xvfb xauth xdotool at-spi2-core python3-pyatspi dbus-daemon desktop-file-utils dpkg-dev file lintian appstream wine wine64 gcc-mingw-w64-x86-64)

ensure_packages() {
    local missing=()
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installiere fehlende Pakete: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_build() {
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
    fi
}
