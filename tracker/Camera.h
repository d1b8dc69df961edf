// What one camera contributes to one frame: its detections, their world
// positions (index-aligned) and the 3D hypothesis lists per partner camera.
#ifndef TRACKER_CAMERA_H
#define TRACKER_CAMERA_H

#include <vector>

#include "Data.h"

class CCamera {
 public:
  CCamera();
  ~CCamera();

  std::vector<CData> objects2d;  ///< detections, in file order
  std::vector<CData> objects3d;  ///< entry p: world position of objects2d[p]
  /// Entry b of a camera a < b holds the hypotheses of pair (a, b) in its
  /// objects3d list; other entries stay empty. Empty until hypotheses exist.
  std::vector<CCamera> cam2;
  double* projmat;  ///< not owned; never set by a run, shared by copies
};

#endif  // TRACKER_CAMERA_H
