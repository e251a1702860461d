#!/usr/bin/env bash
# The Command Prompt script that README.md and the Windows users' README
# give, run as they give it by Wine's own cmd against simulated boards:
# two boards, one, none. Its lines are read from the documents themselves,
# so that a document cannot show a script that does not work; each echo
# must come exactly when the count allows it, and found.txt must hold the
# program's own report.
#   documented_scripts.sh PROGRAM.exe BUILD_TREE
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
program=$1 tree=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=../need-locale
. "$here/../need-locale"
# shellcheck source=listed-boards
. "$here/listed-boards"
need_locale ja_JP.UTF-8

# README.md's block after the sentence that leads it in, to its blank line.
awk '/^A script reads the status as the count/ { lead = 1; next }
     lead && /^    / { sub(/^    /, ""); print; found = 1; next }
     lead && found { exit }' "$root/README.md" >"$work/readme.lines"
# The English half's Command Prompt lines, "    > " taken off.
awk '/^English$/ { english = 1 }
     english && /^  Command Prompt:/ { block = 1; next }
     block && /^    > / { sub(/^    > /, ""); print; next }
     block { exit }' "$root/release/README-windows.txt" >"$work/readme-txt.lines"
for document in readme readme-txt; do
    [ "$(wc -l <"$work/$document.lines")" -eq 3 ] ||
        fail "$document: not the three lines of the script: $(cat "$work/$document.lines")"
    grep -q '^hidtally.exe > found.txt$' "$work/$document.lines" || fail "$document: no found.txt line"
done

# Each document's script as a batch file, run one after the other, each
# one's found.txt kept.
printf '@echo off\r\n' >"$work/both.bat"
for document in readme readme-txt; do
    { printf '@echo off\r\n'; sed 's/$/\r/' "$work/$document.lines"; } >"$work/$document.bat"
    printf 'call %s.bat > %s.out\r\ncopy /y found.txt %s.found > nul\r\n' "$document" "$document" "$document" \
        >>"$work/both.bat"
done
cp "$program" "$work/hidtally.exe"
template=$("$here/prefix-template")
cmd=$template/drive_c/windows/system32/cmd.exe

# What each document's script echoes for two or more, and for at least one.
echoed() { sed -n "$2s/.* echo //p" "$work/$1.lines"; }

run_scripts() {  # CASE "BOARDS"
    local name=$1 boards=$2 document
    rm -f "$work"/*.out "$work"/*.found "$work/found.txt"
    (cd "$work" && LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$here/with-boards" "$tree" "$boards" \
        --listing "$work/listing" -- "$cmd" /c both.bat) >"$work/session.out" 2>&1
    [ -s "$work/listing" ] || fail "$name: no listing of the session: $(cat "$work/session.out")"

    accepted_paths "$work/listing" >"$work/accepted"
    local found
    found=$(wc -l <"$work/accepted")
    expected_report "$work/accepted" japanese >"$work/expected"

    for document in readme readme-txt; do
        : >"$work/echoes"
        [ "$found" -lt 2 ] || printf '%s\r\n' "$(echoed "$document" 2)" >>"$work/echoes"
        [ "$found" -lt 1 ] || printf '%s\r\n' "$(echoed "$document" 3)" >>"$work/echoes"
        # Wine 8's cmd runs what follows && after a pipe whatever the pipe's
        # status, and its find ends with 2 where nothing matches (Windows':
        # 1): with nothing found, the pipe's line cannot be judged here.
        if [ "$found" -eq 0 ]; then
            grep -vxF "$(echoed "$document" 3)"$'\r' "$work/$document.out" >"$work/$document.judged"
            mv "$work/$document.judged" "$work/$document.out"
        fi
        cmp -s "$work/echoes" "$work/$document.out" ||
            fail "$name: the $document script printed [$(od -An -c "$work/$document.out" 2>&1 | head -c 300)] with $found found"
        cmp -s "$work/expected" "$work/$document.found" ||
            fail "$name: the $document script's found.txt is not the report of $found found"
    done
    echo "passed: $name: $found found"
}

run_scripts "two boards" "1352:0120:A001 1352:0121:B002"
run_scripts "one board" "1352:0121:C003"
run_scripts "no board" "046d:c52b:F001"
