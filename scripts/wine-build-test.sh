#!/bin/sh
# instdb.exe of the Windows build under Wine against the Linux instdb on the same product
# folder: the demo's, with its pictures as PCX files and its fonts made already (the Windows
# build converts no PNG and renders no TrueType). `instdb build` must write the same medium,
# install.dat byte for byte, and `instdb check` of a folder with mistakes the same findings.
#   scripts/wine-build-test.sh WINDOWS_BUILD LINUX_BUILD    (WINEPREFIX set)
set -eu
windows=$(cd "${1:?usage: wine-build-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
native=$(cd "${2:?usage: wine-build-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?set WINEPREFIX}"
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/wine-build.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A host path as Wine's drive Z: names it.
z() { printf 'Z:%s' "$1" | tr / '\\'; }

product="$work/product"
mkdir "$product"
cp -R "$native/demo/product/." "$product/"
rm "$product"/*.png "$product/build.ini"
(cd "$native/demo/database" && cp color.pal ./*.pcx ./*.fon ./*.aaf "$product/")

echo "== instdb build"
"$native/bin/instdb" build "$product" "$work/linux" --setup "$windows/bin/setup.exe" \
    --uninstaller "$windows/bin/qvuninst.exe" >/dev/null || fail "the Linux build failed"
"$here/wine-run.sh" "$windows/bin/instdb.exe" build "$(z "$product")" "$(z "$work/windows")" >/dev/null ||
    fail "the Windows build failed"
cmp "$work/linux/install.dat" "$work/windows/install.dat" || fail "install.dat differs"
diff -r "$work/linux" "$work/windows" || fail "the media differ"

echo "== instdb check"
# An unknown key in the settings, and a list line whose file goes where a folder line puts one.
printf 'Colour=red\r\n' >>"$product/setup.ini"
printf 'f=files\\courier.exe data\\levels\\LEVEL1.dat\r\n' >>"$product/typical.lst"
status=0
"$native/bin/instdb" check "$product" >"$work/linux.txt" || status=$?
[ "$status" -eq 1 ] || fail "the Linux check ended with $status"
status=0
"$here/wine-run.sh" "$windows/bin/instdb.exe" check "$(z "$product")" >"$work/windows.txt" || status=$?
[ "$status" -eq 1 ] || fail "the Windows check ended with $status"
# Each finding names its file by the folder as given: the folder is left out to compare.
linux_prefix=$(printf '%s/' "$product" | sed 's/[.]/\\./g')
windows_prefix=$(z "$product/" | sed 's/[\\.]/\\&/g')
sed "s|^$linux_prefix||" "$work/linux.txt" >"$work/linux.found"
tr -d '\r' <"$work/windows.txt" | sed "s|^$windows_prefix||" >"$work/windows.found"
grep -q '^typical.lst:' "$work/linux.found" || fail "no finding in typical.lst: $(cat "$work/linux.found")"
diff "$work/linux.found" "$work/windows.found" || fail "the findings differ"
echo "== same database and findings"
