#!/usr/bin/env bash
# The version is set once, in CMakeLists.txt; the program, the Debian changelog's newest entry
# and the AppStream metainfo's newest release must all name it.
set -euo pipefail
EDITOR="$1"
SOURCE_DIR="$2"
VERSION="$3"
status=0
check() {
    if [ "$2" != "$VERSION" ]; then
        echo "$1 names version '$2', the project $VERSION"
        status=1
    fi
}
check "quelvaris-config --version" "$("$EDITOR" --version | sed -n 's/^quelvaris-config //p')"
check "data/debian/changelog" "$(sed -n '1s/^quelvaris-config (\([^)]*\)).*/\1/p' "$SOURCE_DIR/data/debian/changelog")"
check "the metainfo file" "$(grep -o '<release version="[^"]*"' "$SOURCE_DIR/data/org.example.quelvaris_config.metainfo.xml.in" |
    head -1 | sed 's/.*version="\([^"]*\)"/\1/')"
[ "$status" -eq 0 ] && echo "version $VERSION everywhere"
exit "$status"
