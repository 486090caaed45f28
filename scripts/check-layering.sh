#!/bin/sh
# Fails when product code outside platform/ includes a system header: the installer and its
# libraries reach the operating system only through platform/host.h.
cd "$(dirname "$0")/.."
hits=$(grep -rnE '#include[[:space:]]*<(unistd|fcntl|dirent|dlfcn|pthread|signal|termios|windows|SDL)\.h>|#include[[:space:]]*<(sys|linux|X11)/' \
    app ui db wm 2>/dev/null)
if [ -n "$hits" ]; then
    echo "System headers outside platform/:"
    echo "$hits"
    exit 1
fi
