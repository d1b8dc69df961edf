// Feeds multiview_import arbitrary calibration files: the input is view
// 1's intrinsic XML in one run and its extrinsic XML in the next, the other
// files being the bundled example's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "import_fuzz.h"

namespace {

const char* const kFiles[] = {"calibrations/intrinsic/intr_View1.xml",
                              "calibrations/extrinsic/extr_View1.xml"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::importDataset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ImportDataset& d = fuzz::importDataset();
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const char* file : kFiles) {
    d.put(file, input);
    const int status = d.run();
    FUZZ_CHECK(status == 0 || status == 1);
    d.restore(file);
  }
  return 0;
}
