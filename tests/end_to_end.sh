#!/usr/bin/env bash
# Runs the real program on a machine with no USB-IO2 and checks its output
# bytes and exit status: hidtally.exe under Wine, against Wine's own HID stack
# (code page 932, CR LF), or the Linux program on this machine's hidraw
# directories (UTF-8, LF), under the emulator of a cross build.
#   end_to_end.sh PROGRAM japanese|arguments|minimal-locale|utf8-code-page|user-and-system-locales
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1
case_name=$2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=need-locale
. "$here/need-locale"
case $case_name in
    japanese | arguments) need_locale ja_JP.UTF-8 ;;
    utf8-code-page) need_locale hi_IN.UTF-8 ;;
    user-and-system-locales) need_locale ja_JP.UTF-8 && need_locale en_US.UTF-8 ;;
esac

case $program in
    *.exe)
        run=("$here/../windows/run-under-wine" "$program")
        # "USB-IO2が見つかりません" in code page 932, then CR LF.
        no_device='55 53 42 2d 49 4f 32 82 aa 8c a9 82 c2 82 a9 82 e8 82 dc 82 b9 82 f1 0d 0a'
        line_end='0d 0a'
        # The same in UTF-8, then CR LF.
        utf8_no_device='55 53 42 2d 49 4f 32 e3 81 8c e8 a6 8b e3 81 a4 e3 81 8b e3 82 8a e3 81 be e3 81 9b e3 82 93 0d 0a'
        ;;
    *)
        run=("$here/linux/run-program" "$program")
        # The same in UTF-8, then LF.
        no_device='55 53 42 2d 49 4f 32 e3 81 8c e8 a6 8b e3 81 a4 e3 81 8b e3 82 8a e3 81 be e3 81 9b e3 82 93 0a'
        line_end='0a'
        if [ -n "$(ls -A /sys/class/hidraw 2>/dev/null)" ]; then
            echo "this machine has hidraw devices: the no-device output cannot be checked here"
            exit 77
        fi
        ;;
esac

hex_of() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

check_status() { [ "$1" -eq 1 ] || fail "exit status $1, expected 1"; }

case $case_name in
    japanese | arguments)
        args=()
        [ "$case_name" = arguments ] && args=(--help /? -n 3 "two words")
        LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "${run[@]}" "${args[@]}" >"$out" 2>"$err"
        status=$?
        check_status $status
        [ "$(hex_of "$out")" = "$no_device" ] ||
            fail "output bytes: $(hex_of "$out"), expected: $no_device"
        ;;
    utf8-code-page)
        # Windows with the UTF-8 ANSI code page (65001). Wine gives it to a
        # locale that has no ANSI code page of its own, such as Hindi's.
        LANG=hi_IN.UTF-8 LC_ALL=hi_IN.UTF-8 "${run[@]}" >"$out" 2>"$err"
        status=$?
        check_status $status
        [ "$(hex_of "$out")" = "$utf8_no_device" ] ||
            fail "output bytes: $(hex_of "$out"), expected: $utf8_no_device"
        ;;
    user-and-system-locales)
        # The user's locale decides the bytes, not the system's ANSI code
        # page: Wine takes the system locale from LC_CTYPE (here LANG) and
        # the user's from LC_MESSAGES. Japanese system, English (United
        # States) user: code page 1252, a '?' for each Japanese character.
        env -u LC_ALL -u LC_CTYPE LANG=ja_JP.UTF-8 LC_MESSAGES=en_US.UTF-8 "${run[@]}" >"$out" 2>"$err"
        check_status $?
        [ "$(hex_of "$out")" = "55 53 42 2d 49 4f 32 3f 3f 3f 3f 3f 3f 3f 3f 0d 0a" ] ||
            fail "Japanese system, English user: output bytes $(hex_of "$out")"
        # English system, Japanese user: Shift_JIS all the same.
        env -u LC_ALL -u LC_CTYPE LANG=en_US.UTF-8 LC_MESSAGES=ja_JP.UTF-8 "${run[@]}" >"$out" 2>>"$err"
        check_status $?
        [ "$(hex_of "$out")" = "$no_device" ] ||
            fail "English system, Japanese user: output bytes $(hex_of "$out"), expected: $no_device"
        ;;
    minimal-locale)
        # No Japanese in this encoding: the message cannot come out, its line end must.
        LANG=C LC_ALL=C "${run[@]}" >"$out" 2>"$err"
        status=$?
        check_status $status
        bytes=$(hex_of "$out")
        case " $bytes" in *" $line_end") ;; *) fail "output does not end with a line end: $bytes" ;; esac
        [ "$(od -An -tx1 -v "$out" | grep -o '0a' | wc -l)" -eq 1 ] || fail "expected exactly one line: $bytes"
        case " $bytes" in " 55 53 42 2d 49 4f 32"*) ;; *) fail "the message does not start with USB-IO2: $bytes" ;; esac
        ;;
    *)
        fail "unknown case $case_name"
        ;;
esac
[ ! -s "$err" ] || fail "wrote to standard error: $(cat "$err")"
echo "passed: $case_name ($(od -An -c "$out" | tr -s ' ' | head -c 200))"
