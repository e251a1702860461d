#!/usr/bin/env bash
# The program's status through windows/run-under-wine is the exit code
# Windows gives, even when Wine's server kills the program's process for
# being slow to leave: the no-device run's status 1 and bytes, with the
# process made to linger by a preloaded object. Without the launcher the
# same run must end by SIGKILL, or the fixture shows nothing.
#   slow_to_leave.sh hidtally.exe libhidtally_slow_to_leave.so exit_code.exe
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$here/../../windows/run-under-wine"
program=$1 preload=$2 launcher=$3
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# "USB-IO2が見つかりません" in code page 932, then CR LF.
no_device='55 53 42 2d 49 4f 32 82 aa 8c a9 82 c2 82 a9 82 e8 82 dc 82 b9 82 f1 0d 0a'
hex_of() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
HIDTALLY_SLOW_TO_LEAVE=$(basename "$program")
export LD_PRELOAD="$preload" HIDTALLY_SLOW_TO_LEAVE

# The shell's note of the killed process is kept from the test's output.
{ env -u HIDTALLY_EXIT_CODE_LAUNCHER "$run" "$program" >"$out" 2>"$err"; status=$?; } 2>/dev/null
[ "$status" -eq 137 ] || fail "without the launcher the lingering program ended with status $status, not by SIGKILL (137): the fixture shows nothing"
[ "$(hex_of "$out")" = "$no_device" ] || fail "without the launcher: output $(hex_of "$out")"

HIDTALLY_EXIT_CODE_LAUNCHER="$launcher" "$run" "$program" >"$out" 2>"$err"
status=$?
[ "$status" -eq 1 ] || fail "through the launcher: status $status, expected the program's 1"
[ "$(hex_of "$out")" = "$no_device" ] || fail "through the launcher: output $(hex_of "$out"), expected $no_device"
[ ! -s "$err" ] || fail "through the launcher: standard error: $(cat "$err")"
echo "passed: status 137 without the launcher, the program's 1 through it"
