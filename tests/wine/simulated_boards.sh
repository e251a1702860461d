#!/usr/bin/env bash
# The real hidtally.exe against simulated boards under Wine's own HID stack.
# The paths it must print come from SetupAPI's listing of the same session
# (hid_lister), never from what this script thinks Wine will call them.
#   simulated_boards.sh PROGRAM.exe BUILD_TREE SCENARIO
# A board that another program holds open without sharing cannot be shown
# here: Wine 8.0's hidclass does not enforce share modes, so a second open
# with read and write sharing succeeds. That case is tested at the platform
# seam (SkippedInterface.open_fails_at_*).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1 tree=$2 scenario=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $scenario: $*" >&2; exit 1; }

locale=ja_JP.UTF-8
args=()
case $scenario in
    two-boards-and-a-foreign-one)
        boards="1352:0120:A001 046d:c52b:F001 1352:0121:B002" want=2 ;;
    one-board)
        boards="1352:0121:C003" want=1 ;;
    one-board-two-interfaces)
        boards="1352:0120:D004:0 1352:0120:D004:1" want=2 ;;
    near-misses)
        boards="1352:0122:N001 1352:011f:N002 1353:0120:N003 045e:0121:N004 0120:1352:N005" want=0 ;;
    many-boards)
        # winebus polls at most 128 descriptors, two of them its own: 126
        # hidraw devices is all one session can present.
        boards=""
        for i in $(seq 1 126); do
            boards+="1352:$([ $((i % 2)) = 0 ] && echo 0120 || echo 0121):M$(printf %03d "$i") "
        done
        want=126 ;;
    arguments)
        boards="1352:0120:A001 1352:0121:B002" want=2
        args=(--help /? -n 3 "two words") ;;
    minimal-locale | us-english-locale | polish-locale)
        # Code page 1252 (U.S. English; Wine's for the minimal locale too)
        # and 1250 (Central Europe), neither with Japanese.
        boards="1352:0120:A001 1352:0121:B002 1352:0120:A003" want=3
        case $scenario in
            minimal-locale) locale=C ;;
            us-english-locale) locale=en_US.UTF-8 ;;
            polish-locale) locale=pl_PL.UTF-8 ;;
        esac ;;
    *) fail "unknown scenario" ;;
esac

# shellcheck source=../need-locale
. "$here/../need-locale"
# shellcheck source=listed-boards
. "$here/listed-boards"
need_locale "$locale"
LANG=$locale LC_ALL=$locale "$here/with-boards" "$tree" "$boards" --listing "$work/listing" -- \
    "$program" "${args[@]}" >"$work/out" 2>"$work/err"
status=$?
[ -s "$work/listing" ] || fail "no listing of the session (status $status): $(cat "$work/err")"

# What SetupAPI listed, and the interfaces with a USB-IO2's identity among
# them, in SetupAPI's order.
accepted_paths "$work/listing" >"$work/accepted"
found=$(wc -l <"$work/accepted")
listed=$(wc -l <"$work/listing")
echo "SetupAPI listed $listed interfaces, $found of them USB-IO2:"
cat "$work/listing"
# The fixture's own claim about the boards it simulated, so that a session
# presenting none of them cannot pass as "none found".
[ "$found" -eq "$want" ] || fail "SetupAPI lists $found USB-IO2 interfaces, the scenario made $want"

hex_of() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# Code page 932 under the Japanese locale; the others' have no Japanese.
japanese=none
[ "$locale" = ja_JP.UTF-8 ] && japanese=japanese
expected_report "$work/accepted" "$japanese" >"$work/expected"
cmp -s "$work/expected" "$work/out" ||
    fail "output bytes differ: got [$(hex_of "$work/out" | head -c 600)], expected [$(hex_of "$work/expected" | head -c 600)]; status $status, standard error: $(cat "$work/err")"

expected_status=$found
[ "$found" -eq 0 ] && expected_status=1
[ "$status" -eq "$expected_status" ] || fail "exit status $status, expected $expected_status"
[ ! -s "$work/err" ] || fail "wrote to standard error: $(cat "$work/err")"
echo "passed: $scenario: $found found, status $status"
