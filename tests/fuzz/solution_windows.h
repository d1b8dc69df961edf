// The windows the solution harness reads answers into, built the way the
// tracker's tests build theirs. Shared with make_solution_seed, which
// writes the LP of a window so that the solver can give a real answer of
// it for the seed corpus.
#ifndef TESTS_FUZZ_SOLUTION_WINDOWS_H
#define TESTS_FUZZ_SOLUTION_WINDOWS_H

#include "Set.h"
#include "VU4RU.h"

namespace fuzz {

inline void initWindow(CSet& SET, int nCam, int nFrames, int nObj,
                       int recover) {
  SET.nCam = nCam;
  SET.nObj = nObj;
  SET.RecoverFrames = recover;
  SET.maxspeed = 400;
  SET.maxspeed3D = 5;
  SET.base_jump = 0.3;
  SET.frames.assign(nFrames, CFrame());
  for (int f = 0; f < nFrames; f++) {
    SET.frames[f].fn = f;
    SET.frames[f].timet = 0.2 * f;
    SET.frames[f].cam.assign(nCam, CCamera());
  }
}

inline void placeDetection(CSet& SET, int f, int c, double x, double y,
                           double gx, double gy, int label) {
  CData d, w;
  d.x = x;
  d.y = y;
  d.z = -1;
  d.timet = 0.2 * f;
  d.width = 20;
  d.height = 50;
  d.autoclass = label;
  d.id = f == 0 ? 3 : label;
  w.x = gx;
  w.y = gy;
  w.z = 0;
  SET.frames[f].cam[c].objects2d.push_back(d);
  SET.frames[f].cam[c].objects3d.push_back(w);
}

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
