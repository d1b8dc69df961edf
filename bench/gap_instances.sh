#!/usr/bin/env bash
# tarnwell on OR-Library generalized assignment files (minimisation form),
# side by side with cbc on the same problem as one binary program: every
# problem of each file given is turned into a block-angular problem
# (bench/gap_to_blocks.py: one knapsack per agent, the assignment rows in
# the master, and whole.lp for cbc) and solved RUNS times by tarnwell and
# once by cbc, both on the same CPUs (taskset). One row per problem:
# tarnwell's wall time, nodes, answer, gap and kind of answer from its
# closing line, how many runs wrote the same answer file as the first,
# cbc's wall time and answer ("*" when cbc did not prove it optimal), and
# the known optimum or best known value (../shared/data/gap). The totals
# say how many answers are proven and equal to the known value, how many
# are within 1% of it, and both solvers' total times.
#
#   bench/gap_instances.sh [--build DIR] [--runs N] [--cpus LIST]
#                          [--limit SECONDS] [--no-cbc] GAPFILE...
#
# --limit gives both solvers that many seconds (tarnwell's --time-limit,
# cbc's sec). cbc comes from Debian's coinor-cbc (apt-get install
# coinor-cbc); without it, or with --no-cbc, its columns show "-".
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
runs=1
cpus=""
limit=""
use_cbc=1
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --no-cbc) use_cbc=0; shift ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--build DIR] [--runs N] [--cpus LIST] [--limit S] [--no-cbc] GAPFILE..." >&2; exit 2; }
tarnwell=$(cd "$build" && pwd)/solver/tarnwell
[ -x "$tarnwell" ] || { echo "missing $tarnwell: build first" >&2; exit 1; }
if [ "$use_cbc" -eq 1 ] && ! command -v cbc >/dev/null; then
  echo "cbc not found (Debian package coinor-cbc): its columns stay empty" >&2
  use_cbc=0
fi
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
tw_limit=()
cbc_limit=()
[ -n "$limit" ] && tw_limit=(--time-limit "$limit") && cbc_limit=(sec "$limit")
known_values=$(dirname "$(realpath "$1")")/reference_values.csv
work=$(mktemp -d /tmp/gap_instances_XXXXXX)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# Known optimum or best known value of problem $2 of file $1 (minimisation).
known() {
  [ -f "$known_values" ] || { echo "-"; return; }
  awk -F, -v f="$1" -v k="$2" '$1 == f && $2 == k {print $8; found = 1}
    END {if (!found) print "-"}' "$known_values"
}

printf "%-6s %3s | %8s %6s %8s %9s %10s %5s | %8s %9s | %8s\n" \
  file prob tw_s nodes tw_obj tw_gap answer same cbc_s cbc_obj known
tw_total=0; cbc_total=0; count=0; proven_equal=0; within=0; cbc_within=0
for file in "$@"; do
  name=$(basename "$file" .txt)
  problems=$(awk 'NR == 1 {print $1; exit}' "$file")
  for k in $(seq 1 "$problems"); do
    d="$work/${name}_$k"
    python3 bench/gap_to_blocks.py "$file" "$k" "$d"
    same=0
    for r in $(seq 1 "$runs"); do
      rm -f "$d"/integerized_zeros "$d"/relaxed_solution
      t0=$(now)
      (cd "$d" && "${pin[@]}" "$tarnwell" -g guide_file "${tw_limit[@]}" > run.out 2>&1) || true
      t1=$(now)
      if [ "$r" -eq 1 ]; then
        cp "$d/integerized_zeros" "$d/first" 2>/dev/null || true
        secs=$(echo "$t1 $t0" | awk '{printf "%.3f", $1 - $2}')
      fi
      cmp -s "$d/integerized_zeros" "$d/first" && same=$((same + 1))
    done
    read -r _ _ obj _ _ _ gap _ kind _ nodes < <(grep '^result objective' "$d/run.out" || echo "- - - - - - - - - - -")
    cbc_secs=-; cbc_obj=-
    if [ "$use_cbc" -eq 1 ]; then
      t0=$(now)
      (cd "$d" && "${pin[@]}" cbc whole.lp "${cbc_limit[@]}" solve quit > cbc.out 2>&1) || true
      t1=$(now)
      cbc_secs=$(echo "$t1 $t0" | awk '{printf "%.3f", $1 - $2}')
      cbc_obj=$(awk '/^Objective value:/ {printf "%.0f", $3}' "$d/cbc.out")
      grep -q "Result - Optimal solution found" "$d/cbc.out" || cbc_obj="${cbc_obj:-none}*"
      cbc_total=$(echo "$cbc_total $cbc_secs" | awk '{print $1 + $2}')
    fi
    best=$(known "$name" "$k")
    tw_total=$(echo "$tw_total $secs" | awk '{print $1 + $2}')
    count=$((count + 1))
    verdict=$(awk -v o="$obj" -v g="$gap" -v b="$best" -v c="${cbc_obj%\*}" -v kind="$kind" 'BEGIN {
      e = (kind == "integer" && g == 0 && o == b) ? 1 : 0
      w = (kind == "integer" && b != "-" && o <= b * 1.01) ? 1 : 0
      cw = (c != "-" && c != "none" && b != "-" && c <= b * 1.01) ? 1 : 0
      print e, w, cw}')
    read -r e w cw <<< "$verdict"
    proven_equal=$((proven_equal + e)); within=$((within + w)); cbc_within=$((cbc_within + cw))
    printf "%-6s %3s | %8s %6s %8s %9s %10s %3s/%s | %8s %9s | %8s\n" "$name" "$k" \
      "$secs" "${nodes:--}" "$obj" "$gap" "$kind" "$same" "$runs" "$cbc_secs" "$cbc_obj" "$best"
  done
done
echo "problems $count: tarnwell proven and equal to the known value $proven_equal," \
  "within 1% of it $within; cbc within 1% $cbc_within"
echo "total seconds: tarnwell $tw_total, cbc $cbc_total" |
  awk -v c="$cbc_total" -v t="$tw_total" '{print $0 (c > 0 ? sprintf(" (tarnwell/cbc %.3f)", t / c) : "")}'
