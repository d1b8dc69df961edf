#!/bin/sh
# Fake solver that writes a relaxed and an integer answer and succeeds.
# Records how it was started in calls.log.
. "$(dirname "$0")/record_call.sh"
# Every column of every subproblem at 0: an answer that chooses nothing.
for f in subP_*.cplex; do
  sed -n 's/^0 <= \([^ ]*\) <= 1 $/\1\t0.000000/p' "$f"
done > relaxed_solution
cp relaxed_solution integerized_zeros
echo "fake solver: integer answer written"
