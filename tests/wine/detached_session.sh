#!/usr/bin/env bash
# A program's output read through a pipe ends when the program ends, even
# when the program was the first in its prefix and another program keeps
# the prefix's session running: the session that windows/run-under-wine
# starts holds none of the caller's descriptors. The programs are Wine's
# cmd, each waiting on a line of its standard input, in a prefix of the
# test's own in which no session runs yet.
#   detached_session.sh
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$here/../../windows/run-under-wine"
fail() { echo "FAIL: $*" >&2; exit 1; }

template=$("$here/prefix-template") || fail "no prefix template"
work=$(mktemp -d)
prefix="$work/prefix"
end() {
    exec 7>&- 8>&-
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1
    rm -rf "$work"
}
trap end EXIT
cp -a "$template" "$prefix"
export HIDTALLY_WINEPREFIX="$prefix"
cmd="$prefix/drive_c/windows/system32/cmd.exe"
mkfifo "$work/first.in" "$work/second.in"

# shellcheck source=wait-until
. "$here/wait-until"
# Waits until FILE holds TEXT.
wait_for() {
    local file=$1 text=$2 what=$3
    wait_until grep -q "$text" "$file" 2>/dev/null ||
        fail "$what: not seen in ten minutes; $file holds [$(cat "$file" 2>/dev/null)]"
}

# The first program: its output through a pipe, the pipe's end marked.
{
    "$run" "$cmd" /c "echo first& set /p line=" <"$work/first.in" 2>&1 | cat >"$work/first.out"
    touch "$work/first.read"
} &
exec 7>"$work/first.in"
wait_for "$work/first.out" first "the first program's output"

# The second, which keeps the session running until its input ends.
"$run" "$cmd" /c "echo second& set /p line=" <"$work/second.in" >"$work/second.out" 2>&1 7>&- &
second=$!
exec 8>"$work/second.in"
wait_for "$work/second.out" second "the second program's output"

# The first program ends; its pipe must end with it, while the second runs.
exec 7>&-
wait_until test -e "$work/first.read"
kill -0 "$second" 2>/dev/null || fail "the second program ended before the first one's pipe: the test shows nothing"
[ -e "$work/first.read" ] ||
    fail "the first program's pipe was still open ten minutes after its input ended, while another program ran in its prefix"
exec 8>&-
wait "$second" || fail "the second program failed: status $?"
echo "passed: the first program's pipe ended with it, while another program ran in the prefix's session"
