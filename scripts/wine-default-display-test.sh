#!/bin/sh
# The installer as a player meets it under Wine: setup.exe of the demo medium started with no
# display named (DirectDraw's exclusive full-screen mode) and worked with real key presses
# (xdotool on the X display, which reach the installer through DirectInput): Tab, Tab and
# Enter on the panel, Enter on the completion screen, as demo/install.script does on Linux.
# The screen must show the panel and then the completion screen as the Linux run of that
# script dumps them, pixel for pixel; the product must be installed as on Linux, the
# follow-up program run and the installer end with status 0. The registered uninstaller then
# removes the product again.
#   scripts/wine-default-display-test.sh WINDOWS_BUILD LINUX_BUILD    (WINEPREFIX and DISPLAY set)
set -eu
windows=$(cd "${1:?usage: wine-default-display-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
native=$(cd "${2:?usage: wine-default-display-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?set WINEPREFIX}"
: "${DISPLAY:?run on an X display (xvfb-run)}"
run() { "$here/wine-run.sh" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$here/wine-compare.sh"
work=$(mktemp -d /tmp/wine-default-display.XXXXXX)
program_pid=
# A setup.exe left running would hold the screen's mode: it is ended by name, as no other
# test runs setup.exe meanwhile (the tests' resource locks).
trap '[ -n "$program_pid" ] && run taskkill /f /im setup-testing.exe >/dev/null 2>&1; rm -rf "$work"' EXIT
check="$native/bin/screen_check"
# The same free space as the other demo tests (Z: is the host's root under Wine: no room),
# which the installers' testing variants take from SETUP_FREE_SPACE (the shipped ones read the
# drives' own).
export SETUP_FREE_SPACE=C=2000000000,Z=0

"$here/windows-demo.sh" "$native" "$windows"
drive_c="$WINEPREFIX/drive_c"
product="$drive_c/GAMES/COURIER"
rm -rf "$drive_c/GAMES" "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Lantern\ Games

# The script's run on Linux: the screens to expect and the installation to compare with (its
# dumps need room on Z:, which the Linux installer never offers).
mkdir "$work/linux"
cp -R "$native/demo/medium" "$work/linux-medium"
cp "$native/bin/setup-testing" "$work/linux-medium/setup"
(cd "$work/linux" && SETUP_FREE_SPACE=C=2000000000,Z=1000000000 SETUP_ROOT_LAYOUT=drives SETUP_ROOT="$work/root" "$work/linux-medium/setup" /video=headless \
    "/play=$here/../demo/install.script") >"$work/linux.out" 2>&1 || fail "the Linux run failed: $(cat "$work/linux.out")"

# shows NAME: waits (a minute at most) until the screen shows the Linux dump NAME.bmp.
shows() {
    tries=0
    until xwd -root -silent -out "$work/shot.xwd" && "$check" --shot "$work/shot.xwd" "$work/linux/$1.bmp" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -le 120 ] || fail "the screen never showed $1: $("$check" --shot "$work/shot.xwd" "$work/linux/$1.bmp")"
        kill -0 "$program_pid" 2>/dev/null || fail "setup.exe ended early: $(cat "$work/windows.out")"
        sleep 0.5
    done
    echo "the screen shows $1"
}

echo "== setup.exe on its default display, worked with the keyboard"
cp "$windows/bin/setup-testing.exe" "$windows/demo/medium/setup-testing.exe"
(cd "$windows/demo/medium" && exec "$here/wine-run.sh" ./setup-testing.exe) >"$work/windows.out" 2>&1 &
program_pid=$!
shows demo_panel
xdotool key --delay 200 Tab Tab Return
shows demo_done
xdotool key Return
status=0
wait "$program_pid" || status=$?
program_pid=
cat "$work/windows.out"
[ "$status" -eq 0 ] || fail "setup.exe ended with $status"
grep -q 'This is the demo product of the installer' "$work/windows.out" || fail "the follow-up program did not run"

compare_installations "$product" "$work/root/drives/c/GAMES/COURIER"

echo "== removed again"
run 'C:\windows\qvuninst.exe' -y '-fC:\GAMES\COURIER\uninst.log' >"$work/uninstall.out" 2>&1 ||
    fail "qvuninst.exe: $(cat "$work/uninstall.out")"
[ ! -e "$product" ] || fail "the product's folder is left: $(find "$product")"
echo "the installer on its default display under Wine works as on Linux"
