#!/usr/bin/env bash
# Shows why a Wine program of a test could fail with "wine client error:0: recvmsg: Connection
# reset by peer": a prefix's server closes its listening socket when its last process has
# ended, and a client that connected in that moment is reset. gdb holds the server at that
# close() while a second client connects. With `persistent` the server is started as the test
# fixtures start it (wineserver -p) and never closes the socket, so the second client works.
# Needs wine and gdb; makes a scratch prefix below a temporary folder.
# Usage: scripts/wine-server-race.sh [persistent]
set -uo pipefail
work="$(mktemp -d)"
trap 'WINEPREFIX="$work/pfx" TMPDIR="$work/tmp" wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
export WINEPREFIX="$work/pfx" TMPDIR="$work/tmp" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$TMPDIR"
wineboot -i >/dev/null 2>&1
wineserver -w
[ "${1:-}" = persistent ] && wineserver -p
wine reg query 'HKCU\Software\Wine' >/dev/null 2>&1 # the first client ends
server=$(pgrep -n wineserver64 || pgrep -n wineserver)
fd=
for f in /proc/"$server"/fd/*; do # its listening socket, bound as "socket" in its folder
    inode=$(readlink "$f" | sed -n 's/socket:\[\(.*\)\]/\1/p')
    [ -n "$inode" ] && awk -v i="$inode" '$7 == i && $8 == "socket" {f = 1} END {exit !f}' /proc/net/unix &&
        fd=$(basename "$f")
done
echo "server $server listens on fd $fd"
timeout 20 gdb -p "$server" -batch -ex "catch syscall close" -ex "condition 1 \$rdi == $fd" -ex continue \
    -ex "shell (wine reg query 'HKCU\\Software\\Wine' >/dev/null 2>\"$work/b.err\"; echo \$? >\"$work/b.rc\") & sleep 2" \
    -ex continue -ex detach >"$work/gdb.log" 2>&1
if grep -q 'call to syscall close' "$work/gdb.log"; then
    echo "the server closed its listening socket; a client connected in that moment"
    sleep 3
else
    echo "the server kept its listening socket for 20 s; a client connects now"
    wine reg query 'HKCU\Software\Wine' >/dev/null 2>"$work/b.err"
    echo $? >"$work/b.rc"
fi
echo "second client: exit status $(cat "$work/b.rc"), printed: $(cat "$work/b.err")"
