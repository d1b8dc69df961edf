// The scoring tool on hand-made result files whose figures are worked out
// below, and on inputs that it must refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

const std::string kDataDir = std::string(TEST_DATA_DIR) + "/trackscore";
const std::string kTruth = kDataDir + "/scene_truth.txt";

std::string scoreCommand(const std::string& name, const std::string& truth) {
  return std::string(TOOLS_DIR) + "/trackscore --truth " + truth + " " +
         kDataDir + " " + name;
}

class Row {
 public:
  int detections, labelled;
  double share;
  int false_labelled, switches;
  double idf1;
};

// The camera-table row whose first field is `name`; false if there is none.
bool findRow(const std::string& output, const std::string& name, Row* r) {
  for (const std::string& line : splitLines(output)) {
    if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
    return std::sscanf(line.c_str() + name.size(), "%d %d %lf %d %d %lf",
                       &r->detections, &r->labelled, &r->share,
                       &r->false_labelled, &r->switches, &r->idf1) == 6;
  }
  return false;
}

class PersonRow {
 public:
  int detections, labelled, switches, label;
  double kept;
  int labels;
};

bool findPerson(const std::string& output, int person, PersonRow* r) {
  bool in_table = false;
  for (const std::string& line : splitLines(output)) {
    if (line.compare(0, 7, "person ") == 0) in_table = true;
    int p = -1;
    if (in_table &&
        std::sscanf(line.c_str(), "%d %d %d %d %d %lf %d", &p, &r->detections,
                    &r->labelled, &r->switches, &r->label, &r->kept,
                    &r->labels) == 7 &&
        p == person) {
      return true;
    }
  }
  return false;
}

void expectRow(const Row& want, const Row& got) {
  EXPECT_EQ(want.detections, got.detections);
  EXPECT_EQ(want.labelled, got.labelled);
  EXPECT_NEAR(want.share, got.share, 0.0005);
  EXPECT_EQ(want.false_labelled, got.false_labelled);
  EXPECT_EQ(want.switches, got.switches);
  EXPECT_NEAR(want.idf1, got.idf1, 0.0005);
}

// The truth: 2 cameras, 4 frames. Person 0 is seen in every frame of both
// cameras (8 detections), person 1 in frames 0, 1, 3 of camera 1 and 0, 1, 2
// of camera 2 (6), and camera 1 has a false detection in frame 2. So every
// table row below has 14 true detections overall, 7 per camera.
TEST(TrackScore, FiguresOfHandMadeResults) {
  const struct {
    const char* name;
    int interpolated;
    Row cam1, cam2, overall;
    PersonRow p0, p1;
  } kCases[] = {
      // Person 0 always 4, person 1 always 7; camera 1 has one extra line
      // in frame 2 (an interpolated detection): it is counted, not scored.
      {"perfect",
       1,
       {7, 7, 1.0, 0, 0, 1.0},
       {7, 7, 1.0, 0, 0, 1.0},
       {14, 14, 1.0, 0, 0, 1.0},
       {8, 8, 0, 4, 1.0, 1},
       {6, 6, 0, 7, 1.0, 1}},
      // Person 0 turns from 4 to 9 in frame 2 of camera 1: one switch; the
      // matching keeps 4 (6 detections against 2), IDTP 12. The false
      // detection carries label 3: idf1 = 24 / (14 + 15); camera 1 has
      // IDTP 5: 10 / (7 + 8).
      {"switch",
       0,
       {7, 7, 1.0, 1, 1, 10.0 / 15},
       {7, 7, 1.0, 0, 0, 1.0},
       {14, 14, 1.0, 1, 1, 24.0 / 29},
       {8, 8, 1, 4, 0.75, 2},
       {6, 6, 0, 7, 1.0, 1}},
      // Person 0 carries 4 five times (all of camera 1, frame 0 of camera
      // 2) and 5 three times; person 1 carries 4 four times and is
      // unlabelled in frames 1, 2 of camera 2. Taking the largest count
      // first would give person 0 label 4 and IDTP 5; the one-to-one
      // optimum gives person 0 label 5 and person 1 label 4, IDTP 7.
      // idf1 = 14 / (14 + 12); camera 1: IDTP 3, 6 / 14; camera 2: IDTP 4,
      // 8 / 12. Person 0's camera 2 track goes 4, 5, 5, 5: one switch.
      {"optimal",
       0,
       {7, 7, 1.0, 0, 0, 6.0 / 14},
       {7, 5, 5.0 / 7, 0, 1, 8.0 / 12},
       {14, 12, 12.0 / 14, 0, 1, 14.0 / 26},
       {8, 8, 1, 5, 3.0 / 8, 2},
       {6, 4, 0, 4, 4.0 / 6, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult r = runCommand(scoreCommand(c.name, kTruth));
    ASSERT_EQ(0, r.status) << r.output;
    int interpolated = -1;
    for (const std::string& line : splitLines(r.output)) {
      std::sscanf(line.c_str(),
                  "Interpolated detections in the results (not scored): %d",
                  &interpolated);
    }
    EXPECT_EQ(c.interpolated, interpolated);
    Row got;
    ASSERT_TRUE(findRow(r.output, "1", &got)) << r.output;
    expectRow(c.cam1, got);
    ASSERT_TRUE(findRow(r.output, "2", &got)) << r.output;
    expectRow(c.cam2, got);
    ASSERT_TRUE(findRow(r.output, "overall", &got)) << r.output;
    expectRow(c.overall, got);
    const PersonRow* want[] = {&c.p0, &c.p1};
    for (int p = 0; p < 2; p++) {
      SCOPED_TRACE(p);
      PersonRow pr;
      ASSERT_TRUE(findPerson(r.output, p, &pr)) << r.output;
      EXPECT_EQ(want[p]->detections, pr.detections);
      EXPECT_EQ(want[p]->labelled, pr.labelled);
      EXPECT_EQ(want[p]->switches, pr.switches);
      EXPECT_EQ(want[p]->label, pr.label);
      EXPECT_NEAR(want[p]->kept, pr.kept, 0.0005);
      EXPECT_EQ(want[p]->labels, pr.labels);
    }
  }
}

TEST(TrackScore, RefusesFilesThatDoNotMatch) {
  const struct {
    const char* name;   // result files result_MV_<name>_<n>.txt
    const char* truth;  // truth file in tests/data/trackscore
    const char* message;
  } kCases[] = {
      // Only camera 1's result file exists.
      {"missingcam", "scene_truth.txt",
       "result_MV_missingcam_2.txt: cannot open the result file"},
      // Camera 2 lost its second detection of frame 1.
      {"short", "scene_truth.txt",
       "result_MV_short_2.txt: frame 1 lists 1 detections, the truth file 2"},
      // Camera 2 lists the detections of frame 0 in the other order.
      {"moved", "scene_truth.txt",
       "result_MV_moved_2.txt: frame 0 detection 0 is not the one of the "
       "truth file"},
      {"perfect", "bad_header_truth.txt",
       "bad_header_truth.txt:1: expected '# cameras C frames F people P'"},
      // Person 5 in a scene of 2 persons.
      {"perfect", "bad_person_truth.txt",
       "bad_person_truth.txt:2: bad truth line '0 1 0 5 100.00 200.00'"},
      // Frame 4 is no frame of the run's four.
      {"perfect", "long_truth.txt",
       "result_MV_perfect_1.txt: 4 frames, but the truth file "},
      // A count of persons that only an allocation would notice.
      {"perfect", "long_truth.txt", "/long_truth.txt has 5"},
      {"perfect", "crowd_truth.txt",
       "crowd_truth.txt:1: 2000000000 people, but only 1 detection lines"},
      {"perfect", "no_such_truth.txt",
       "no_such_truth.txt: cannot open the truth file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult r =
        runCommand(scoreCommand(c.name, kDataDir + "/" + c.truth));
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
  }
}

TEST(TrackScore, CommandLine) {
  const std::string tool = std::string(TOOLS_DIR) + "/trackscore";
  CommandResult r = runCommand(tool + " --help");
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.output.find("idf1         2 IDTP"));
  r = runCommand(tool + " onlyone");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.output.find("Usage: trackscore"));
}

class ScoreRow {
 public:
  long truth, matches, misses, false_pos, switches;
  double mota, motp, hota, deta, assa;
};

// The row of the CLEAR-MOT and HOTA table named `name` (c1, c2, ..., all).
bool findScoreRow(const std::string& output, const std::string& name,
                  ScoreRow* r) {
  bool in_table = false;
  for (const std::string& line : splitLines(output)) {
    if (line.compare(0, 7, "scores ") == 0) in_table = true;
    if (!in_table || line.compare(0, name.size() + 1, name + " ") != 0) {
      continue;
    }
    return std::sscanf(line.c_str() + name.size(),
                       "%ld %ld %ld %ld %ld %lf %lf %lf %lf %lf", &r->truth,
                       &r->matches, &r->misses, &r->false_pos, &r->switches,
                       &r->mota, &r->motp, &r->hota, &r->deta, &r->assa) == 10;
  }
  return false;
}

void expectScoreRow(const ScoreRow& want, const ScoreRow& got) {
  EXPECT_EQ(want.truth, got.truth);
  EXPECT_EQ(want.matches, got.matches);
  EXPECT_EQ(want.misses, got.misses);
  EXPECT_EQ(want.false_pos, got.false_pos);
  EXPECT_EQ(want.switches, got.switches);
  EXPECT_NEAR(want.mota, got.mota, 0.0005);
  EXPECT_NEAR(want.motp, got.motp, 0.0005);
  EXPECT_NEAR(want.hota, got.hota, 0.0005);
  EXPECT_NEAR(want.deta, got.deta, 0.0005);
  EXPECT_NEAR(want.assa, got.assa, 0.0005);
}

// HOTA below averages 19 thresholds alpha = 0.05 .. 0.95. A similarity of
// 2/3 (a 30 pixel wide box moved 6 pixels sideways: IoU 24/36) passes the
// first 13 (alpha <= 0.65) and fails the last 6.
TEST(TrackScore, ClearMotAndHotaOfHandMadeCases) {
  const struct {
    const char* name;
    const char* truth;  // "--truth FILE" or "--mot-truth PATTERN" below
    bool mot;
    ScoreRow c1, all;
  } kCases[] = {
      // Scenegen truth of the first test: similarity 1 for the line itself,
      // so every alpha gives the same. Camera 1: 7 objects, one switch
      // (4 to 9), one labelled false detection: MOTA 1 - 2/7; DetA 7/8;
      // AssA over (p0,4): 2/(4+2-2), (p0,9): 2/4, (p1,7): 1 is 5/7;
      // HOTA sqrt(5/8). All: MOTA 1 - 2/14, DetA 14/15, AssA
      // (6 * 6/8 + 2 * 2/8 + 6) / 14 = 11/14, HOTA sqrt(11/15).
      {"switch",
       "scene_truth.txt",
       false,
       {7, 7, 0, 1, 1, 5.0 / 7, 1, 0.790569, 7.0 / 8, 5.0 / 7},
       {14, 14, 0, 1, 1, 12.0 / 14, 1, 0.856349, 14.0 / 15, 11.0 / 14}},
      // Both persons labelled 4 in camera 1: no miss, no switch, MOTA 1,
      // but AssA (4 * 4/7 + 3 * 3/7) / 7 = 25/49. All: 2 misses, one
      // switch (4 to 5 in camera 2): MOTA 11/14; DetA 12/14; AssA
      // (5 * 5/12 + 3 * 3/8 + 4 * 4/11) / 12.
      {"optimal",
       "scene_truth.txt",
       false,
       {7, 7, 0, 0, 0, 1, 1, 5.0 / 7, 1, 25.0 / 49},
       {14, 12, 2, 0, 1, 11.0 / 14, 1, 0.577116, 12.0 / 14, 0.388573}},
      // Own truth, persons 1 and 2 over 3 frames (a fourth box has conf 0
      // and is ignored). Frame 1: 4 on person 1 (IoU 1), 7 on person 2
      // (IoU 2/3); frame 2: both exact and a false positive 9 far away;
      // frame 3: person 1 labelled 8 (a switch), person 2 unlabelled (a
      // miss). MOTA 1 - 3/6; MOTP (4 + 2/3) / 5. alpha <= 0.65: TP 5,
      // FN 1, FP 1, DetA 5/7, AssA (2 * 2/3 + 2 * 2/3 + 1/3) / 5 = 3/5;
      // alpha >= 0.7: TP 4, FN 2, FP 2, DetA 1/2, AssA (2 * 2/3 + 1/4 +
      // 1/3) / 4 = 23/48. Means over 13 and 6 thresholds.
      {"motswitch",
       "motswitch_gt.txt",
       true,
       {6, 5, 1, 1, 1, 0.5, 14.0 / 15, (13 * 0.654654 + 6 * 0.489472) / 19,
        (13 * 5.0 / 7 + 6 * 0.5) / 19, (13 * 0.6 + 6 * 23.0 / 48) / 19},
       {6, 5, 1, 1, 1, 0.5, 14.0 / 15, (13 * 0.654654 + 6 * 0.489472) / 19,
        (13 * 5.0 / 7 + 6 * 0.5) / 19, (13 * 0.6 + 6 * 23.0 / 48) / 19}},
      // One person over 2 frames. Frame 2 holds its old label 4 at IoU 2/3
      // and a new label 5 exactly on it: CLEAR-MOT keeps 4 (no switch, 5 a
      // false positive): MOTA 1/2, MOTP (1 + 2/3) / 2. HOTA's alignment
      // prefers 4 as well: (4) 1.4/2.6 * 2/3 against (5) 0.6/2.4 * 1.
      // alpha <= 0.65: DetA 2/3, AssA 1; alpha >= 0.7: DetA 1/4, AssA 1/3.
      {"motkeep",
       "motkeep_gt_{n}.txt",
       true,
       {2, 2, 0, 1, 0, 0.5, 5.0 / 6, (13 * 0.816497 + 6 * 0.288675) / 19,
        (13 * 2.0 / 3 + 6 * 0.25) / 19, (13 + 6 / 3.0) / 19},
       {2, 2, 0, 1, 0, 0.5, 5.0 / 6, (13 * 0.816497 + 6 * 0.288675) / 19,
        (13 * 2.0 / 3 + 6 * 0.25) / 19, (13 + 6 / 3.0) / 19}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string command = std::string(TOOLS_DIR) + "/trackscore " +
                                (c.mot ? "--mot-truth " : "--truth ") +
                                kDataDir + "/" + c.truth + " " + kDataDir +
                                " " + c.name;
    const CommandResult r = runCommand(command);
    ASSERT_EQ(0, r.status) << r.output;
    ScoreRow got;
    ASSERT_TRUE(findScoreRow(r.output, "c1", &got)) << r.output;
    expectScoreRow(c.c1, got);
    ASSERT_TRUE(findScoreRow(r.output, "all", &got)) << r.output;
    expectScoreRow(c.all, got);
  }
}

// With own truth the first table counts each truth box as labelled with its
// match's label and each unmatched hypothesis as a labelled false
// detection, and names persons by the truth's ids.
TEST(TrackScore, FirstTablesFromOwnTruth) {
  const CommandResult r =
      runCommand(std::string(TOOLS_DIR) + "/trackscore --mot-truth " +
                 kDataDir + "/motswitch_gt.txt " + kDataDir + " motswitch");
  ASSERT_EQ(0, r.status) << r.output;
  Row got;
  ASSERT_TRUE(findRow(r.output, "overall", &got)) << r.output;
  // Person 1 keeps 4 twice, person 2 keeps 7 twice: IDTP 4, idf1 8 / 12.
  expectRow({6, 5, 5.0 / 6, 1, 1, 8.0 / 12}, got);
  PersonRow p;
  ASSERT_TRUE(findPerson(r.output, 2, &p)) << r.output;
  EXPECT_EQ(3, p.detections);
  EXPECT_EQ(2, p.labelled);
  EXPECT_EQ(7, p.label);
}

TEST(TrackScore, RefusesOwnTruthThatIsBad) {
  const std::string d = kDataDir + "/";
  const struct {
    const char* name;   // result files
    const char* truth;  // --mot-truth pattern in tests/data/trackscore
    std::string message;
  } kCases[] = {
      {"motkeep", "mot_badframe_gt.txt",
       d + "mot_badframe_gt.txt:2: expected frame,id,bb_left,bb_top,"
           "bb_width,bb_height[,conf,...] with frame 1 or more, id 0 or "
           "more and a positive size, found '0,1,100,100,30,60'"},
      {"motkeep", "mot_twice_gt.txt",
       d + "mot_twice_gt.txt:3: id 1 appears again in frame 2 (first at "
           "line 2)"},
      {"motkeep", "no_such_gt_{n}.txt",
       d + "no_such_gt_1.txt: cannot open the truth file"},
      // A frame far beyond the run's two: refused, not laid out.
      {"motkeep", "mot_lateframe_gt.txt",
       d + "mot_lateframe_gt.txt:2: frame 999999999, but " + d +
           "result_MV_motkeep_1.txt has 2 frames"},
      // A box whose left edge is no number.
      {"motkeep", "mot_nanbox_gt.txt",
       d + "mot_nanbox_gt.txt:1: expected frame,id,bb_left"},
      // Two cameras of results, one truth file without {n}.
      {"switch", "motswitch_gt.txt",
       d + "motswitch_gt.txt: the truth pattern has no {n}, but there are "
           "result files of camera 2 and more"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.truth);
    const CommandResult r =
        runCommand(std::string(TOOLS_DIR) + "/trackscore --mot-truth " + d +
                   c.truth + " " + kDataDir + " " + c.name);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
  }
}

TEST(TrackScore, CommandLineOfTheNewOptions) {
  const std::string tool = std::string(TOOLS_DIR) + "/trackscore";
  CommandResult r = runCommand(tool + " --help");
  EXPECT_EQ(0, r.status);
  for (const char* term :
       {"mota         1 - (FN + FP + IDSW) / truth",
        "motp         mean similarity", "hota         mean",
        "deta         mean", "assa         mean", "--mot-truth PATTERN"}) {
    EXPECT_NE(std::string::npos, r.output.find(term)) << term;
  }
  r = runCommand(tool + " --iou 1.5 a b");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.output.find("--iou takes a number in (0, 1]"));
  r = runCommand(tool + " --truth x --mot-truth y a b");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.output.find("Usage: trackscore"));
}

// The run "two" of the converter's tests: two cameras, two frames, its
// detection files beside the result files.
const std::string kTwoDir = std::string(TEST_DATA_DIR) + "/results_to_mot";
const std::string kTwoTruth = kTwoDir + "/two_truth.txt";

class GroundRow {
 public:
  long truth, matches, misses, false_pos, switches;
  double mota, moda, modp, idf1;
};

// The row of the ground-plane table; false if there is none.
bool findGroundRow(const std::string& output, GroundRow* r) {
  bool in_table = false;
  for (const std::string& line : splitLines(output)) {
    if (line.compare(0, 7, "ground ") == 0) in_table = true;
    if (in_table && line.compare(0, 4, "all ") == 0) {
      return std::sscanf(line.c_str() + 4,
                         "%ld %ld %ld %ld %ld %lf %lf %lf %lf", &r->truth,
                         &r->matches, &r->misses, &r->false_pos, &r->switches,
                         &r->mota, &r->moda, &r->modp, &r->idf1) == 9;
    }
  }
  return false;
}

// True positions of "two": person 0 at (1.01, 1.99) in frame 1 (the mean
// of its two cameras' lines) and (1.1, 2.05) in frame 2, person 1 at
// (4, 5) in frame 1. ground_switch_tracks.txt has id 3 on person 0 in frame
// 1, id 4 1.2 away from person 1 in frame 1 and id 4 0.5 away from person
// 0 in frame 2.
TEST(TrackScore, GroundPlaneFigures) {
  const std::string tracks = " --ground-tracks " + kDataDir +
                             "/ground_switch_tracks.txt --truth " + kTwoTruth;
  const struct {
    const char* name;
    std::string options;
    GroundRow want;
  } kCases[] = {
      // The result files fused: label 4 on person 0, 7 on person 1 in
      // frame 1, and 7 interpolated in frame 2 far from anyone: one false
      // positive. IDTP 3: 6 / (3 + 4).
      {"results",
       "--ground --truth " + kTwoTruth,
       {3, 3, 0, 1, 0, 2.0 / 3, 2.0 / 3, 1, 6.0 / 7}},
      // At 1: person 1 is missed (1.2 away) and id 4 is a false positive
      // there; person 0 changes from 3 to 4 (a switch, MODP (1 + 0.5) / 2).
      // IDTP 1: 2 / 6.
      {"threshold 1", tracks, {3, 2, 1, 1, 1, 0, 1.0 / 3, 0.75, 1.0 / 3}},
      // At 2 all three match: MODP (1 + (1 - 1.2/2) + (1 - 0.5/2)) / 3;
      // IDTP 2 (0 with 3, 1 with 4).
      {"threshold 2",
       tracks + " --ground-threshold 2",
       {3, 3, 0, 0, 1, 2.0 / 3, 1, 2.15 / 3, 4.0 / 6}},
      // At 0.4 only frame 1's exact position matches.
      {"threshold 0.4",
       tracks + " --ground-threshold 0.4",
       {3, 1, 2, 2, 0, -1.0 / 3, -1.0 / 3, 1, 1.0 / 3}},
      // The same truth from a file of one's own, ids 11 and 12: the same
      // figures as at threshold 1. No result file is read.
      {"own truth",
       "--ground-truth " + kDataDir + "/ground_own_truth.txt --ground-tracks " +
           kDataDir + "/ground_switch_tracks.txt --mot-truth none",
       {3, 2, 1, 1, 1, 0, 1.0 / 3, 0.75, 1.0 / 3}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult r = runCommand(std::string(TOOLS_DIR) + "/trackscore " +
                                       c.options + " " + kTwoDir + " two");
    ASSERT_EQ(0, r.status) << r.output;
    GroundRow got;
    ASSERT_TRUE(findGroundRow(r.output, &got)) << r.output;
    EXPECT_EQ(c.want.truth, got.truth);
    EXPECT_EQ(c.want.matches, got.matches);
    EXPECT_EQ(c.want.misses, got.misses);
    EXPECT_EQ(c.want.false_pos, got.false_pos);
    EXPECT_EQ(c.want.switches, got.switches);
    EXPECT_NEAR(c.want.mota, got.mota, 0.0005);
    EXPECT_NEAR(c.want.moda, got.moda, 0.0005);
    EXPECT_NEAR(c.want.modp, got.modp, 0.0005);
    EXPECT_NEAR(c.want.idf1, got.idf1, 0.0005);
    // --ground-tracks alone scores the ground plane only.
    const bool boxes = c.options.find("--ground-tracks") == std::string::npos;
    EXPECT_EQ(boxes, r.output.find("\nscores ") != std::string::npos);
  }
}

// The box of a line read from the detection file is that file's: camera 1
// frame 0 of "two" holds a box 31.9 wide that the result file cuts to 31,
// so scored against the very boxes its MOTP is 1, not 31 / 31.9 on that
// match. Without the detection files the result file's box is all there
// is (the other --mot-truth cases of this file).
TEST(TrackScore, ResultBoxesAreTheDetectionFilesBoxes) {
  const CommandResult r = runCommand(
      std::string(TOOLS_DIR) + "/trackscore --mot-truth " + TEST_DATA_DIR +
      "/results_to_mot/expected/layout/two-{n}/gt/gt.txt " + kTwoDir + " two");
  ASSERT_EQ(0, r.status) << r.output;
  ScoreRow got;
  ASSERT_TRUE(findScoreRow(r.output, "c1", &got)) << r.output;
  EXPECT_EQ(3, got.matches);
  EXPECT_NEAR(1.0, got.motp, 0.0005);
}

// Another program's tracker files, here the converter's hand-checked
// layout of "two", are scored as the result files are: against a scene
// truth through its detection lines' boxes, and against box files.
TEST(TrackScore, TrackerFilesOfAnotherProgram) {
  const std::string layout =
      std::string(TEST_DATA_DIR) + "/results_to_mot/expected/layout/";
  const std::string tracks = " --mot-tracks " + layout + "two-{n}/two-{n}.txt";
  const struct {
    const char* name;
    std::string truth;
  } kCases[] = {
      {"scene truth", "--truth " + kTwoTruth},
      {"box files", "--mot-truth " + layout + "two-{n}/gt/gt.txt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult r =
        runCommand(std::string(TOOLS_DIR) + "/trackscore " + c.truth + tracks +
                   " " + kTwoDir + " two");
    ASSERT_EQ(0, r.status) << r.output;
    // Camera 1: three persons' boxes matched exactly, the interpolated line
    // of id 8 in frame 2 a false positive: MOTA 2/3. Camera 2: one box.
    ScoreRow got;
    ASSERT_TRUE(findScoreRow(r.output, "c1", &got)) << r.output;
    EXPECT_EQ(3, got.truth);
    EXPECT_EQ(3, got.matches);
    EXPECT_EQ(1, got.false_pos);
    EXPECT_NEAR(2.0 / 3, got.mota, 0.0005);
    EXPECT_NEAR(1.0, got.motp, 0.0005);
    ASSERT_TRUE(findScoreRow(r.output, "all", &got)) << r.output;
    EXPECT_EQ(4, got.truth);
    EXPECT_EQ(4, got.matches);
    EXPECT_EQ(0, got.switches);
    // Person 1 (the second) carries id 8 of the tracker file.
    PersonRow p;
    ASSERT_TRUE(findPerson(r.output, c.name[0] == 's' ? 1 : 2, &p)) << r.output;
    EXPECT_EQ(8, p.label);
  }
}

TEST(TrackScore, RefusesOtherProgramsFilesThatAreBad) {
  const std::string d = kDataDir + "/";
  const std::string truth = " --truth " + kTwoTruth;
  const struct {
    std::string options;
    int status;
    std::string message;
  } kCases[] = {
      {"--ground-threshold 0", 2,
       "--ground-threshold takes a number in (0, infinity), not '0'"},
      {"--ground-threshold -1", 2, "--ground-threshold takes a number"},
      {"--mot-tracks x --ground", 2,
       "with --mot-tracks the ground plane is scored from --ground-tracks "
       "FILE, which is missing"},
      {"--mot-truth x --ground", 2,
       "with --mot-truth the ground plane is scored against --ground-truth "
       "FILE, which is missing"},
      {truth + " --ground-tracks " + d + "no_such.txt", 1,
       d + "no_such.txt: cannot open the ground-track file"},
      {truth + " --ground-tracks " + d + "ground_twice_tracks.txt", 1,
       d + "ground_twice_tracks.txt:2: id 4 appears again in frame 1 (first "
           "at line 1)"},
      {truth + " --ground-tracks " + d + "ground_short_tracks.txt", 1,
       d + "ground_short_tracks.txt:1: expected frame,id,x,y with frame 1 or "
           "more and a whole id of 0 or more, found '1,4,1'"},
      {truth + " --ground-tracks " + d + "ground_frame0_tracks.txt", 1,
       d + "ground_frame0_tracks.txt:1: expected frame,id,x,y"},
      {"--mot-truth x --ground-truth " + d + "no_such.txt --ground-tracks " +
           d + "ground_switch_tracks.txt",
       1, d + "no_such.txt: cannot open the ground truth file"},
      {truth + " --mot-tracks " + d + "no_such_{n}.txt", 1,
       d + "no_such_1.txt: cannot open the tracker file"},
      {truth + " --mot-tracks " + d + "tracks_flat_{n}.txt", 1,
       d + "tracks_flat_1.txt:1: expected frame,id,bb_left,bb_top,bb_width,"
           "bb_height[,conf,x,y,z] with frame 1 or more, a whole id and a "
           "positive size, found '1,5,85.00,170.00,0,60.00,1,-1,-1,-1'"},
      // Frame 3 of a scene of two frames.
      {truth + " --mot-tracks " + d + "tracks_late_{n}.txt", 1,
       d + "tracks_late_1.txt:2: frame 3, but the truth file " + kTwoTruth +
           " has 2 frames"},
      {truth + " --mot-tracks " + d + "tracks_late_1.txt", 1,
       d + "tracks_late_1.txt: the tracker file pattern has no {n}, but " +
           kTwoTruth + " has 2 cameras"},
      // The ground truth of a scene needs its detection files.
      {"--ground --truth " + d + "scene_truth.txt", 1,
       "switch_1.txt: cannot open the detection file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    const CommandResult r =
        runCommand(std::string(TOOLS_DIR) + "/trackscore " + c.options + " " +
                   (c.options.find("scene_truth") == std::string::npos
                        ? kTwoDir + " two"
                        : kDataDir + " switch"));
    EXPECT_EQ(c.status, r.status);
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
  }
}

TEST(TrackScore, HelpSaysHowTheGroundFiguresAreComputed) {
  const CommandResult r =
      runCommand(std::string(TOOLS_DIR) + "/trackscore --help");
  EXPECT_EQ(0, r.status);
  for (const char* term :
       {"--mot-tracks PATTERN", "--ground-threshold M", "[1]",
        "moda         1 - (FN + FP) / truth",
        "modp         mean over the matches of 1 - distance / M",
        "idf1         2 IDTP / (truth + track points)", "Hungarian"}) {
    EXPECT_NE(std::string::npos, r.output.find(term)) << term;
  }
}

// A row of the table of trackers side by side.
class TrackerRow {
 public:
  long truth, matches, misses, false_pos, switches;
  double mota, motp, idf1, hota, deta, assa;
};

// The row whose first field is `name` below the heading "tracker ...".
bool findTrackerRow(const std::string& output, const std::string& name,
                    TrackerRow* r) {
  bool in_table = false;
  for (const std::string& line : splitLines(output)) {
    if (line.compare(0, 8, "tracker ") == 0) in_table = true;
    if (!in_table || line.compare(0, name.size() + 1, name + " ") != 0) {
      continue;
    }
    return std::sscanf(line.c_str() + name.size(),
                       "%ld %ld %ld %ld %ld %lf %lf %lf %lf %lf %lf", &r->truth,
                       &r->matches, &r->misses, &r->false_pos, &r->switches,
                       &r->mota, &r->motp, &r->idf1, &r->hota, &r->deta,
                       &r->assa) == 11;
  }
  return false;
}

// Rows of the run "two": its result files ("results"), the converter's
// layout of them (the same boxes: the interpolated line of label 7 in
// frame 2 a false positive; IDTP 4 of 4 true and 5 labelled boxes) and
// other_<n>.txt (ids 1 and 2 on persons 0 and 1, then 2 on person 0: a
// switch; camera 2's box missed; IDTP 2, persons 0 and 1 keeping ids 1
// and 2: 4 / (4 + 3)).
TEST(TrackScore, TrackersSideBySide) {
  const std::string layout =
      std::string(TEST_DATA_DIR) + "/results_to_mot/expected/layout/";
  const std::string tracks = layout + "two-{n}/two-{n}.txt";
  const std::string other = kDataDir + "/other_{n}.txt";
  const TrackerRow kSame = {4, 4, 0, 1, 0, 0.75, 1, 8.0 / 9, 0, 0, 0};
  const TrackerRow kOther = {4, 3, 1, 0, 1, 0.5, 1, 4.0 / 7, 0, 0, 0};
  const struct {
    const char* name;
    std::string options;
    std::string run;  // DIR NAME
    std::vector<std::pair<std::string, TrackerRow>> rows;
  } kCases[] = {
      {"scene truth, named",
       "--truth " + kTwoTruth + " --mot-tracks layout=" + tracks +
           " --mot-tracks other=" + other,
       kTwoDir + " two",
       {{"results", kSame}, {"layout", kSame}, {"other", kOther}}},
      // An unnamed pattern names its row.
      {"box truth, unnamed",
       "--mot-truth " + layout + "two-{n}/gt/gt.txt --mot-tracks " + tracks +
           " --mot-tracks " + other,
       kTwoDir + " two",
       {{"results", kSame}, {tracks, kSame}, {other, kOther}}},
      // One named set is enough for the table; a run without result files
      // has no results row.
      {"no result files",
       "--mot-truth " + layout +
           "two-{n}/gt/gt.txt --mot-tracks other=" + other,
       kDataDir + " none",
       {{"other", kOther}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult r = runCommand(std::string(TOOLS_DIR) + "/trackscore " +
                                       c.options + " " + c.run);
    ASSERT_EQ(0, r.status) << r.output;
    // One row per tracker, the result files' first when there are any.
    const std::vector<std::string> lines = splitLines(r.output);
    size_t heading = 0;
    while (heading < lines.size() && lines[heading].rfind("tracker ", 0) != 0) {
      heading++;
    }
    ASSERT_LT(heading + c.rows.size(), lines.size()) << r.output;
    for (size_t k = 0; k < c.rows.size(); k++) {
      EXPECT_EQ(0u, lines[heading + 1 + k].rfind(c.rows[k].first + " ", 0))
          << lines[heading + 1 + k];
    }
    EXPECT_TRUE(heading + 1 + c.rows.size() == lines.size() ||
                lines[heading + 1 + c.rows.size()].empty())
        << r.output;
    for (const auto& row : c.rows) {
      SCOPED_TRACE(row.first);
      TrackerRow got;
      ASSERT_TRUE(findTrackerRow(r.output, row.first, &got)) << r.output;
      const TrackerRow& want = row.second;
      EXPECT_EQ(want.truth, got.truth);
      EXPECT_EQ(want.matches, got.matches);
      EXPECT_EQ(want.misses, got.misses);
      EXPECT_EQ(want.false_pos, got.false_pos);
      EXPECT_EQ(want.switches, got.switches);
      EXPECT_NEAR(want.mota, got.mota, 0.0005);
      EXPECT_NEAR(want.motp, got.motp, 0.0005);
      EXPECT_NEAR(want.idf1, got.idf1, 0.0005);
    }
  }
  // A tracker's row holds the figures of its own tables.
  for (const std::string& set : {tracks, other}) {
    SCOPED_TRACE(set);
    const CommandResult alone =
        runCommand(std::string(TOOLS_DIR) + "/trackscore --truth " + kTwoTruth +
                   " --mot-tracks " + set + " " + kTwoDir + " two");
    const CommandResult side =
        runCommand(std::string(TOOLS_DIR) + "/trackscore --truth " + kTwoTruth +
                   " --mot-tracks this=" + set + " " + kTwoDir + " two");
    ScoreRow all;
    Row first;
    TrackerRow row;
    ASSERT_TRUE(findScoreRow(alone.output, "all", &all)) << alone.output;
    ASSERT_TRUE(findRow(alone.output, "overall", &first)) << alone.output;
    ASSERT_TRUE(findTrackerRow(side.output, "this", &row)) << side.output;
    EXPECT_EQ(all.truth, row.truth);
    EXPECT_EQ(all.matches, row.matches);
    EXPECT_EQ(all.switches, row.switches);
    EXPECT_NEAR(all.mota, row.mota, 0.0005);
    EXPECT_NEAR(first.idf1, row.idf1, 0.0005);
    EXPECT_NEAR(all.hota, row.hota, 0.0005);
    EXPECT_NEAR(all.deta, row.deta, 0.0005);
    EXPECT_NEAR(all.assa, row.assa, 0.0005);
  }
}

TEST(TrackScore, RefusesTrackersThatCannotStandSideBySide) {
  const std::string layout =
      std::string(TEST_DATA_DIR) + "/results_to_mot/expected/layout/";
  const struct {
    std::string options;
    int status;
    std::string message;
  } kCases[] = {
      {"--mot-tracks results=x", 2,
       "--mot-tracks takes PATTERN or NAME=PATTERN, NAME not 'results', not "
       "'results=x'"},
      {"--mot-tracks a=", 2, "not 'a='"},
      {"--ground-tracks results=x", 2,
       "--ground-tracks takes FILE or NAME=FILE, NAME not 'results', not "
       "'results=x'"},
      // Camera 1's file alone covers 3 of the 4 truth boxes.
      {"--mot-truth " + layout +
           "two-{n}/gt/gt.txt --mot-tracks one=" + kDataDir + "/other_1.txt",
       1,
       "trackscore: one: 3 truth boxes over the cameras of its files, but "
       "results has 4; give every tracker the same cameras"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    const CommandResult r = runCommand(std::string(TOOLS_DIR) + "/trackscore " +
                                       c.options + " " + kTwoDir + " two");
    EXPECT_EQ(c.status, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
  }
}

// Ground tracks side by side: the ground table gets a row per
// --ground-tracks file after the fused result files, each with the figures
// GroundPlaneFigures works out for it alone.
TEST(TrackScore, GroundTracksSideBySide) {
  const std::string file = kDataDir + "/ground_switch_tracks.txt";
  const GroundRow kResults = {3, 3, 0, 1, 0, 2.0 / 3, 2.0 / 3, 1, 6.0 / 7};
  const GroundRow kSwitch = {3, 2, 1, 1, 1, 0, 1.0 / 3, 0.75, 1.0 / 3};
  const struct {
    const char* name;
    std::string options;
    std::vector<std::pair<std::string, GroundRow>> rows;
  } kCases[] = {
      {"named",
       "--ground-tracks switch=" + file,
       {{"results", kResults}, {"switch", kSwitch}}},
      {"twice, one unnamed",
       "--ground-tracks " + file + " --ground-tracks again=" + file,
       {{"results", kResults}, {file, kSwitch}, {"again", kSwitch}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult r =
        runCommand(std::string(TOOLS_DIR) + "/trackscore --truth " + kTwoTruth +
                   " " + c.options + " " + kTwoDir + " two");
    ASSERT_EQ(0, r.status) << r.output;
    const std::vector<std::string> lines = splitLines(r.output);
    size_t heading = 0;
    while (heading < lines.size() && lines[heading].rfind("tracker ", 0) != 0) {
      heading++;
    }
    ASSERT_EQ(heading + 1 + c.rows.size(), lines.size()) << r.output;
    for (size_t k = 0; k < c.rows.size(); k++) {
      SCOPED_TRACE(c.rows[k].first);
      const std::string& line = lines[heading + 1 + k];
      ASSERT_EQ(0u, line.rfind(c.rows[k].first + " ", 0)) << line;
      GroundRow got;
      ASSERT_EQ(9, std::sscanf(line.c_str() + c.rows[k].first.size(),
                               "%ld %ld %ld %ld %ld %lf %lf %lf %lf",
                               &got.truth, &got.matches, &got.misses,
                               &got.false_pos, &got.switches, &got.mota,
                               &got.moda, &got.modp, &got.idf1));
      const GroundRow& want = c.rows[k].second;
      EXPECT_EQ(want.truth, got.truth);
      EXPECT_EQ(want.matches, got.matches);
      EXPECT_EQ(want.misses, got.misses);
      EXPECT_EQ(want.false_pos, got.false_pos);
      EXPECT_EQ(want.switches, got.switches);
      EXPECT_NEAR(want.mota, got.mota, 0.0005);
      EXPECT_NEAR(want.moda, got.moda, 0.0005);
      EXPECT_NEAR(want.modp, got.modp, 0.0005);
      EXPECT_NEAR(want.idf1, got.idf1, 0.0005);
    }
  }
}

}  // namespace
