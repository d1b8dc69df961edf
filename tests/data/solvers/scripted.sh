#!/bin/sh
# Fake solver driven by files in its working directory. On its n-th run it
# first keeps a copy of the result file of camera 1 as it stands (before_n),
# then runs run_n.sh if there is one (which may fail the run in its own
# way), and finally gives answer.txt as its integer answer.
n=$(cat runs.count 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" > runs.count
if [ -f result_MV_seq_1.txt ]; then cp result_MV_seq_1.txt "before_$n"; fi
if [ -f "run_$n.sh" ]; then . "./run_$n.sh"; fi
cp answer.txt integerized_zeros
