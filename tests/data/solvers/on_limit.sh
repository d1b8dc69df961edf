#!/bin/sh
# Fake solver that stops on its time limit: a valid answer in which the
# first person takes the first detection alone (its IN, OUT and STATIC
# columns at 1, every other column at 0), tarnwell's closing line with a
# gap, and its status 3. Records its arguments.
echo "$@" >> args.log
awk 'FNR == 1 { first = (FILENAME == "subP_0.cplex") }
     first && /^INCon/ { for (i = 3; i < NF - 1; i++) if ($i != "+") n++ }
     first && /^INCon0:/ { code = $3; sub(/[0-9]+$/, "", code) }
     /^0 <= / { names[++k] = $3 }
     END { for (i = 1; i <= k; i++) {
             v = (names[i] == (code "0")) || (names[i] == (code n)) ||
                 (names[i] == (code (2 * n)))
             printf "%s\t%s\n", names[i], v ? "1.000000" : "0.000000" } }' \
  subP_*.cplex > integerized_zeros
echo "result objective -2.30259 bound -4 gap 4 answer integer"
exit 3
