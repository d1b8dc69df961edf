#!/bin/sh
# Fake solver that stops on its time limit: a valid answer that chooses
# nothing, tarnwell's closing line with a gap, and its status 3. Records its
# arguments.
echo "$@" >> args.log
for f in subP_*.cplex; do
  sed -n 's/^0 <= \([^ ]*\) <= 1 $/\1\t0.000000/p' "$f"
done > integerized_zeros
echo "result objective 0 bound -4 gap 4 answer integer"
exit 3
