#!/bin/sh
# Runs the scripted screen tests and compares their dumps with tests/data/screens.manifest.
# A screen that differs is written to build/screen-diffs/ as NAME.expected.png,
# NAME.actual.png and NAME.diff.png (the differing pixels in red).
# With --update the manifest and the reference pictures in tests/data/screens/ are rewritten
# from the current program instead (for a change of the screens that is intended); the
# manifest rows keep their descriptions.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target screen_tests ui_tests app_tests sequence_tests setup instdb qvuninst
if [ "${1:-}" = "--update" ]; then
    export SCREENS_UPDATE=1
fi
rm -rf build/screen-diffs
./build/bin/screen_tests --gtest_filter='ScriptedRun.*'
./build/bin/ui_tests --gtest_filter='UiBlocksProgram.*'
./build/bin/app_tests --gtest_filter='PanelRun.*'
./build/bin/sequence_tests
