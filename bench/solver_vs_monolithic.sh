#!/usr/bin/env bash
# Compares tarnwell with a monolithic MIP solve by glpsol on random
# multi-commodity flow problems of growing size (4 to 96 subproblems), and
# prints one table row per size: the sizes, both wall times, their ratio and
# both objectives (tarnwell's from "integerized_zeros", glpsol's MIP value).
#
#   bench/solver_vs_monolithic.sh [build-dir] [sizes...]
#
# The build directory (default: build) must hold tarnwell and
# gen_blockangular; every problem is generated into a fresh temporary
# directory, which is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(4 8 16 32 64 96)
tarnwell="$build/solver/tarnwell"
gen="$build/tools/gen_blockangular"
for prog in "$tarnwell" "$gen"; do
  [ -x "$prog" ] || { echo "missing $prog: build first" >&2; exit 1; }
done
command -v glpsol >/dev/null || { echo "glpsol not found (glpk-utils)" >&2; exit 1; }

now() { date +%s.%N; }

# Sum of cost * value over a solution file ("name<TAB>value" lines), with
# the costs taken from the objective of the master file.
objective_of() {
  awk '
    FNR == NR {
      if ($0 ~ /^Subject To/) in_obj = 0
      if ($0 ~ /obj:/) { in_obj = 1; sub(/.*obj:/, "") }
      if (in_obj) {
        n = split($0, t, " ")
        for (i = 1; i + 2 <= n; i += 3) cost[t[i + 2]] = (t[i] == "-" ? -t[i + 1] : t[i + 1])
      }
      next
    }
    { total += cost[$1] * $2 }
    END { printf "%.2f", total }
  ' "$1" "$2"
}

printf '%5s %6s %7s %8s %10s %10s %7s %12s %12s\n' \
  subs rows cols nodes tarnwell_s glpsol_s ratio tarnwell_obj glpsol_obj
for k in "${sizes[@]}"; do
  nodes=$((10 + k / 4))
  arcs=$((3 * nodes))
  dir=$(mktemp -d)
  "$gen" "$dir" "$k" "$nodes" "$arcs" "$k"
  t0=$(now)
  (cd "$dir" && "$OLDPWD/$tarnwell" -g guide_file -q --no-timing >tarnwell.log 2>&1) ||
    echo "tarnwell failed for $k subproblems, see $dir/tarnwell.log" >&2
  t1=$(now)
  glpsol --lp "$dir/monolithic.cplex" -o "$dir/glpsol.out" >"$dir/glpsol.log" 2>&1
  t2=$(now)
  tw=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  gw=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.3f", b - a }')
  ratio=$(awk -v a="$tw" -v b="$gw" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  tobj="-"
  [ -f "$dir/integerized_zeros" ] && tobj=$(objective_of "$dir/master.cplex" "$dir/integerized_zeros")
  gobj=$(awk '/^Objective:/ { printf "%.2f", $4 }' "$dir/glpsol.out")
  rows=$(grep -c '^ cap' "$dir/master.cplex")
  cols=$((k * (arcs + 1)))
  printf '%5d %6d %7d %8d %10s %10s %7s %12s %12s\n' \
    "$k" "$rows" "$cols" "$nodes" "$tw" "$gw" "$ratio" "$tobj" "${gobj:--}"
  rm -rf "$dir"
done
