#!/usr/bin/env bash
# An uncaught exception ends the run abnormally as EXPECTED says, writing
# nothing to standard error (nor the buffered part of a report to standard
# output).
#   uncaught_exception.sh EXPECTED COMMAND...
# EXPECTED is one of:
# - SIGABRT: the process ends by that signal (not by an exit with the status
#   a shell shows for it, 134);
# - a whole Windows exit code in hex (0xC0000017): COMMAND then runs
#   tests/wine/exit_code.exe, which writes the program's whole code into the
#   file that HIDTALLY_EXIT_CODE_FILE names.
set -uo pipefail
expected=$1
shift
out=$(mktemp) err=$(mktemp) code=$(mktemp)
trap 'rm -f "$out" "$err" "$code"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# How the command ended, told apart as the shell cannot: "signal N" or "status N".
ended=$(HIDTALLY_EXIT_CODE_FILE="Z:$code" perl -e '
    my ($out, $err) = splice @ARGV, 0, 2;
    open my $report, ">&", \*STDOUT or die;
    open STDOUT, ">", $out or die;
    open STDERR, ">", $err or die;
    system { $ARGV[0] } @ARGV;
    print $report ($? & 127 ? "signal " . ($? & 127) : "status " . ($? >> 8));' "$out" "$err" "$@")
case $expected in
    SIGABRT)
        [ "$ended" = "signal 6" ] || fail "ended by $ended, expected by signal 6 (SIGABRT)"
        # qemu-user reports a guest's fatal signal on its own standard
        # error, whether a cross build names it or binfmt_misc hands it the
        # program (a native ARM system under emulation); that line, exactly,
        # is the emulator's, never the program's.
        if [ "$(cat "$err")" = "qemu: uncaught target signal 6 (Aborted) - core dumped" ]; then
            echo "standard error holds the emulator's own line only: $(cat "$err")"
            : >"$err"
        fi
        ;;
    0x*)
        # Wine's drive Z: is the Linux root, where the code file is.
        [ "$ended" = "status 0" ] || fail "the launcher ended by $ended: $(cat "$err")"
        ended=$(tr -d '\r\n' <"$code")
        [ "$ended" = "$expected" ] || fail "exit code $ended, expected $expected"
        ;;
    *)
        fail "unknown expectation $expected"
        ;;
esac
[ ! -s "$err" ] || fail "wrote to standard error: $(cat "$err")"
[ ! -s "$out" ] || fail "wrote to standard output: $(cat "$out")"
echo "passed: ended by $ended, nothing written"
