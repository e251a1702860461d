#!/usr/bin/env bash
# The shipped Linux program, stripped as the package strips it, stays within
# its size budget:
#   size_budget.sh PROGRAM STRIP BUDGET_BYTES
set -uo pipefail
program=$1 strip=$2 budget=$3
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
"$strip" -o "$stripped" "$program" || { echo "FAIL: $strip could not strip $program" >&2; exit 1; }
size=$(stat -c %s "$stripped")
echo "stripped: $size bytes, budget: $budget bytes"
[ "$size" -le "$budget" ] || { echo "FAIL: $size bytes is over the budget of $budget" >&2; exit 1; }
