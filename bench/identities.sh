#!/usr/bin/env bash
# How well identities hold, scene by scene, for each way of building the
# window's model and labels.
#
#   bench/identities.sh [--build DIR] [--cpus LIST] [--scenes NAME,...]
#                       [--models NAME,...] [--window-limit S] [--keep DIR]
#
# Scenes: the bundled sample; synthetic scenes from scenegen (c3p3, c3p6,
# c4p10: cameras and persons; c3p6b, c3p6c and c4p10b to c4p10d the same
# with other seeds, to tell a lever from the luck of one scene); scenes cut
# from the public 7-view pedestrian annotations in
# ../shared/data/mvdata/wildtrack or $WILDTRACK (wt3: 3 views, wt7: all 7,
# each 60 frames at 2 fps of an 8 x 8 m area, with 0.15 m noise on the
# ground positions and 10% of the boxes missed; wt3f adds 0.25 m, 15% and a
# false detection in 7% of the view frames; wt3n9 is wt3 with Nframes 9).
# Models:
#   first    --image-only-links --labels-per-camera (the first form)
#   links    ground speed in the link costs, labels per camera
#   labels   one label per person, links by the image alone
#   both     the defaults
#   ground1  the defaults with --ground-error 1
#   graded   the defaults with --graded-ground-links
#   carry    the defaults with --carry-by-position
#   gradedcarry  the defaults with both of those
#   spread   the defaults with --agreement-by-spread
#   spreadgraded  the defaults with --agreement-by-spread --graded-ground-links
#   spreadcarry  the defaults with --agreement-by-spread --carry-by-position
#   cam3d    the defaults with --3d-links-by-camera
#   spreadcam3d  the defaults with --agreement-by-spread --3d-links-by-camera
#   spreadcam3dcarry  spreadcam3d with --carry-by-position
#   spreadcam3d1  spreadcam3d with --ground-error 1
#   all      graded, carry, spread and cam3d together
#   cap1     --ground-error 1 --max-window-detections 200 (for wt3n9)
#   cap2     the defaults with --max-window-detections 200 (longer windows)
#   shared   the defaults with --carry-by-shared-frames (the carry before
#            the motion check)
#   solved   the defaults with --keep-solved-blocks (the blocks as the
#            solver chose them, before the exchange through crossings)
#   sharedsolved  both of those
#   swaps    the defaults with --keep-one-frame-swaps (every detection
#            keeps its block's label)
#   strictended  the defaults with --strict-ended-labels (an ended label
#            continues only within walking reach of the whole distance)
#   recentended  the defaults with --recent-ended-labels-only (no label
#            that ended more than RecoverFrames frames before continues)
#   nojoins  the defaults with --no-block-joins (a block of the window
#            that ended before another began does not lend it its label)
#   before   all three: the identity step without the mending of one-frame
#            swaps and the two ways ended labels continue further
#   onlymend, onlyscatter, onlylate  before with one of the three back
#   once     the defaults with --anchor-hypotheses-once
#   spreadcap1, spreadcam3dcap1  cap1 with spread, with spread and cam3d
#   hyp1, hyp11, hyp12  the defaults with --hypothesis-error 1, 1.1, 1.2
#            (hypotheses priced on a scale of their own instead of the
#            ground error's, 1.5)
# Each run gets one CPU of --cpus; as many runs go at once as CPUs are
# listed. One row per scene and model: trackscore's IDF1, HOTA, AssA and
# identity switches, and bench/identity_figures.py's clashes (a label on
# two persons in one frame), labels per person and the share of a label's
# steps that join two persons.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
cpus=0
scenes="sample,c3p3,c3p6,c4p10,wt3,wt7"
models="first,links,labels,both,ground1"
window_limit=30
keep=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --scenes) scenes=$2; shift 2 ;;
    --models) models=$2; shift 2 ;;
    --window-limit) window_limit=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
for prog in solver/tarnwell tracker/mvtracker tools/scenegen tools/trackscore tools/multiview_import; do
  [ -x "$build/$prog" ] || { echo "missing $build/$prog: build first" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
bench=$(pwd)/bench
wildtrack=${WILDTRACK:-$(pwd)/../shared/data/mvdata/wildtrack}
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  work=$(cd "$keep" && pwd)
else
  work=$(mktemp -d /tmp/identities_XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

# name: how to make it | nCam nObj RecoverFrames maxspeed maxspeed3D Nframes
declare -A scene_of=(
  [sample]="sample | 3 3 3 400 5 6"
  [c3p3]="scenegen 3 3 200 5 3 | 3 3 3 400 5 6"
  [c3p6]="scenegen 3 6 200 5 2 | 3 6 3 400 5 6"
  [c4p10]="scenegen 4 10 100 5 1 | 4 10 3 400 5 6"
  [c3p6b]="scenegen 3 6 200 5 5 | 3 6 3 400 5 6"
  [c4p10b]="scenegen 4 10 100 5 2 | 4 10 3 400 5 6"
  [c3p6c]="scenegen 3 6 200 5 3 | 3 6 3 400 5 6"
  [c4p10c]="scenegen 4 10 100 5 3 | 4 10 3 400 5 6"
  [c4p10d]="scenegen 4 10 100 5 4 | 4 10 3 400 5 6"
  [wt3]="cut 1,2,6 0.15 0.1 0 | 3 18 3 300 3.5 6"
  [wt3f]="cut 1,2,6 0.25 0.15 0.07 | 3 18 3 300 3.5 6"
  [wt3n9]="cut 1,2,6 0.15 0.1 0 | 3 18 3 300 3.5 9"
  [wt7]="cut 1,2,3,4,5,6,7 0.15 0.1 0 | 7 18 3 300 3.5 6"
)
declare -A model_of=(
  [first]="--image-only-links --labels-per-camera"
  [links]="--labels-per-camera"
  [labels]="--image-only-links"
  [both]=""
  [ground1]="--ground-error 1"
  [graded]="--graded-ground-links"
  [carry]="--carry-by-position"
  [gradedcarry]="--graded-ground-links --carry-by-position"
  [spread]="--agreement-by-spread"
  [spreadgraded]="--agreement-by-spread --graded-ground-links"
  [spreadcarry]="--agreement-by-spread --carry-by-position"
  [cam3d]="--3d-links-by-camera"
  [spreadcam3d]="--agreement-by-spread --3d-links-by-camera"
  [spreadcam3dcarry]="--agreement-by-spread --3d-links-by-camera --carry-by-position"
  [spreadcam3d1]="--agreement-by-spread --3d-links-by-camera --ground-error 1"
  [cap1]="--ground-error 1 --max-window-detections 200"
  [cap2]="--max-window-detections 200"
  [shared]="--carry-by-shared-frames"
  [solved]="--keep-solved-blocks"
  [sharedsolved]="--carry-by-shared-frames --keep-solved-blocks"
  [swaps]="--keep-one-frame-swaps"
  [strictended]="--strict-ended-labels"
  [recentended]="--recent-ended-labels-only"
  [before]="--keep-one-frame-swaps --strict-ended-labels --recent-ended-labels-only"
  [nojoins]="--no-block-joins"
  [onlymend]="--strict-ended-labels --recent-ended-labels-only"
  [onlyscatter]="--keep-one-frame-swaps --recent-ended-labels-only"
  [onlylate]="--keep-one-frame-swaps --strict-ended-labels"
  [once]="--anchor-hypotheses-once"
  [spreadcap1]="--agreement-by-spread --ground-error 1 --max-window-detections 200"
  [spreadcam3dcap1]="--agreement-by-spread --3d-links-by-camera --ground-error 1 --max-window-detections 200"
  [hyp1]="--hypothesis-error 1"
  [hyp11]="--hypothesis-error 1.1"
  [hyp12]="--hypothesis-error 1.2"
  [all]="--graded-ground-links --carry-by-position --agreement-by-spread --3d-links-by-camera"
)

make_scene() {  # name dir
  local how
  read -r -a how <<< "${scene_of[$1]%%|*}"
  case ${how[0]} in
    sample) cp examples/sample/sample_*.txt "$2/" ;;
    scenegen)
      "$build/tools/scenegen" --out "$2/" --name "$1" --cameras "${how[1]}" \
        --people "${how[2]}" --frames "${how[3]}" --fps "${how[4]}" \
        --seed "${how[5]}" > /dev/null ;;
    cut)
      if [ ! -f "$work/wildtrack/wt_truth.txt" ]; then
        mkdir -p "$work/wildtrack/src"
        tar -xzf "$wildtrack/annotations_positions.tar.gz" -C "$work/wildtrack/src"
        cp -r "$wildtrack/calibrations" "$work/wildtrack/src/"
        "$build/tools/multiview_import" --out "$work/wildtrack" --name wt \
          --annotations annotations_positions \
          --intrinsic calibrations/intrinsic_zero --unit-scale 0.01 \
          --fps 10 "$work/wildtrack/src" > /dev/null
      fi
      python3 "$bench/scene_cut.py" --in "$work/wildtrack" --name wt \
        --out "$2" --out-name "$1" --views "${how[1]}" --frames 0:60 \
        --crop 1,11,9,19 --noise "${how[2]}" --miss "${how[3]}" \
        --false-rate "${how[4]}" --seed 1 ;;
  esac
}

run_one() {  # scene model cpu
  local scene=$1 model=$2 cpu=$3 dir="$work/$1.$2" base=$1
  [ "$scene" = sample ] && base=sample
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$work/scenes/$scene"/* "$dir/"
  read -r cams nobj recover speed speed3d window <<< "${scene_of[$scene]#*|}"
  # shellcheck disable=SC2086
  taskset -c "$cpu" "$build/tracker/mvtracker" --solver-time-limit "$window_limit" \
    ${model_of[$model]} "$dir/" "$base" "$build/solver/tarnwell" "$cams" "$nobj" \
    "$recover" "$speed" "$speed3d" "$window" > "$dir/mvtracker.log" 2>&1 || true
  "$build/tools/trackscore" "$dir" "$base" > "$dir/score.txt" 2>&1 || true
  local idf1 hota assa sw extra
  idf1=$(awk '$1 == "overall" { print $7 }' "$dir/score.txt")
  sw=$(awk '$1 == "overall" { print $6 }' "$dir/score.txt")
  hota=$(awk '$1 == "all" { print $9 }' "$dir/score.txt")
  assa=$(awk '$1 == "all" { print $11 }' "$dir/score.txt")
  extra=$(python3 "$bench/identity_figures.py" "$dir" "$base" |
          awk '{ print $2, $8, $10 }')
  printf "%-7s %-8s %6s %6s %6s %6s %8s %10s %6s\n" "$scene" "$model" \
    "${idf1:--}" "${hota:--}" "${assa:--}" "${sw:--}" $extra > "$dir/row.txt"
}

IFS=, read -r -a scene_list <<< "$scenes"
IFS=, read -r -a model_list <<< "$models"
IFS=, read -r -a cpu_list <<< "$cpus"
for scene in "${scene_list[@]}"; do
  [ -n "${scene_of[$scene]:-}" ] || { echo "unknown scene $scene" >&2; exit 2; }
  mkdir -p "$work/scenes/$scene"
  make_scene "$scene" "$work/scenes/$scene"
done
jobs=()
for scene in "${scene_list[@]}"; do
  for model in "${model_list[@]}"; do
    [ -n "${model_of[$model]+set}" ] || { echo "unknown model $model" >&2; exit 2; }
    jobs+=("$scene $model")
  done
done
next=0
while [ $next -lt ${#jobs[@]} ]; do
  pids=()
  for cpu in "${cpu_list[@]}"; do
    [ $next -lt ${#jobs[@]} ] || break
    run_one ${jobs[$next]} "$cpu" &
    pids+=($!)
    next=$((next + 1))
  done
  wait "${pids[@]}"
done
printf "%-7s %-8s %6s %6s %6s %6s %8s %10s %6s\n" scene model idf1 hota assa \
  switch clashes per_person joins
for job in "${jobs[@]}"; do
  read -r scene model <<< "$job"
  cat "$work/$scene.$model/row.txt"
done
