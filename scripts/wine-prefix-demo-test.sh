#!/bin/sh
# The demo installed by the Linux installer into a fresh Wine prefix, then used under Wine as a
# person would: Wine's registry shows the product's keys in both views, the program checks its
# own installation, Wine's uninstaller lists the product, the desktop entries' Exec line starts
# the program, and the registered uninstall command (the Windows uninstaller, run by Wine)
# removes it all, the desktop entries with it. One prefix for the whole script: Wine's first
# start in it is slow.
#   scripts/wine-prefix-demo-test.sh WINDOWS_BUILD LINUX_BUILD
set -eu
windows=$(cd "${1:?usage: wine-prefix-demo-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
native=$(cd "${2:?usage: wine-prefix-demo-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/wine-prefix-demo.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset SETUP_ROOT SETUP_ROOT_LAYOUT
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
# Wine's output goes through files: its helper processes would keep a pipe open.
wine_out() { wine "$@" >"$work/out" 2>/dev/null; status=$?; tr -d '\r' <"$work/out"; return $status; }

# The Linux demo medium whose database carries the Windows uninstaller, as a medium made with
# both builds does.
cp -R "$native/demo/medium" "$work/medium"
cp -R "$native/demo/database" "$work/database"
cp "$windows/bin/qvuninst.exe" "$work/database/qvuninst.exe"
"$native/bin/instdb" pack "$work/medium/install.dat" "$work/database" >/dev/null

echo "== setup /silent into a new prefix"
(cd "$work/medium" && ./setup /silent) 2>"$work/setup.err" || fail "setup: $(cat "$work/setup.err")"
grep -q "Wine's uninstaller" "$work/setup.err" && fail "a medium with the Windows uninstaller warned: $(cat "$work/setup.err")"
product="$WINEPREFIX/drive_c/GAMES/COURIER"
[ -f "$product/courier.exe" ] || fail "no courier.exe in $product"

echo "== wine reg query, both views"
# The program is a 64-bit program: its key is in the 64-bit view, where a 32-bit program sees
# it below Wow6432Node; the App Paths and uninstall entries are where Wine's tools look.
wine_out reg query 'HKLM\Software\Lantern Games\Star Courier\1.0' /reg:64 >/dev/null || fail "no product key (64-bit view)"
wine_out reg query 'HKLM\Software\Lantern Games' /reg:32 >/dev/null 2>&1 && fail "the product key is in the 32-bit view too"
wine_out reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\courier.exe' /reg:64 |
    grep -qi 'C:\\GAMES\\COURIER\\courier.exe' || fail "App Paths entry: $(cat "$work/out")"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Star Courier'
wine_out reg query "$uninstall_key" /v UninstallString /reg:64 >"$work/uninstall.txt" || fail "no uninstall entry"
command=$(sed -n 's/.*UninstallString *REG_SZ *//p' "$work/uninstall.txt")
case "$command" in
*'qvuninst.exe -fC:\GAMES\COURIER\uninst.log') ;;
*) fail "uninstall command: $command" ;;
esac

echo "== courier.exe /check"
wine_out "$product/courier.exe" /check || fail "courier.exe /check: $(cat "$work/out")"
mv "$product/readme.txt" "$work/readme.txt"
wine_out "$product/courier.exe" /check >/dev/null && fail "courier.exe /check passed without its read-me"
mv "$work/readme.txt" "$product/readme.txt"

echo "== wine uninstaller --list"
wine_out uninstaller --list | grep -q "Star Courier" || fail "Wine's uninstaller does not list it: $(cat "$work/out")"

echo "== the desktop entries"
entries="$XDG_DATA_HOME/applications/wine/Programs/Lantern Games"
[ -f "$entries/Star Courier.desktop" ] || fail "no desktop entry in $entries"
# The Exec line, its value escapes undone, is a command line for the shell.
exec_line=$(sed -n 's/^Exec=//p' "$entries/Star Courier.desktop" | sed 's/\\\\/\\/g')
sh -c "$exec_line /check" >"$work/exec.out" 2>/dev/null || fail "the entry's Exec line ($exec_line) did not start it: $(tr -d '\r' <"$work/exec.out")"
grep -q "installed whole" "$work/exec.out" || fail "the entry's program said: $(cat "$work/exec.out")"

echo "== $command -y"
program=${command% -f*}
wine_out "$program" -y "-f${command#* -f}" || fail "the uninstall command: $(cat "$work/out")"
[ ! -e "$product" ] || fail "the product's folder is left: $(find "$product")"
[ ! -e "$entries" ] || fail "desktop entries are left: $(ls "$entries")"
ls "$XDG_CONFIG_HOME/menus/applications-merged" 2>/dev/null | grep -q . && fail "menu files are left"
wine_out reg query "$uninstall_key" /reg:64 >/dev/null 2>&1 && fail "the uninstall entry is left"
wine_out reg query 'HKLM\Software\Lantern Games' /reg:64 >/dev/null 2>&1 && fail "the company key is left"
echo "the demo installed into a prefix works under Wine and is removed again"
