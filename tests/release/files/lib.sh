# shellcheck shell=bash
# What the checks of a made release's files share: the release folder and
# what its build information says it was made with, a place to unpack it,
# their pass and fail, and the Debian 13 tools. Sourced by each check of
# tests/release/files, which reads the files of one release and makes none:
#   tests/release/files/SUBJECT [DIR]
# DIR, or HIDTALLY_RELEASE_DIR: a release's files, as scripts/release made
# them (tests/release/check-release keeps its own with HIDTALLY_RELEASE_KEEP).
# Without either the check is skipped (status 77), naming the setting.
# HIDTALLY_RELEASE_TOOLS: the Debian 13 system of tests/release/debian13-tools
# (DIR-tools, beside the release, by default); a check that needs it skips
# without it, naming it, once it has run every check it can.
# shellcheck disable=SC2034 # the names are read by the checks, which source this
# shellcheck source=../../lib/checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../lib/checks.sh"
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
dist=${1:-${HIDTALLY_RELEASE_DIR:-}}
[ -n "$dist" ] || skip "HIDTALLY_RELEASE_DIR names no release folder (tests/release/check-release keeps one with HIDTALLY_RELEASE_KEEP)"
dist=${dist%/}
case $dist in /*) ;; *) [ -n "${1:-}" ] || fail_now "HIDTALLY_RELEASE_DIR is '$dist': an absolute path (ctest runs the tests in their build folder)" ;; esac
[ -d "$dist" ] || { echo "FAIL: $dist is not a folder of release files" >&2; exit 1; }
dist=$(cd "$dist" && pwd)
tools=${HIDTALLY_RELEASE_TOOLS:-$dist-tools}
buildinfo=$(find "$dist" -maxdepth 1 -name 'hidtally-*-buildinfo.txt' | head -n 1)
[ -n "$buildinfo" ] || { echo "FAIL: $dist holds no build information (hidtally-VERSION-buildinfo.txt)" >&2; exit 1; }
# A setting as the build information records it: NAME: VALUE.
recorded() { sed -n "s/^$1: //p" "$buildinfo" | head -n 1; }
version=$(sed -n '1s/^hidtally //p' "$buildinfo")
commit=$(recorded commit)
epoch=$(recorded SOURCE_DATE_EPOCH) epoch=${epoch%% *}
maintainer=$(recorded maintainer)
publisher=$maintainer
[[ ! $maintainer =~ ^(.*[^\ ])\ *\<[^\<\>]*\>$ ]] || publisher=${BASH_REMATCH[1]}
homepage=$(recorded homepage)
case $homepage in https://*) ;; *) homepage="" ;; esac
release_url=$(recorded 'release URL')
# A release of a tag, not a snapshot, gets the manifests of its release URL.
tagged=""
[[ $(recorded tag) != v* ]] || tagged=yes
case $release_url in https://*) ;; *) release_url="" ;; esac
host_arch=amd64
archs=("$host_arch" arm64 armhf)
work=$(mktemp -d "${TMPDIR:-/tmp}/hidtally-release-files.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The zips into $work/unpacked/TARGET, the packages into
# $work/unpacked/deb-ARCH, their gzipped documents unpacked.
unpack() {
    local target arch
    mkdir -p "$work/unpacked"
    for target in win64 win32; do
        unzip -q "$dist/hidtally-$version-$target.zip" -d "$work/unpacked/$target" ||
            fail_now "the $target zip cannot be unpacked"
    done
    for arch in "${archs[@]}"; do
        { dpkg-deb -R "$dist/hidtally_${version}_$arch.deb" "$work/unpacked/deb-$arch" &&
              gunzip -r "$work/unpacked/deb-$arch/usr/share"; } || fail_now "the $arch package cannot be unpacked"
    done
    unpacked=$work/unpacked
}
# Runs COMMAND in the Debian 13 tools system, as the caller (root there, in
# a user namespace of the caller's own: no root needed), with the release
# folder on /checked, tests/release/validators on /opt/checks and $work on
# /tmp. Status 77 where there is no such system.
have_tools() { [ -x "$tools/usr/bin/lintian" ] && [ -d "$tools/checked" ]; }
in_tools() {  # COMMAND...
    have_tools || return 77
    # shellcheck disable=SC2016 # expanded by the shell in the namespace, from its arguments
    unshare --map-root-user --mount sh -c 'mount --bind "$1" "$0/checked" && mount --bind "$2" "$0/opt/checks" &&
        mount --bind "$3" "$0/tmp" && shift 3 && exec /usr/sbin/chroot "$0" "$@"' \
        "$tools" "$dist" "$src/tests/release/validators" "$work" "$@"
}
# The end of a check: status 1 with the count of what failed; 77 where a
# tool it needs was missing (named) and nothing else failed.
tools_missing=""
need_tools() { have_tools || tools_missing="no Debian 13 tools system in $tools (tests/release/debian13-tools, HIDTALLY_RELEASE_TOOLS): $1"; have_tools; }
done_checking() {  # WHAT
    [ "$failures" -eq 0 ] || { echo "$1: $failures checks failed" >&2; exit 1; }
    [ -z "$tools_missing" ] || skip "$tools_missing"
    echo "$1: every check passed"
}
