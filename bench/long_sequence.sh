#!/usr/bin/env bash
# mvtracker on long sequences: does a window cost the same in a sequence of
# 1e4, 1e5 and 1e6 frames, how much memory does the run hold, and how soon
# does SIGTERM end it?
#
#   bench/long_sequence.sh [--build DIR] [--base DIR] [--cpus LIST]
#                          [--frames N,N,...] [--windows K]
#                          [--stop-in-first S] [--work DIR]
#
# For each frame count a scene of three cameras and two persons walking in
# view of all of them is written (two detection lines per camera and frame,
# about 60 bytes each), and mvtracker runs on it with its solver, on the
# CPUs given (taskset). After the first window (which writes every frame of
# the result files) K more windows are timed from the progress lines on
# standard error; then the run gets SIGTERM, and the time until it has
# ended is measured. One row per frame count and build: seconds to read the
# detection files, mean and largest seconds per window over the K windows,
# resident memory (VmRSS) and its peak (VmHWM) before the signal, seconds
# from SIGTERM to the end, and the size of one result file.
#
# --base DIR runs a second build (for example one of the commit before)
# on the same scenes, alternating with the first, so that the rows can be
# compared pair by pair. The scenes are kept in DIR/long-sequence/ (the
# first build's directory, or the --work directory: a scratch directory on
# another file system measures that file system).
#
# --stop-in-first S sends SIGTERM S seconds after the detection files are
# read instead, while the first window writes every frame of the result
# files (its solve takes a fraction of a second); window_s is then not
# measured, and result_MB is 0 when no result file was left.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
base=""
cpus=11,12
frames=10000,100000,1000000
windows=20
stop_first=0
work=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --windows) windows=$2; shift 2 ;;
    --stop-in-first) stop_first=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
for b in "$build" $base; do
  for prog in solver/tarnwell tracker/mvtracker; do
    [ -x "$b/$prog" ] || { echo "missing $b/$prog: build first" >&2; exit 1; }
  done
done
work=${work:-$build}/long-sequence
mkdir -p "$work"

python3 - "$work" "$cpus" "$frames" "$windows" "$stop_first" "$build" $base <<'PY'
import os, signal, subprocess, sys, time

work, cpus, frames, windows = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
stop_first = float(sys.argv[5])
builds = [os.path.abspath(b) for b in sys.argv[6:]]
CAMERAS = 3

def scene(n):
    """Writes the detection files of an n-frame scene once; returns its dir."""
    d = os.path.abspath(os.path.join(work, "f%d" % n))
    done = os.path.join(d, "complete")
    if os.path.exists(done):
        return d
    os.makedirs(d, exist_ok=True)
    for c in range(CAMERAS):
        with open(os.path.join(d, "long_%d.txt" % (c + 1)), "w") as out:
            for f in range(n):
                t = 0.2 * f
                lines = ["#F%d" % f]
                # Two persons walking back and forth along x, 3 m apart.
                for p in range(2):
                    phase = (f % 200) / 100.0
                    x = 1 + 4 * (phase if phase <= 1 else 2 - phase)
                    y = 1 + 3 * p
                    px = 100 + 60 * x + 40 * c
                    py = 200 + 50 * y
                    lines.append("-1 %.2f %.2f %.3f %.3f 0 0 0 0 30 60 0 %.1f"
                                 % (px, py, x, y, t))
                out.write("\n".join(lines) + "\n")
    open(done, "w").close()
    return d

def status_kb(pid, key):
    try:
        with open("/proc/%d/status" % pid) as s:
            for line in s:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1

def run(build, d):
    for name in os.listdir(d):
        if name.startswith("result_MV_"):
            os.unlink(os.path.join(d, name))
    cmd = ["taskset", "-c", cpus, build + "/tracker/mvtracker", d + "/", "long",
           build + "/solver/tarnwell", str(CAMERAS), "2", "4", "400", "5", "10"]
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True)
    stamps = []
    for line in p.stderr:
        if line.startswith("mvtracker:"):
            stamps.append(time.monotonic())  # the files are read
            if stop_first > 0:
                break
        elif line.startswith("window "):
            stamps.append(time.monotonic())
            if len(stamps) == windows + 2:
                break
    if stop_first > 0:
        time.sleep(stop_first)
    rss, hwm = status_kb(p.pid, "VmRSS"), status_kb(p.pid, "VmHWM")
    signalled = time.monotonic()
    p.send_signal(signal.SIGTERM)
    for _ in p.stderr:
        pass
    p.wait()
    ended = time.monotonic() - signalled
    per = [b - a for a, b in zip(stamps[2:-1], stamps[3:])] if len(stamps) > 3 else []
    result = os.path.join(d, "result_MV_long_1.txt")
    size = os.path.getsize(result) if os.path.exists(result) else 0
    # Temporary result files a stopped run left beside the results.
    left = sum(1 for name in os.listdir(d)
               if name.startswith("result_MV_") and not name.endswith(".txt"))
    return (stamps[0] - start if stamps else float("nan"),
            sum(per) / len(per) if per else float("nan"),
            max(per) if per else float("nan"), rss, hwm, ended, size,
            p.returncode, left)

print("%-9s %-6s %8s %10s %10s %9s %9s %9s %9s %7s %5s"
      % ("frames", "build", "read_s", "window_s", "max_win_s", "rss_MB",
         "peak_MB", "term_s", "result_MB", "status", "left"))
for n in [int(x) for x in frames.split(",")]:
    d = scene(n)
    for k, b in enumerate(builds):
        r = run(b, d)
        print("%-9d %-6s %8.2f %10.4f %10.4f %9.1f %9.1f %9.3f %9.1f %7d %5d"
              % (n, "base" if k else "new", r[0], r[1], r[2], r[3] / 1024.0,
                 r[4] / 1024.0, r[5], r[6] / 1e6, r[7], r[8]), flush=True)
PY
