#!/usr/bin/env bash
# The real program on its own X server, read through AT-SPI in its own D-Bus session.
# Usage: test_atspi.sh EDITOR DEMO_WRITER
set -euo pipefail
EDITOR="$1"
DEMO="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
for tool in Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' || { echo "missing: python3-pyatspi" >&2; exit 1; }
WORK="$(mktemp -d)"
XVFB=""
trap 'if [ -n "$XVFB" ]; then kill "$XVFB" 2>/dev/null || true; fi; rm -rf "$WORK"' EXIT
# A display number of its own, far from the low ones that Xvfb picks by itself for the other
# suites: a server that ends on a number while another starts on it can take the newcomer's
# socket with it. Xvfb names the number on the descriptor once it accepts clients, or ends.
number=""
for try in $(seq 0 49); do
    candidate=$((300 + ($$ + try * 7) % 600))
    exec {FD}< <(Xvfb ":$candidate" -displayfd 1 -noreset -screen 0 800x600x24 -nolisten tcp 2>/dev/null &
        echo "pid $!")
    read -r -u "$FD" line
    pid="${line#pid }"
    if read -r -u "$FD" number && [ "$number" = "$candidate" ]; then
        XVFB="$pid"
        break
    fi
    number=""
done
[ -n "$number" ] || { echo "no X display could be had" >&2; exit 1; }
"$DEMO" "$WORK/prefix" >/dev/null
export DISPLAY=":$number" HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" XDG_CACHE_HOME="$WORK/cache"
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" NO_AT_BRIDGE=0
# In the sanitizer build: libxkbcommon-x11 (a system library, at Qt's X connection) reads a
# string the strict check counts past its end.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="${ASAN_OPTIONS/strict_string_checks=1/strict_string_checks=0}"; fi
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
timeout 120 dbus-run-session -- /usr/bin/python3 "$HERE/atspi/walk.py" "$EDITOR" "$WORK/prefix" 2> >(grep -v "^dbus-daemon\|^SpiRegistry" >&2)
