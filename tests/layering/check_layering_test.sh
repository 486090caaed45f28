#!/bin/sh
# scripts/check-layering.sh finds what it is there to find: each case plants one include in a
# small tree of its own and expects the script's verdict on it.
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layering.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# expect <pass|fail> <check> <file> <line>
expect() {
    rm -rf "$tree"/*
    mkdir -p "$tree/$(dirname "$3")"
    printf '%s\n' "$4" > "$tree/$3"
    if SETUP_SOURCE_DIR="$tree" sh "$script" "$2" > /dev/null; then verdict=pass; else verdict=fail; fi
    if [ "$verdict" != "$1" ]; then
        echo "expected $2 to $1 on $3: $4"
        failures=$((failures + 1))
    fi
}

# The C library is everyone's; what reaches the system is the host layer's.
expect pass system-headers app/a.cpp '#include <cstring>'
expect pass system-headers wm/a.h '  #  include <cstdint>'
expect fail system-headers app/a.cpp '#include <csignal>'
expect fail system-headers app/a.cpp '#include <signal.h>'
expect fail system-headers ui/a.cpp '#include <ctime>'
expect fail system-headers db/a.cpp '#include <thread>'
expect fail system-headers db/a.cpp '#include <filesystem>'
expect fail system-headers wm/a.cpp '#include <unistd.h>'
expect fail system-headers ui/a.cpp '#include <X11/Xlib.h>'
expect fail system-headers app/a.cpp '#include <SDL.h>'
# Each backend uses its own system's headers and no other's.
expect pass system-headers platform/linux/a.cpp '#include <sys/stat.h>'
expect pass system-headers platform/linux/a.cpp '#include <csignal>'
expect pass system-headers platform/win32/a.cpp '#include <windows.h>'
expect fail system-headers platform/win32/a.cpp '#include <unistd.h>'
expect fail system-headers platform/linux/a.cpp '#include <windows.h>'
expect fail system-headers platform/a.cpp '#include <unistd.h>'
expect fail system-headers platform/headless/a.cpp '#include <SDL.h>'
expect fail system-headers platform/newsystem/a.cpp '#include <cstring>'
# The makers' tools use the C++ library, not the system.
expect pass system-headers tools/a.cpp '#include <filesystem>'
expect fail system-headers tools/a.cpp '#include <unistd.h>'
# Quoted includes are the build's business; ".." is not.
expect pass system-headers app/a.cpp '#include "platform/host.h"'
expect pass relative-includes app/a.cpp '#include "db/file_db.h"'
expect fail relative-includes db/a.cpp '#include "../app/settings.h"'
expect fail relative-includes tests/a.cpp '#include "db/../app/settings.h"'

[ $failures -eq 0 ]
