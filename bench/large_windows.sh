#!/usr/bin/env bash
# tarnwell on single large windows of a generated scene.
#
#   bench/large_windows.sh [--build DIR] [--cpus LIST] [--budget S]
#                          [--cameras N] [--people N] [--caps A,B,...]
#                          [-- MVTRACKER_OPTION...]
#
# scenegen makes a 300-frame scene at 5 frames per second; for every cap,
# mvtracker writes the first window of that many detections at most (a
# stand-in solver keeps the window's files and stops the tracker), and tarnwell solves it on the given CPUs with --time-limit
# budget. One row per cap: detections, the LP files' size, the wall time,
# the peak memory, and the closing line's objective, bound, gap and answer
# kind. Options after "--" go to mvtracker.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
cpus=""
budget=60
cameras=4
people=10
caps="200,500,1000"
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --budget) budget=$2; shift 2 ;;
    --cameras) cameras=$2; shift 2 ;;
    --people) people=$2; shift 2 ;;
    --caps) caps=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
for prog in solver/tarnwell tracker/mvtracker tools/scenegen; do
  [ -x "$build/$prog" ] || { echo "missing $build/$prog: build first" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

work=$(mktemp -d /tmp/large_windows_XXXXXX)
trap 'rm -rf "$work"' EXIT
cat > "$work/capture.sh" <<'SH'
#!/bin/sh
# Keeps the first window's files and stops the tracker: later windows are
# not wanted.
mkdir first && cp guide_file master.cplex subP_*.cplex first/
kill -TERM "$PPID"
exit 3
SH
chmod +x "$work/capture.sh"
"$build/tools/scenegen" --out "$work/" --name scene --cameras "$cameras" \
  --people "$people" --frames 300 --fps 5 --seed 1 > /dev/null

printf "%6s %5s %7s | %8s %8s | %15s %15s %9s %10s\n" \
  cap dets LP_MB wall_s peak_MB objective bound gap answer
IFS=, read -r -a list <<< "$caps"
for cap in "${list[@]}"; do
  dir="$work/cap$cap"
  mkdir -p "$dir"
  cp "$work"/scene_*.txt "$dir/"
  # Frames 0 to 300 in one window at most: the cap alone decides its size.
  "$build/tracker/mvtracker" --strict-window-cap --max-window-detections "$cap" "$@" \
    "$dir/" scene "$work/capture.sh" "$cameras" "$people" 3 400 5 300 \
    > "$dir/mvtracker.log" 2>&1 || true
  dets=$(grep -m1 -o 'frames [0-9]*-[0-9]*, [0-9]* detections' "$dir/mvtracker.log" |
         awk '{ print $3 }')
  win="$dir/first"
  mb=$(du -cb "$win"/*.cplex | awk 'END { printf "%.1f", $1 / 1e6 }')
  ( cd "$win" && /usr/bin/time -v -o time.txt "${pin[@]}" "$build/solver/tarnwell" \
      -g guide_file --time-limit "$budget" > tarnwell.out 2>&1 || true )
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
           for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s }' "$win/time.txt")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$win/time.txt")
  read -r obj bound gap kind < <(awk '/^result objective/ { print $3, $5, $7, $9 }' "$win/tarnwell.out")
  printf "%6s %5s %7s | %8s %8s | %15s %15s %9s %10s\n" \
    "$cap" "${dets:--}" "$mb" "$wall" "$peak" "${obj:--}" "${bound:--}" "${gap:--}" "${kind:--}"
  rm -rf "$dir"
done
