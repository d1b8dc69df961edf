// Feeds readFileWithRectangle arbitrary detection files: as camera 0 into
// a fresh set, as camera 1 on top of the frames it made itself, and as
// camera 1 of a fixed two-frame camera 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "File.h"
#include "Set.h"
#include "fuzz_file.h"

namespace {

// Two frames of camera 0 that every input is also laid on as camera 1.
const char kTwoFrames[] =
    "#F0\n"
    "1 10 20 0.5 0.5 0 0 0 0 20 50 0 0\n"
    "#F1\n"
    "1 12 20 0.6 0.5 0 0 0 0 20 50 0 0.04\n"
    "2 80 20 2.5 0.5 0 0 0 0 20 50 0 0.04\n";

bool readAs(CSet& SET, const std::string& path, int ncam) {
  std::snprintf(SET.filename, sizeof SET.filename, "%s", path.c_str());
  return readFileWithRectangle(SET, ncam);
}

// What a successful read promises: every frame has one camera per file
// read, with a world position for every detection.
void checkFrames(const CSet& SET, size_t cameras) {
  for (const CFrame& frame : SET.frames) {
    FUZZ_CHECK(frame.cam.size() == cameras);
    for (const CCamera& camera : frame.cam) {
      FUZZ_CHECK(camera.objects2d.size() == camera.objects3d.size());
    }
  }
}

std::string twoFramesPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  twoFramesPath =
      fuzz::writeScratch("first.txt", kTwoFrames, sizeof kTwoFrames - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeScratch("cam.txt", data, size);
  {
    CSet SET(2);
    if (readAs(SET, path, 0)) {
      checkFrames(SET, 1);
      const size_t frames = SET.frames.size();
      // The same file as camera 1 has as many blocks, so it must be taken.
      FUZZ_CHECK(readAs(SET, path, 1));
      FUZZ_CHECK(SET.frames.size() == frames);
      checkFrames(SET, 2);
      for (const CFrame& frame : SET.frames) {
        FUZZ_CHECK(frame.cam[0].objects2d.size() ==
                   frame.cam[1].objects2d.size());
      }
    }
  }
  {
    CSet SET(2);
    FUZZ_CHECK(readAs(SET, twoFramesPath, 0));
    FUZZ_CHECK(SET.frames.size() == 2);
    if (readAs(SET, path, 1)) checkFrames(SET, 2);
    FUZZ_CHECK(SET.frames.size() == 2);
  }
  return 0;
}
