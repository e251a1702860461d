#!/usr/bin/env bash
# An uncaught exception ends the run abnormally with STATUS, writing nothing
# to standard error (nor the buffered part of a report to standard output).
#   uncaught_exception.sh STATUS COMMAND...
set -uo pipefail
expected=$1
shift
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err"
status=$?
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
[ ! -s "$err" ] || fail "wrote to standard error: $(cat "$err")"
[ ! -s "$out" ] || fail "wrote to standard output: $(cat "$out")"
echo "passed: ended with status $status, nothing written"
