#!/usr/bin/env bash
# tarnwell against cbc on first windows of generated tracking scenes.
#
#   bench/tracker_windows.sh [--build DIR] [--cpus LIST] [--limit SECONDS]
#                            [--cases NAME,NAME...] [--budget SECONDS]
#
# For every case a scene is made with scenegen, mvtracker writes its first
# window (a stand-in solver copies the window's files and fails, so the run
# goes on), blocks_to_mip merges the window into one integer program, and
# three solves of the same window are timed on the same CPUs (taskset):
# tarnwell, cbc on the whole MIP, and cbc on its LP relaxation. One row per
# case: sizes, the three wall times, tarnwell's time as a multiple of each
# of cbc's, both integer objectives and whether tarnwell's answer is
# feasible (largest violation). A solve that hits the limit shows "limit".
# With --budget, both solvers get that many seconds instead (tarnwell's
# --time-limit, cbc's sec) and each row gives, for both, the answer's
# objective, the proven lower bound and the relative gap, with the wall time.
# cbc comes from Debian's coinor-cbc; it is needed by this script only.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
cpus=""
limit=600
cases=""
budget=""
while [ $# -gt 0 ]; do
  case $1 in
    --budget) budget=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --cases) cases=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
for prog in solver/tarnwell tracker/mvtracker tools/scenegen tools/blocks_to_mip; do
  [ -x "$build/$prog" ] || { echo "missing $build/$prog: build first" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
command -v cbc >/dev/null || { echo "cbc not found (Debian package coinor-cbc)" >&2; exit 1; }
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# name cameras people frames seed nObj: scenes of 3 and 4 cameras whose first
# windows hold about 40 to 100 detections and 3 to 10 persons.
all_cases="c3p3:3:3:40:3:3 c3p4:3:4:60:7:4 c4p3:4:3:60:3:3 c3p8:3:8:30:11:8
c3p10:3:10:30:12:10 c4p6:4:6:30:13:6 c4p10:4:10:30:14:10"

work=$(mktemp -d /tmp/tracker_windows_XXXXXX)
trap 'rm -rf "$work"' EXIT
cat > "$work/capture.sh" <<'SH'
#!/bin/sh
# Keeps the first window's files and fails, so that the tracker goes on.
[ -d first ] || { mkdir first && cp guide_file master.cplex subP_*.cplex first/; }
exit 3
SH
chmod +x "$work/capture.sh"

now() { date +%s.%N; }
# Runs "$@" with the limit; prints the wall seconds, or "limit".
timed() {
  local t0 t1 rc=0
  t0=$(now)
  timeout "$limit" "${pin[@]}" "$@" > "$work/last.out" 2>&1 || rc=$?
  t1=$(now)
  if [ "$rc" -eq 124 ]; then echo limit; else echo "$t1 $t0" | awk '{printf "%.3f", $1 - $2}'; fi
}
# Three significant digits: the small windows take hundredths of a second.
ratio() { case "$1$2" in *limit*) echo "-" ;; *) echo "$1 $2" | awk '{printf "%.3g", $1 / ($2 > 0 ? $2 : 0.001)}' ;; esac; }

if [ -n "$budget" ]; then
  limit=$((${budget%.*} + 30))
  printf "%-6s %4s %4s %5s | %8s %13s %13s %7s | %8s %13s %13s %7s\n" \
    case cams objs dets tw_s tw_obj tw_bound tw_gap cbc_s cbc_obj cbc_bound cbc_gap
else
printf "%-6s %4s %4s %5s %6s | %9s %9s %9s | %7s %7s | %12s %12s %9s\n" \
  case cams objs dets cols tarnwell cbc_mip cbc_lp "x mip" "x lp" tarnwell_obj cbc_obj violation
fi
for entry in $all_cases; do
  IFS=: read -r name cams people frames seed nobj <<< "$entry"
  if [ -n "$cases" ] && [[ ",$cases," != *",$name,"* ]]; then continue; fi
  d="$work/$name"
  mkdir -p "$d"
  "$build/tools/scenegen" --out "$d/" --name s --cameras "$cams" \
    --people "$people" --frames "$frames" --seed "$seed" > /dev/null
  (cd "$d" && "$build/tracker/mvtracker" "$d/" s "$work/capture.sh" \
     "$cams" "$nobj" 3 400 5 6 > tracker.log 2>&1 || true)
  w="$d/first"
  [ -f "$w/guide_file" ] || { echo "$name: no window was written" >&2; continue; }
  last=$(grep -m1 "Create the input" "$d/tracker.log" | awk '{print $NF}')
  dets=$(cat "$d"/s_*.txt | awk -v e="$last" '/^#F/{f=substr($1,3)+0; next} /^-?[0-9]/{if (f<=e) n++} END{print n+0}')
  cols=$(grep -o ' a[0-9]*' "$w/subP_0.cplex" | sort -u | wc -l)
  "$build/tools/blocks_to_mip" "$w/guide_file" "$w/whole.lp"
  if [ -n "$budget" ]; then
    t_dw=$(cd "$w" && timed "$build/solver/tarnwell" -g guide_file -q --time-limit "$budget")
    read -r _ _ dw_obj _ dw_bound _ dw_gap _ < <(grep '^result objective' "$work/last.out" || echo "- - - - - - - -")
    t_mip=$(timed cbc "$w/whole.lp" sec "$budget" solve quit)
    cbc_obj=$(awk '/^Objective value:/ {print $3}' "$work/last.out")
    cbc_bound=$(awk '/^Lower bound:/ {print $3}' "$work/last.out")
    grep -q "Result - Optimal solution found" "$work/last.out" && cbc_bound=$cbc_obj
    cbc_gap=$(awk -v o="${cbc_obj:-x}" -v b="${cbc_bound:-x}" 'BEGIN {
      if (o == "x" || b == "x") { print "-"; exit }
      d = o < 0 ? -o : o; if (d < 1) d = 1; printf "%.3g", (o - b) / d }')
    printf "%-6s %4s %4s %5s | %8s %13s %13s %7s | %8s %13s %13s %7s\n" \
      "$name" "$cams" "$nobj" "$dets" "$t_dw" "$dw_obj" "$dw_bound" "$dw_gap" \
      "$t_mip" "${cbc_obj:-none}" "${cbc_bound:--}" "$cbc_gap"
    continue
  fi
  t_dw=$(cd "$w" && timed "$build/solver/tarnwell" -g guide_file -q)
  dw_obj="-"; viol="-"
  if [ "$t_dw" != limit ] && [ -f "$w/integerized_zeros" ]; then
    read -r _ dw_obj _ viol _ < <("$build/tools/blocks_to_mip" "$w/guide_file" --evaluate "$w/integerized_zeros")
  fi
  t_mip=$(timed cbc "$w/whole.lp" sec "$limit" solve quit)
  cbc_obj=$(awk '/^Objective value:/ {print $3}' "$work/last.out")
  grep -q "Result - Optimal solution found" "$work/last.out" || cbc_obj="${cbc_obj:--}(not proven)"
  t_lp=$(timed cbc "$w/whole.lp" initialSolve quit)
  printf "%-6s %4s %4s %5s %6s | %9s %9s %9s | %7s %7s | %12s %12s %9s\n" \
    "$name" "$cams" "$nobj" "$dets" "$cols" "$t_dw" "$t_mip" "$t_lp" \
    "$(ratio "$t_dw" "$t_mip")" "$(ratio "$t_dw" "$t_lp")" "$dw_obj" "${cbc_obj:--}" "$viol"
done
