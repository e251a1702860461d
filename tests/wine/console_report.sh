#!/usr/bin/env bash
# hidtally.exe with a console: Wine gives a program whose standard output is
# a terminal a console of its own, and writes what the program writes there
# to the terminal as UTF-8. The terminal here is a pseudo-terminal that
# script(1) makes; what it shows is compared as text.
#   console_report.sh PROGRAM.exe BUILD_TREE CASE
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$here/../../windows/run-under-wine"
program=$1 tree=$2 case_name=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $case_name: $*" >&2; exit 1; }
# Wine takes the Windows locale from LANG only where this machine has it.
# shellcheck source=../need-locale
. "$here/../need-locale"
# shellcheck source=listed-boards
. "$here/listed-boards"
need_locale ja_JP.UTF-8

# Runs a command on a pseudo-terminal; its status is the command's, what the
# terminal received is in $work/terminal. script(1) reads the terminal only
# for a moment once the command has ended, so output still on its way there
# can be lost, and with its input at end of file it types an end-of-file
# into the terminal at the start. So its input is a FIFO held open, and the
# command, once done, writes a mark and waits for a key: the key is pressed
# when the mark is in the file, and by then so is everything before it.
mark='<the command has ended>'
mark_arrived() { grep -qF -- "$mark" "$work/terminal"; }
on_terminal() {
    local command pid status
    command="$(printf '%q ' "$@"); status=\$?; printf %s '$mark'; read -r _; exit \$status"
    mkfifo "$work/keys"
    script -qec "$command" /dev/null <"$work/keys" >"$work/terminal" &
    pid=$!
    exec 7>"$work/keys"
    # No bound of its own: a 32-bit Wine under qemu may take minutes to
    # start, and the test's own timeout ends a command that never does.
    until mark_arrived; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo >&7
    exec 7>&-
    wait "$pid"
    status=$?
    mark_arrived ||
        fail "the terminal never showed the command's end ($(hex_of "$work/terminal")), status $status"
    return "$status"
}

# The terminal's bytes as text lines, up to the mark. Wine's console wraps
# its writes in control sequences (ESC [ ? 2 5 l and ESC [ ? 2 5 h, hiding
# and showing the cursor): every CSI sequence (ESC [, parameters, one final
# byte) is removed. Carriage returns are kept: the console's line end, CR LF,
# reaches the terminal as CR CR LF (the terminal adds its own CR before the
# LF). What this can see: each line's text, its order, and that it ends.
# What it cannot: whether the program wrote CR LF or a bare LF to the
# console, since Wine 8's console sends a bare LF on as CR LF too, the same
# bytes; that line end is the one ConsoleOutput writes, and is held by
# reading app/console_report.cpp, not by this test.
terminal_text() {
    MARK=$mark perl -0pe 's/\Q$ENV{MARK}\E.*//s; s/\e\[[0-?]*[ -\/]*[@-~]//g' "$work/terminal"
}
# Lines as the terminal receives them from a console's CR LF.
console_lines() { sed 's/$/\r\r/'; }

hex_of() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

no_device='USB-IO2が見つかりません'
case $case_name in
    japanese-locale | non-japanese-locale)
        locale=ja_JP.UTF-8
        [ "$case_name" = non-japanese-locale ] && locale=C.UTF-8
        LANG=$locale LC_ALL=$locale on_terminal "$run" "$program"
        status=$?
        printf '%s\n' "$no_device" | console_lines >"$work/expected"
        terminal_text >"$work/shown"
        cmp -s "$work/expected" "$work/shown" ||
            fail "the terminal shows [$(cat "$work/shown")] ($(hex_of "$work/terminal")), status $status"
        [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
        ;;
    simulated-boards)
        LANG=C.UTF-8 LC_ALL=C.UTF-8 on_terminal "$here/with-boards" "$tree" \
            "1352:0120:A001 046d:c52b:F001 1352:0121:B002 1352:0120:A003" \
            --listing "$work/listing" -- "$program"
        status=$?
        {
            echo 'USB-IO2の接続数 3個'
            accepted_paths "$work/listing"
        } | console_lines >"$work/expected"
        [ "$(wc -l <"$work/expected")" -eq 4 ] || fail "SetupAPI did not list the three boards: $(cat "$work/listing")"
        terminal_text >"$work/shown"
        diff "$work/expected" "$work/shown" | cat -A >&2
        cmp -s "$work/expected" "$work/shown" || fail "the terminal shows other lines (above)"
        [ "$status" -eq 3 ] || fail "exit status $status, expected 3"
        ;;
    redirected-from-a-console)
        # Run from the console, standard output into a file: the file holds
        # the locale's bytes, code page 932 and CR LF, and the terminal nothing.
        # shellcheck disable=SC2016 # expanded by the command that runs it, not here
        LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 on_terminal bash -c '"$1" "$2" >"$3"' - \
            "$run" "$program" "$work/file"
        status=$?
        printf 'USB-IO2\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\r\n' >"$work/expected"
        cmp -s "$work/expected" "$work/file" || fail "the file holds $(hex_of "$work/file")"
        [ -z "$(terminal_text)" ] || fail "the terminal shows [$(terminal_text)]"
        [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
        ;;
    *) fail "unknown case" ;;
esac
echo "passed: $case_name: the terminal received $(hex_of "$work/terminal" | head -c 400)"
