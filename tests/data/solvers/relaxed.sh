#!/bin/sh
# Fake solver that stops after the relaxed answer and succeeds.
# Records how it was started: working directory, arguments, any solution
# file that was already there, the guide file and which of the files it
# lists are present.
{
  echo "cwd=$(pwd -P)"
  echo "argc=$#"
  for a in "$@"; do echo "arg=$a"; done
  for f in integerized_zeros relaxed_solution; do
    if [ -e "$f" ]; then echo "stale=$f"; fi
  done
  if [ -e guide_file ]; then
    echo "guide=$(tr '\n' ' ' < guide_file)"
    while read -r name; do
      if [ -e "$name" ]; then echo "present=$name"; fi
    done < guide_file
  fi
} >> calls.log
# Every column of every subproblem at 0: an answer that chooses nothing.
for f in subP_*.cplex; do
  sed -n 's/^0 <= \([^ ]*\) <= 1 $/\1\t0.000000/p' "$f"
done > relaxed_solution
