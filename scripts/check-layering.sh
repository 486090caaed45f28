#!/bin/sh
# The include rules that the compiler cannot enforce by itself (the layers are enforced by the
# build: each library sees only the headers of what it links, see cmake/layers.cmake).
#
#   system-headers     product code outside platform/ includes no system header: the installer
#                      and its libraries reach the operating system only through platform/host.h.
#   relative-includes  no include names a path with "..": a quoted include also searches the
#                      including file's own folder, so "../app/settings.h" from db/ (or
#                      "db/../app/settings.h", through the link to db/ in the build tree) would
#                      reach past the include path that the build gives each library.
#
# Runs the checks named as arguments, or all of them; fails when one finds something.
cd "$(dirname "$0")/.."
checks=${*:-system-headers relative-includes}
status=0
for check in $checks; do
    case $check in
    system-headers)
        hits=$(grep -rnE '#include[[:space:]]*<(unistd|fcntl|dirent|dlfcn|pthread|signal|termios|windows|SDL)\.h>|#include[[:space:]]*<(sys|linux|X11)/' \
            app ui db wm 2>/dev/null)
        if [ -n "$hits" ]; then
            echo "System headers outside platform/:"
            echo "$hits"
            status=1
        fi
        ;;
    relative-includes)
        hits=$(grep -rnIE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?\.\.(/|[">])' \
            app ui db wm platform tools tests bench demo 2>/dev/null)
        if [ -n "$hits" ]; then
            echo "Includes with \"..\" (name the header by its folder, \"db/lzss.h\"):"
            echo "$hits"
            status=1
        fi
        ;;
    *)
        echo "check-layering.sh: unknown check $check" >&2
        exit 2
        ;;
    esac
done
exit $status
