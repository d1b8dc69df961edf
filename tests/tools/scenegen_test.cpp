// The scene generator: its files follow the detection-file layout, agree
// with the truth file, move and scatter as its options say, and the same
// seed gives the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

const double kImageWidth = 640, kImageHeight = 480;  // the generator's image

std::string generate(const std::string& dir, const std::string& options) {
  return std::string(TOOLS_DIR) + "/scenegen --out " + dir + " " + options;
}

class Line {
 public:
  int id;
  double v[12];  // columns 2 to 13
};

class CameraFrame {
 public:
  int header = -1;  // number of the "#F" header
  std::vector<Line> lines;
};

// One camera file, frame by frame; false (with a failure) on a line that
// does not hold exactly the thirteen numbers of a detection.
bool parseCameraFile(const std::string& path, std::vector<CameraFrame>* out) {
  const std::vector<std::string> lines = splitLines(readFile(path));
  EXPECT_FALSE(lines.empty()) << path;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '/') continue;
    if (line[0] == '#') {
      CameraFrame f;
      if (std::sscanf(line.c_str(), "#F%d", &f.header) != 1) return false;
      out->push_back(f);
      continue;
    }
    Line l;
    char rest;
    const int n = std::sscanf(
        line.c_str(), "%d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %c",
        &l.id, &l.v[0], &l.v[1], &l.v[2], &l.v[3], &l.v[4], &l.v[5], &l.v[6],
        &l.v[7], &l.v[8], &l.v[9], &l.v[10], &l.v[11], &rest);
    if (n != 13 || out->empty()) {
      ADD_FAILURE() << path << ": bad line '" << line << "'";
      return false;
    }
    out->back().lines.push_back(l);
  }
  return true;
}

class TruthLine {
 public:
  int frame, camera, index, person;
  double x, y;
};

std::vector<TruthLine> parseTruth(const std::string& path, int* people) {
  std::vector<TruthLine> v;
  for (const std::string& line : splitLines(readFile(path))) {
    int cameras, frames;
    if (std::sscanf(line.c_str(), "# cameras %d frames %d people %d", &cameras,
                    &frames, people) == 3 ||
        line[0] == '#') {
      continue;
    }
    TruthLine t;
    EXPECT_EQ(6, std::sscanf(line.c_str(), "%d %d %d %d %lf %lf", &t.frame,
                             &t.camera, &t.index, &t.person, &t.x, &t.y))
        << line;
    v.push_back(t);
  }
  return v;
}

// A generated scene read back: cams[c][f] is camera c + 1 in frame f.
class Scene {
 public:
  std::vector<std::vector<CameraFrame>> cams;
  std::vector<TruthLine> truth;
  int people = -1;
  const Line& lineOf(const TruthLine& t) const {
    return cams[t.camera - 1][t.frame].lines[t.index];
  }
};

Scene makeScene(const std::string& tag, const std::string& options,
                int cameras) {
  Scene s;
  const ScratchDir scratch(tag);
  const std::string dir = scratch.withSlash();
  const CommandResult r = runCommand(generate(dir, options));
  EXPECT_EQ(0, r.status) << r.output;
  for (int n = 1; n <= cameras; n++) {
    s.cams.emplace_back();
    EXPECT_TRUE(parseCameraFile(dir + "scene_" + std::to_string(n) + ".txt",
                                &s.cams.back()));
  }
  s.truth = parseTruth(dir + "scene_truth.txt", &s.people);
  return s;
}

TEST(SceneGen, SameSeedSameFiles) {
  const ScratchDir da("seed_a"), db("seed_b"), dc("seed_c");
  const std::string a = da.withSlash(), b = db.withSlash(), c = dc.withSlash();
  ASSERT_EQ(0, runCommand(generate(a, "--seed 11 --frames 50")).status);
  ASSERT_EQ(0, runCommand(generate(b, "--seed 11 --frames 50")).status);
  ASSERT_EQ(0, runCommand(generate(c, "--seed 12 --frames 50")).status);
  for (const char* file :
       {"scene_1.txt", "scene_2.txt", "scene_3.txt", "scene_truth.txt"}) {
    SCOPED_TRACE(file);
    const std::string first = readFile(a + file);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, readFile(b + file));
    EXPECT_NE(first, readFile(c + file));
  }
}

// The camera file: one centre per camera, all at the cameras' height and at
// one distance from the middle of the area, as placed.
TEST(SceneGen, CameraCentres) {
  const ScratchDir d("cameras");
  ASSERT_EQ(
      0, runCommand(generate(d.withSlash(), "--cameras 5 --frames 2")).status);
  std::vector<std::vector<double>> centres;
  for (const std::string& line :
       splitLines(readFile(d.file("scene_cameras.txt")))) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int n = 0;
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(in >> n >> x >> y >> z) << line;
    EXPECT_EQ(static_cast<int>(centres.size()) + 1, n);
    centres.push_back({x, y, z});
  }
  ASSERT_EQ(5u, centres.size());
  const double area = 10;  // the default
  const double r0 =
      std::hypot(centres[0][0] - area / 2, centres[0][1] - area / 2);
  EXPECT_GT(r0, area / std::sqrt(2.0));
  for (const auto& c : centres) {
    EXPECT_NEAR(r0, std::hypot(c[0] - area / 2, c[1] - area / 2), 2e-3);
    EXPECT_EQ(centres[0][2], c[2]);
    EXPECT_GT(c[2], 0);
  }
}

TEST(SceneGen, FilesFollowTheDetectionLayout) {
  const struct {
    const char* options;
    int cameras, frames;
    double fps;
  } kCases[] = {
      {"--frames 40", 3, 40, 5.0},
      {"--cameras 4 --people 10 --frames 30 --fps 10", 4, 30, 10.0},
      {"--cameras 1 --people 2 --frames 20 --false-rate 0.5", 1, 20, 5.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    const Scene s = makeScene("layout", c.options, c.cameras);
    size_t lines = 0;
    for (int n = 0; n < c.cameras; n++) {
      ASSERT_EQ(static_cast<size_t>(c.frames), s.cams[n].size());
      for (int f = 0; f < c.frames; f++) {
        EXPECT_EQ(f, s.cams[n][f].header);
        for (const Line& l : s.cams[n][f].lines) {
          lines++;
          EXPECT_EQ(-1, l.id);
          EXPECT_EQ(0.0, l.v[4]);   // ground z
          EXPECT_EQ(0.0, l.v[7]);   // third velocity component
          EXPECT_EQ(0.0, l.v[10]);  // group
          EXPECT_NEAR(f / c.fps, l.v[11], 0.0005);
          const double w = l.v[8], h = l.v[9];
          EXPECT_GE(h, 30.0);
          EXPECT_NEAR(0.4 * h, w, 0.1);
          EXPECT_GE(l.v[0] - w / 2, -10.0);  // centre noise of a few pixels
          EXPECT_LE(l.v[0] + w / 2, kImageWidth + 10.0);
          EXPECT_GE(l.v[1] - h / 2, -10.0);
          EXPECT_LE(l.v[1] + h / 2, kImageHeight + 10.0);
        }
      }
    }
    // One truth line per detection line, naming it by position and centre.
    EXPECT_GT(lines, 0u);
    ASSERT_EQ(lines, s.truth.size());
    std::map<std::pair<int, int>, int> next_index;
    for (const TruthLine& t : s.truth) {
      EXPECT_EQ(next_index[std::make_pair(t.camera, t.frame)]++, t.index);
      EXPECT_EQ(t.x, s.lineOf(t).v[0]);
      EXPECT_EQ(t.y, s.lineOf(t).v[1]);
    }
  }
}

// Pairs of reports of one person in one frame by two cameras.
std::vector<double> crossCameraDistances(const Scene& s) {
  std::map<std::pair<int, int>, std::vector<const TruthLine*>> seen;
  for (const TruthLine& t : s.truth) {
    if (t.person >= 0) seen[{t.frame, t.person}].push_back(&t);
  }
  std::vector<double> d;
  for (const auto& entry : seen) {
    const auto& v = entry.second;
    for (size_t i = 0; i + 1 < v.size(); i++) {
      const Line &a = s.lineOf(*v[i]), &b = s.lineOf(*v[i + 1]);
      d.push_back(std::hypot(a.v[2] - b.v[2], a.v[3] - b.v[3]));
    }
  }
  return d;
}

// Each camera reports the ground position with its own noise of standard
// deviation --noise per axis: the distance between two reports has mean
// sqrt(pi) times that (0.266 for 0.15). Bounds of +-25% are far wider
// than the scatter of the mean over hundreds of pairs.
TEST(SceneGen, GroundNoiseIsAsAsked) {
  const struct {
    const char* noise;
    double mean;
  } kCases[] = {{"0", 0.0}, {"0.15", 0.266}, {"0.3", 0.532}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.noise);
    const Scene s = makeScene(
        "noise",
        std::string("--frames 100 --miss 0 --false-rate 0 --noise ") + c.noise,
        3);
    const std::vector<double> d = crossCameraDistances(s);
    ASSERT_GT(d.size(), 200u);
    double sum = 0;
    for (double x : d) sum += x;
    EXPECT_NEAR(c.mean, sum / d.size(), 0.25 * c.mean + 0.001);
  }
}

// Without noise, consecutive frames of one person in one camera show the
// walking speed on the ground and the reported image velocity in the image
// (which carries a noise of 5 pixels per second of its own).
TEST(SceneGen, MotionAgreesWithVelocityAndWalkingSpeed) {
  const double fps = 5.0;
  const Scene s = makeScene(
      "motion", "--frames 100 --noise 0 --pixel-noise 0 --false-rate 0", 3);
  std::map<std::pair<int, int>, const TruthLine*> prev;  // (camera, person)
  double image_error = 0, ground = 0;
  int steps = 0;
  for (const TruthLine& t : s.truth) {
    const auto key = std::make_pair(t.camera, t.person);
    auto it = prev.find(key);
    if (it != prev.end() && it->second->frame == t.frame - 1) {
      const Line &a = s.lineOf(*it->second), &b = s.lineOf(t);
      image_error += std::fabs(b.v[0] - a.v[0] - a.v[5] / fps);
      const double step = std::hypot(b.v[2] - a.v[2], b.v[3] - a.v[3]);
      EXPECT_LE(step, 1.5 / fps + 2e-3);  // 1.5 m/s at most, written to 1 mm
      ground += step;
      steps++;
    }
    prev[key] = &t;
  }
  ASSERT_GT(steps, 300);
  EXPECT_LT(image_error / steps, 2.0);
  // Between 0.8 and 1.5 m/s; turning at the edge shortens a few steps.
  EXPECT_GT(ground / steps, 0.7 / fps);
}

TEST(SceneGen, PeopleEnterAndLeave) {
  for (const char* seed : {"1", "2", "3"}) {
    SCOPED_TRACE(seed);
    const Scene s = makeScene(
        "enter", std::string("--people 6 --frames 100 --seed ") + seed, 3);
    std::map<int, std::pair<int, int>> span;  // person: first, last frame
    for (const TruthLine& t : s.truth) {
      if (t.person < 0) continue;
      auto it = span.find(t.person);
      if (it == span.end()) {
        span[t.person] = {t.frame, t.frame};
      } else {
        it->second.second = t.frame;
      }
    }
    EXPECT_EQ(6, s.people);
    EXPECT_EQ(6u, span.size());  // everyone is seen at some time
    int at_start = 0;
    for (const auto& e : span) at_start += e.second.first == 0;
    EXPECT_LE(at_start, 3);  // the other half steps in later
    EXPECT_GE(at_start, 1);
  }
}

TEST(SceneGen, MissesAndFalseDetections) {
  // Every visible person missed: only false detections, one per camera
  // and frame at rate 1.
  Scene s = makeScene("rates", "--frames 30 --miss 1 --false-rate 1", 3);
  ASSERT_EQ(90u, s.truth.size());
  for (const TruthLine& t : s.truth) EXPECT_EQ(-1, t.person);
  // Nothing missed and nothing false: every line is a person.
  s = makeScene("rates", "--frames 30 --miss 0 --false-rate 0", 3);
  EXPECT_GT(s.truth.size(), 100u);
  for (const TruthLine& t : s.truth) EXPECT_GE(t.person, 0);
}

// --true-ground writes, per frame, the true position of every person some
// camera sees, detected or not. Without ground noise the detections report
// exactly those positions (to their three decimals); without misses every
// seen person is detected, so the two list the same persons, and with
// misses the file lists more. The other files do not change.
TEST(SceneGen, TrueGroundPositions) {
  const struct {
    const char* options;
    bool same_persons;  // else a strict superset of the detected
  } kCases[] = {
      {"--noise 0 --miss 0", true},
      {"--noise 0 --miss 0.5", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    const ScratchDir with("true_ground"), without("no_true_ground");
    const std::string options =
        std::string("--frames 60 --seed 4 ") + c.options;
    CommandResult r =
        runCommand(generate(with.withSlash(), options + " --true-ground"));
    ASSERT_EQ(0, r.status) << r.output;
    ASSERT_EQ(0, runCommand(generate(without.withSlash(), options)).status);
    EXPECT_FALSE(pathExists(without.file("scene_true_ground.txt")));
    for (const char* file :
         {"scene_1.txt", "scene_2.txt", "scene_3.txt", "scene_truth.txt"}) {
      EXPECT_EQ(readFile(without.file(file)), readFile(with.file(file)))
          << file;
    }
    std::map<std::pair<int, int>, std::pair<double, double>> truth;
    for (const std::string& line :
         splitLines(readFile(with.file("scene_true_ground.txt")))) {
      int f, id;
      double x, y;
      ASSERT_EQ(4, std::sscanf(line.c_str(), "%d,%d,%lf,%lf", &f, &id, &x, &y))
          << line;
      EXPECT_TRUE(truth.insert({{f - 1, id}, {x, y}}).second) << line;
    }
    std::vector<CameraFrame> cams[3];
    for (int n = 1; n <= 3; n++) {
      ASSERT_TRUE(parseCameraFile(
          with.file("scene_" + std::to_string(n) + ".txt"), &cams[n - 1]));
    }
    int people = 0;
    std::set<std::pair<int, int>> detected;
    for (const TruthLine& t :
         parseTruth(with.file("scene_truth.txt"), &people)) {
      if (t.person < 0) continue;
      detected.insert({t.frame, t.person});
      const auto it = truth.find({t.frame, t.person});
      ASSERT_NE(truth.end(), it) << t.frame << " " << t.person;
      const Line& l = cams[t.camera - 1][t.frame].lines[t.index];
      EXPECT_NEAR(it->second.first, l.v[2], 0.0006);
      EXPECT_NEAR(it->second.second, l.v[3], 0.0006);
    }
    ASSERT_FALSE(detected.empty());
    if (c.same_persons) {
      EXPECT_EQ(detected.size(), truth.size());
    } else {
      EXPECT_LT(detected.size(), truth.size());
    }
  }
}

TEST(SceneGen, RefusesBadCommandLines) {
  const ScratchDir scratch("bad");
  const std::string dir = scratch.withSlash();
  const struct {
    const char* options;
    int status;
    const char* message;
  } kCases[] = {
      {"--cameras 0", 2, "bad value '0' for --cameras"},
      {"--fps fast", 2, "bad value 'fast' for --fps"},
      {"--frames -3", 2, "bad value '-3' for --frames"},
      {"--miss 1.5", 2, "bad value '1.5' for --miss"},
      {"--seed -1", 2, "bad value '-1' for --seed"},
      {"--colour red", 2, "unknown option --colour"},
      {"--people", 2, "--people needs a value"},
      {"--name sub/dir", 2, "bad value 'sub/dir' for --name"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    const CommandResult r = runCommand(generate(dir, c.options));
    EXPECT_EQ(c.status, r.status);
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
  }
  // A missing --out is made, and what was made is said; one that cannot
  // be made (under a regular file) is refused.
  CommandResult r = runCommand(std::string(TOOLS_DIR) + "/scenegen --out " +
                               dir + "missing/deeper --people 2 --frames 5");
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_TRUE(std::ifstream(dir + "missing/deeper/scene_3.txt").good());
  EXPECT_NE(std::string::npos,
            r.output.find("5 frames at 5 fps, 2 persons seen, at most 2 in "
                          "view at once (nObj)"))
      << r.output;
  r = runCommand(std::string(TOOLS_DIR) + "/scenegen --out " + dir +
                 "missing/deeper/scene_1.txt/x");
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.output.find("cannot make " + dir +
                                             "missing/deeper/scene_1.txt/x"))
      << r.output;
  EXPECT_EQ(0, runCommand(std::string(TOOLS_DIR) + "/scenegen --help").status);
}

}  // namespace
