#!/usr/bin/env bash
# A hid.dll planted in the program's folder, and Wine told to prefer a native
# hid.dll to its own (WINEDLLOVERRIDES=hid=n,b), as a planted one would be
# preferred on Windows. A program importing HID the usual way must load the
# plant (else this test shows nothing); hidtally must not, and must report
# as usual.
#   planted_hid_dll.sh hidtally.exe hid.dll unprotected.exe
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$here/../../windows/run-under-wine"
program=$1 planted=$2 control=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$planted" "$folder/hid.dll"
cp "$program" "$folder/hidtally.exe"
cp "$control" "$folder/unprotected.exe"
marker="$folder/hid-planted-loaded"
export WINEDLLOVERRIDES=hid=n,b

"$run" "$folder/unprotected.exe" || fail "the unprotected program failed: status $?"
[ -e "$marker" ] || fail "even a program importing HID the usual way did not load the planted hid.dll"
rm -f "$marker"

"$here/../end_to_end.sh" "$folder/hidtally.exe" japanese || fail "hidtally did not report as usual"
[ ! -e "$marker" ] || fail "hidtally loaded the hid.dll planted beside it"
echo "passed: the planted hid.dll was loaded by the unprotected program only"
