#!/usr/bin/env bash
# Two tarnwell builds side by side on a set of written windows.
#
#   bench/fixture_windows.sh --build DIR --base DIR [--cpus LIST]
#                            [--limit S] [--scratch DIR] WINDOW_DIR...
#
# Every window directory (a guide_file, master.cplex and subP_<n>.cplex,
# as mvtracker writes them) is copied twice into the scratch directory and
# solved by both builds on the same CPUs (taskset), the base first and the
# build right after, so that each row is a pair of runs on the same load.
# One row per window: both wall times, their ratio (base over build: above
# 1 means the build is faster), both objectives and both gaps from the
# closing "result" line. The totals give both summed times and their ratio,
# how many windows both builds proved optimal (gap 0) and how many
# objectives differ by more than 1e-6 relative; the script exits with 1
# when any objective differs, any gap is not 0 or a run wrote no result.
set -euo pipefail
build=""
base=""
cpus=""
limit=60
scratch=${TMPDIR:-/tmp}/fixture-windows.$$
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --limit) limit=$2; shift 2 ;;
    --scratch) scratch=$2; shift 2 ;;
    -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
    --) shift; break ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ -n "$build" ] && [ -n "$base" ] && [ $# -gt 0 ] || {
  sed -n '2,16p' "$0" >&2
  exit 2
}
tarnwell_of() {
  local dir=$1
  if [ -x "$dir/solver/tarnwell" ]; then echo "$dir/solver/tarnwell"
  elif [ -x "$dir/tarnwell" ]; then echo "$dir/tarnwell"
  else echo "no tarnwell in $dir" >&2; exit 1
  fi
}
new=$(realpath "$(tarnwell_of "$build")")
old=$(realpath "$(tarnwell_of "$base")")
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
mkdir -p "$scratch"

# Solves one copy of the window with one program; prints
# "seconds objective gap" ("- - -" when it wrote no result line).
solve() {
  local prog=$1 src=$2 dir=$3
  rm -rf "$dir"
  cp -r "$src" "$dir"
  local t0 t1 line
  t0=$(date +%s.%N)
  (cd "$dir" && "${pin[@]}" "$prog" -g guide_file --time-limit "$limit" \
      > out.txt 2> err.txt) || true
  t1=$(date +%s.%N)
  line=$(grep -a '^result objective' "$dir/out.txt" | tail -1 || true)
  if [ -z "$line" ]; then
    echo "$(echo "$t1 - $t0" | bc -l) - -"
  else
    echo "$(echo "$t1 - $t0" | bc -l) $(echo "$line" | awk '{print $3, $7}')"
  fi
}

printf '%-10s %8s %8s %7s %18s %18s %6s %6s\n' window base_s build_s ratio \
  base_objective build_objective b_gap gap
rows=$scratch/rows
: > "$rows"
for src in "$@"; do
  name=$(basename "$src")
  read -r ot oo og < <(solve "$old" "$src" "$scratch/$name.base")
  read -r nt no ng < <(solve "$new" "$src" "$scratch/$name.build")
  echo "$name $ot $nt $oo $no $og $ng" >> "$rows"
  awk -v n="$name" -v ot="$ot" -v nt="$nt" -v oo="$oo" -v no="$no" \
      -v og="$og" -v ng="$ng" 'BEGIN {
    printf "%-10s %8.3f %8.3f %7.2f %18s %18s %6s %6s\n", n, ot, nt,
           (nt > 0 ? ot / nt : 0), oo, no, og, ng }'
done
awk '
  { ot += $2; nt += $3; n++
    if ($6 == "0" && $7 == "0") proven++
    if ($4 == "-" || $5 == "-") { bad++; next }
    d = $4 - $5; if (d < 0) d = -d
    s = ($4 < 0 ? -$4 : $4); if (s < 1) s = 1
    if (d > 1e-6 * s) bad++ }
  END {
    printf "total %d windows: base %.2f s, build %.2f s, ratio %.3f\n",
           n, ot, nt, (nt > 0 ? ot / nt : 0)
    printf "proven by both: %d of %d; objectives differing: %d\n",
           proven, n, bad
    exit (bad > 0 || proven < n) ? 1 : 0 }' "$rows"
