// Hand-built tracker windows for the tests, the fuzz harnesses and the
// benchmarks: frames, cameras and detections placed one by one.
#ifndef TESTS_TRACKER_WINDOW_BUILDER_H
#define TESTS_TRACKER_WINDOW_BUILDER_H

#include "Set.h"

namespace windows {

// Links priced by their image speed alone and labels chosen camera by
// camera: the tests that pin the first form of the window files and of the
// identity step byte for byte run with these.
inline void imageLinksAndCameraLabels(CSet& SET) {
  SET.imageOnlyLinks = true;
  SET.labelsPerCamera = true;
}

// A window of nFrames frames at 5 per second with nCam empty cameras each.
inline void initWindow(CSet& SET, int nCam, int nFrames, int nObj,
                       int recover) {
  SET.nCam = nCam;
  SET.nObj = nObj;
  SET.RecoverFrames = recover;
  SET.frames.assign(nFrames, CFrame());
  for (int f = 0; f < nFrames; f++) {
    SET.frames[f].fn = f;
    SET.frames[f].timet = 0.2 * f;
    SET.frames[f].cam.assign(nCam, CCamera());
  }
}

// A 20 x 50 detection at pixel (x, y) and ground (gx, gy) carrying label.
// Every detection of frame 0 starts with id 3, so that an assignment can be
// seen to clear it.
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

// Appends one detection to camera c of frame f: pixel position (px, py),
// world position (wx, wy, wz), time stamp t.
inline void addDetection(CSet& SET, int f, int c, double px, double py,
                         double wx, double wy, double wz, double t) {
  CData image;
  image.x = px;
  image.y = py;
  image.z = -1;
  image.timet = t;
  CData world;
  world.x = wx;
  world.y = wy;
  world.z = wz;
  world.timet = t;
  SET.frames[f].cam[c].objects2d.push_back(image);
  SET.frames[f].cam[c].objects3d.push_back(world);
}

}  // namespace windows

#endif  // TESTS_TRACKER_WINDOW_BUILDER_H
