// WriteToLP's reading of the lists it is handed: which entry of a name
// counts, what a link the lists do not name does, and what is left of the
// lists afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VU4RU.h"
#include "window_builder.h"

namespace {

// One camera, frames 0 to 2 at 5 per second, one unlabelled detection per
// frame (d = frame), links up to two frames apart. Columns: IN 0-2, OUT 3-5,
// STATIC 6-8, links 9: d0-d1, 10: d0-d2 (gap 2), 11: d1-d2.
void buildThreeFrames(CSet& SET) {
  windows::initWindow(SET, 1, 3, 1, 2);
  SET.usedColors = -1;
  for (int f = 0; f < 3; f++)
    windows::placeDetection(SET, f, 0, 100 + 10 * f, 200, 1 + 0.1 * f, 1, -1);
}

TEST(WriteToLPLists, ReadsAndShortensTheListsAsTheNameScanDid) {
  const struct {
    const char* name;
    std::vector<std::string> names;
    std::vector<double> solu;
    std::vector<int> labels;  // autoclass of d0, d1, d2 afterwards
    int interpolatedLabel;    // of the record added to frame 1; -2: none
    std::vector<std::string> namesLeft;
    std::vector<double> soluLeft;
  } kCases[] = {
      // A name listed twice stands for its first entry: here 0, so d0
      // is not entered; the second entry is left in the lists.
      {"first entry of a0 is 0",
       {"a0", "a0"},
       {0, 1},
       {-1, -1, -1},
       -2,
       {"a0"},
       {1}},
      {"first entry of a0 is 1",
       {"a0", "a0"},
       {1, 0},
       {0, -1, -1},
       -2,
       {"a0"},
       {0}},
      // A link the lists name fills the frame it skips whatever its value;
      // one they do not name is passed over without filling it.
      {"link a10 named with 0", {"a0", "a10"}, {1, 0}, {0, -1, -1}, 0, {}, {}},
      {"link a10 not named", {"a0"}, {1}, {0, -1, -1}, -2, {}, {}},
      // -1 counts as chosen for an entry, but only exactly 1 moves a label
      // along a link.
      {"values of -1", {"a0", "a10"}, {-1, -1}, {0, -1, -1}, 0, {}, {}},
      // Left: b0 (no person b) and a11, whose target a10 labelled already;
      // in their order.
      {"entries not looked up stay",
       {"b0", "a0", "a9", "a10", "a11"},
       {1, 1, 1, 1, 1},
       {0, 0, 0},
       0,
       {"b0", "a11"},
       {1, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    buildThreeFrames(SET);
    windows::imageLinksAndCameraLabels(SET);
    const std::vector<int> Ncols = BuildWindowLayout(SET, 0, 2).Ncols;
    ASSERT_EQ(9, Ncols[2]);
    ASSERT_EQ(12, Ncols[3]);
    std::vector<std::string> names = c.names;
    std::vector<double> solu = c.solu;
    ::testing::internal::CaptureStdout();
    WriteToLP(SET, 0, 2, solu, Ncols, names);
    ::testing::internal::GetCapturedStdout();
    for (int f = 0; f < 3; f++) {
      EXPECT_EQ(c.labels[f], SET.frames[f].cam[0].objects2d[0].autoclass)
          << "frame " << f;
    }
    EXPECT_EQ(1u, SET.frames[2].cam[0].objects2d.size());
    const std::vector<CData>& middle = SET.frames[1].cam[0].objects2d;
    if (c.interpolatedLabel == -2) {
      EXPECT_EQ(1u, middle.size());
    } else {
      ASSERT_EQ(2u, middle.size());
      EXPECT_TRUE(middle[1].created);
      EXPECT_EQ(c.interpolatedLabel, middle[1].autoclass);
    }
    EXPECT_EQ(c.namesLeft, names);
    EXPECT_EQ(c.soluLeft, solu);
  }
}

}  // namespace
