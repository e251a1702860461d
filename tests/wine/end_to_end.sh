#!/usr/bin/env bash
# Runs the real hidtally.exe under Wine, against Wine's own HID stack (no
# USB-IO2 there), and checks its output bytes and exit status.
#   end_to_end.sh PROGRAM.exe japanese|arguments|minimal-locale
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$here/../../windows/run-under-wine"
program=$1
case_name=$2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# "USB-IO2が見つかりません" in code page 932, then CR LF.
no_device_cp932='55 53 42 2d 49 4f 32 82 aa 8c a9 82 c2 82 a9 82 e8 82 dc 82 b9 82 f1 0d 0a'

fail() { echo "FAIL: $*" >&2; exit 1; }

hex_of() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

check_status() { [ "$1" -eq 1 ] || fail "exit status $1, expected 1"; }

case $case_name in
    japanese | arguments)
        args=()
        [ "$case_name" = arguments ] && args=(--help /? -n 3 "two words")
        LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$run" "$program" "${args[@]}" >"$out" 2>"$err"
        status=$?
        check_status $status
        [ "$(hex_of "$out")" = "$no_device_cp932" ] ||
            fail "output bytes: $(hex_of "$out"), expected: $no_device_cp932"
        ;;
    minimal-locale)
        # No Japanese in this encoding: the message cannot come out, its line end must.
        LANG=C LC_ALL=C "$run" "$program" >"$out" 2>"$err"
        status=$?
        check_status $status
        bytes=$(hex_of "$out")
        case " $bytes" in *" 0d 0a") ;; *) fail "output does not end with CR LF: $bytes" ;; esac
        [ "$(grep -c $'\r$' "$out")" -eq 1 ] || fail "expected exactly one line: $bytes"
        ;;
    *)
        fail "unknown case $case_name"
        ;;
esac
[ ! -s "$err" ] || fail "wrote to standard error: $(cat "$err")"
echo "passed: $case_name ($(od -An -c "$out" | tr -s ' ' | head -c 200))"
