#!/usr/bin/env bash
# The stack protector's guard is seeded afresh each run, from sources that
# differ between runs, and keeps a zero low byte (which stops a string copy
# at it); never the guard it has before the seeding.
#   stack_guard.sh RUN-UNDER-WINE PROGRAM.exe
set -uo pipefail
run=$1 program=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
guards=()
for run_number in 1 2; do
    guard=$("$run" "$program" guard | tr -d '\r') || fail "run $run_number ended with status $?"
    [[ $guard =~ ^[0-9a-f]+$ ]] || fail "run $run_number printed '$guard', not a guard"
    guards+=("$guard")
done
echo "guards: ${guards[*]}"
[ "${guards[0]}" != "${guards[1]}" ] || fail "two runs had the same guard ${guards[0]}"
for guard in "${guards[@]}"; do
    [ "${guard: -2}" = 00 ] || fail "guard $guard has a low byte other than zero"
    case $guard in 2b992ddfa232 | 2ddfa232) fail "guard $guard is the unseeded one" ;; esac
done
echo "passed: each run seeded its own guard"
