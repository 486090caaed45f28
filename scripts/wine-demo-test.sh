#!/bin/sh
# The demo installed under Wine as a user would: `setup.exe /silent` from the Windows medium,
# then the product's files, its installation log, the registry entries as Wine's regedit
# exports them and the shortcuts as lnkinfo reads them are checked against what the same
# installation makes on Linux; then the registered uninstall command (qvuninst.exe, with -y)
# removes it all again.
#   scripts/wine-demo-test.sh WINDOWS_BUILD LINUX_BUILD    (WINEPREFIX set)
set -eu
windows=$(cd "${1:?usage: wine-demo-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
native=$(cd "${2:?usage: wine-demo-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?set WINEPREFIX}"
run() { "$here/wine-run.sh" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$here/wine-compare.sh"
work=$(mktemp -d /tmp/wine-demo.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$here/windows-demo.sh" "$native" "$windows"
drive_c="$WINEPREFIX/drive_c"
product="$drive_c/GAMES/COURIER"
# What an earlier run in the same prefix may have left.
rm -rf "$drive_c/GAMES" "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Lantern\ Games

# The Linux installation of the same demo, for comparison.
SETUP_ROOT_LAYOUT=drives SETUP_ROOT="$work/root" "$native/demo/medium/setup" /silent 2>"$work/linux.err" ||
    fail "the Linux installation failed: $(cat "$work/linux.err")"
linux_product="$work/root/drives/c/GAMES/COURIER"

echo "== setup.exe /silent"
status=0
run "$windows/demo/medium/setup.exe" /silent 2>"$work/setup.err" || status=$?
cat "$work/setup.err"
[ "$status" -eq 0 ] || fail "setup.exe /silent ended with $status"

compare_installations "$product" "$linux_product"

echo "== registry"
# Wine's regedit ends with status 0 also when the key is missing; only the file tells.
export_key() {
    rm -f "$work/export.reg"
    run regedit /E "$work/export.reg" "$1" 2>/dev/null
    [ -s "$work/export.reg" ] && iconv -f UTF-16LE -t UTF-8 "$work/export.reg" | tr -d '\r\357\273\277'
}
export_key 'HKEY_LOCAL_MACHINE\SOFTWARE\Lantern Games' >"$work/company.reg" || fail "no company key"
grep -q '^\[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lantern Games\\Star Courier\\1.0\]' "$work/company.reg" ||
    fail "no product version key: $(cat "$work/company.reg")"
export_key 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\courier.exe' >"$work/app.reg" ||
    fail "no App Paths entry"
grep -qi '^@="C:\\\\GAMES\\\\COURIER\\\\courier.exe"' "$work/app.reg" || fail "App Paths entry: $(cat "$work/app.reg")"
uninstall_key='HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Star Courier'
export_key "$uninstall_key" >"$work/uninstall.reg" || fail "no uninstall entry"
grep -q '^"DisplayName"="Star Courier"' "$work/uninstall.reg" || fail "uninstall entry: $(cat "$work/uninstall.reg")"
command=$(sed -n 's/^"UninstallString"="\(.*\)"$/\1/p' "$work/uninstall.reg" | sed 's/\\\\/\\/g')
case "$command" in
*'qvuninst.exe -fC:\GAMES\COURIER\uninst.log') ;;
*) fail "uninstall command: $command" ;;
esac

echo "== shortcuts"
group=$(run winepath -u "$programs\\Lantern Games" | tr -d '\r')
[ -d "$group" ] || fail "no program group at $group"
count=0
for link in "$group"/*.lnk; do
    lnkinfo "$link" >"$work/lnk.txt" || fail "lnkinfo cannot read $link"
    grep -qi 'Local path.*C:\\GAMES\\COURIER\\' "$work/lnk.txt" || fail "$link: $(cat "$work/lnk.txt")"
    count=$((count + 1))
done
[ "$count" -eq "$(ls "$linux_product/../../WINDOWS/Start Menu/Programs/Lantern Games" | wc -l)" ] ||
    fail "$count shortcuts, not as many as on Linux"

echo "== $command -y"
program=${command% -f*}
windows_program=$(run winepath -u "$program" | tr -d '\r')
[ -f "$windows_program" ] || fail "the uninstaller $program is not there"
run "$program" -y "-f${command#* -f}" >"$work/uninstall.out" 2>&1 || fail "qvuninst.exe: $(cat "$work/uninstall.out")"
[ ! -e "$product" ] || fail "the product's folder is left: $(find "$product")"
[ ! -e "$group" ] || fail "the program group is left"
export_key "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry is left"
export_key 'HKEY_LOCAL_MACHINE\SOFTWARE\Lantern Games' >/dev/null 2>&1 && fail "the company key is left"
echo "the demo installs and uninstalls under Wine as on Linux"
