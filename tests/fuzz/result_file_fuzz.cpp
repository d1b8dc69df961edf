// Feeds the tools' result-file reader (tools/run_files.h, shared by
// trackscore, results_to_mot and trackplot) arbitrary result files, and
// what it takes to the check against a fixed two-frame detection file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "run_files.h"

namespace {

const char kDetections[] =
    "#F0\n"
    "-1 100.00 200.00 1 2 0 0 0 0 30 60 0 0\n"
    "-1 300.50 210.00 4 5 0 0 0 0 31 61 0 0\n"
    "#F1\n"
    "-1 104.00 201.00 1.1 2.05 0 0 0 0 30 60 0 0.2\n";

std::string detectionPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  detectionPath =
      fuzz::writeScratch("r_1.txt", kDetections, sizeof kDetections - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeScratch("result_MV_r_1.txt", data, size);
  runfiles::CameraRun run;
  if (!runfiles::readResultFile(path, &run)) return 0;
  // What the reader takes is what every tool relies on: finite values.
  for (const auto& frame : run) {
    for (const runfiles::ResultLine& r : frame) {
      FUZZ_CHECK(std::isfinite(r.x) && std::isfinite(r.y));
      FUZZ_CHECK(std::isfinite(r.gx) && std::isfinite(r.gy) &&
                 std::isfinite(r.gz));
      FUZZ_CHECK(std::isfinite(r.width) && std::isfinite(r.height));
      FUZZ_CHECK(std::isfinite(r.timet));
      FUZZ_CHECK(r.lineno >= 1 && !r.interpolated);
    }
  }
  std::vector<runfiles::DetectionBlock> blocks;
  FUZZ_CHECK(runfiles::readDetectionBlocks(detectionPath, &blocks));
  FUZZ_CHECK(blocks.size() == 2);
  if (runfiles::markInterpolated(detectionPath, blocks, path, &run)) {
    FUZZ_CHECK(run.size() == 2);
    for (size_t f = 0; f < run.size(); f++) {
      for (size_t k = 0; k < run[f].size(); k++) {
        FUZZ_CHECK(run[f][k].interpolated == (k >= blocks[f].xs.size()));
      }
    }
  }
  return 0;
}
