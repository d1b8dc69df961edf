// Feeds ReadCPLEXSolution arbitrary answer files for two small windows (see
// solution_windows.h), each built afresh for every input since an accepted
// answer labels it. The reader promises to leave a window as it was when it
// refuses the answer; that is checked too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Set.h"
#include "VU4RU.h"
#include "fuzz_file.h"
#include "solution_windows.h"

namespace {

// Everything of a window that the reader may change: the labels and ids of
// every detection and the number of records per camera.
struct Snapshot {
  std::vector<int> labels;
  std::vector<size_t> sizes;
  int usedColors;
  bool operator==(const Snapshot& o) const {
    return labels == o.labels && sizes == o.sizes && usedColors == o.usedColors;
  }
};

Snapshot snapshot(const CSet& SET) {
  Snapshot s;
  for (const CFrame& frame : SET.frames) {
    for (const CCamera& camera : frame.cam) {
      s.sizes.push_back(camera.objects2d.size());
      s.sizes.push_back(camera.objects3d.size());
      for (const CData& d : camera.objects2d) {
        s.labels.push_back(d.autoclass);
        s.labels.push_back(d.id);
      }
    }
  }
  s.usedColors = SET.usedColors;
  return s;
}

void readInto(void (*build)(CSet&), int fr_end, const std::string& path) {
  NOTERASED.clear();
  CSet SET;
  build(SET);
  const int last = static_cast<int>(SET.frames.size()) - 1;
  FUZZ_CHECK(fr_end == last);
  std::snprintf(SET.ofilename, sizeof SET.ofilename, "%s", path.c_str());
  const std::vector<int> Ncols = BuildWindowLayout(SET, 0, fr_end).Ncols;
  const Snapshot before = snapshot(SET);
  const int result = ReadCPLEXSolution(SET, 0, fr_end, Ncols);
  FUZZ_CHECK(result == 0 || result == -1);
  if (result == -1) {
    FUZZ_CHECK(snapshot(SET) == before);
  } else {
    FUZZ_CHECK(SET.usedColors >= before.usedColors);
    for (const CFrame& frame : SET.frames) {
      for (const CCamera& camera : frame.cam) {
        FUZZ_CHECK(camera.objects2d.size() == camera.objects3d.size());
      }
    }
  }
  NOTERASED.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeScratch("answer", data, size);
  readInto(fuzz::buildStillWindow, 2, path);
  readInto(fuzz::buildWalkWindow, 3, path);
  return 0;
}
