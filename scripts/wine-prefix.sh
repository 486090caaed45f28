#!/bin/sh
# Makes a fresh Wine prefix in the folder given (which must not exist or be empty) for the
# Windows tests, without the .NET and browser add-ons that would be offered for download.
set -eu
prefix=${1:?usage: wine-prefix.sh FOLDER}
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
# wineboot returns before the prefix is written out; the server's end says it is complete.
wineserver -w
test -f "$prefix/system.reg"
