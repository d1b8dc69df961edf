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

// The benchmark layout of the hand-made run, worked out by hand in
// tests/data/results_to_mot/expected/layout. Camera 1 frame 0's second
// detection is 31.9 pixels wide in the detection file and 31 in the result
// file: the tracker file and gt.txt give 31.90 (left 300.5 - 15.95), only
// the interpolated line keeps the result's 31. Ids are labels + 1 (4 and 7
// become 5 and 8) and persons + 1; camera 2's unlabelled line and false
// detection are left out. Ground tracks fuse label 4 of frame 1 over both
// cameras: ((1, 2) + (1.02, 1.98)) / 2.
TEST(ResultsToMot, WritesTheBenchmarkLayout) {
  ScratchDir out("results_to_mot_layout");
  ASSERT_FALSE(out.path().empty());
  const CommandResult r = runCommand(
      kTool + " --truth " + kDataDir + "/two_truth.txt --image-size 640x480 " +
      "--out " + out.withSlash() + " " + kDataDir + " two");
  ASSERT_EQ(0, r.status) << r.output;
  for (const char* file :
       {"two-1/seqinfo.ini", "two-1/two-1.txt", "two-1/gt/gt.txt",
        "two-2/seqinfo.ini", "two-2/two-2.txt", "two-2/gt/gt.txt",
        "two_ground_tracks.txt", "two_ground_truth.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(readFile(kDataDir + "/expected/layout/" + file),
              readFile(out.withSlash() + file));
  }
  // The per-detection files are those written without these options.
  EXPECT_EQ(readFile(kDataDir + "/expected/two_mot_1.txt"),
            readFile(out.withSlash() + "two_mot_1.txt"));
}

// What the options add to or take from the layout. OUT is made when
// missing, except with --flat-only, which writes what the tool always wrote
// and so needs OUT to be there.
TEST(ResultsToMot, OptionsOfTheLayout) {
  const struct {
    const char* name;
    const char* options;
    const char* file;      // in OUT
    const char* contents;  // nullptr: the file must not be there
  } kCases[] = {
      // Without --truth there is no gt directory and no ground truth.
      {"no truth", "", "two-1/gt/gt.txt", nullptr},
      {"no truth", "", "two_ground_truth.txt", nullptr},
      // Without --image-size the image size is left out; the frame rate
      // comes from the stamps 0 and 0.2 of frames 1 and 2.
      {"no size", "", "two-2/seqinfo.ini",
       "[Sequence]\nname=two-2\nframeRate=5\nseqLength=2\n"},
      {"fps", "--fps 7.5", "two-1/seqinfo.ini",
       "[Sequence]\nname=two-1\nframeRate=7.5\nseqLength=2\n"},
      // --flat-only: the per-detection files alone.
      {"flat only",
       "--flat-only --truth " TEST_DATA_DIR "/results_to_mot/two_truth.txt",
       "two-1/two-1.txt", nullptr},
      {"flat only", "--flat-only", "two_ground_tracks.txt", nullptr},
      {"flat only", "--flat-only", "two_ground.txt",
       "1,4,1.000,2.000,1,0\n1,7,4.000,5.000,1,0\n1,4,1.020,1.980,2,0\n"
       "2,4,1.100,2.050,1,0\n2,7,4.100,5.200,1,1\n2,-1,8.000,8.000,2,0\n"},
      // --ten-columns changes the per-detection files only.
      {"ten columns", "--ten-columns", "two-2/two-2.txt",
       "1,5,40.00,60.00,20.00,40.00,1,1.020,1.980,0.000\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.file);
    ScratchDir scratch("results_to_mot_options");
    ASSERT_FALSE(scratch.path().empty());
    const bool flat = std::string(c.options).find("--flat-only") == 0;
    const std::string out = flat ? scratch.withSlash() : scratch.file("made/");
    const CommandResult r = runCommand(kTool + " " + c.options + " --out " +
                                       out + " " + kDataDir + " two");
    ASSERT_EQ(0, r.status) << r.output;
    if (c.contents == nullptr) {
      EXPECT_FALSE(pathExists(out + c.file));
    } else {
      EXPECT_EQ(c.contents, readFile(out + c.file));
    }
  }
}

TEST(ResultsToMot, RefusesTruthThatDoesNotFitTheRun) {
  const std::string d = kDataDir + "/";
  const struct {
    const char* truth;
    std::string message;
  } kCases[] = {
      {"three_cameras_truth.txt",
       d + "three_cameras_truth.txt: 3 cameras, but there are result files "
           "of 2"},
      // Detection 1 of frame 1 in camera 2, which has only one.
      {"beyond_truth.txt",
       d + "beyond_truth.txt: frame 1 camera 2 detection 1 is not in the "
           "detection file of camera 2"},
      // The truth's centre is not that of the detection line it names.
      {"off_centre_truth.txt",
       d + "off_centre_truth.txt: frame 0 camera 1 detection 1 has centre "
           "(300, 210), but its detection line 4 has (300.5, 210)"},
      {"no_such_truth.txt",
       d + "no_such_truth.txt: cannot open the truth file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.truth);
    ScratchDir out("results_to_mot_badtruth");
    const CommandResult r =
        runCommand(kTool + " --truth " + d + c.truth + " --out " +
                   out.withSlash() + " " + kDataDir + " two");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
    // Nothing is written when the truth does not fit.
    EXPECT_FALSE(pathExists(out.file("two_mot_1.txt")));
  }
}

TEST(ResultsToMot, CommandLineOfTheLayout) {
  const struct {
    const char* args;
    const char* message;
  } kCases[] = {
      {"--image-size 640 d two", "bad value '640' for --image-size"},
      {"--image-size 0x480 d two", "bad value '0x480' for --image-size"},
      {"--image-size 640x480x3 d two", "bad value '640x480x3'"},
      {"--fps 0 d two", "bad value '0' for --fps"},
      {"--fps nan d two", "bad value 'nan' for --fps"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    const CommandResult r = runCommand(kTool + " " + c.args);
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
  }
  const CommandResult r = runCommand(kTool + " --help");
  EXPECT_NE(std::string::npos, r.output.find("NAME-<n>/seqinfo.ini"));
  EXPECT_NE(std::string::npos, r.output.find("ids count from 1"));
}

}  // namespace
