// Feeds trackscore arbitrary files of other programs: the input as the
// tracker file of both cameras (--mot-tracks) against a fixed scene truth
// and its detection files, and as the ground-track file and as the ground
// truth file (--ground-tracks, --ground-truth) against fixed points.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "tool_main.h"

int trackscore_main(int argc, char** argv);

namespace {

const char kCamera1[] =
    "#F0\n"
    "-1 100.00 200.00 1.000 2.000 0 0 0 0 30.0 60.0 0 0.000\n"
    "-1 300.50 210.00 4.000 5.000 0 0 0 0 31.9 61.0 0 0.000\n"
    "#F1\n"
    "-1 104.00 201.00 1.100 2.050 0 0 0 0 30.0 60.0 0 0.200\n";
const char kCamera2[] =
    "#F0\n"
    "-1 50.00 80.00 1.020 1.980 0 0 0 0 20.0 40.0 0 0.000\n"
    "#F1\n";
const char kTruth[] =
    "# cameras 2 frames 2 people 2\n"
    "0 1 0 0 100.00 200.00\n"
    "0 1 1 1 300.50 210.00\n"
    "0 2 0 0 50.00 80.00\n"
    "1 1 0 0 104.00 201.00\n";
const char kPoints[] =
    "1,1,1.01,1.99\n"
    "1,2,4,5\n"
    "2,1,1.1,2.05\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::writeScratch("g_1.txt", kCamera1, sizeof kCamera1 - 1);
  fuzz::writeScratch("g_2.txt", kCamera2, sizeof kCamera2 - 1);
  fuzz::writeScratch("g_truth.txt", kTruth, sizeof kTruth - 1);
  fuzz::writeScratch("points.txt", kPoints, sizeof kPoints - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = fuzz::scratchDir();
  fuzz::writeScratch("tracks_1.txt", data, size);
  fuzz::writeScratch("tracks_2.txt", data, size);
  const std::string input = fuzz::writeScratch("ground.txt", data, size);
  const std::string points = dir + "points.txt";
  const std::vector<std::vector<std::string>> runs = {
      {"--truth", dir + "g_truth.txt", "--mot-tracks", dir + "tracks_{n}.txt",
       dir, "g"},
      {"--mot-truth", "x", "--ground-truth", points, "--ground-tracks", input,
       dir, "g"},
      {"--mot-truth", "x", "--ground-truth", input, "--ground-tracks", points,
       "--ground-threshold", "0.5", dir, "g"},
  };
  for (const auto& args : runs) {
    const int status = fuzz::runMain(trackscore_main, "trackscore", args);
    // Scored, or refused as a file that does not match.
    FUZZ_CHECK(status == 0 || status == 1);
  }
  return 0;
}
