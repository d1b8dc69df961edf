#!/usr/bin/env bash
# Runs mvtracker with tarnwell on the bundled sample scene (examples/sample):
# installs what is missing, builds, runs the tracker in a fresh directory
# under build/, and ends with a short summary of what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# The sample's parameters; README.md explains them.
name=sample
cameras=3
persons=3
recover_frames=3
maxspeed=400     # pixels per second
maxspeed3d=5     # metres per second
nframes=6

scripts/install_deps.sh
echo "Building (log in build/run_sample_build.log)..."
mkdir -p build
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build -j "$(nproc)"; } >build/run_sample_build.log 2>&1; then
  tail -n 30 build/run_sample_build.log
  echo "The build failed; see build/run_sample_build.log"
  exit 1
fi

# The tracker writes its LP files, the solver's files and the result files
# next to the detection files, so the sample is copied into a fresh place.
run_dir="$root/build/sample_run/"
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp examples/sample/${name}_*.txt "$run_dir"
log="${run_dir}mvtracker.log"
echo "Running mvtracker on examples/sample (log in ${log#$root/})..."
if ! build/tracker/mvtracker "$run_dir" "$name" "$root/build/solver/tarnwell" \
    "$cameras" "$persons" "$recover_frames" "$maxspeed" "$maxspeed3d" \
    "$nframes" >"$log" 2>&1; then
  tail -n 20 "$log"
  echo "mvtracker failed; see $log"
  exit 1
fi

windows=$(grep -c '^Create the input file of the LP problem' "$log" || true)
solved=$(grep -c '^Done reading CPLEX$' "$log" || true)
empty=$(grep -c '^No detection from FR' "$log" || true)
echo
echo "Summary"
echo "  windows solved:   $solved of $windows"
echo "  windows rejected: $((windows - solved))"
# Each way a window can be turned down prints its own line; count each.
{
  grep '^NON INTEGER SOLUTIONS' "$log" |
    sed 's/.*/the answer was fractional/' || true
  # A refused answer has its own line just above, counted below.
  grep -E '^Frames [0-9]+ to [0-9]+: ' "$log" |
    grep -v "the solver's answer was refused" |
    sed -E 's/^Frames [0-9]+ to [0-9]+: //; s/; their identities stay unchanged$//' || true
  grep -E ': (cannot open the solution file|no number after .*)$' "$log" |
    sed 's/.*/the solution file could not be read/' || true
  grep -E ': not an answer of this window: ' "$log" |
    sed 's/.*/the answer did not fit the window/' || true
} | sort | uniq -c | while read -r count reason; do
  echo "    $count x $reason"
done
if [ "$empty" -gt 0 ]; then
  echo "  windows without detections (not solved): $empty"
fi
awk '
  /^#/ || NF == 0 { next }
  { total++; if ($1 >= 0) { labelled++; used[$1] = 1 } }
  END {
    n = 0; for (l in used) n++
    printf "  detections labelled: %d of %d\n", labelled, total
    printf "  labels in use:       %d\n", n
  }' "$run_dir"result_MV_${name}_*.txt
echo "  result files:        ${run_dir#$root/}result_MV_${name}_<camera>.txt"
echo
echo "Against the truth of the scene (build/tools/trackscore --help explains):"
build/tools/trackscore "$run_dir" "$name" | sed -n '/^camera/,/^overall/p'
echo
echo "CLEAR-MOT and HOTA against the same truth:"
build/tools/trackscore "$run_dir" "$name" | sed -n '/^scores/,/^all/p'
echo
picture="${run_dir}${name}_tracks"
build/tools/trackplot --truth "$run_dir${name}_truth.txt" --out "$picture" \
  "$run_dir" "$name" >/dev/null
echo "Picture of the run: ${picture#$root/}.png (and .svg)"
