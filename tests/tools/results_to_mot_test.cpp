// The converter on a hand-made two-camera, two-frame run whose output is
// written out by hand in tests/data/results_to_mot/expected, and on runs it
// must refuse.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

const std::string kDataDir = std::string(TEST_DATA_DIR) + "/results_to_mot";
const std::string kTool = std::string(TOOLS_DIR) + "/results_to_mot";

// Camera 1 frame 1 has one line more than its detection file: the tracker
// interpolated it (label 7, whole-pixel centre), and only it is marked 1.
// Camera 2 frame 1 holds an unlabelled detection: id -1. Boxes are the
// centre minus half the size, frames count from 1.
TEST(ResultsToMot, WritesTheHandMadeRun) {
  ScratchDir out("results_to_mot");
  ASSERT_FALSE(out.path().empty());
  const CommandResult r =
      runCommand(kTool + " --out " + out.withSlash() + " " + kDataDir + " two");
  ASSERT_EQ(0, r.status) << r.output;
  for (const char* file :
       {"two_mot_1.txt", "two_mot_2.txt", "two_ground.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(readFile(kDataDir + "/expected/" + file),
              readFile(out.withSlash() + file));
  }
}

// With --ten-columns the per-camera lines lose their last column only; the
// ground file still marks the interpolated detection.
TEST(ResultsToMot, TenColumnsDropsOnlyTheMark) {
  ScratchDir out("results_to_mot10");
  ASSERT_FALSE(out.path().empty());
  const CommandResult r = runCommand(kTool + " --ten-columns --out " +
                                     out.withSlash() + " " + kDataDir + " two");
  ASSERT_EQ(0, r.status) << r.output;
  for (const char* file : {"two_mot_1.txt", "two_mot_2.txt"}) {
    SCOPED_TRACE(file);
    const auto want = splitLines(readFile(kDataDir + "/expected/" + file));
    const auto got = splitLines(readFile(out.withSlash() + file));
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_EQ(want[i].substr(0, want[i].rfind(',')), got[i]);
    }
  }
  EXPECT_EQ(readFile(kDataDir + "/expected/two_ground.txt"),
            readFile(out.withSlash() + "two_ground.txt"));
}

TEST(ResultsToMot, RefusesRunsThatDoNotMatch) {
  const std::string d = kDataDir + "/";
  const struct {
    const char* name;
    std::string message;
  } kCases[] = {
      // No detection file beside the result file.
      {"nodet", d + "nodet_1.txt: cannot open the detection file"},
      // The first result line of frame 0 is 1 pixel off the detection.
      {"moved", d + "result_MV_moved_1.txt:2: centre (101, 200), but " + d +
                    "moved_1.txt:2 has (100, 200)"},
      // Frame 1 lost its only detection.
      {"short", d + "result_MV_short_1.txt: frame 1 lists 0 detections, but " +
                    d + "short_1.txt has 1"},
      // Three frames written for a two-frame detection file.
      {"frames", d + "result_MV_frames_1.txt: 3 frames, but " + d +
                     "frames_1.txt has 2 frame blocks"},
      // A detection line cut short after five numbers.
      {"badline",
       "result_MV_badline_1.txt:5: expected a frame header or a "
       "detection of 13 numbers, found '4 104 201 1 2'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir out("results_to_mot_bad");
    const CommandResult r = runCommand(kTool + " --out " + out.withSlash() +
                                       " " + kDataDir + " " + c.name);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
  }
}

TEST(ResultsToMot, CommandLine) {
  CommandResult r = runCommand(kTool + " --help");
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.output.find("interpolated is 1 for"));
  r = runCommand(kTool + " onlyone");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.output.find("expected DIR and NAME"));
  r = runCommand(kTool + " --frobnicate a b");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.output.find("'--frobnicate'"));
}

}  // namespace
