// The truth file of a scene (written by scenegen and multiview_import) and
// what it says together with the scene's detection files: each truth line
// names a detection line by frame, camera and index, so a true person's box
// and ground position are those of the detection lines it owns.
// Header-only: each tool is one program built from one source file.
#ifndef TOOLS_TRUTH_FILES_H
#define TOOLS_TRUTH_FILES_H

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mot_files.h"
#include "run_files.h"

namespace truthfiles {

/// A truth file: its header's counts and its detection lines in file order.
class SceneTruth {
 public:
  int cameras = 0, frames = 0, people = 0;
  std::vector<runfiles::TruthEntry> entries;
};

/// Reads a truth file: the header '# cameras C frames F people P', then
/// lines "frame camera index person x y" (other '#' lines are comments),
/// frame in [0, F), camera in [1, C], person in [-1, P). Prints a message
/// naming the file and line and returns false on anything else, or when P
/// exceeds the lines (each person costs a row of the matchings).
inline bool readSceneTruth(const std::string& path, SceneTruth* s) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the truth file\n", path.c_str());
    return false;
  }
  std::string line;
  if (!std::getline(in, line) ||
      !runfiles::parseTruthHeader(line, &s->cameras, &s->frames, &s->people) ||
      s->cameras < 1 || s->frames < 0 || s->people < 0) {
    std::printf("%s:1: expected '# cameras C frames F people P'\n",
                path.c_str());
    return false;
  }
  for (int lineno = 2; std::getline(in, line); lineno++) {
    if (line.empty() || line[0] == '#') continue;
    runfiles::TruthEntry t;
    const std::string what = runfiles::parseTruthLine(line, &t);
    if (!what.empty() || t.frame < 0 || t.frame >= s->frames || t.camera < 1 ||
        t.camera > s->cameras || t.index < 0 || t.person < -1 ||
        t.person >= s->people) {
      std::printf("%s:%d: bad truth line '%s'\n", path.c_str(), lineno,
                  line.c_str());
      return false;
    }
    s->entries.push_back(t);
  }
  if (s->people > static_cast<long>(s->entries.size())) {
    std::printf("%s:1: %d people, but only %zu detection lines\n", path.c_str(),
                s->people, s->entries.size());
    return false;
  }
  return true;
}

/// The detection files of a scene: entry n - 1 holds camera n's blocks.
using SceneDetections = std::vector<std::vector<runfiles::DetectionBlock>>;

/// Reads DIR/NAME_<n>.txt for n = 1 .. cameras; false (with the reader's
/// message) when one cannot be opened.
inline bool readSceneDetections(const std::string& dir, const std::string& name,
                                int cameras, SceneDetections* out) {
  out->assign(cameras, {});
  for (int n = 1; n <= cameras; n++) {
    if (!runfiles::readDetectionBlocks(runfiles::detectionPath(dir, name, n),
                                       &(*out)[n - 1])) {
      return false;
    }
  }
  return true;
}

/// The position in `dets` of the detection line truth entry t names: false
/// with a message when the detection file has no such line or its centre
/// is not the truth's.
inline bool findDetection(const std::string& truth_path,
                          const runfiles::TruthEntry& t,
                          const SceneDetections& dets,
                          const runfiles::DetectionBlock** block) {
  const std::vector<runfiles::DetectionBlock>& cam = dets[t.camera - 1];
  if (t.frame >= static_cast<int>(cam.size()) ||
      t.index >= static_cast<int>(cam[t.frame].xs.size())) {
    std::printf(
        "%s: frame %d camera %d detection %d is not in the detection file of "
        "camera %d\n",
        truth_path.c_str(), t.frame, t.camera, t.index, t.camera);
    return false;
  }
  const runfiles::DetectionBlock& b = cam[t.frame];
  if (!runfiles::sameCentre(b.xs[t.index], b.ys[t.index], t.x, t.y)) {
    std::printf(
        "%s: frame %d camera %d detection %d has centre (%g, %g), but its "
        "detection line %d has (%g, %g)\n",
        truth_path.c_str(), t.frame, t.camera, t.index, t.x, t.y,
        b.linenos[t.index], b.xs[t.index], b.ys[t.index]);
    return false;
  }
  *block = &b;
  return true;
}

/// The true persons' boxes per camera (entry n - 1 is camera n), each the
/// box of the detection line it owns, id the 0-based person; false
/// detections are left out. False with a message as findDetection.
inline bool truthBoxes(const std::string& truth_path, const SceneTruth& s,
                       const SceneDetections& dets,
                       std::vector<std::vector<motfiles::BoxLine>>* out) {
  out->assign(s.cameras, {});
  for (const runfiles::TruthEntry& t : s.entries) {
    const runfiles::DetectionBlock* b = nullptr;
    if (!findDetection(truth_path, t, dets, &b)) return false;
    if (t.person < 0) continue;
    const double w = b->widths[t.index], h = b->heights[t.index];
    motfiles::BoxLine line;
    line.frame = t.frame;
    line.id = t.person;
    line.box = {b->xs[t.index] - w / 2, b->ys[t.index] - h / 2, w, h};
    (*out)[t.camera - 1].push_back(line);
  }
  return true;
}

/// Per frame and true person, the mean ground position (detection columns
/// 4 and 5) of the detection lines the person owns in that frame, over all
/// cameras; ordered by frame, then person. False with a message as
/// findDetection.
inline bool truthGround(const std::string& truth_path, const SceneTruth& s,
                        const SceneDetections& dets,
                        std::vector<motfiles::GroundPoint>* out) {
  std::map<std::pair<int, int>, std::vector<double>> sums;  // x, y, count
  for (const runfiles::TruthEntry& t : s.entries) {
    const runfiles::DetectionBlock* b = nullptr;
    if (!findDetection(truth_path, t, dets, &b)) return false;
    if (t.person < 0) continue;
    std::vector<double>& sum = sums[{t.frame, t.person}];
    sum.resize(3, 0.0);
    sum[0] += b->gxs[t.index];
    sum[1] += b->gys[t.index];
    sum[2] += 1;
  }
  for (const auto& fs : sums) {
    motfiles::GroundPoint g;
    g.frame = fs.first.first;
    g.id = fs.first.second;
    g.x = fs.second[0] / fs.second[2];
    g.y = fs.second[1] / fs.second[2];
    out->push_back(g);
  }
  return true;
}

/// The true ground positions of truthGround from the truth file at
/// truth_path and the detection files DIR/NAME_<n>.txt of its cameras.
/// False with a message when a file cannot be read or does not fit.
inline bool readSceneGround(const std::string& truth_path,
                            const std::string& dir, const std::string& name,
                            std::vector<motfiles::GroundPoint>* out) {
  SceneTruth t;
  SceneDetections dets;
  return readSceneTruth(truth_path, &t) &&
         readSceneDetections(dir, name, t.cameras, &dets) &&
         truthGround(truth_path, t, dets, out);
}

}  // namespace truthfiles

#endif  // TOOLS_TRUTH_FILES_H
