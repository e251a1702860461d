#!/usr/bin/env bash
# An uncaught exception ends the run abnormally with STATUS, writing nothing
# to standard error (nor the buffered part of a report to standard output).
#   uncaught_exception.sh STATUS COMMAND...
# STATUS is the Unix exit status, or a whole Windows exit code in hex
# (0xC0000017): COMMAND then runs tests/wine/exit_code.exe, which writes the
# program's whole code into the file that HIDTALLY_EXIT_CODE_FILE names.
set -uo pipefail
expected=$1
shift
out=$(mktemp) err=$(mktemp) code=$(mktemp)
trap 'rm -f "$out" "$err" "$code"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Wine's drive Z: is the Linux root.
HIDTALLY_EXIT_CODE_FILE="Z:$code" "$@" >"$out" 2>"$err"
status=$?
case $expected in
    0x*)
        [ "$status" -eq 0 ] || fail "the launcher ended with status $status: $(cat "$err")"
        status=$(tr -d '\r\n' <"$code")
        [ "$status" = "$expected" ] || fail "exit code $status, expected $expected"
        ;;
    *)
        [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
        ;;
esac
# qemu-user reports a guest's fatal signal on its own standard error; that
# line, exactly, is the emulator's and not the program's.
if [ -n "${HIDTALLY_EMULATOR:-}" ] && [ "$status" = 134 ] &&
    [ "$(cat "$err")" = "qemu: uncaught target signal 6 (Aborted) - core dumped" ]; then
    echo "standard error holds the emulator's own line only: $(cat "$err")"
    : >"$err"
fi
[ ! -s "$err" ] || fail "wrote to standard error: $(cat "$err")"
[ ! -s "$out" ] || fail "wrote to standard output: $(cat "$out")"
echo "passed: ended with status $status, nothing written"
