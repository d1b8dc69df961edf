// The whole system on a small generated scene: scenegen writes it, mvtracker
// tracks it with the built tarnwell, trackscore compares the result files
// with the truth.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const int kRunLimitSeconds = 300;
const int kTimedOut = 124;  // exit status of timeout(1) when it stops a run

int countLinesStartingWith(const std::string& text, const std::string& start) {
  int n = 0;
  for (const std::string& line : splitLines(text)) {
    n += line.compare(0, start.size(), start) == 0;
  }
  return n;
}

class Score {
 public:
  double share = -1;  // overall share of the persons' detections labelled
  int switches = -1;
  std::vector<double> kept;  // per person: share carrying its matched label
};

Score parseScore(const std::string& output) {
  Score s;
  bool persons = false;
  for (const std::string& line : splitLines(output)) {
    int n, labelled, false_labelled, switches, label, labels, person;
    double share, idf1, kept;
    if (std::sscanf(line.c_str(), "overall %d %d %lf %d %d %lf", &n, &labelled,
                    &share, &false_labelled, &switches, &idf1) == 6) {
      s.share = share;
      s.switches = switches;
    }
    if (line.compare(0, 7, "person ") == 0) persons = true;
    if (persons &&
        std::sscanf(line.c_str(), "%d %d %d %d %d %lf %d", &person, &n,
                    &labelled, &switches, &label, &kept, &labels) == 7) {
      s.kept.push_back(kept);
    }
  }
  return s;
}

// 3 cameras, 3 persons, 40 frames, tracked with the parameters of the
// bundled sample.
TEST(EndToEnd, SmallSceneIsTrackedThroughEveryWindow) {
  const ScratchDir scratch("end_to_end");
  const std::string dir = scratch.withSlash();
  const std::string tools = TOOLS_DIR;
  CommandResult r = runCommand(
      tools + "/scenegen --cameras 3 --people 3 --frames 40 --seed 3 --out " +
      dir);
  ASSERT_EQ(0, r.status) << r.output;
  // A plain build runs this in about half a minute; the limit only makes a
  // solver run that never ends fail the test instead of stalling it.
  r = runCommand("timeout " + std::to_string(kRunLimitSeconds) + " " +
                 MVTRACKER_PATH + " " + dir + " scene " + TARNWELL_PATH +
                 " 3 3 3 400 5 6");
  ASSERT_NE(kTimedOut, r.status)
      << "mvtracker did not finish within " << kRunLimitSeconds
      << " s: a solver run did not end\n"
      << r.output;
  ASSERT_EQ(0, r.status) << r.output;
  const int windows = countLinesStartingWith(
      r.output, "Create the input file of the LP problem...");
  // 40 frames in windows of 7 that overlap by 3: starts 0, 3, ..., 33.
  EXPECT_EQ(12, windows) << r.output;
  EXPECT_EQ(windows, countLinesStartingWith(r.output, "Done reading CPLEX"))
      << r.output;
  EXPECT_EQ(0, countLinesStartingWith(r.output, "NON INTEGER SOLUTIONS"));
  EXPECT_EQ(1,
            countLinesStartingWith(r.output, "  windows solved:      12 of 12"))
      << r.output;
  EXPECT_EQ(1, countLinesStartingWith(
                   r.output,
                   "Outcome: every window with detections was solved; exit "
                   "status 0"))
      << r.output;
  // The summary's counts are those of the files: the result lines, the
  // labelled ones among them, the detections read, and the difference, which
  // the tracker interpolated.
  long labelled = -1, lines = -1, read = -1, interpolated = -1;
  for (const std::string& line : splitLines(r.output)) {
    std::sscanf(line.c_str(),
                "  detections labelled: %ld of %ld (%ld read, %ld interpolated",
                &labelled, &lines, &read, &interpolated);
  }
  const auto detectionLines = [&](const std::string& prefix, bool labels) {
    long n = 0;
    for (int camera = 1; camera <= 3; camera++) {
      const std::string file = dir + prefix + std::to_string(camera) + ".txt";
      for (const std::string& line : splitLines(readFile(file))) {
        if (line.empty() || line[0] == '#' || line[0] == '/') continue;
        n += !labels || line.compare(0, 1, "-") != 0;
      }
    }
    return n;
  };
  EXPECT_EQ(detectionLines("result_MV_scene_", false), lines) << r.output;
  EXPECT_EQ(detectionLines("result_MV_scene_", true), labelled) << r.output;
  EXPECT_EQ(detectionLines("scene_", false), read) << r.output;
  EXPECT_EQ(lines - read, interpolated) << r.output;

  r = runCommand(tools + "/trackscore " + dir + " scene");
  ASSERT_EQ(0, r.status) << r.output;
  const Score s = parseScore(r.output);
  ASSERT_EQ(3u, s.kept.size()) << r.output;
  // Correct runs of this scene, with the solver's threads in different
  // orders, label all 269 detections of the persons and keep each person on
  // one label throughout: share 1.000, kept 1.000 for all three, no switch. The
  // bounds leave room for a few detections left out or one track split, which
  // the solver's choice among equally good columns could cause. Labels not
  // carried across the 11 window seams would give switches at most seams, and a
  // mix-up in the first nine tenths of a track brings its kept share below 0.9.
  EXPECT_GE(s.share, 0.95) << r.output;
  EXPECT_LE(s.switches, 3) << r.output;
  for (size_t p = 0; p < s.kept.size(); p++) {
    EXPECT_GE(s.kept[p], 0.9) << "person " << p << "\n" << r.output;
  }
}

}  // namespace
