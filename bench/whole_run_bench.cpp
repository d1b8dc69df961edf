// Whole runs of mvtracker with tarnwell: the bundled sample, and a larger
// generated scene. The tracker's output is time-stamped line by line as it
// arrives, so that each window's time can be split into writing the LP
// files, the solver run, reading the solution file, and assigning the
// identities and rewriting the result files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

// Lines the tracker prints at the seams of a window, in this order.
const char kWriteStart[] = "Create the input file of the LP problem...";
const char kSolveStart[] = "Solve LP problem... ";
const char kReadStart[] = "Read the output CPLEX file and copy results to SET";
const char kReadDone[] = "Done reading CPLEX";

class RunParams {
 public:
  int cameras, persons, recover_frames;
  double maxspeed, maxspeed3d;
  int nframes;
};

// The sample's parameters, as README.md and scripts/run_sample.sh give them.
const RunParams kSampleParams = {3, 3, 3, 400, 5, 6};
// The larger scene: 4 cameras, 10 persons, 1000 frames on a 20 m square.
const char kLargeSceneOptions[] =
    "--cameras 4 --people 10 --frames 1000 --area 20 --seed 5";
const RunParams kLargeParams = {4, 10, 2, 400, 5, 4};

class RunTimes {
 public:
  int windows = 0, solved = 0;
  double write = 0, solve = 0, read = 0, assign = 0, total = 0;  // seconds
};

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

bool startsWith(const std::string& line, const char* prefix) {
  return line.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Adds the time since the last seam to the phase that just ended.
class PhaseClock {
 public:
  enum Phase { kNone, kWrite, kSolve, kRead, kAssign };
  void enter(Phase next, Clock::time_point now, RunTimes* t) {
    const double dt = secondsBetween(since, now);
    if (phase == kWrite) t->write += dt;
    if (phase == kSolve) t->solve += dt;
    if (phase == kRead) t->read += dt;
    if (phase == kAssign) t->assign += dt;
    phase = next;
    since = now;
  }
  Phase phase = kNone;
  Clock::time_point since = Clock::now();
};

// Runs the tracker in dir on the scene `name` and times its phases. stdbuf
// makes the tracker (and the solver it starts) write line by line, so that
// each line is seen when it is printed.
bool runTracker(const std::string& dir, const std::string& name,
                const RunParams& p, RunTimes* t) {
  char cmd[2048];
  std::snprintf(cmd, sizeof cmd,
                "stdbuf -oL %s %s %s %s %d %d %d %g %g %d 2>&1", MVTRACKER_PATH,
                dir.c_str(), name.c_str(), TARNWELL_PATH, p.cameras, p.persons,
                p.recover_frames, p.maxspeed, p.maxspeed3d, p.nframes);
  const Clock::time_point start = Clock::now();
  FILE* pipe = popen(cmd, "r");
  if (pipe == nullptr) return false;
  PhaseClock clock;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
    const std::string line = buf;
    const Clock::time_point now = Clock::now();
    if (startsWith(line, kWriteStart)) {
      clock.enter(PhaseClock::kWrite, now, t);
      t->windows++;
    } else if (startsWith(line, kSolveStart)) {
      clock.enter(PhaseClock::kSolve, now, t);
    } else if (startsWith(line, kReadStart)) {
      clock.enter(PhaseClock::kRead, now, t);
    } else if (startsWith(line, kReadDone)) {
      clock.enter(PhaseClock::kAssign, now, t);
      t->solved++;
    }
  }
  const int status = pclose(pipe);
  const Clock::time_point end = Clock::now();
  clock.enter(PhaseClock::kNone, end, t);
  t->total = secondsBetween(start, end);
  return status == 0;
}

void report(benchmark::State& state, const RunTimes& t, int frames) {
  state.counters["windows"] = t.windows;
  state.counters["solved"] = t.solved;
  state.counters["s_per_window"] = t.windows ? t.total / t.windows : 0;
  state.counters["ms_per_frame"] = 1000 * t.total / frames;
  const double sum = t.write + t.solve + t.read + t.assign;
  if (sum <= 0) return;
  state.counters["write_lp_pct"] = 100 * t.write / sum;
  state.counters["solver_pct"] = 100 * t.solve / sum;
  state.counters["read_pct"] = 100 * t.read / sum;
  state.counters["assign_pct"] = 100 * t.assign / sum;
}

void runScene(benchmark::State& state, const std::string& prepare,
              const std::string& name, const RunParams& p, int frames) {
  for (auto _ : state) {
    state.PauseTiming();
    // The run leaves LP, solver and result files; none is needed afterwards.
    const ScratchDir scratch("whole_run");
    const std::string dir = scratch.withSlash();
    if (dir.empty() || std::system((prepare + " " + dir).c_str()) != 0) {
      state.SkipWithError("cannot prepare the scene");
      return;
    }
    state.ResumeTiming();
    RunTimes t;
    const bool ran = runTracker(dir, name, p, &t);
    if (!ran) {
      state.SkipWithError("mvtracker failed");
      return;
    }
    report(state, t, frames);
    state.SetIterationTime(t.total);
  }
}

void BM_Sample(benchmark::State& state) {
  const std::string copy = "cp " EXAMPLES_DIR "/sample/sample_*.txt";
  runScene(state, copy, "sample", kSampleParams, 40);
}
BENCHMARK(BM_Sample)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_LargeScene(benchmark::State& state) {
  const std::string gen = std::string(SCENEGEN_PATH) + " " +
                          kLargeSceneOptions + " --name large --out";
  runScene(state, gen, "large", kLargeParams, 1000);
}
BENCHMARK(BM_LargeScene)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
