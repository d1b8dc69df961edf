#!/usr/bin/env bash
# Whole runs of mvtracker with tarnwell on generated rigs, against real time.
#
#   bench/rig_runs.sh [--build DIR] [--cpus LIST] [--scenes NAME,NAME...]
#                     [--window-limit S] [--run-limit S] [--frames N]
#                     [--keep DIR] [-- MVTRACKER_OPTION...]
#
# For every scene, scenegen makes the detection files and the truth, and
# mvtracker runs the whole sequence on the given CPUs (taskset), each
# window's solver given --window-limit seconds (mvtracker's
# --solver-time-limit). A run still going after --run-limit seconds is
# stopped (SIGTERM; the result files are then those of the last finished
# window). One row per scene: the sequence's length in seconds at its frame
# rate, the run's wall time and their ratio (above 1: faster than the
# cameras), the windows solved and proven optimal, solved but not proven
# (with the worst gap), failed, the run's peak memory (peak_MB: its
# largest process; total_MB: all its processes together, sampled) and
# trackscore's IDF1 and MOTA over all cameras. Options after
# "--" go to mvtracker (for example --strict-window-cap).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
cpus=""
scenes="sample,c3p3,c4p10,c7p20"
window_limit=60
run_limit=3600
frames=""
keep=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --scenes) scenes=$2; shift 2 ;;
    --window-limit) window_limit=$2; shift 2 ;;
    --run-limit) run_limit=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
for prog in solver/tarnwell tracker/mvtracker tools/scenegen tools/trackscore; do
  [ -x "$build/$prog" ] || { echo "missing $build/$prog: build first" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# A process and all its descendants, and their resident memory in kB.
descendants() {
  local child
  echo "$1"
  for child in $(cat /proc/"$1"/task/*/children 2> /dev/null); do
    descendants "$child"
  done
}
tree_rss() {
  local sum=0 pid kb
  for pid in $(descendants "$1"); do
    kb=$(awk '/^VmRSS:/ { print $2 }' /proc/"$pid"/status 2> /dev/null || true)
    sum=$((sum + ${kb:-0}))
  done
  echo "$sum"
}

# name: cameras people frames fps seed | nObj RecoverFrames maxspeed
# maxspeed3D Nframes. "sample" is the bundled scene.
declare -A scene_of=(
  [sample]="3 3 40 5 - | 3 3 400 5 6"
  [c3p3]="3 3 200 5 3 | 3 3 400 5 6"
  [c4p10]="4 10 300 5 1 | 10 3 400 5 6"
  [c7p20]="7 20 300 5 1 | 20 3 400 5 6"
)

if [ -n "$keep" ]; then
  mkdir -p "$keep"
  work=$(cd "$keep" && pwd)
else
  work=$(mktemp -d /tmp/rig_runs_XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

printf "%-7s %4s %4s %6s %7s %9s %7s | %6s %8s %9s %6s | %8s %8s %6s %6s\n" \
  scene cams objs frames "real_s" "wall_s" "x real" proven unproven worst_gap failed peak_MB total_MB idf1 mota
IFS=, read -r -a names <<< "$scenes"
for name in "${names[@]}"; do
  params=${scene_of[$name]:-}
  [ -n "$params" ] || { echo "unknown scene $name" >&2; exit 2; }
  read -r cams people nframes fps seed _ nobj recover speed speed3d window <<< "$params"
  [ -n "$frames" ] && [ "$name" != sample ] && nframes=$frames
  dir="$work/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ "$name" = sample ]; then
    cp examples/sample/sample_*.txt "$dir/"
    base=sample
  else
    base=scene
    "$build/tools/scenegen" --out "$dir/" --name "$base" --cameras "$cams" \
      --people "$people" --frames "$nframes" --fps "$fps" --seed "$seed" > /dev/null
  fi
  rc=0
  /usr/bin/time -v -o "$dir/time.txt" timeout -s TERM "$run_limit" \
    "${pin[@]}" "$build/tracker/mvtracker" --solver-time-limit "$window_limit" "$@" \
    "$dir/" "$base" "$build/solver/tarnwell" "$cams" "$nobj" "$recover" \
    "$speed" "$speed3d" "$window" > "$dir/mvtracker.log" 2> "$dir/mvtracker.err" &
  run=$!
  # With several windows solved at once the run's memory is that of all
  # its processes together: sampled five times a second.
  total=0
  while kill -0 "$run" 2> /dev/null; do
    now=$(tree_rss "$run")
    [ "$now" -gt "$total" ] && total=$now
    sleep 0.2
  done
  wait "$run" || rc=$?
  total=$((total / 1024))
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
           for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.1f", s }' "$dir/time.txt")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' "$dir/time.txt")
  real=$(awk -v f="$nframes" -v r="$fps" 'BEGIN { printf "%.1f", f / r }')
  # The progress lines on standard error tell each window's outcome.
  solved=$(grep -c '^window .*, solved in ' "$dir/mvtracker.err" || true)
  unproven=$(grep -c '^window .*, solved in .*not proven optimal' "$dir/mvtracker.err" || true)
  proven=$((solved - unproven))
  failed=$(grep -c '^window .*failed after' "$dir/mvtracker.err" || true)
  worst=$({ grep -o 'not proven optimal (gap [^)]*)' "$dir/mvtracker.err" || true; } |
          awk '{ g = $5; sub(/\)/, "", g); if (g == "not") next;
                 if (g == "inf" || g + 0 > w) w = g } END { print (w == "" ? "-" : w) }')
  idf1=- mota=-
  if [ -f "$dir/result_MV_${base}_1.txt" ]; then
    "$build/tools/trackscore" "$dir" "$base" > "$dir/score.txt" 2>&1 || true
    idf1=$(awk '$1 == "overall" { print $7 }' "$dir/score.txt")
    mota=$(awk '$1 == "all" { print $7 }' "$dir/score.txt")
  fi
  note=""
  [ "$rc" -eq 124 ] && note=" (stopped at the run limit, frame $(grep -o 'frames [0-9]*-[0-9]*' "$dir/mvtracker.err" | tail -1 | cut -d- -f2) of $nframes)"
  printf "%-7s %4s %4s %6s %7s %9s %7s | %6s %8s %9s %6s | %8s %8s %6s %6s%s\n" \
    "$name" "$cams" "$nobj" "$nframes" "$real" "$wall" \
    "$(awk -v a="$real" -v b="$wall" 'BEGIN { printf "%.3g", a / (b > 0 ? b : 0.1) }')" \
    "$proven" "$unproven" "$worst" "$failed" "$peak" "$total" "${idf1:--}" "${mota:--}" "$note"
done
