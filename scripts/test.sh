#!/bin/sh
# Builds everything and runs every test: the normal build, then the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a short while, then
# the Windows programs (64-bit with their tests under Wine in a fresh prefix on a virtual X
# screen: host layer, the demo installed and removed, recorded screens; 32-bit built).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
results=$(mktemp -d /tmp/setup-tests.XXXXXX)

trap 'rm -rf "$results"' EXIT

# run_tests BUILD FLOOR [COMMAND...]: runs the build's tests (through the command, when one is
# given), and fails when a test failed, when fewer than FLOOR ran (the number of tests the
# stage has: raise it with the tests you add) or when one was skipped that README.md does not
# list as skipped on purpose.
run_tests() {
    build=$1 floor=$2
    shift 2
    "$@" ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" \
        --output-junit "$results/$build.xml"
    scripts/check-test-run.sh "$results/$build.xml" "$floor"
}

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
run_tests build 694

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSETUP_SANITIZE=ON -DSETUP_BENCH=OFF >/dev/null
cmake --build build-asan
run_tests build-asan 694 env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

echo "== fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSETUP_FUZZ=ON -DSETUP_TESTS=OFF -DSETUP_BENCH=OFF >/dev/null
cmake --build build-fuzz
scripts/fuzz.sh build-fuzz 30

echo "== Windows build (MinGW-w64), tests under Wine"
cmake --preset windows -B build-windows -DSETUP_NATIVE_BUILD="$(pwd)/build" >/dev/null
cmake --build build-windows
cmake --preset windows-32 -B build-windows-32 >/dev/null
cmake --build build-windows-32
prefix=$(mktemp -d /tmp/setup-wine.XXXXXX)
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix" "$results"' EXIT
scripts/wine-prefix.sh "$prefix"
# One Wine server for the whole run, on a virtual screen of the installer's size.
export WINEPREFIX="$prefix"
wineserver -p
run_tests build-windows 28 xvfb-run -a -s "-screen 0 640x480x24"
echo "== all tests passed"
