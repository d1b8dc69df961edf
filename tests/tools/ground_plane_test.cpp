// Ground-plane tracks (tools/ground_plane.h): the fusion of a run's lines
// into one position per label and frame, and the scoring of such tracks
// against true positions at a distance threshold, on hand-made cases whose
// figures are worked out beside them.
#include "ground_plane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using groundplane::GroundPoint;

GroundPoint at(int frame, int id, double x, double y) {
  GroundPoint g;
  g.frame = frame;
  g.id = id;
  g.x = x;
  g.y = y;
  return g;
}

TEST(GroundScore, FiguresOfHandMadeCases) {
  const struct {
    const char* name;
    std::vector<GroundPoint> truth, tracks;
    double threshold;
    long matches, misses, false_pos, switches;
    double mota, moda, modp, idf1;
  } kCases[] = {
      // Every person followed exactly by one id of its own.
      {"exact",
       {at(0, 0, 1, 1), at(0, 1, 5, 5), at(1, 0, 1.5, 1), at(1, 1, 5, 5.5)},
       {at(0, 7, 1, 1), at(0, 3, 5, 5), at(1, 7, 1.5, 1), at(1, 3, 5, 5.5)},
       1,
       4,
       0,
       0,
       0,
       1,
       1,
       1,
       1},
      // 0.5 from the truth at threshold 1: MODP 1 - 0.5; exactly 1 away
      // never matches: a miss and a false positive. IDF1 counts only the
      // close frame: 2 * 1 / (2 + 2).
      {"threshold",
       {at(0, 0, 0, 0), at(1, 0, 0, 0)},
       {at(0, 1, 0.3, 0.4), at(1, 1, 0, 1)},
       1,
       1,
       1,
       1,
       0,
       0,
       0,
       0.5,
       0.5},
      // The same at threshold 2: both match, distances 0.5 and 1, MODP
      // 1 - 1.5 / (2 * 2).
      {"wider",
       {at(0, 0, 0, 0), at(1, 0, 0, 0)},
       {at(0, 1, 0.3, 0.4), at(1, 1, 0, 1)},
       2,
       2,
       0,
       0,
       0,
       1,
       1,
       1 - 1.5 / 4,
       1},
      // Person 0 is id 1 in frames 0 and 1, id 2 in frame 2: one switch,
      // MOTA 1 - 1/3, MODA 1. The identity matching keeps id 1: IDTP 2,
      // IDF1 4 / 6.
      {"switch",
       {at(0, 0, 2, 2), at(1, 0, 2, 2), at(2, 0, 2, 2)},
       {at(0, 1, 2, 2), at(1, 1, 2, 2), at(2, 2, 2, 2)},
       1,
       3,
       0,
       0,
       1,
       2.0 / 3,
       1,
       1,
       4.0 / 6},
      // The most pairs first: A at 0 and B at 1.2 against tracks at 0.7 and
      // -0.8. Taking A's nearest (0.7) would leave B none; the matching
      // pairs B with 0.7 (0.5 away) and A with -0.8: MODP 1 - 1.3 / 2.
      {"most pairs",
       {at(0, 0, 0, 0), at(0, 1, 1.2, 0)},
       {at(0, 5, 0.7, 0), at(0, 6, -0.8, 0)},
       1,
       2,
       0,
       0,
       0,
       1,
       1,
       1 - 1.3 / 2,
       1},
      // Then the smallest summed distance: A at 0, B at 1, tracks at 0.1
      // and 0.9: each person its near track, MODP 1 - 0.2 / 2.
      {"least distance",
       {at(0, 0, 0, 0), at(0, 1, 1, 0)},
       {at(0, 5, 0.9, 0), at(0, 6, 0.1, 0)},
       1,
       2,
       0,
       0,
       0,
       1,
       1,
       0.9,
       1},
      // Person 0 walks with id 1 for three frames; person 1 takes id 1 in
      // frame 3 and id 2 for frames 4 and 5. One to one over the sequence:
      // 0 with 1 (3 frames), 1 with 2 (2 frames): IDTP 5 of 6 points each.
      // Person 1's track: 1 then 2, a switch.
      {"identities",
       {at(0, 0, 0, 0), at(1, 0, 0, 0), at(2, 0, 0, 0), at(3, 1, 4, 4),
        at(4, 1, 4, 4), at(5, 1, 4, 4)},
       {at(0, 1, 0, 0), at(1, 1, 0, 0), at(2, 1, 0, 0), at(3, 1, 4, 4),
        at(4, 2, 4, 4), at(5, 2, 4, 4)},
       1,
       6,
       0,
       0,
       1,
       5.0 / 6,
       1,
       1,
       10.0 / 12},
      // A frame of tracks and no truth, and one of truth and no tracks.
      {"empty frames",
       {at(1, 0, 3, 3)},
       {at(0, 4, 3, 3)},
       1,
       0,
       1,
       1,
       0,
       -1,
       -1,
       0,
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const groundplane::Score s =
        groundplane::score(c.truth, c.tracks, c.threshold);
    EXPECT_EQ(static_cast<long>(c.truth.size()), s.truth);
    EXPECT_EQ(static_cast<long>(c.tracks.size()), s.hyps);
    EXPECT_EQ(c.matches, s.matches);
    EXPECT_EQ(c.misses, s.misses);
    EXPECT_EQ(c.false_pos, s.false_pos);
    EXPECT_EQ(c.switches, s.switches);
    EXPECT_NEAR(c.mota, s.mota(), 1e-9);
    EXPECT_NEAR(c.moda, s.moda(), 1e-9);
    EXPECT_NEAR(c.modp, s.modp(), 1e-9);
    EXPECT_NEAR(c.idf1, s.idf1(), 1e-9);
  }
}

// Per label and frame the mean over every camera's lines, interpolated
// ones too; unlabelled lines are no track.
TEST(FuseTracks, MeanOfTheLabelsLinesOverTheCameras) {
  runfiles::Run run;
  auto line = [](int label, double gx, double gy, bool interpolated) {
    runfiles::ResultLine r;
    r.label = label;
    r.gx = gx;
    r.gy = gy;
    r.interpolated = interpolated;
    return r;
  };
  run.cameras = {
      {{line(4, 1, 2, false), line(-1, 9, 9, false)}, {line(4, 3, 3, true)}},
      {{line(4, 2, 4, false), line(7, 5, 5, false)}, {}},
  };
  const std::vector<GroundPoint> got = groundplane::fuseTracks(run);
  const std::vector<GroundPoint> want = {at(0, 4, 1.5, 3), at(0, 7, 5, 5),
                                         at(1, 4, 3, 3)};
  ASSERT_EQ(want.size(), got.size());
  for (size_t k = 0; k < want.size(); k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(want[k].frame, got[k].frame);
    EXPECT_EQ(want[k].id, got[k].id);
    EXPECT_DOUBLE_EQ(want[k].x, got[k].x);
    EXPECT_DOUBLE_EQ(want[k].y, got[k].y);
  }
}

}  // namespace
