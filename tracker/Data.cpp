#include "Data.h"

// p, p2 and errdist are set by every producer of a hypothesis; they get
// neutral values here only so that no record carries indeterminate bytes.
CData::CData()
    : fn(-1),
      id(-1),
      autoclass(-1),
      oldclass(-1),
      p(-1),
      p2(-1),
      x(100000.0),
      y(100000.0),
      z(100000.0),
      x2(-1.0),
      y2(-1.0),
      z2(1.0),
      vx(-1.0),
      vy(-1.0),
      vz(-1.0),
      created(false),
      predicted(false),
      timet(-1.0),
      height(-1.0),
      width(-1.0),
      errdist(-1.0) {}
