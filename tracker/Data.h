// One record of the tracking data: a 2D detection, the world position of a
// detection, or a 3D hypothesis pairing detections of two cameras.
#ifndef TRACKER_DATA_H
#define TRACKER_DATA_H

class CData {
 public:
  CData();

  int fn;          ///< frame number stamped by the detection reader
  int id;          ///< identifier from the input file; -1 for none
  int autoclass;   ///< identity assigned by the tracker; -1 = unassigned
  int oldclass;    ///< a previous identity; -1
  int p;           ///< hypothesis: index of the detection in the owning camera
  int p2;          ///< hypothesis: index of the detection in camera ncam2
  double x, y, z;  ///< pixels (2D, z = -1), world units (3D records)
  double x2, y2, z2;  ///< second point of a 3D line; never set by a run
  double vx, vy, vz;  ///< velocity; all -1 means none computed
  bool created;       ///< invented by interpolation in the current window
  bool predicted;     ///< always false
  double timet;       ///< time stamp in seconds
  double height;      ///< rectangle height in whole pixels
  double width;       ///< rectangle width in whole pixels
  double errdist;     ///< hypothesis: matching error, -1 when rejected
};

#endif  // TRACKER_DATA_H
