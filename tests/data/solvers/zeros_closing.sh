#!/bin/sh
# Fake solver that answers every column with 0, a valid answer that
# chooses nothing, and closes with the line that closing_line.txt in its
# working directory holds, as tarnwell closes with its "result" line.
for f in subP_*.cplex; do
  sed -n 's/^0 <= \([^ ]*\) <= 1 $/\1\t0.000000/p' "$f"
done > integerized_zeros
cat closing_line.txt
