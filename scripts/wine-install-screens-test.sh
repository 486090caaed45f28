#!/bin/sh
# The installer's own screens under Wine: the Windows setup.exe of the demo medium (its testing
# variant, which takes the free space from SETUP_FREE_SPACE) plays
# demo/install.script on the headless display (its clock is virtual, so the dumps come out the
# same on every run) with the same fixed free space as the Linux tests. Its dumps must hash as
# tests/data/screens.manifest says, the product must be installed as the same script installs
# it on Linux (files and uninst.log), and the run must end with status 0. The registered
# uninstaller then removes the product, so that the prefix is left as it was found.
#   scripts/wine-install-screens-test.sh WINDOWS_BUILD LINUX_BUILD    (WINEPREFIX set)
set -eu
windows=$(cd "${1:?usage: wine-install-screens-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
native=$(cd "${2:?usage: wine-install-screens-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?set WINEPREFIX}"
run() { "$here/wine-run.sh" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$here/wine-compare.sh"
work=$(mktemp -d /tmp/wine-install-screens.XXXXXX)
trap 'rm -rf "$work"' EXIT

script="$here/../demo/install.script"
check="$native/bin/screen_check"
# The drive list the panel shows depends on the free space; fixed as in the Linux tests. Z: is
# the host's root under Wine, which the Linux installer never offers: no room on it here, so
# that it is not listed either. Only the testing variants of the installer read the figures,
# so both runs use those, from the demo medium's folder (where they find its database).
export SETUP_FREE_SPACE=C=2000000000,Z=0

"$here/windows-demo.sh" "$native" "$windows"
drive_c="$WINEPREFIX/drive_c"
product="$drive_c/GAMES/COURIER"
# What an earlier run in the same prefix may have left.
rm -rf "$drive_c/GAMES" "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Lantern\ Games

# The same script on Linux, for comparison.
mkdir "$work/linux"
cp -R "$native/demo/medium" "$work/linux-medium"
cp "$native/bin/setup-testing" "$work/linux-medium/setup"
(cd "$work/linux" && SETUP_ROOT_LAYOUT=drives SETUP_ROOT="$work/root" "$work/linux-medium/setup" /video=headless "/play=$script") \
    >"$work/linux.out" 2>&1 || fail "the Linux run failed: $(cat "$work/linux.out")"
linux_product="$work/root/drives/c/GAMES/COURIER"

echo "== setup.exe /video=headless /play=install.script"
mkdir "$work/windows"
cp "$script" "$work/windows/install.script"
status=0
cp "$windows/bin/setup-testing.exe" "$windows/demo/medium/setup-testing.exe"
(cd "$work/windows" && run "$windows/demo/medium/setup-testing.exe" /video=headless /play=install.script) \
    >"$work/windows.out" 2>&1 || status=$?
cat "$work/windows.out"
[ "$status" -eq 0 ] || fail "setup.exe ended with $status"
# OK on the completion screen starts the follow-up program, which prints the read-me.
grep -q 'This is the demo product of the installer' "$work/windows.out" || fail "the follow-up program did not run"

echo "== screens"
names=$(sed -n 's/^dump \(.*\)\.bmp$/\1/p' "$script")
[ -n "$names" ] || fail "no dumps in $script"
for name in $names; do
    "$check" "$name" "$work/windows/$name.bmp" || fail "$name differs from the Linux screen"
    echo "$name: as on Linux"
done

compare_installations "$product" "$linux_product"

echo "== removed again"
run 'C:\windows\qvuninst.exe' -y '-fC:\GAMES\COURIER\uninst.log' >"$work/uninstall.out" 2>&1 ||
    fail "qvuninst.exe: $(cat "$work/uninstall.out")"
[ ! -e "$product" ] || fail "the product's folder is left: $(find "$product")"
echo "the installer's screens under Wine are those of Linux"
