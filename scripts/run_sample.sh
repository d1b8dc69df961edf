#!/usr/bin/env bash
# Runs mvtracker with tarnwell on the bundled sample scene (examples/sample):
# installs what is missing, builds, runs the tracker in a fresh directory
# under build/ (which prints its progress and a summary of the run), then
# scores the result against the scene's truth and draws it.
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
echo "Running mvtracker on examples/sample (step by step in ${log#$root/}," \
  "the solver's output in ${run_dir#$root/}solver_output.log)..."
# mvtracker reports each window and ends with its own summary on standard
# error; its exit status says whether any window was solved.
status=0
build/tracker/mvtracker "$run_dir" "$name" "$root/build/solver/tarnwell" \
  "$cameras" "$persons" "$recover_frames" "$maxspeed" "$maxspeed3d" \
  "$nframes" >"$log" || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 20 "$log"
  echo "mvtracker ended with exit status $status" \
    "(build/tracker/mvtracker --help explains it); see $log"
  exit 1
fi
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
