#!/usr/bin/env bash
# The real Linux program, with its own roots, against simulated hidraw nodes
# (simulated_nodes.c): output bytes, exit status, and how each node was
# opened and closed.
#   simulated_nodes.sh CASE [--preload PRELOAD.so] PROGRAM
# (without a preloaded object, PROGRAM has the simulation linked in)
set -uo pipefail

case_name=$1
shift
run=("$@")  # run-program's arguments
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $case_name: $*" >&2; exit 1; }
# shellcheck source=../need-locale
. "$(dirname "${BASH_SOURCE[0]}")/../need-locale"

# The report in UTF-8 with LF line ends; under an encoding without Japanese,
# a '?' for each Japanese character, the count kept.
locale=C.UTF-8
count_line() {  # COUNT [ENCODING]
    case ${2:-$locale} in
        *.UTF-8 | utf-8) printf 'USB-IO2\xe3\x81\xae\xe6\x8e\xa5\xe7\xb6\x9a\xe6\x95\xb0 %d\xe5\x80\x8b\n' "$1" ;;
        *) printf 'USB-IO2???? %d?\n' "$1" ;;
    esac
}

# Locales that name an encoding and are not on this machine (xx_XX exists
# nowhere): one that names UTF-8, as glibc reads the variables (LC_ALL, then
# LC_CTYPE, then LANG; an empty one is not set), gets UTF-8; any other stays
# in the minimal locale. The codeset is what follows the name's first dot,
# up to an @. A selection is of every category at once: one category's
# missing locale (LC_TIME) fails it whole, and a present character locale
# (EUC-JP, which has the Japanese) is not selected alone.
# ENCODING|VARIABLES a line.
if [ "$case_name" = count-in-missing-locales ]; then
    need_locale ja_JP.eucJP
    nodes=(0:1352:0120 1:1352:0121)
    mkdir -p "$work/class/hidraw0" "$work/class/hidraw1"
    preload=()
    [ "${run[0]}" != --preload ] || preload=("${run[@]:0:2}")
    while IFS='|' read -r encoding variables; do
        settings=()
        for variable in $variables; do settings+=(--env "$variable"); done
        env -u LC_ALL -u LC_CTYPE -u LANG HIDTALLY_HIDRAW_CLASS="$work/class" \
            HIDTALLY_HIDRAW_NODES="${nodes[*]}" HIDTALLY_HIDRAW_LOG="$work/log" \
            "$(dirname "${BASH_SOURCE[0]}")/run-program" "${preload[@]}" "${settings[@]}" \
            "${run[@]:${#preload[@]}}" >"$work/out" 2>"$work/err"
        status=$?
        { count_line 2 "$encoding"; printf '/dev/hidraw0\n/dev/hidraw1\n'; } >"$work/expected"
        cmp -s "$work/expected" "$work/out" ||
            fail "under $variables: output differs:$(diff "$work/expected" "$work/out" | head -5)"
        [ "$status" -eq 2 ] || fail "under $variables: exit status $status, expected 2"
        [ ! -s "$work/err" ] || fail "under $variables: wrote to standard error: $(cat "$work/err")"
    done <<'EOF_LOCALES'
utf-8|LANG=xx_XX.UTF-8
utf-8|LANG=xx_XX.utf8
utf-8|LANG=xx_XX.UTF-8@euro
utf-8|LC_CTYPE=xx_XX.utf-8 LANG=C
utf-8|LC_ALL=xx_XX.UTF-8 LC_CTYPE=C LANG=C
utf-8|LC_ALL= LANG=xx_XX.UTF-8
utf-8|LANG=xx_XX.UTF-8@variant.2
minimal|LANG=ja_JP.eucJP LC_TIME=xx_XX.UTF-8
minimal|LC_ALL=C LANG=xx_XX.UTF-8
minimal|LC_CTYPE=C LANG=xx_XX.UTF-8
minimal|LANG=xx_XX.ISO-8859-1
minimal|LANG=xx_XX.UTF-16
minimal|LANG=xx_XX.BIG5
minimal|LANG=xx_XX.utf
minimal|LANG=xx_XX
EOF_LOCALES
    echo "passed: $case_name: a missing locale that names UTF-8 gets UTF-8, any other the minimal locale"
    exit 0
fi

nodes=()      # N:VID:PID or N:refused, as the preloaded object takes them
expected=()   # the nodes that must be listed, in order
case $case_name in
    mixed-identities-in-number-order)
        # Thirteen nodes, their class entries made out of order; the
        # accepted ones must come out by number: hidraw2 before hidraw10.
        nodes=(10:1352:0120 2:1352:0121 0:046d:c52b 1:1352:0120 3:1352:0122 4:1352:011f
               5:1353:0120 6:0120:1352 7:1352:0121 8:045e:0121 9:1352:0120 11:1352:0000 12:1352:0121)
        expected=(1 2 7 9 10 12) ;;
    refused-open-is-skipped)
        nodes=(0:1352:0120 1:refused 2:1352:0121 3:refused)
        expected=(0 2) ;;
    more-than-255-boards)
        for i in $(seq 0 299); do
            nodes+=("$i:1352:012$((i % 2))")
            expected+=("$i")
        done ;;
    count-in-minimal-locale | count-in-latin1-locale)
        nodes=(0:1352:0120 1:046d:c52b 2:1352:0121)
        expected=(0 2)
        locale=C
        [ "$case_name" = count-in-latin1-locale ] && locale=de_DE.ISO-8859-1
        need_locale "$locale" ;;
    *) fail "unknown case" ;;
esac

mkdir -p "$work/class"
for node in "${nodes[@]}"; do mkdir "$work/class/hidraw${node%%:*}"; done

HIDTALLY_HIDRAW_CLASS="$work/class" HIDTALLY_HIDRAW_NODES="${nodes[*]}" \
    HIDTALLY_HIDRAW_LOG="$work/log" LANG=$locale LC_ALL=$locale \
    "$(dirname "${BASH_SOURCE[0]}")/run-program" "${run[@]}" >"$work/out" 2>"$work/err"
status=$?

{
    count_line "${#expected[@]}"
    for n in "${expected[@]}"; do echo "/dev/hidraw$n"; done
} >"$work/expected"
cmp -s "$work/expected" "$work/out" ||
    fail "output differs:$(diff "$work/expected" "$work/out" | head -20)"

expected_status=${#expected[@]}
[ "$expected_status" -gt 255 ] && expected_status=255
[ "$status" -eq "$expected_status" ] || fail "exit status $status, expected $expected_status"
[ ! -s "$work/err" ] || fail "wrote to standard error: $(cat "$work/err")"

# Every node opened once, for reading and writing, closing on exec; every
# one that opened closed again, before the next was opened.
{
    for node in $(printf '%s\n' "${nodes[@]}" | sort -n -t: -k1,1); do
        n=${node%%:*}
        echo "open hidraw$n rdwr cloexec"
        [ "${node#*:}" = refused ] || echo "close hidraw$n"
    done
} >"$work/expected-log"
diff "$work/expected-log" "$work/log" >"$work/log-diff" ||
    fail "opens and closes differ from what was expected:$(head -20 "$work/log-diff")"
echo "passed: $case_name: ${#expected[@]} listed of ${#nodes[@]}, status $status"
