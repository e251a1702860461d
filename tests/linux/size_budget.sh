#!/usr/bin/env bash
# The shipped Linux program, stripped as the package strips it, stays within
# its size budgets: the file, which grows in page steps, and what its code
# and data occupy when loaded (the loadable segments' sizes in memory),
# which grows with every byte the compiler and the linker keep:
#   size_budget.sh PROGRAM STRIP FILE_BUDGET_BYTES LOADED_BUDGET_BYTES FLAGS
# The budgets are of the project's own flags: FLAGS is "own", or the
# caller's flags described, for which the sizes are shown and not judged
# (status 77, a skip).
set -uo pipefail
program=$1 strip=$2 budget=$3 loaded_budget=$4
shift 4
flags="$*"
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$strip" -o "$stripped" "$program" || fail "$strip could not strip $program"
size=$(stat -c %s "$stripped")
loaded=0
while read -r type _ _ _ _ memory _; do
    [ "$type" = LOAD ] && loaded=$((loaded + memory))
done < <(readelf -lW "$stripped" | sed -n 's/^ *\(LOAD .*\)/\1/p')
echo "stripped: $size bytes, budget: $budget bytes; loaded: $loaded bytes, budget: $loaded_budget bytes"
[ "$loaded" -gt 0 ] || fail "readelf showed no loadable segment"
if [ "$flags" != own ]; then
    echo "skipped: the budgets are of the project's own flags, and this build's are $flags"
    exit 77
fi
[ "$size" -le "$budget" ] || fail "$size bytes is over the budget of $budget"
[ "$loaded" -le "$loaded_budget" ] || fail "$loaded bytes loaded is over the budget of $loaded_budget"
