#!/bin/sh
# The building-blocks program's recorded session under Wine: the Windows program plays the
# same script as ui_tests on Linux, on the headless display whose clock is virtual, and its
# dumps must hash as tests/data/screens.manifest says. A second run, on a real window of the X
# display of the caller (Xvfb at 640 x 480 x 24 in scripts/test.sh), holds still after its first
# dump, which must hash the same, while xwd takes a screenshot that must show that dump pixel
# for pixel. Only the first screen is checked on the real window: later ones depend on the real
# clock (the edit box's caret blinks, a list settles after a pause), which a loaded machine
# stretches.
#   scripts/wine-screens-test.sh WINDOWS_BUILD LINUX_BUILD    (WINEPREFIX and DISPLAY set)
set -eu
windows=$(cd "${1:?usage: wine-screens-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
native=$(cd "${2:?usage: wine-screens-test.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?set WINEPREFIX}"
: "${DISPLAY:?run on an X display (xvfb-run)}"
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/wine-screens.XXXXXX)
program_pid=
trap '[ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null; rm -rf "$work"' EXIT

program="$windows/bin/ui_blocks_demo.exe"
check="$native/bin/screen_check"
script="$here/../tests/data/ui/ui_blocks.script"
# The demo's colour table, fonts and pictures from the Linux build, by the path Wine gives them.
assets="Z:$(printf '%s' "$native/demo/assets" | tr / '\\')"

echo "== the recorded session"
mkdir "$work/session"
cp "$script" "$work/session/session.script"
status=0
(cd "$work/session" && "$here/wine-run.sh" "$program" /video=headless /play=session.script "/assets=$assets") \
    >"$work/session.out" 2>&1 || status=$?
cat "$work/session.out"
[ "$status" -eq 0 ] || fail "ui_blocks_demo.exe ended with $status"
[ ! -s "$work/session.out" ] || fail "the session should end by the program's own Exit button, silently"
names=$(sed -n 's/^dump \(.*\)\.bmp$/\1/p' "$script")
[ -n "$names" ] || fail "no dumps in $script"
for name in $names; do
    "$check" "$name" "$work/session/$name.bmp" || fail "$name differs from the Linux screen"
    echo "$name: as on Linux"
done

echo "== a screenshot of the real window"
first=$(printf '%s\n' $names | head -n 1)
mkdir "$work/shot"
# The same session, held for a while after its first dump.
sed "/^dump $first\\.bmp\$/a wait 5000" "$script" >"$work/shot/session.script"
(cd "$work/shot" && exec "$here/wine-run.sh" "$program" /play=session.script "/assets=$assets") \
    >"$work/shot.out" 2>&1 &
program_pid=$!
tries=0
while [ ! -s "$work/shot/$first.bmp" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 300 ] || fail "no $first.bmp after a minute"
    kill -0 "$program_pid" 2>/dev/null || fail "ui_blocks_demo.exe ended early: $(cat "$work/shot.out")"
    sleep 0.2
done
# The frame reaches the screen a moment after the dump is written.
sleep 1
xwd -root -silent -out "$work/shot.xwd" || fail "xwd could not take the screenshot"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the held session ended with $status: $(cat "$work/shot.out")"
"$check" "$first" "$work/shot/$first.bmp" || fail "$first on the real window differs from the Linux screen"
echo "$first on the real window: as on Linux"
"$check" --shot "$work/shot.xwd" "$work/shot/$first.bmp" || fail "the real window does not show the dump"
echo "screenshot: shows $first"
