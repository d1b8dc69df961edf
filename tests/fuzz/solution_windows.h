// The windows the solution harness reads answers into, built the way the
// tracker's tests build theirs. Shared with make_solution_seed, which
// writes the LP of a window so that the solver can give a real answer of
// it for the seed corpus.
#ifndef TESTS_FUZZ_SOLUTION_WINDOWS_H
#define TESTS_FUZZ_SOLUTION_WINDOWS_H

#include "Set.h"
#include "VU4RU.h"
#include "window_builder.h"

namespace fuzz {

// The shared window with the speed limits the harness's windows were made
// with.
inline void initWindow(CSet& SET, int nCam, int nFrames, int nObj,
                       int recover) {
  windows::initWindow(SET, nCam, nFrames, nObj, recover);
  SET.maxspeed = 400;
  SET.maxspeed3D = 5;
  SET.base_jump = 0.3;
}

using windows::placeDetection;

// One person standing still before two cameras for three frames, carrying
// label 4 in camera 0 from a window before; no hypotheses. 22 columns a0 ..
// a21.
inline void buildStillWindow(CSet& SET) {
  initWindow(SET, 2, 3, 1, 1);
  for (int f = 0; f < 3; f++) {
    for (int c = 0; c < 2; c++) placeDetection(SET, f, c, 100, 200, 1, 1, -1);
  }
  SET.frames[0].cam[0].objects2d[0].autoclass = 4;
  SET.usedColors = 4;
}

// Two persons walking past two cameras for four frames, with every column
// family: 3D hypotheses, agreements, 3D links and links over a skipped
// frame (person 2 is not seen by camera 0 in frame 2). Person 1 carries
// label 4 in camera 0; person 2 is new.
inline void buildWalkWindow(CSet& SET) {
  initWindow(SET, 2, 4, 2, 2);
  for (int f = 0; f < 4; f++) {
    for (int c = 0; c < 2; c++) {
      placeDetection(SET, f, c, 100 + 10 * f + 300 * c, 200, 1 + 0.1 * f, 1,
                     -1);
      if (!(f == 2 && c == 0)) {
        placeDetection(SET, f, c, 150 + 10 * f + 300 * c, 300, 3 + 0.1 * f, 2,
                       -1);
      }
    }
  }
  SET.frames[0].cam[0].objects2d[0].autoclass = 4;
  SET.usedColors = 4;
  Create3DPossibilitiesMultiPeople(SET, 0, 3);
}

}  // namespace fuzz

#endif  // TESTS_FUZZ_SOLUTION_WINDOWS_H
