#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing.
set -eu
# libpng-dev is for the PNG screen dumps.
# liblnk-utils brings lnkinfo, an independent reader that the shortcut tests check their files with.
# libpng-dev and libfreetype-dev serve makepal, makepcx and makefont, libimagequant-dev their
# colour reduction; the demo's fonts are made from fonts-dejavu-core. libsdl2-dev is the
# display; xvfb and x11-apps (xwd) let a test screenshot a real window; xdotool sends real X
# input events to it.
# g++-mingw-w64-x86-64 and g++-mingw-w64-i686 cross-build the Windows programs (googletest's
# sources for their tests); wine and wine64 run them, iconv (libc-bin) reads regedit's exports.
packages="cmake ninja-build g++ make libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev liblnk-utils libpng-dev libfreetype-dev libimagequant-dev fonts-dejavu-core libsdl2-dev xvfb x11-apps xdotool g++-mingw-w64-x86-64 g++-mingw-w64-i686 googletest wine wine64"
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
