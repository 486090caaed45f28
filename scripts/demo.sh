#!/bin/sh
# Builds the demo and installs it into a fresh system root, a Wine prefix, under its build folder: on the
# screen when there is a display, otherwise by playing the demo's input script
# (demo/install.script) on the headless display, which leaves a picture of each screen in
# build-demo/demo/screens/. Then shows what the installation made and, where Wine is installed,
# starts the product's program through Wine in that prefix; and says how to remove it again.
# It installs and builds only what the demo needs, in a build folder of its own (build-demo/,
# without tests and benchmarks); scripts/test.sh builds everything in build/.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --demo
build=build-demo
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSETUP_TESTS=OFF -DSETUP_BENCH=OFF >/dev/null
cmake --build $build --target demo_medium

root=$(pwd)/$build/demo/root
rm -rf "$root"
export SETUP_ROOT="$root"
status=0
on_screen=no
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo
    echo "== $build/demo/medium/setup   (on the screen; system root: $root)"
    errors=$(mktemp)
    $build/demo/medium/setup /video=sdl 2>"$errors" || status=$?
    # A display named in the environment that cannot be opened: play the script instead.
    if grep -q "No display could be opened" "$errors"; then
        echo "(no display could be opened)"
        status=0
    else
        cat "$errors" >&2
        on_screen=yes
    fi
    rm -f "$errors"
fi
if [ "$on_screen" = no ]; then
    screens=$(pwd)/$build/demo/screens
    rm -rf "$screens"
    mkdir -p "$screens"
    echo
    echo "== $build/demo/medium/setup /video=headless /play=demo/install.script, with the notice answered   (system root: $root)"
    top=$(pwd)
    # The demo's medium carries the Linux uninstaller only: installing into a prefix, the
    # installer says before its completion screen that Wine's uninstaller cannot remove the
    # demo. The played script answers that notice too.
    sed 's/^wait 5000$/wait 5000\ndump demo_notice.png\nkey Enter\nwait 500/' demo/install.script >"$screens/install.script"
    (cd "$screens" && "$top/$build/demo/medium/setup" /video=headless /play="$screens/install.script") || status=$?
    rm -f "$screens/install.script"
    rm -f "$screens"/*.bmp
    echo
    echo "== the screens it showed"
    for screen in panel installing notice done; do echo "$screens/demo_$screen.png"; done
fi
echo "exit status $status"

product="$root/drive_c/GAMES/COURIER"
if [ ! -f "$product/uninst.log" ]; then
    echo "Nothing was installed."
    exit "$status"
fi
echo
echo "== the product's folder, C:\\GAMES\\COURIER"
(cd "$product" && find . -type f | sort)
echo
echo "== its installation log, C:\\GAMES\\COURIER\\uninst.log"
tr -d '\r' < "$product/uninst.log"
echo
echo "== registry entries ($root/system.reg, the Wine prefix's own)"
awk '/^\[/ { show = /Lantern Games|Star Courier|courier.exe/ } show' "$root/system.reg"
echo
echo "== shortcuts, in the user's Programs folder of the prefix"
ls "$root"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/"Lantern Games"
echo
echo "== desktop entries that start it through Wine (the desktop's menu: Wine > Programs > Lantern Games)"
ls "${XDG_DATA_HOME:-$HOME/.local/share}/applications/wine/Programs/Lantern Games" 2>/dev/null || echo "(none)"
if command -v wine >/dev/null 2>&1; then
    echo
    printf '%s\n' "== WINEPREFIX=$root wine 'C:\GAMES\COURIER\courier.exe' /check   (started through Wine)"
    # Wine's first start in the prefix brings it up to date, with remarks of its own.
    WINEPREFIX="$root" WINEDEBUG=-all wine "$product/courier.exe" /check 2>/dev/null || status=$?
    if [ "$on_screen" = yes ]; then
        # On the screen, the program shows its read-me until its window is closed.
        WINEPREFIX="$root" WINEDEBUG=-all wine "$product/courier.exe" || true
    fi
    WINEPREFIX="$root" wineserver -w
else
    echo
    echo "(Wine is not installed: apt-get install wine starts the demo's program from the menu.)"
fi
echo
echo "To remove it again:"
echo "  SETUP_ROOT=$root $build/bin/qvuninst -f'C:\\GAMES\\COURIER\\uninst.log'"
echo "To list what is installed:"
echo "  SETUP_ROOT=$root $build/bin/qvuninst -l"
echo "The root is a Wine prefix; where Wine is installed (apt-get install wine), it lists the product too:"
echo "  WINEPREFIX=$root wine uninstaller --list"
exit "$status"
