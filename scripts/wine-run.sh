#!/bin/sh
# Runs a Windows program of the build under Wine: the cross build's tests go through here (it
# is the toolchain files' emulator). The Wine prefix is the caller's WINEPREFIX, made once per
# test run by scripts/test.sh (scripts/wine-prefix.sh); Wine's own diagnostics stay quiet.
# The program's output goes through files: Wine's helper processes, started by the first
# program, would otherwise keep the caller's pipe open long after the program ended.
set -eu
if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-run.sh: set WINEPREFIX to a prefix made by scripts/wine-prefix.sh" >&2
    exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
output=$(mktemp /tmp/wine-run.XXXXXX)
errors=$(mktemp /tmp/wine-run.XXXXXX)
trap 'rm -f "$output" "$errors"' EXIT
status=0
wine "$@" >"$output" 2>"$errors" || status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
