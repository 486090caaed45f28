#!/bin/sh
# Builds the demo product's program, demo/courier/courier.cpp, with MinGW-w64 into the product
# folder as demo/product/files/courier.exe, which is kept in the source tree: the Linux demo
# then needs no cross compiler, and every build installs the same bytes (the link takes no
# time stamp). With --check it builds into a scratch file instead and fails when that differs
# from the kept program (the Windows stage of scripts/test.sh runs this).
#   demo/courier/build.sh [--check]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
kept="$here/../product/files/courier.exe"
compiler=x86_64-w64-mingw32-g++
command -v "$compiler" >/dev/null || { echo "build.sh: $compiler is not installed (apt-get install g++-mingw-w64-x86-64)" >&2; exit 2; }
out="$kept"
[ "${1:-}" = --check ] && out=$(mktemp /tmp/courier.XXXXXX)
"$compiler" -std=c++20 -Os -s -fno-exceptions -fno-rtti -static-libgcc -static-libstdc++ \
    -Wl,--no-insert-timestamp -o "$out" "$here/courier.cpp" -ladvapi32 -luser32
if [ "$out" != "$kept" ]; then
    status=0
    cmp -s "$out" "$kept" || status=1
    rm -f "$out"
    [ "$status" -eq 0 ] || echo "build.sh: demo/product/files/courier.exe is not what demo/courier/courier.cpp builds: run demo/courier/build.sh" >&2
    exit "$status"
fi
