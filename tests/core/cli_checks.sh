# Sourced by the command-line test scripts: a scratch folder that is the working folder and goes
# at the end, check() that counts what differs, and finish that ends the script with the verdict.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0
check() { # description, expected, actual
    if [[ "$2" != "$3" ]]; then
        echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1))
    fi
}
finish() {
    if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
    echo "all checks passed"
    exit 0
}
