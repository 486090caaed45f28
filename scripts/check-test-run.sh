#!/bin/sh
# Judges a test run from the JUnit file that `ctest --output-junit` wrote: it fails when the
# run ran fewer tests than FLOOR, or skipped (or had disabled) a test that README.md does not
# list, with its reason, under "Tests skipped on purpose". A run on a machine that lacks what
# a test needs must not pass for a complete one.
# Usage: scripts/check-test-run.sh JUNIT_FILE FLOOR
set -eu
junit=$1
floor=$2
readme=${SETUP_README:-$(dirname "$0")/../README.md}

ran=$(grep -c '<testcase .*status="run"' "$junit" || true)
# Each skipped test's name, one a line (ctest marks them "notrun", or "disabled").
skipped=$(sed -n 's/.*<testcase name="\([^"]*\)".* status="\(notrun\|disabled\)".*/\1/p' "$junit")
# The names in backticks that start the items of the README's list.
listed=$(sed -n '/^## Tests skipped on purpose/,/^## /s/^- `\([^`]*\)`.*/\1/p' "$readme")

status=0
if [ "$ran" -lt "$floor" ]; then
    echo "Only $ran tests ran, fewer than the $floor that this stage has; a test program was not built or found no tests."
    status=1
fi
for name in $skipped; do
    if ! printf '%s\n' "$listed" | grep -qxF "$name"; then
        echo "Skipped, and not listed in README.md under \"Tests skipped on purpose\": $name"
        status=1
    fi
done
[ $status -eq 0 ] && echo "$ran tests ran; skipped on purpose: $(printf '%s\n' "$skipped" | grep -c . || true)"
exit $status
