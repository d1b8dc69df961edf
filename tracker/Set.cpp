#include "Set.h"

#include <cmath>

// Only nCam is set by the constructor in the run; the other parameters get
// neutral values so that a set built in a test never reads garbage.
CSet::CSet()
    : MAIN_DIR(nullptr),
      FILE(nullptr),
      TARNWELL_DIR(nullptr),
      WORK_DIR(nullptr),
      usedColors(-1),
      maxspeed(0.0),
      maxspeed3D(0.0),
      nCam(0),
      nObj(0),
      RecoverFrames(0),
      base_jump(0.3),
      keepFloorColumns(false),
      anchorHypothesesOnce(false),
      imageOnlyLinks(false),
      gradedGroundLinks(false),
      carryByPosition(false),
      carryByMotion(true),
      tailsByMotion(true),
      mendOneFrameSwaps(true),
      endedScatter(true),
      lateEndedLabels(true),
      joinBlocks(true),
      agreementBySpread(false),
      links3dByCamera(false),
      hypothesisError(0.0),
      labelsPerCamera(false),
      carriedFirst(0) {
  filename[0] = '\0';
  ofilename[0] = '\0';
  costfile[0] = '\0';
}

CSet::CSet(int _nCam) : CSet() { nCam = _nCam; }

CSet::~CSet() {}

void CSet::eraseSet() { std::vector<CFrame>().swap(frames); }

void CSet::Erase3DPossibilities(int startfr, int endfr) {
  for (int f = startfr; f < endfr; f++) {
    if (f < 0 || f >= static_cast<int>(frames.size())) continue;
    for (int c = 0; c < nCam && c < static_cast<int>(frames[f].cam.size());
         c++) {
      frames[f].cam[c].cam2.clear();
    }
  }
}

double CSet::Distance(CData& p0, CData& p1) {
  const double dx = p0.x - p1.x;
  const double dy = p0.y - p1.y;
  const double dz = p0.z - p1.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double CSet::DistancePix(CData& p0, CData& p1) {
  const double dx = p0.x - p1.x;
  const double dy = p0.y - p1.y;
  return std::sqrt(dx * dx + dy * dy);
}

// A falling S-curve in the speed v: 0.5 at v = THspeed / 2. The arithmetic
// is kept in this order (a = v - T/2, b = -T/4, 0.5 (erf(a / b) + 1)) so
// that the costs written from it keep their last digits.
double CSet::DistProbability(double dist, double timediff, double THspeed) {
  const double v = dist / timediff;
  const double a = THspeed / (-2) + v;
  const double b = (THspeed + THspeed) / (-8);
  return 0.5 * (std::erf(a / b) + 1);
}
