# shellcheck shell=bash
# The shell tests' pass, fail and skip, sourced by each (the kernel guests'
# scripts too, which see the sources through the guest's 9p root):
#   . "$(dirname "${BASH_SOURCE[0]}")/../lib/checks.sh"
# pass WHAT: says it held. fail WHAT: says it did not, on stderr, and counts
# it in $failures, the test going on to its other checks; or, where the
# test sets checks_stop=yes, ends it at once with status 1 (a test whose
# later checks stand on the earlier). fail_now WHAT: ends it at once all the
# same. skip WHAT: the test cannot run here (a tool or a setting missing,
# named): status 77, which ctest reports as skipped and scripts/test-all
# counts as failed. finish [WHAT]: the end of a test that counts, status 1
# with the count of what failed.
# Set by the test: checks_name, which starts each line it says (the test's
# or its case's name); checks_timed=yes, each pass with the seconds since
# the test started (a guest's long run).
failures=0
checks_name=${checks_name:-}
checks_stop=${checks_stop:-}
checks_timed=${checks_timed:-}
pass() { echo "ok: ${checks_name:+$checks_name: }$*${checks_timed:+ (at ${SECONDS} s)}"; }
fail() {
    echo "FAIL: ${checks_name:+$checks_name: }$*" >&2
    [ -z "$checks_stop" ] || exit 1
    failures=$((failures + 1))
}
fail_now() { echo "FAIL: ${checks_name:+$checks_name: }$*" >&2; exit 1; }
skip() { echo "SKIP: ${checks_name:+$checks_name: }$*"; exit 77; }
finish() {  # [WHAT]
    [ "$failures" -eq 0 ] || { echo "${checks_name:+$checks_name: }$failures checks failed" >&2; exit 1; }
    [ $# -eq 0 ] || echo "passed: $*"
    exit 0
}
