#!/usr/bin/env bash
# A hid.dll and a setupapi.dll planted in the program's folder, and Wine told
# to prefer a native DLL of those names to its own (WINEDLLOVERRIDES=...=n,b),
# as a planted one would be preferred on Windows. A program importing both
# the usual way must load the plants (else this test shows nothing); hidtally
# must not, and must report as usual. So must a copy of hidtally in which the
# lookup of SetDefaultDllDirectories fails, as on XP, Vista and 7 without
# KB2533623, run from a current directory that holds plants too.
# And a DLL loaded later by bare name, as a system DLL may load one, is not
# taken from the current directory once the search is restricted.
#   planted_hid_dll.sh hidtally.exe planted.dll unprotected.exe probe.exe
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$here/../../windows/run-under-wine"
program=$1 planted=$2 control=$3 probe=$4
dlls=(hid.dll setupapi.dll)

fail() { echo "FAIL: $*" >&2; exit 1; }

folder=$(mktemp -d) current=$(mktemp -d)
trap 'rm -rf "$folder" "$current"' EXIT
for dll in "${dlls[@]}"; do cp "$planted" "$folder/$dll" && cp "$planted" "$current/$dll"; done
cp "$program" "$folder/hidtally.exe"
cp "$control" "$folder/unprotected.exe"
export WINEDLLOVERRIDES="hid,setupapi=n,b"

# shellcheck disable=SC2012,SC2018,SC2019 # ls of names the build or the kernel made, which have no newline; the names are ASCII; the names are ASCII
loaded() { ls "$folder" "$current" | sed -n 's/-planted-loaded$//p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' '; }
clear_markers() { rm -f "$folder"/*-planted-loaded "$current"/*-planted-loaded; }

"$run" "$folder/unprotected.exe" || fail "the unprotected program failed: status $?"
[ "$(loaded)" = "hid.dll setupapi.dll " ] ||
    fail "a program importing HID and SetupAPI the usual way loaded [$(loaded)], not both plants"
clear_markers

"$here/../end_to_end.sh" "$folder/hidtally.exe" japanese || fail "hidtally did not report as usual"
[ -z "$(loaded)" ] || fail "hidtally loaded the planted $(loaded)"

# The call's name, the one place the program names it, made one that no
# Windows has.
perl -0777 -pe 's/SetDefaultDllDirectories\0/SetDefaultDllDirectoriez\0/g or die' \
    "$folder/hidtally.exe" >"$folder/old-windows.exe" ||
    fail "hidtally.exe does not name SetDefaultDllDirectories"
(cd "$current" && "$here/../end_to_end.sh" "$folder/old-windows.exe" japanese) ||
    fail "hidtally without SetDefaultDllDirectories did not report as usual"
[ -z "$(loaded)" ] || fail "hidtally without SetDefaultDllDirectories loaded the planted $(loaded)"
# A later load by bare name (library_search_probe). Where
# SetDefaultDllDirectories is missing, the restriction's SetDllDirectoryW(L"")
# cannot be shown here: Wine 8 takes an empty DLL directory for none and
# keeps the current directory in the search, so the probe finds the plant
# there with the call as without it; the calls themselves are held by
# LibrarySearch.* in hidtally_tests.
cp "$planted" "$current/hidtally-probe.dll"
cp "$probe" "$folder/probe.exe"
found=$(cd "$current" && "$run" "$folder/probe.exe" --unrestricted hidtally-probe.dll)
[ $? -eq 3 ] || fail "an unrestricted load by bare name did not find the plant in the current directory"
found=$(cd "$current" && "$run" "$folder/probe.exe" hidtally-probe.dll)
status=$?
[ "$status" -eq 0 ] || fail "after the restriction, a load by bare name found $found (status $status)"
echo "passed: the planted DLLs were loaded by the unprotected program only, and by bare name only without the restriction"
