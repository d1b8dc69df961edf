/*
 * Checks the values that CData and CFrame start with, how a CCamera copies, and what CSet does
 * when it erases data or computes distances and speed-based probabilities. The data nests: a CSet
 * holds frames, a frame holds cameras, and a camera holds detections in objects2d and hypotheses
 * under cam2. The erase tests fill that tree through fillWithHypotheses, then look at what
 * remains. Every test builds its own objects, so the order in which they run does not matter.
 */
#include "Set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CData, Defaults) {
  const CData d;
  EXPECT_EQ(-1, d.fn);
  EXPECT_EQ(-1, d.id);
  EXPECT_EQ(-1, d.autoclass);
  EXPECT_EQ(-1, d.oldclass);
  EXPECT_EQ(100000.0, d.x);
  EXPECT_EQ(100000.0, d.y);
  EXPECT_EQ(100000.0, d.z);
  EXPECT_EQ(-1.0, d.x2);
  EXPECT_EQ(-1.0, d.y2);
  EXPECT_EQ(1.0, d.z2);  // +1, unlike its neighbours
  EXPECT_EQ(-1.0, d.vx);
  EXPECT_EQ(-1.0, d.vy);
  EXPECT_EQ(-1.0, d.vz);
  EXPECT_FALSE(d.created);
  EXPECT_FALSE(d.predicted);
  EXPECT_EQ(-1.0, d.timet);
  EXPECT_EQ(-1.0, d.height);
  EXPECT_EQ(-1.0, d.width);
}

TEST(CFrame, ConstructorsSetTheFrameNumber) {
  EXPECT_EQ(-1, CFrame().fn);
  EXPECT_EQ(7, CFrame(7).fn);
  EXPECT_TRUE(CFrame(7).cam.empty());
}

TEST(CCamera, CopyCopiesTheListsAndSharesProjmat) {
  // The matrix lives on the stack and three cameras end up pointing at it, so a CCamera that
  // deleted projmat in its destructor would break this test.
  double matrix[12] = {};
  CCamera original;
  original.projmat = matrix;
  CData hypothesis;
  hypothesis.p = 1;
  hypothesis.p2 = 2;
  hypothesis.errdist = 0.25;
  original.cam2.resize(2);
  original.cam2[1].objects3d.push_back(hypothesis);
  original.objects2d.push_back(CData());
  original.objects3d.push_back(CData());

  CCamera copy = original;
  EXPECT_EQ(matrix, copy.projmat);
  // ASSERT rather than EXPECT, because the lines below index into these lists and must not run if
  // the sizes are wrong.
  ASSERT_EQ(2u, copy.cam2.size());
  ASSERT_EQ(1u, copy.cam2[1].objects3d.size());
  EXPECT_EQ(1, copy.cam2[1].objects3d[0].p);
  EXPECT_EQ(2, copy.cam2[1].objects3d[0].p2);
  EXPECT_EQ(0.25, copy.cam2[1].objects3d[0].errdist);
  EXPECT_EQ(1u, copy.objects2d.size());
  EXPECT_EQ(1u, copy.objects3d.size());

  // The lists are the copy's own.
  copy.cam2[1].objects3d[0].p = 5;
  copy.cam2.clear();
  ASSERT_EQ(2u, original.cam2.size());
  EXPECT_EQ(1, original.cam2[1].objects3d[0].p);

  CCamera assigned;
  // Assignment to an existing camera is a separate operation from the copy construction above, so
  // it is checked by itself.
  assigned = original;
  EXPECT_EQ(matrix, assigned.projmat);
  EXPECT_EQ(1u, assigned.cam2[1].objects3d.size());
}

// Ten frames of two cameras, each camera with a detection and a hypothesis.
void fillWithHypotheses(CSet& SET) {
  SET.frames.assign(10, CFrame());
  for (CFrame& frame : SET.frames) {
    frame.cam.assign(2, CCamera());
    for (CCamera& camera : frame.cam) {
      camera.objects2d.push_back(CData());
      camera.objects3d.push_back(CData());
      camera.cam2.assign(2, CCamera());
      // cam2[0] keeps an empty objects3d, so a camera holds one hypothesis in two cam2 entries.
      camera.cam2[1].objects3d.push_back(CData());
    }
  }
}

TEST(CSet, EraseSetFreesTheFramesAndKeepsTheParameters) {
  CSet SET(2);
  fillWithHypotheses(SET);
  SET.nObj = 3;
  SET.RecoverFrames = 4;
  SET.maxspeed = 2.5;
  SET.usedColors = 6;
  SET.eraseSet();
  EXPECT_TRUE(SET.frames.empty());
  // clear() alone would leave the capacity in place; zero shows that the storage was given up too.
  EXPECT_EQ(0u, SET.frames.capacity());
  EXPECT_EQ(2, SET.nCam);
  EXPECT_EQ(3, SET.nObj);
  EXPECT_EQ(4, SET.RecoverFrames);
  EXPECT_EQ(2.5, SET.maxspeed);
  EXPECT_EQ(6, SET.usedColors);
  // The test never assigns base_jump, so 0.3 is the value CSet itself supplies.
  EXPECT_EQ(0.3, SET.base_jump);
}

TEST(CSet, Erase3DPossibilitiesEmptiesExactlyTheRange) {
  const struct {
    int startfr, endfr;
    int first, last;  // frames expected empty afterwards; first > last: none
  } kCases[] = {
      {5, 5, 1, 0},   // empty range
      {2, 5, 2, 4},   // the end is excluded
      {5, 2, 1, 0},   // inverted range
      {0, 10, 0, 9},  // every frame
      {8, 20, 8, 9},  // past the last frame
      {-3, 1, 0, 0},  // before the first frame
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.startfr << ".." << c.endfr);
    // Erasing changes the set, so each case starts from a freshly filled one.
    CSet SET(2);
    fillWithHypotheses(SET);
    SET.Erase3DPossibilities(c.startfr, c.endfr);
    for (int f = 0; f < 10; f++) {
      SCOPED_TRACE(f);
      // With first 1 and last 0 no f satisfies both conditions, so all ten frames must be
      // untouched; 2 and 4 select frames 2, 3 and 4.
      const bool emptied = f >= c.first && f <= c.last;
      for (const CCamera& camera : SET.frames[f].cam) {
        EXPECT_EQ(emptied, camera.cam2.empty());
        EXPECT_EQ(1u, camera.objects2d.size());  // detections stay
      }
    }
  }
}

TEST(CSet, Distances) {
  CSet SET(1);
  CData a;
  a.x = 0;
  a.y = 0;
  a.z = 0;
  CData b;
  b.x = 1;
  b.y = 2;
  b.z = 2;
  EXPECT_DOUBLE_EQ(3.0, SET.Distance(a, b));
  EXPECT_DOUBLE_EQ(std::sqrt(5.0), SET.DistancePix(a, b));
  b.z = -40;  // DistancePix ignores z
  EXPECT_DOUBLE_EQ(std::sqrt(5.0), SET.DistancePix(a, b));
  // The arguments are swapped here, so the result must not depend on their order.
  EXPECT_DOUBLE_EQ(std::sqrt(1.0 + 4.0 + 1600.0), SET.Distance(b, a));
}

TEST(CSet, DistProbability) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    double dist, timediff, THspeed;
    double expected;
  } kCases[] = {
      {"half the threshold", 5, 1, 10, 0.5},
      {"standing still", 0, 1, 10, 0.5 * (1 + std::erf(2.0))},
      {"at the threshold", 10, 1, 10, 0.5 * (1 - std::erf(2.0))},
      // v = 1.5, T = 4: 0.5 (1 + erf(2 - 4 v / T)) = 0.5 (1 + erf(0.5))
      {"in between", 3, 2, 4, 0.5 * (1 + std::erf(0.5))},
      {"far above the threshold", 1000, 1, 10, 0.0},
      {"no time passed", 5, 0, 10, 0.0},
      {"infinite distance", inf, 1, 10, 0.0},
  };
  CSet SET(1);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // For half the threshold, v = 5 / 1 and T = 10 give erf(2 - 2) = 0, hence 0.5; at the
    // threshold the argument is 2 - 4 = -2.
    EXPECT_DOUBLE_EQ(c.expected,
                     SET.DistProbability(c.dist, c.timediff, c.THspeed));
  }
  // The far-above case is exactly 0, not merely close to it.
  EXPECT_EQ(0.0, SET.DistProbability(1000, 1, 10));
  // 5 / 0 is infinite in floating point, which drives erf to -1 and the result to 0.
  EXPECT_EQ(0.0, SET.DistProbability(5, 0, 10));
  // 0 / 0 is NaN and passes through erf, so callers get NaN, not 0, when neither distance nor time
  // has changed.
  EXPECT_TRUE(std::isnan(SET.DistProbability(0, 0, 10)));
}

}  // namespace
