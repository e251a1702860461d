# shellcheck shell=bash
# The shell tests' pass, fail and skip, sourced by each:
#   . "$src/tests/lib/checks.sh"
# pass WHAT: says it held. fail WHAT: says it did not, on stderr, and counts
# it in $failures; the test goes on to its other checks and ends with
# finish. fail_now WHAT: the same, and the test ends at once (status 1), for
# a failure the later checks cannot go on from. skip WHAT: the test cannot
# run here (a tool or a setting missing, named): status 77, which ctest
# reports as skipped and scripts/test-all counts as failed.
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
fail_now() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "skipped: $*" >&2; exit 77; }
# The test's end: status 1 with the count of what failed, else 0 with WHAT.
finish() {  # [WHAT]
    [ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
    [ $# -eq 0 ] || echo "passed: $*"
    exit 0
}
