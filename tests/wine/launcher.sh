#!/usr/bin/env bash
# shellcheck disable=SC2015 # 'A && B || C' runs C when A or B fails, as meant: B is a further condition, or a pass that always succeeds
# windows/run-under-wine with the exit-code launcher (tests/wine/exit_code.c),
# in a prefix of the test's own:
# - a program given by its Linux path, from a folder on drive C: too, gets
#   its arguments as they were given (spaces, tabs, quotes, backslashes,
#   empty ones) and its status is its exit code;
# - a program the launcher cannot run gives status 125 and says so, not a
#   status a program could have returned;
# - the launcher ended by SIGKILL (as a test's time limit ends it) ends the
#   program with it, and the runner says that the code is not known, with
#   no note of the shell's about the killed process.
#   launcher.sh show_arguments.exe exit_code.exe
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$here/../../windows/run-under-wine"
program=$1 launcher=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

template=$("$here/prefix-template") || fail "no prefix template"
work=$(mktemp -d)
prefix="$work/prefix"
end() {
    exec 7>&-
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1
    rm -rf "$work"
}
trap end EXIT
cp -a "$template" "$prefix"
cp "$program" "$work/show arguments.exe"
export HIDTALLY_WINEPREFIX="$prefix" HIDTALLY_EXIT_CODE_LAUNCHER="$launcher"

# shellcheck source=wait-until
. "$here/wait-until"

# Arguments as the C runtime reads them back, from this folder and from
# one that Wine maps to drive C:, where a path from the root without its
# drive would be looked for on C:.
# shellcheck disable=SC1003 # the backslashes are the test's data
arguments=("two words" "" $'a\ttab' 'say "hi"' 'a\b' 'ends in a backslash\' 'C:\with space\' plain)
expected=$(printf '[%s]\r\n' "${arguments[@]}")
for folder in "$work" "$prefix/drive_c"; do
    out=$(cd "$folder" && "$run" "$work/show arguments.exe" "${arguments[@]}" 2>"$work/err")
    status=$?
    [ "$status" -eq 42 ] || fail "from $folder: status $status, not the program's 42; standard error: $(cat "$work/err")"
    [ "$out" = "${expected%$'\r\n'}" ] ||
        fail "from $folder: the program got"$'\n'"$(tr -d '\r' <<<"$out")"$'\n'"not"$'\n'"$(tr -d '\r' <<<"$expected")"
done
echo "ok: the program's arguments and exit code, given by its Linux path, from a folder on drive C: too"

# A program that cannot be run.
"$run" "$work/no such program.exe" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 125 ] || fail "a program that cannot be run: status $status, not 125; standard error: $(cat "$work/err")"
grep -qF "run-under-wine: the exit code of Z:${work//\//\\}\\no such program.exe is not known" "$work/err" ||
    fail "a program that cannot be run: standard error says [$(cat "$work/err")]"
echo "ok: a program that cannot be run gives 125: $(tail -n 1 "$work/err")"

# The launcher killed while the program waits for its input.
mkfifo "$work/in"
HIDTALLY_HOLD=1 "$run" "$work/show arguments.exe" held <"$work/in" >"$work/out" 2>"$work/err" &
runner=$!
exec 7>"$work/in"
wait_until grep -q held "$work/out" || fail "the held program did not start in ten minutes"
# The launcher is the runner's child; the program, a process of the prefix.
held_program() {
    local environ
    for environ in /proc/[0-9]*/environ; do
        grep -qzx "WINEPREFIX=$prefix" "$environ" 2>/dev/null &&
            tr '\0' ' ' <"${environ%/environ}/cmdline" 2>/dev/null | grep -qF 'show arguments.exe held' &&
            ! grep -qF exit_code "${environ%/environ}/cmdline" 2>/dev/null &&
            echo "${environ#/proc/}" | cut -d/ -f1
    done | head -n 1
}
program_pid=$(held_program)
[ -n "$program_pid" ] || fail "the held program's process is not to be found"
launcher_pid=$(pgrep -P "$runner" | head -n 1)
[ -n "$launcher_pid" ] && grep -qF exit_code "/proc/$launcher_pid/cmdline" ||
    fail "the runner's child is not the launcher: $(tr '\0' ' ' <"/proc/$launcher_pid/cmdline" 2>/dev/null)"
kill -KILL "$launcher_pid"
wait "$runner"
status=$?
[ "$status" -eq 125 ] || fail "the launcher killed: status $status, not 125"
[ "$(cat "$work/err")" = "run-under-wine: the exit code of Z:${work//\//\\}\\show arguments.exe is not known" ] ||
    fail "the launcher killed: standard error says [$(cat "$work/err")]"
wait_until test ! -e "/proc/$program_pid" ||
    fail "the program outlived its launcher by ten minutes: $(tr '\0' ' ' <"/proc/$program_pid/cmdline")"
echo "ok: the launcher killed ends the program, and the runner says the code is not known"
echo "passed: the launcher's arguments, status, refusal and end"
