// Feeds trackscore arbitrary truth files of the layout scenegen writes
// (--truth), scored against a fixed one-camera run of two frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "tool_main.h"

int trackscore_main(int argc, char** argv);

namespace {

const char kResults[] =
    "#F0\n"
    "4 100 200 1 2 0 -1 -1 -1 30 60  0 0 \n"
    "7 300.5 210 4 5 0 -1 -1 -1 31 61  0 0 \n"
    "\n"
    "#F1\n"
    "4 104 201 1.1 2.05 0 -1 -1 -1 30 60  0 0.2 \n"
    "4 110 201 1.1 2.05 0 -1 -1 -1 30 60  0 0.2 \n"
    "\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::writeScratch("result_MV_t_1.txt", kResults, sizeof kResults - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string truth = fuzz::writeScratch("t_truth.txt", data, size);
  const int status = fuzz::runMain(trackscore_main, "trackscore",
                                   {"--truth", truth, fuzz::scratchDir(), "t"});
  // Scored, or refused as a file that does not match.
  FUZZ_CHECK(status == 0 || status == 1);
  return 0;
}
