#!/bin/sh
# Measures the installer at rest on a virtual X screen (Xvfb): how much processor time it
# takes while nobody touches it (on the install panel, on a message box and on the completion
# panel), how much memory it holds, and how long it takes from start to the first drawn
# panel. The figures go to docs/benchmarks.md; this is a measurement, not a test.
#
#   scripts/measure-idle.sh [MEDIUM] [SECONDS]
#
# MEDIUM is the folder of a demo medium (default build/demo/medium: setup, install.dat,
# files), SECONDS the length of each rest (default 10). Needs Xvfb and xdotool (Debian: xvfb,
# xdotool).
#
# What is measured, and how:
# - Processor time at rest: user plus system time of the installer's process (fields 14 and 15
#   of /proc/PID/stat, in clock ticks) over SECONDS, once the screen has been still for a
#   second (but for a blinking caret); reported as ticks and as a share of one core. Screens:
#   the install panel (focus on the type list), the same with the folder box focused (its caret
#   blinks), a message box over it, and the completion panel after the copy.
# - Memory: VmRSS (resident now) and VmHWM (the most it was resident) of /proc/PID/status.
# - Start to first drawn panel: Xvfb keeps its screen in a file (-fbdir, in XWD format), which
#   is copied over and over from the moment the installer is started, keeping each picture that
#   differs from the one before. Once the panel has stood still for two seconds, the first kept
#   picture that shows it (all but a few caret pixels the same as the panel at rest) tells when
#   it was there: reported as the time of that copy, with the time of the copy before it (which
#   did not show it yet). The panel was complete on the screen between the two. The copies
#   take processor time of their own, so on a machine with few cores they slow the start a
#   little.
# The window is 1280 x 960 (the 640 x 480 frame at twice its size) on a 1280 x 1024 screen.
# With SHOTS=FOLDER a picture of each screen measured is kept there (.xwd), to see that the
# keys reached the screens they were meant for.
set -eu
cd "$(dirname "$0")/.."
medium=$(cd "${1:-build/demo/medium}" && pwd)
seconds=${2:-10}
for program in Xvfb xdotool; do
    command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 1; }
done

work=$(mktemp -d /tmp/measure-idle.XXXXXX)
xvfb=
setup=
finish() {
    set +e
    [ -n "$setup" ] && kill "$setup" 2>/dev/null && wait "$setup" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
# Stopped, or its reader gone (a pipe into head): the servers and the installer go too.
trap 'exit 1' HUP INT PIPE TERM

# An X server of our own on a free display number, which it writes to file descriptor 3; its
# screen is the file $work/fb/Xvfb_screen0.
mkdir -p "$work/fb"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir "$work/fb" -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for i in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

now_ms() { echo $(($(date +%s%N) / 1000000)); }
ticks() { awk '{ print $14 + $15 }' "/proc/$setup/stat"; }
kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$setup/status"; }
# Bytes in which two captures differ, counted up to 100000.
difference() { cmp -l "$1" "$2" 2>/dev/null | head -n 100000 | wc -l; }
capture() { cp "$work/fb/Xvfb_screen0" "$1"; }
hz=$(getconf CLK_TCK)

# Processor time over `seconds` at rest, after the screen has stood still for a second.
rest() {
    settle "$1"
    if [ -n "${SHOTS:-}" ]; then
        mkdir -p "$SHOTS"
        cp "$work/settle.b.xwd" "$SHOTS/$(echo "$1" | tr -c 'a-z\n' '-' | sed 's/-*$//').xwd"
    fi
    before=$(ticks)
    sleep "$seconds"
    used=$(($(ticks) - before))
    share=$(awk -v t="$used" -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / (s * hz) }')
    echo "$1: $used of $((seconds * hz)) ticks in ${seconds} s at rest ($share % of a core), VmRSS $(kb VmRSS) kB, VmHWM $(kb VmHWM) kB"
}

# Waits until two captures a second apart differ in no more than the caret's pixels.
settle() {
    capture "$work/settle.a.xwd"
    for i in $(seq 60); do
        sleep 1
        capture "$work/settle.b.xwd"
        [ "$(difference "$work/settle.a.xwd" "$work/settle.b.xwd")" -le 4096 ] && return 0
        mv "$work/settle.b.xwd" "$work/settle.a.xwd"
    done
    echo "$1: the screen did not stand still" >&2
    return 1
}

key() { xdotool key --delay 60 "$@"; sleep 0.3; }

# Start, copying the screen until the panel has stood still for two seconds; a copy is kept
# when it differs from the one kept before.
mkdir -p "$work/root"
start=$(now_ms)
(cd "$work" && SETUP_ROOT="$work/root" HOME="$work" exec "$medium/setup" /window >"$work/setup.txt" 2>&1) &
setup=$!
kept=0
previous=0
changed=0
: >"$work/times"
while :; do
    taken=$(($(now_ms) - start))
    capture "$work/copy.xwd"
    if [ "$kept" -eq 0 ] || [ "$(difference "$work/shot.$kept.xwd" "$work/copy.xwd")" -gt 4096 ]; then
        kept=$((kept + 1))
        mv "$work/copy.xwd" "$work/shot.$kept.xwd"
        echo "$kept $taken $previous" >>"$work/times"
        changed=$taken
    fi
    previous=$taken
    [ $((taken - changed)) -ge 2000 ] && [ "$kept" -gt 1 ] && break
    [ "$taken" -ge 60000 ] && { echo "the panel did not stand still within a minute" >&2; exit 1; }
done
first=1
while [ "$first" -lt "$kept" ] && [ "$(difference "$work/shot.$first.xwd" "$work/shot.$kept.xwd")" -gt 4096 ]; do
    first=$((first + 1))
done
shown=$(awk -v n="$first" '$1 == n { print $2 }' "$work/times")
before=$(awk -v n="$first" '$1 == n { print $3 }' "$work/times")
echo "start to first drawn panel: ${shown} ms (not yet at ${before} ms; $kept different pictures on the way)"
[ -n "${SHOTS:-}" ] && { mkdir -p "$SHOTS"; cp "$work/times" "$SHOTS/start-times"; cp "$work/shot.$first.xwd" "$SHOTS/first-panel.xwd"; }
rm -f "$work"/shot.*.xwd "$work/copy.xwd"

# The install panel.
rest "install panel"
id=$(xdotool search --onlyvisible --name "Star Courier Setup" | head -n 1)
xdotool mousemove --window "$id" 320 320
sleep 0.3

# The same panel with the folder box focused: its caret blinks twice a second.
key Tab Tab
rest "install panel, caret blinking"

# A message box: the drive's root as the destination is refused.
key End
for i in $(seq 30); do key BackSpace; done
xdotool type --delay 60 'C:\'
key Return
rest "message box (destination refused)"
key Escape

# The completion panel: a destination that is taken, the copy, then the closing message. The
# root is a Wine prefix and the demo medium carries no Windows uninstaller, so the copy ends
# with the notice that Wine's uninstaller cannot remove the product; Enter closes it.
key End
for i in $(seq 10); do key BackSpace; done
xdotool type --delay 60 'C:\GAMES\IDLE'
key Return
sleep 3
key Return
rest "completion panel"
[ -f "$work/root/drive_c/GAMES/IDLE/courier.exe" ] || echo "(the demo was not installed: the keys went astray)" >&2
echo "VmHWM over the whole run: $(kb VmHWM) kB"
