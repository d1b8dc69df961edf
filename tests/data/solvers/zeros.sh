#!/bin/sh
# Fake solver that answers every column of every subproblem with 0: a valid
# answer that chooses nothing.
for f in subP_*.cplex; do
  sed -n 's/^0 <= \([^ ]*\) <= 1 $/\1\t0.000000/p' "$f"
done > integerized_zeros
