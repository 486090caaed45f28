#!/bin/sh
# scripts/check-test-run.sh passes a complete run and fails one that ran too few tests or
# skipped one that the README does not list.
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-test-run.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cat > "$work/README.md" <<'END'
## Tests skipped on purpose

- `Listed.Skip` it needs what this machine cannot have
## Layout
- `Layout.Item` not a skip list
END

# junit <file> <name:status>...: a ctest JUnit file with these test cases.
junit() {
    file=$1
    shift
    echo '<testsuite name="(empty)">' > "$file"
    for test in "$@"; do
        echo "	<testcase name=\"${test%%:*}\" classname=\"${test%%:*}\" time=\"0.1\" status=\"${test#*:}\">" >> "$file"
        echo '	</testcase>' >> "$file"
    done
    echo '</testsuite>' >> "$file"
}

# expect <pass|fail> <floor> <name:status>...
expect() {
    verdict=$1 floor=$2
    shift 2
    junit "$work/run.xml" "$@"
    if SETUP_README="$work/README.md" sh "$script" "$work/run.xml" "$floor" > /dev/null; then got=pass; else got=fail; fi
    if [ "$got" != "$verdict" ]; then
        echo "expected $verdict with floor $floor for: $*"
        failures=$((failures + 1))
    fi
}

expect pass 2 A.one:run B.two:run
expect fail 3 A.one:run B.two:run
expect fail 1 A.one:run B.skips:notrun
expect fail 1 A.one:run B.off:disabled
expect pass 1 A.one:run Listed.Skip:notrun
expect fail 1 A.one:run Layout.Item:notrun
expect fail 1 A.one:run Listed.Skipped:notrun
[ $failures -eq 0 ]
