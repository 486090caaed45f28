#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing. With --demo
# only those that building and running the demo needs (scripts/demo.sh): the compiler, CMake,
# Ninja, and the libraries the installer and instdb link.
set -eu
# The demo: libpng-dev reads the product's PNG pictures (and writes the PNG screen dumps),
# libimagequant-dev reduces their colours, libfreetype-dev renders the fonts, made from
# fonts-dejavu-core; libsdl2-dev is the display; libssl-dev brings libcrypto, whose SHA-256
# checks the product files; libxxhash-dev brings the faster hash the copy checks them with.
# The tests: liblnk-utils brings lnkinfo, an independent reader that the shortcut tests check
# their files with; xvfb and x11-apps (xwd) let a test screenshot a real window; xdotool sends
# real X input events to it. g++-mingw-w64-x86-64 and g++-mingw-w64-i686 cross-build the
# Windows programs (googletest's sources for their tests); wine and wine64 run them, iconv
# (libc-bin) reads regedit's exports.
demo_packages="cmake ninja-build g++ libpng-dev libfreetype-dev libimagequant-dev fonts-dejavu-core libsdl2-dev libssl-dev libxxhash-dev"
packages="$demo_packages make libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev liblnk-utils xvfb x11-apps xdotool g++-mingw-w64-x86-64 g++-mingw-w64-i686 googletest wine wine64"
if [ "${1:-}" = --demo ]; then packages=$demo_packages; fi
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
fi
