#!/bin/sh
# Runs every fuzz target of a fuzz build for a number of seconds each, starting from the
# stored inputs in tests/data/fuzz/<target>/ (crashes found earlier are kept there by name,
# crash-<what-was-wrong>.<extension>; see docs/fuzzing.md).
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS
set -eu
build=$1
seconds=$2
status=0
# Every target that tests/fuzz/CMakeLists.txt declares runs: one the build did not make fails.
targets=$(sed -n 's/^setup_fuzz_target(\([a-z_0-9]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
if [ -z "$targets" ]; then
    echo "tests/fuzz/CMakeLists.txt declares no fuzz targets" >&2
    exit 1
fi
for name in $targets; do
    target="$build/bin/$name"
    if [ ! -x "$target" ]; then
        echo "$name FAILED: the build made no such fuzz target"
        status=1
        continue
    fi
    work=$(mktemp -d)
    mkdir "$work/corpus"
    seeds="tests/data/fuzz/$name"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus"/
    echo "-- $name ($seconds s)"
    if (cd "$work" && SETUP_ROOT="$work/root" "$OLDPWD/$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=0 corpus >log 2>&1); then
        tail -n 1 "$work/log"
    else
        tail -n 40 "$work/log"
        crash=$(ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* 2>/dev/null | head -n 1)
        echo "$name FAILED; the crashing input is ${crash:-in $work}"
        echo "Keep it, with the fix, as tests/data/fuzz/$name/crash-<what-was-wrong>.<format's extension>"
        echo "(e.g. crash-unterminated-quote.reg); the tests replay every file there (docs/fuzzing.md)."
        status=1
        continue
    fi
    rm -rf "$work"
done
exit $status
