#!/bin/sh
# Makes the demo medium of the Windows build: the Linux build's staged install database (its
# settings, file lists, colour table and fonts, made by the Linux tools) with the Windows
# uninstaller as "qvuninst.exe", packed by the Windows instdb.exe under Wine, beside the
# Windows setup.exe, the follow-up program readme.exe and the product's files.
#   scripts/windows-demo.sh LINUX_BUILD WINDOWS_BUILD    (WINEPREFIX set)
# The medium lands in WINDOWS_BUILD/demo/medium.
set -eu
native=$(cd "${1:?usage: windows-demo.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
windows=$(cd "${2:?usage: windows-demo.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
staging="$windows/demo/database"
medium="$windows/demo/medium"
test -d "$native/demo/database" || { echo "windows-demo.sh: no demo in $native (build it first)" >&2; exit 2; }
rm -rf "$staging" "$medium"
mkdir -p "$staging" "$medium"
cp -R "$native/demo/database/." "$staging/"
cp "$windows/bin/qvuninst.exe" "$staging/qvuninst.exe"
cp -R "$native/demo/medium/files" "$medium/"
cp "$windows/bin/setup.exe" "$medium/setup.exe"
cp "$windows/bin/readme.exe" "$medium/readme.exe"
"$here/wine-run.sh" "$windows/bin/instdb.exe" pack "$medium/install.dat" "$staging" >/dev/null
test -s "$medium/install.dat"
