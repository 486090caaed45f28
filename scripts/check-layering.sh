#!/bin/sh
# The include rules that the compiler cannot enforce by itself (the layers are enforced by the
# build: each library sees only the headers of what it links, see cmake/layers.cmake).
#
#   system-headers     each part of the tree includes only the system and standard headers
#                      listed for it below: the installer and its libraries reach the operating
#                      system only through platform/host.h, so outside platform/ they use the
#                      plain C library (no <csignal>, <ctime>, <thread> or <filesystem>), and
#                      each backend of platform/ only its own system's headers.
#   relative-includes  no include names a path with "..": a quoted include also searches the
#                      including file's own folder, so "../app/settings.h" from db/ (or
#                      "db/../app/settings.h", through the link to db/ in the build tree) would
#                      reach past the include path that the build gives each library.
#
# Runs the checks named as arguments, or all of them, on the source tree (or on the tree named
# by SETUP_SOURCE_DIR); fails when one finds something.
cd "${SETUP_SOURCE_DIR:-$(dirname "$0")/..}" || exit 2
checks=${*:-system-headers relative-includes}

# The C library that every part may use (the hooks allocate; no streams, threads or clocks).
c_library='cstddef|cstdint|cstdio|cstdlib|cstring|cstdarg|cctype|climits|cmath|cerrno|initializer_list'
posix='unistd\.h|fcntl\.h|dirent\.h|poll\.h|pwd\.h|ftw\.h|spawn\.h|sys/[a-z_]+\.h'

# allowed <folders> <headers>: the angle-bracket includes of the sources in the folders (the
# first words of a find command) that are not among the headers, an extended regular
# expression of whole names.
allowed() {
    find $1 -type f \( -name '*.cpp' -o -name '*.h' \) -exec \
        grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' {} + 2>/dev/null |
        grep -vE "#[[:space:]]*include[[:space:]]*<($2)>"
}

status=0
for check in $checks; do
    case $check in
    system-headers)
        hits=$(
            allowed "app" "$c_library|string"  # string: the settings reference page for the tools
            allowed "db wm ui" "$c_library"
            # The host layer's interface gives the flag an interrupt handler sets its type.
            allowed "platform -maxdepth 1" "$c_library|csignal|csetjmp|png\.h|xxhash\.h"
            allowed "platform/headless" "$c_library"
            allowed "platform/linux" "$c_library|csignal|ctime|openssl/sha\.h|pthread\.h|$posix"
            allowed "platform/sdl" "$c_library|SDL[a-z_]*\.h|dlfcn\.h|$posix"
            allowed "platform/win32" "$c_library|csignal|windows\.h|windowsx\.h|commctrl\.h|ddraw\.h|dinput\.h|mmsystem\.h|objbase\.h|shlobj\.h|io\.h|fcntl\.h|bcrypt\.h"
            # The makers' tools run on the maker's machine: the C++ library and the image and
            # font libraries.
            allowed "tools" "[a-z_]+|png\.h|libimagequant\.h|ft2build\.h"
            # A new backend gets a list of its own here.
            for folder in platform/*/; do
                [ -d "$folder" ] || continue
                case $folder in
                platform/headless/ | platform/linux/ | platform/sdl/ | platform/win32/) ;;
                *) [ -z "$(find "$folder" -name '*.cpp' -o -name '*.h')" ] || echo "$folder: no list of headers" ;;
                esac
            done
        )
        if [ -n "$hits" ]; then
            echo "System headers not listed for their part of the tree (scripts/check-layering.sh):"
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
