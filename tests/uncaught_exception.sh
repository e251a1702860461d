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
# qemu-user reports a guest's fatal signal on its own standard error; that
# line, exactly, is the emulator's and not the program's.
if [ -n "${HIDTALLY_EMULATOR:-}" ] && [ "$status" -eq 134 ] &&
    [ "$(cat "$err")" = "qemu: uncaught target signal 6 (Aborted) - core dumped" ]; then
    echo "standard error holds the emulator's own line only: $(cat "$err")"
    : >"$err"
fi
[ ! -s "$err" ] || fail "wrote to standard error: $(cat "$err")"
[ ! -s "$out" ] || fail "wrote to standard output: $(cat "$out")"
echo "passed: ended with status $status, nothing written"
