#!/usr/bin/env bash
# A 32-bit ARM program that an ARMv6 processor runs (ARM1176: Raspberry Pi 1,
# Zero, Zero W): its ELF attributes say ARMv6 or earlier and no Thumb-2, and
# its code holds no instruction that came after ARMv6. PROGRAM is the
# unstripped program: only its mapping symbols tell the disassembler ARM code
# from Thumb code and from the data among them, which read as instructions
# of any kind (the stripped program shows a movweq that is a literal).
#   armv6_code.sh PROGRAM OBJDUMP
set -uo pipefail
program=$1 objdump=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# ARMv6T2, ARMv7 and later: Thumb-2 and its IT blocks, and the ARM
# instructions those architectures added, each also with a condition.
later='(movw|movt|dmb|dsb|isb|ubfx|sbfx|bfi|bfc|mls|sdiv|udiv|cbz|cbnz|rbit|ldrt|strht|ldrht|ldrsbt|ldrsht|pli|dbg|sev|wfe|wfi|yield)(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?|it[te]{0,3}'

check() {  # FILE WHAT
    local file=$1 what=$2 attributes arch thumb instructions found
    attributes=$(readelf -A "$file")
    arch=$(sed -n 's/^ *Tag_CPU_arch: *//p' <<<"$attributes")
    case $arch in
        Pre-v4 | v4 | v4T | v5T | v5TE | v5TEJ | v6 | v6KZ | v6K) ;;
        *) fail "$what: Tag_CPU_arch is '$arch', not ARMv6 or earlier" ;;
    esac
    thumb=$(sed -n 's/^ *Tag_THUMB_ISA_use: *//p' <<<"$attributes")
    [ "$thumb" != Thumb-2 ] || fail "$what: Tag_THUMB_ISA_use is Thumb-2"
    "$objdump" -d --no-show-raw-insn "$file" | awk '$1 ~ /^[0-9a-f]+:$/ { print $2 }' |
        sed 's/\..*//' >"$work/mnemonics"
    instructions=$(wc -l <"$work/mnemonics")
    [ "$instructions" -gt 1000 ] || fail "$what: only $instructions instructions disassembled"
    found=$(grep -xE "$later" "$work/mnemonics" | sort | uniq -c | tr -s ' \n' ' ')
    if [ -n "$found" ]; then
        fail "$what: instructions newer than ARMv6:$found"
    else
        echo "$what: Tag_CPU_arch $arch, Thumb use '${thumb:-none}', $instructions instructions, none newer than ARMv6"
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapping=$(readelf -sW "$program" | awk '$8 ~ /^\$[at](\.|$)/' | wc -l)
if [ "$mapping" -gt 0 ]; then
    check "$program" "$(basename "$program")"
else
    fail "$program has no mapping symbols: give the unstripped program"
fi
[ "$failures" -eq 0 ]
