// Feeds trackscore arbitrary ground truth of one's own (--mot-truth, the
// comma-separated box layout), scored against a fixed run of two cameras.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "tool_main.h"

int trackscore_main(int argc, char** argv);

namespace {

const char kCamera1[] =
    "#F0\n"
    "4 100 200 1 2 0 -1 -1 -1 30 60  0 0 \n"
    "7 300.5 210 4 5 0 -1 -1 -1 31 61  0 0 \n"
    "\n"
    "#F1\n"
    "4 104 201 1.1 2.05 0 -1 -1 -1 30 60  0 0.2 \n"
    "-1 110 201 1.1 2.05 0 -1 -1 -1 30 60  0 0.2 \n"
    "\n";
const char kCamera2[] =
    "#F0\n"
    "\n"
    "#F1\n"
    "7 50 80 1.1 2.05 0 -1 -1 -1 20 40  0 0.2 \n"
    "\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::writeScratch("result_MV_m_1.txt", kCamera1, sizeof kCamera1 - 1);
  fuzz::writeScratch("result_MV_m_2.txt", kCamera2, sizeof kCamera2 - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The same boxes serve both cameras: {n} stands for the camera number.
  fuzz::writeScratch("gt_1.txt", data, size);
  fuzz::writeScratch("gt_2.txt", data, size);
  const std::string pattern = fuzz::scratchDir() + "gt_{n}.txt";
  const int status =
      fuzz::runMain(trackscore_main, "trackscore",
                    {"--mot-truth", pattern, fuzz::scratchDir(), "m"});
  FUZZ_CHECK(status == 0 || status == 1);
  return 0;
}
