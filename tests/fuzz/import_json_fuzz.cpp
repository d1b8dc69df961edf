// Feeds multiview_import arbitrary annotation files: the input is the
// first frame's JSON of a two-view dataset whose calibration is the
// bundled example's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "import_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::importDataset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ImportDataset& d = fuzz::importDataset();
  d.put("annotations/00000000.json",
        std::string(reinterpret_cast<const char*>(data), size));
  const int status = d.run();
  // Written, or refused with a message.
  FUZZ_CHECK(status == 0 || status == 1);
  return 0;
}
