#!/bin/sh
# Runs a Windows program of the build under Wine: the cross build's tests go through here (it
# is the toolchain files' emulator). The Wine prefix is the caller's WINEPREFIX, made once per
# test run by scripts/test.sh (scripts/wine-prefix.sh); Wine's own diagnostics stay quiet.
set -eu
if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-run.sh: set WINEPREFIX to a prefix made by scripts/wine-prefix.sh" >&2
    exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
