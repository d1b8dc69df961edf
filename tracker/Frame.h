// One time step of the sequence: one CCamera per camera.
#ifndef TRACKER_FRAME_H
#define TRACKER_FRAME_H

#include <vector>

#include "Camera.h"

class CFrame {
 public:
  CFrame();
  explicit CFrame(int _id);
  ~CFrame();

  std::vector<CCamera> cam;  ///< index = camera index, 0-based
  double timet;  ///< time stamp of the last detection line of camera 0
  int fn;        ///< header number in the first camera's file
};

#endif  // TRACKER_FRAME_H
