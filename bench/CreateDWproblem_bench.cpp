// Writing the decomposed LP of one window at the cap of 100 detections, four
// cameras, RecoverFrames 5, with most links and hypotheses present. Two
// layouts: "crowded", ten frames with 2, 3, 2, 3 detections per camera (the
// agreement pairs of crowded frames dominate the files), and "spread", 25
// frames with one detection per camera. Files go to a temporary directory.
#include <benchmark/benchmark.h>

#include <string>

#include "VU4RU.h"
#include "test_support.h"
#include "window_builder.h"

namespace {

constexpr int kCameras = 4;
constexpr int kDetections = 100;

// perCamera 0: 2, 3, 2, 3 detections per frame; otherwise that many in
// every camera. Returns the number of frames.
int buildDenseWindow(CSet& SET, int perCamera) {
  SET.RecoverFrames = 5;
  SET.maxspeed = 500;
  SET.maxspeed3D = 5;
  SET.base_jump = 0.3;
  int total = 0;
  for (int f = 0; total < kDetections; f++) {
    CFrame frame(f);
    frame.timet = 0.04 * f;
    frame.cam.resize(kCameras);
    SET.frames.push_back(frame);
    for (int c = 0; c < kCameras; c++) {
      const int count = perCamera > 0 ? perCamera : 2 + c % 2;
      for (int p = 0; p < count; p++, total++) {
        windows::addDetection(SET, f, c, 50 + 40 * p + 3 * f, 200 + 10 * c,
                              0.8 * p + 0.05 * c, 0.05 * f, 0, 0.04 * f);
      }
    }
  }
  return static_cast<int>(SET.frames.size());
}

void BM_CreateDWproblem(benchmark::State& state) {
  const ScratchDir scratch("dwbench");
  if (scratch.path().empty()) {
    state.SkipWithError("cannot create a temporary directory");
    return;
  }
  std::string dir = scratch.withSlash();
  CSet SET(kCameras);
  const int frames = buildDenseWindow(SET, static_cast<int>(state.range(1)));
  SET.nObj = static_cast<int>(state.range(0));
  SET.MAIN_DIR = &dir[0];
  std::vector<int> Ncols;
  for (auto _ : state) {
    // The driver empties the hypothesis lists between windows; so do we,
    // outside the measurement.
    state.PauseTiming();
    SET.Erase3DPossibilities(0, frames);
    state.ResumeTiming();
    Ncols = CreateDWproblem(SET, 0, frames - 1, 0);
    benchmark::DoNotOptimize(Ncols.data());
  }
  if (Ncols.size() != 7)
    state.SkipWithError("the window was not written");
  else
    state.counters["columns"] = Ncols[6];
}

}  // namespace

// Arguments: persons, detections per camera and frame (0: crowded layout).
BENCHMARK(BM_CreateDWproblem)
    ->ArgNames({"nObj", "perCamera"})
    ->Args({10, 0})
    ->Args({96, 0})
    ->Args({10, 1})
    ->Args({96, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
