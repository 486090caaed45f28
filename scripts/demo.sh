#!/bin/sh
# Builds everything, installs the demo product unattended into a fresh system root under the
# build folder, and shows what the installation made and how to remove it again.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

root=$(pwd)/build/demo/root
rm -rf "$root"
export SETUP_ROOT="$root"

echo
echo "== build/demo/medium/setup /silent   (system root: $root)"
status=0
build/demo/medium/setup /silent || status=$?
echo "exit status $status"

product="$root/drives/c/GAMES/COURIER"
echo
echo "== the product's folder, C:\\GAMES\\COURIER"
(cd "$product" && find . -type f | sort)
echo
echo "== its installation log, C:\\GAMES\\COURIER\\uninst.log"
tr -d '\r' < "$product/uninst.log"
echo
echo "== registry entries ($root/registry.reg)"
tr -d '\r' < "$root/registry.reg" | awk '/^\[/ { show = /Lantern Games|Star Courier|courier.exe/ } show'
echo
echo "== shortcuts, C:\\WINDOWS\\Start Menu\\Programs\\Lantern Games"
ls "$root/drives/c/WINDOWS/Start Menu/Programs/Lantern Games"
echo
echo "To remove it again:"
echo "  SETUP_ROOT=$root build/bin/qvuninst -f'C:\\GAMES\\COURIER\\uninst.log'"
echo "To list what is installed:"
echo "  SETUP_ROOT=$root build/bin/qvuninst -l"
exit "$status"
