#!/usr/bin/env bash
# Keeps the solver's files of every window of a whole run, for
# bench/fixture_windows.sh and for profiling one window at a time.
#
#   bench/keep_windows.sh [--build DIR] [--cpus LIST] [--scenes NAME]
#                         [--frames N] [--window-limit S] --out DIR
#                         [-- MVTRACKER_OPTION...]
#
# scenegen makes the scene (c4p10 or c7p20, as bench/rig_runs.sh makes
# them) and mvtracker runs it with a solver that copies guide_file,
# master.cplex and subP_<n>.cplex of each window into DIR/w<i> (i = 1, 2,
# ... in the order the windows start) and then runs the build's tarnwell
# on them. The window directories are what fixture_windows.sh takes; a
# 7-camera window's files take about 150 to 500 MB. Prints mvtracker's
# progress lines.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
cpus=""
scene=c7p20
frames=30
window_limit=120
out=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --scenes) scene=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --window-limit) window_limit=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h | --help) sed -n '2,15p' "$0"; exit 0 ;;
    --) shift; break ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$out" ] || { sed -n '2,15p' "$0" >&2; exit 2; }
for prog in solver/tarnwell tracker/mvtracker tools/scenegen; do
  [ -x "$build/$prog" ] || { echo "missing $build/$prog: build first" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
# name: cameras people fps seed | nObj RecoverFrames maxspeed maxspeed3D
# Nframes, as in bench/rig_runs.sh.
case $scene in
  c4p10) read -r cams people fps seed nobj recover speed speed3d window <<< "4 10 5 1 10 3 400 5 6" ;;
  c7p20) read -r cams people fps seed nobj recover speed speed3d window <<< "7 20 5 1 20 3 400 5 6" ;;
  *) echo "unknown scene $scene" >&2; exit 2 ;;
esac
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d /tmp/keep_windows_XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/tools/scenegen" --out "$work/" --name scene --cameras "$cams" \
  --people "$people" --frames "$frames" --fps "$fps" --seed "$seed" > /dev/null
# Windows solved at once start their solvers at once: the lock keeps the
# numbering in the order of the starts.
echo 0 > "$out/.count"
cat > "$work/solver" << EOF
#!/usr/bin/env bash
set -e
n=\$(flock "$out/.count" sh -c 'n=\$((\$(cat "$out/.count") + 1)); echo \$n > "$out/.count"; echo \$n')
mkdir -p "$out/w\$n"
cp guide_file master.cplex subP_*.cplex "$out/w\$n/"
exec "$build/solver/tarnwell" "\$@"
EOF
chmod +x "$work/solver"
"${pin[@]}" "$build/tracker/mvtracker" --solver-time-limit "$window_limit" "$@" \
  "$work/" scene "$work/solver" "$cams" "$nobj" "$recover" "$speed" \
  "$speed3d" "$window" > /dev/null 2> "$work/mvtracker.err" || {
  cat "$work/mvtracker.err" >&2
  exit 1
}
grep '^window ' "$work/mvtracker.err" || true
rm -f "$out/.count"
