#!/usr/bin/env bash
# tarnwell on OR-Library generalized assignment files (minimisation form):
# every problem of each file given is turned into a block-angular problem
# (bench/gap_to_blocks.py: one knapsack per agent, the assignment rows in
# the master) and solved RUNS times; one row per problem with the relaxed
# objective (the Dantzig-Wolfe bound with integer knapsacks), the integer
# answer, the closing line's gap and kind of answer, the wall time, and how
# many runs wrote
# the same answer file as the first.
#
#   bench/gap_instances.sh [--build DIR] [--runs N] GAPFILE...
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
runs=3
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--build DIR] [--runs N] GAPFILE..." >&2; exit 2; }
tarnwell=$(cd "$build" && pwd)/solver/tarnwell
[ -x "$tarnwell" ] || { echo "missing $tarnwell: build first" >&2; exit 1; }
work=$(mktemp -d /tmp/gap_instances_XXXXXX)
trap 'rm -rf "$work"' EXIT
printf "%-10s %3s %12s %12s %9s %10s %8s %6s\n" file problem relaxed integer gap answer seconds same
for file in "$@"; do
  count=$(awk 'NR == 1 {print $1; exit}' "$file")
  for k in $(seq 1 "$count"); do
    d="$work/$(basename "$file" .txt)_$k"
    python3 bench/gap_to_blocks.py "$file" "$k" "$d"
    same=0
    for r in $(seq 1 "$runs"); do
      rm -f "$d"/integerized_zeros "$d"/relaxed_solution
      t0=$(date +%s.%N)
      (cd "$d" && "$tarnwell" -g guide_file > run.out 2>&1) || true
      t1=$(date +%s.%N)
      if [ "$r" -eq 1 ]; then
        cp "$d/integerized_zeros" "$d/first" 2>/dev/null || true
        secs=$(echo "$t1 $t0" | awk '{printf "%.3f", $1 - $2}')
      fi
      cmp -s "$d/integerized_zeros" "$d/first" && same=$((same + 1))
    done
    relaxed=$(awk '/####  Master objective value =/ {print $NF}' "$d/run.out")
    read -r _ _ integer _ bound _ gap _ kind < <(grep '^result objective' "$d/run.out" || echo "- - - - - - - - -")
    printf "%-10s %3s %12s %12s %9s %10s %8s %4s/%s\n" "$(basename "$file")" "$k" \
      "${relaxed:--}" "$integer" "$gap" "$kind" "$secs" "$same" "$runs"
  done
done
