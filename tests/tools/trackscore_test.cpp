// The scoring tool on hand-made result files whose figures are worked out
// below, and on inputs that it must refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tool_helpers.h"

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

}  // namespace
