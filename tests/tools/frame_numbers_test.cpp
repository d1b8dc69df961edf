// The dataset's frame numbers through the tools: the bundled example
// annotates frames 00000000, 00000005 and 00000010, which the tracker reads
// as blocks #F0, #F1, #F2. multiview_import writes their frame numbers 1, 6
// and 11 into mv_frames.txt; results_to_mot writes those into every
// comma-separated file and trackscore reads them back against the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kTools = TOOLS_DIR;
const std::string kExample = std::string(EXAMPLES_DIR) + "/multiview";
const std::string kDataDir = std::string(TEST_DATA_DIR) + "/frame_numbers";

// The tracker's result files of a run that labels every detection of the
// import by its place in the frame (person 3 comes first, person 7 second
// in every view): the detection lines with the label in column 1, without
// the importer's comment lines, which a result file does not have.
bool writeResults(const std::string& dir) {
  for (const char* n : {"1", "2"}) {
    std::string out;
    int index = 0;
    for (const std::string& line :
         splitLines(readFile(dir + "mv_" + n + ".txt"))) {
      if (line.empty() || line[0] == '/') continue;
      if (line[0] == '#') {
        out += line + "\n";
        index = 0;
        continue;
      }
      out += std::to_string(10 + index++) + line.substr(line.find(' ')) + "\n";
    }
    if (!writeFile(dir + "result_MV_mv_" + n + ".txt", out)) return false;
  }
  return true;
}

// Imports the example into dir and writes the run's result files.
bool importAndTrack(const std::string& dir) {
  const CommandResult r = runCommand(kTools + "/multiview_import --out " + dir +
                                     " --name mv " + kExample);
  EXPECT_EQ(0, r.status) << r.output;
  return r.status == 0 && writeResults(dir);
}

// The distinct numbers of the first column of a comma-separated file, in
// the order they come.
std::vector<int> frameColumn(const std::string& path) {
  std::vector<int> frames;
  for (const std::string& line : splitLines(readFile(path))) {
    if (line.empty() || line[0] == '#') continue;
    const int f = std::atoi(line.c_str());
    if (frames.empty() || frames.back() != f) frames.push_back(f);
  }
  return frames;
}

TEST(FrameNumbers, ImportWritesTheDatasetsNumbers) {
  ScratchDir out("frame_numbers_import");
  ASSERT_FALSE(out.path().empty());
  ASSERT_TRUE(importAndTrack(out.withSlash()));
  const std::vector<std::string> lines =
      splitLines(readFile(out.file("mv_frames.txt")));
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("# block frame source", lines[1]);
  EXPECT_EQ("0 1 00000000.json", lines[2]);
  EXPECT_EQ("1 6 00000005.json", lines[3]);
  EXPECT_EQ("2 11 00000010.json", lines[4]);
  // The gt files, read by scorers, carry them; the truth file, which names
  // detection lines, and the detection files keep the blocks.
  EXPECT_EQ((std::vector<int>{1, 6, 11}), frameColumn(out.file("mv_gt_2.txt")));
  EXPECT_NE(std::string::npos, readFile(out.file("mv_1.txt")).find("\n#F2\n"));
  EXPECT_EQ("2 2 0 0 1160.00 629.29",
            splitLines(readFile(out.file("mv_truth.txt"))).back());
}

// Every file results_to_mot writes for other programs, with the frame
// numbers and with --consecutive-frames.
TEST(FrameNumbers, ExportedFilesCarryThem) {
  ScratchDir dir("frame_numbers_export");
  ASSERT_FALSE(dir.path().empty());
  const std::string d = dir.withSlash();
  ASSERT_TRUE(importAndTrack(d));
  const struct {
    const char* file;
    std::vector<int> dataset;      // frames with mv_frames.txt
    std::vector<int> consecutive;  // with --consecutive-frames
  } kCases[] = {
      {"mv-1/mv-1.txt", {1, 6, 11}, {1, 2, 3}},
      {"mv-2/gt/gt.txt", {1, 6, 11}, {1, 2, 3}},
      {"mv_ground_tracks.txt", {1, 6, 11}, {1, 2, 3}},
      {"mv_ground_truth.txt", {1, 6, 11}, {1, 2, 3}},
      {"mv_mot_2.txt", {1, 6, 11}, {1, 2, 3}},
      {"mv_ground.txt", {1, 6, 11}, {1, 2, 3}},
  };
  for (const bool consecutive : {false, true}) {
    SCOPED_TRACE(consecutive ? "consecutive" : "dataset");
    const std::string out = d + (consecutive ? "consecutive/" : "dataset/");
    const CommandResult r = runCommand(
        kTools + "/results_to_mot --truth " + d + "mv_truth.txt --out " + out +
        (consecutive ? " --consecutive-frames " : " ") + d + " mv");
    ASSERT_EQ(0, r.status) << r.output;
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.file);
      EXPECT_EQ(consecutive ? c.consecutive : c.dataset,
                frameColumn(out + c.file));
    }
    // Time stamps 0, 0.5 and 1 s: frame numbers go up by 10 a second and
    // end at 11, blocks by 2 and end at 3.
    EXPECT_EQ(consecutive
                  ? "[Sequence]\nname=mv-1\nframeRate=2\nseqLength=3\n"
                  : "[Sequence]\nname=mv-1\nframeRate=10\nseqLength=11\n",
              readFile(out + "mv-1/seqinfo.ini"));
  }
}

// The exported files and the importer's gt files score against the run as
// the run itself does: every box and every ground position matched. Files
// of one numbering read with the other do not fit.
TEST(FrameNumbers, ScoresTheFilesAgainstTheRun) {
  ScratchDir dir("frame_numbers_score");
  ASSERT_FALSE(dir.path().empty());
  const std::string d = dir.withSlash();
  ASSERT_TRUE(importAndTrack(d));
  for (const char* mode : {"", " --consecutive-frames"}) {
    const std::string out = d + (mode[0] ? "consecutive" : "dataset");
    ASSERT_EQ(0,
              runCommand(kTools + "/results_to_mot --truth " + d +
                         "mv_truth.txt --out " + out + mode + " " + d + " mv")
                  .status);
  }
  const std::string dataset = d + "dataset/", consecutive = d + "consecutive/";
  const struct {
    const char* name;
    std::string options;
    int status;
    std::string found;  // in the output
  } kCases[] = {
      {"importer's gt files", "--mot-truth " + d + "mv_gt_{n}.txt", 0,
       "\nall            11       11        0         0      0  1.000"},
      {"tracker files against the scene truth",
       "--truth " + d + "mv_truth.txt --mot-tracks " + dataset +
           "mv-{n}/mv-{n}.txt",
       0, "\nall            11       11        0         0      0  1.000"},
      {"tracker files against gt.txt",
       "--mot-truth " + dataset + "mv-{n}/gt/gt.txt --mot-tracks " + dataset +
           "mv-{n}/mv-{n}.txt",
       0, "\nall            11       11        0         0      0  1.000"},
      {"ground tracks against the scene truth",
       "--truth " + d + "mv_truth.txt --ground-tracks " + dataset +
           "mv_ground_tracks.txt",
       0, "\nall             6        6        0         0      0  1.000"},
      {"ground tracks against the exported ground truth",
       "--mot-truth x --ground-truth " + dataset +
           "mv_ground_truth.txt --ground-tracks " + dataset +
           "mv_ground_tracks.txt",
       0, "\nall             6        6        0         0      0  1.000"},
      {"consecutive files, consecutive frames",
       "--consecutive-frames --truth " + d + "mv_truth.txt --mot-tracks " +
           consecutive + "mv-{n}/mv-{n}.txt",
       0, "\nall            11       11        0         0      0  1.000"},
      {"consecutive files, dataset frames",
       "--truth " + d + "mv_truth.txt --mot-tracks " + consecutive +
           "mv-{n}/mv-{n}.txt",
       1,
       consecutive + "mv-1/mv-1.txt:3: frame 2 is not one of the frames " + d +
           "mv_frames.txt lists"},
      {"dataset files, consecutive frames",
       "--consecutive-frames --mot-truth " + d + "mv_gt_{n}.txt", 1,
       d + "mv_gt_1.txt:3: frame 6, but " + d +
           "result_MV_mv_1.txt has 3 "
           "frames"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult r =
        runCommand(kTools + "/trackscore " + c.options + " " + d + " mv");
    EXPECT_EQ(c.status, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.found)) << r.output;
  }
}

// Frame-number files that do not belong to the run, and files of frames
// they do not list.
TEST(FrameNumbers, RefusesWhatDoesNotFit) {
  ScratchDir dir("frame_numbers_bad");
  ASSERT_FALSE(dir.path().empty());
  const std::string d = dir.withSlash();
  ASSERT_TRUE(importAndTrack(d));
  const std::string frames = d + "mv_frames.txt";
  const struct {
    const char* name;
    const char* fixture;  // copied over mv_frames.txt; nullptr: kept
    std::string command;
    std::string message;
  } kCases[] = {
      {"a block more", "four_frames.txt", "results_to_mot",
       frames + ": 4 frames, but " + d + "result_MV_mv_1.txt has 3"},
      {"falling frames", "falling_frames.txt", "results_to_mot",
       frames + ":3: expected 'block frame' with block 2 and a frame above "
                "6, found '2 4'"},
      {"a block left out", "skipped_block_frames.txt", "trackscore",
       frames + ":2: expected 'block frame' with block 1 and a frame above "
                "1, found '2 6'"},
      {"a block more for the scorer", "four_frames.txt",
       "trackscore --mot-truth " + d + "mv_gt_{n}.txt",
       frames + ": 4 frames, but " + d + "result_MV_mv_1.txt has 3"},
      {"frame between two of the dataset's", nullptr,
       "trackscore --mot-truth " + d + "mv_gt_1.txt --mot-tracks " + kDataDir +
           "/tracks_frame7.txt",
       kDataDir + "/tracks_frame7.txt:3: frame 7 is not one of the frames " +
           frames + " lists"},
  };
  const std::string kept = readFile(frames);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(frames, c.fixture == nullptr
                                      ? kept
                                      : readFile(kDataDir + "/" + c.fixture)));
    const CommandResult r =
        runCommand(kTools + "/" + c.command + " " + d + " mv");
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
  }
}

TEST(FrameNumbers, HelpOfEveryToolSaysSo) {
  const struct {
    const char* tool;
    const char* term;
  } kCases[] = {
      {"multiview_import", "NAME_frames.txt"},
      {"multiview_import", "file <frame>.json is frame <frame> + 1"},
      {"results_to_mot", "--consecutive-frames"},
      {"results_to_mot", "DET_DIR/NAME_frames.txt"},
      {"trackscore", "--consecutive-frames"},
      {"trackscore", "DIR/NAME_frames.txt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.term);
    const CommandResult r = runCommand(kTools + "/" + c.tool + " --help");
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.output.find(c.term)) << r.output;
  }
}

}  // namespace
