#!/usr/bin/env bash
# Prints, once more, what each failed test of the last ctest run in the build folder $1 printed.
# A run of thousands of tests prints a failure's output where it happened, far above the end of the
# log; a log cut to its last lines (as CI shows it) would otherwise name the test and nothing else.
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
failed=$1/Testing/Temporary/LastTestsFailed.log
[ -f "$log" ] && [ -f "$failed" ] || exit 0
echo
echo "=== The output of each failed test, again ==="
# LastTestsFailed.log lists "number:name"; LastTest.log holds every test's section, from its
# "n/m Test: name" line to its '"name" end time' line.
awk 'NR == FNR { want[substr($0, index($0, ":") + 1)] = 1; next }
/^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); on = (name in want) }
on { print }
on && /^"[^"]*" end time:/ { on = 0 }' "$failed" "$log"
