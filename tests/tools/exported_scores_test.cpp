// Scoring a run through the files results_to_mot exports gives the figures
// of scoring the run's result files directly: the boxes per camera against
// the exported gt.txt and against the scene truth, and the fused ground
// tracks against the exported and the scene's ground truth. The run is made
// here from a generated scene by fixed rules (a switch, a person labelled
// otherwise in one camera, labelled false detections, unlabelled and
// interpolated lines), so that every kind of line is scored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "test_support.h"

namespace {

const std::string kTools = TOOLS_DIR;
const int kCameras = 3;
const std::string kCameraTable = "camera   detections";
const std::string kPersons = "person   detections";
const std::string kScoreTable = "scores      truth";
const std::string kGroundTable = "ground      truth";

// The person of each (frame, camera, index) of a truth file.
std::map<std::tuple<int, int, int>, int> readPersons(const std::string& path) {
  std::map<std::tuple<int, int, int>, int> person;
  for (const std::string& line : splitLines(readFile(path))) {
    int f, c, i, p;
    if (line.empty() || line[0] == '#') continue;
    if (std::sscanf(line.c_str(), "%d %d %d %d", &f, &c, &i, &p) == 4) {
      person[{f, c, i}] = p;
    }
  }
  return person;
}

// The label the rules give a detection of person p (-1 for a false one).
int labelOf(int p, int frame, int camera, int index) {
  if (p < 0) return frame % 2 == 0 ? 99 : -1;  // false: labelled every other
  if (camera == 3 && (frame + index) % 5 == 0) return -1;  // unlabelled
  if (p == 2 && frame >= 15) return 30;  // a switch in every camera
  if (p == 0 && camera == 2 && frame >= 5 && frame < 10) return 40;
  return 10 + p;
}

// A result line: the detection line's tokens with the label in front and
// the size cut to whole pixels, as the tracker writes it.
std::string resultLine(const std::vector<std::string>& t, int label) {
  std::string line = std::to_string(label);
  for (size_t k = 1; k < t.size(); k++) {
    line += " ";
    line += k == 9 || k == 10
                ? std::to_string(static_cast<int>(std::stod(t[k])))
                : t[k];
  }
  return line + "\n";
}

// Camera n's result file from its detection file. Camera 1 gets an
// interpolated line (label 50, 20 pixels and 2 m off the frame's first
// detection) behind the read ones of every sixth frame.
std::string makeResultFile(
    const std::string& detections, int n,
    const std::map<std::tuple<int, int, int>, int>& person) {
  std::string out;
  int frame = -1, index = 0;
  std::vector<std::string> first;
  auto closeFrame = [&]() {
    if (n == 1 && frame % 6 == 0 && !first.empty()) {
      std::vector<std::string> t = first;
      t[1] = std::to_string(std::stod(t[1]) + 20);
      t[3] = std::to_string(std::stod(t[3]) + 2);
      out += resultLine(t, 50);
    }
  };
  for (const std::string& line : splitLines(detections)) {
    if (line.empty() || line[0] == '/') continue;
    if (line[0] == '#') {
      if (frame >= 0) closeFrame();
      frame++;
      index = 0;
      first.clear();
      out += "#F" + std::to_string(frame) + "\n";
      continue;
    }
    std::istringstream in(line);
    std::vector<std::string> t;
    for (std::string tok; in >> tok;) t.push_back(tok);
    if (first.empty()) first = t;
    const auto it = person.find({frame, n, index});
    const int p = it == person.end() ? -1 : it->second;
    out += resultLine(t, labelOf(p, frame, n, index));
    index++;
  }
  if (frame >= 0) closeFrame();
  return out;
}

// The lines of the tables whose heading lines start as one of `headings`,
// from the heading to the blank line after it.
std::vector<std::string> tableLines(const std::string& output,
                                    const std::vector<std::string>& headings) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : splitLines(output)) {
    if (line.empty()) in = false;
    for (const std::string& h : headings) {
      if (line.compare(0, h.size(), h) == 0) in = true;
    }
    if (in) out.push_back(line);
  }
  return out;
}

class PersonLine {
 public:
  int id, detections, labelled, switches, label;
  double kept;
  int labels;
};

std::vector<PersonLine> personLines(const std::string& output) {
  std::vector<PersonLine> out;
  for (const std::string& line : tableLines(output, {kPersons})) {
    PersonLine p;
    if (std::sscanf(line.c_str(), "%d %d %d %d %d %lf %d", &p.id, &p.detections,
                    &p.labelled, &p.switches, &p.label, &p.kept,
                    &p.labels) == 7) {
      out.push_back(p);
    }
  }
  return out;
}

CommandResult score(const std::string& args) {
  return runCommand(kTools + "/trackscore " + args);
}

class ExportedScores : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.withSlash();
    out_ = dir_ + "out/";
    CommandResult r =
        runCommand(kTools + "/scenegen --cameras 3 --people 4 --frames 30 " +
                   "--seed 5 --false-rate 0.2 --out " + dir_);
    ASSERT_EQ(0, r.status) << r.output;
    const auto person = readPersons(dir_ + "scene_truth.txt");
    for (int n = 1; n <= kCameras; n++) {
      const std::string det =
          readFile(dir_ + "scene_" + std::to_string(n) + ".txt");
      ASSERT_TRUE(
          writeFile(dir_ + "result_MV_scene_" + std::to_string(n) + ".txt",
                    makeResultFile(det, n, person)));
    }
    r = runCommand(kTools + "/results_to_mot --truth " + dir_ +
                   "scene_truth.txt --out " + out_ + " " + dir_ + " scene");
    ASSERT_EQ(0, r.status) << r.output;
  }

  ScratchDir scratch_{"exported_scores"};
  std::string dir_, out_;
};

TEST_F(ExportedScores, BoxesScoreAsTheResultFiles) {
  const std::string gt = " --mot-truth '" + out_ + "scene-{n}/gt/gt.txt'";
  const std::string tracks =
      " --mot-tracks '" + out_ + "scene-{n}/scene-{n}.txt'";
  const std::string run = " " + dir_ + " scene";
  const CommandResult direct = score(gt + run);
  ASSERT_EQ(0, direct.status) << direct.output;
  const struct {
    const char* name;
    std::string args;
    int person_offset;  // the direct run's person id minus this one's
  } kCases[] = {
      {"tracker files, gt.txt", gt + tracks + run, 0},
      {"tracker files, scene truth",
       " --truth " + dir_ + "scene_truth.txt" + tracks + run, 1},
  };
  const std::vector<std::string> tables =
      tableLines(direct.output, {kCameraTable, kScoreTable});
  // The rules leave something to find in every column.
  bool switches = false, false_pos = false, misses = false;
  for (const std::string& line : tables) {
    long truth, matches, miss, fp, sw;
    if (std::sscanf(line.c_str(), "all %ld %ld %ld %ld %ld", &truth, &matches,
                    &miss, &fp, &sw) == 5) {
      switches = sw > 0;
      false_pos = fp > 0;
      misses = miss > 0;
    }
  }
  EXPECT_TRUE(switches && false_pos && misses) << direct.output;
  const std::vector<PersonLine> persons = personLines(direct.output);
  ASSERT_EQ(4u, persons.size()) << direct.output;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult r = score(c.args);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(tables, tableLines(r.output, {kCameraTable, kScoreTable}));
    // Ids in the tracker files are labels + 1.
    const std::vector<PersonLine> got = personLines(r.output);
    ASSERT_EQ(persons.size(), got.size()) << r.output;
    for (size_t k = 0; k < got.size(); k++) {
      SCOPED_TRACE(k);
      EXPECT_EQ(persons[k].id - c.person_offset, got[k].id);
      EXPECT_EQ(persons[k].detections, got[k].detections);
      EXPECT_EQ(persons[k].labelled, got[k].labelled);
      EXPECT_EQ(persons[k].switches, got[k].switches);
      EXPECT_EQ(persons[k].label < 0 ? -1 : persons[k].label + 1, got[k].label);
      EXPECT_EQ(persons[k].kept, got[k].kept);
      EXPECT_EQ(persons[k].labels, got[k].labels);
    }
  }
}

TEST_F(ExportedScores, GroundTracksScoreAsTheResultFiles) {
  const std::string truth = " --truth " + dir_ + "scene_truth.txt";
  const std::string tracks =
      " --ground-tracks " + out_ + "scene_ground_tracks.txt";
  const std::string run = " " + dir_ + " scene";
  for (const char* threshold : {"1", "0.5"}) {
    SCOPED_TRACE(threshold);
    const std::string at = std::string(" --ground-threshold ") + threshold;
    const CommandResult direct = score(truth + at + run);
    ASSERT_EQ(0, direct.status) << direct.output;
    const std::vector<std::string> want =
        tableLines(direct.output, {kGroundTable});
    ASSERT_EQ(2u, want.size()) << direct.output;
    long t, m, miss, fp, sw;
    ASSERT_EQ(5, std::sscanf(want[1].c_str(), "all %ld %ld %ld %ld %ld", &t, &m,
                             &miss, &fp, &sw));
    EXPECT_GT(sw, 0) << direct.output;
    EXPECT_GT(fp, 0) << direct.output;
    for (const std::string& args :
         {truth + tracks + at + run, " --mot-truth x --ground-truth " + out_ +
                                         "scene_ground_truth.txt" + tracks +
                                         at + run}) {
      SCOPED_TRACE(args);
      const CommandResult r = score(args);
      ASSERT_EQ(0, r.status) << r.output;
      EXPECT_EQ(want, tableLines(r.output, {kGroundTable}));
    }
  }
}

}  // namespace
