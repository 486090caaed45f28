#!/bin/sh
# Makes a fresh Wine prefix in the folder given (which must not exist or be empty) for the
# Windows tests, without the .NET and browser add-ons that would be offered for download.
# Wine's first start now and then ends without a registry on a busy machine: it is tried once
# more, and what Wine said is shown when the second try fails too.
set -eu
prefix=${1:?usage: wine-prefix.sh FOLDER}
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log=$(mktemp /tmp/wine-prefix.XXXXXX)
trap 'rm -f "$log"' EXIT
for try in 1 2; do
    wineboot -i >"$log" 2>&1 || true
    # wineboot returns before the prefix is written out; the server's end says it is complete.
    wineserver -w || true
    [ -f "$prefix/system.reg" ] && exit 0
    echo "wine-prefix.sh: try $try made no registry in $prefix" >&2
done
cat "$log" >&2
exit 1
