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

cp "$program" "$work/hidtally.exe"
template=$("$here/prefix-template")
cmd=$template/drive_c/windows/system32/cmd.exe

# What this Wine's cmd and find do where they part from Windows', asked of
# them rather than assumed: Wine's find takes no switches (8 and 10 both
# answer /i with "FIND: Invalid switch" and status 2), and Wine 8's cmd runs
# what follows && after a pipe whatever the pipe's status.
printf '@echo off\r\necho vid_1352| find /i "vid_1352" >nul\r\necho find-i:%%ERRORLEVEL%%\r\n' >"$work/probe.bat"
printf 'echo zzz| find "vid_1352" >nul && echo and-after-failed-pipe\r\n' >>"$work/probe.bat"
(cd "$work" && "$root/windows/run-under-wine" "$cmd" /c probe.bat) >"$work/probe.out" 2>&1 || true
grep -q '^find-i:' "$work/probe.out" || fail "cmd did not run the probe: $(cat "$work/probe.out")"
find_takes_i=yes
if ! grep -q '^find-i:0' "$work/probe.out"; then
    find_takes_i=no
    echo "note: this Wine's find refuses /i (status $(sed -n 's/^find-i:\([0-9]*\).*/\1/p' "$work/probe.out")): the pipe's line runs without it, the paths being in lower case"
fi
and_after_failed_pipe=no
if grep -q '^and-after-failed-pipe' "$work/probe.out"; then
    and_after_failed_pipe=yes
    echo "note: this Wine's cmd runs what follows && after a failed pipe: with nothing found, the pipe's line is not judged"
fi

# Each document's script as a batch file, run one after the other, each
# one's found.txt kept.
printf '@echo off\r\n' >"$work/both.bat"
for document in readme readme-txt; do
    if [ "$find_takes_i" = yes ]; then
        cp "$work/$document.lines" "$work/$document.run"
    else
        sed 's| find /i | find |' "$work/$document.lines" >"$work/$document.run"
    fi
    { printf '@echo off\r\n'; sed 's/$/\r/' "$work/$document.run"; } >"$work/$document.bat"
    printf 'call %s.bat > %s.out\r\ncopy /y found.txt %s.found > nul\r\n' "$document" "$document" "$document" \
        >>"$work/both.bat"
done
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
        # Where cmd runs what follows && after a failed pipe (Wine 8), the
        # line with nothing found cannot be judged.
        if [ "$found" -eq 0 ] && [ "$and_after_failed_pipe" = yes ]; then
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
