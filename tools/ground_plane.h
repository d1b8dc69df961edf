// Tracks on the ground plane: the fused position of each label per frame
// (what a multi-view tracker reports) and the scoring of such tracks
// against true positions at a distance threshold: MOTA, MODA, MODP and
// IDF1. Header-only: each tool is one program built from one source file.
#ifndef TOOLS_GROUND_PLANE_H
#define TOOLS_GROUND_PLANE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "matching.h"
#include "mot_files.h"
#include "run_files.h"

namespace groundplane {

using motfiles::GroundPoint;

/// Per frame and label (0 or more), the mean ground position (result
/// columns 4 and 5) of the label's lines over all cameras, interpolated
/// lines included; ordered by frame, then label. Unlabelled lines are left
/// out.
inline std::vector<GroundPoint> fuseTracks(const runfiles::Run& run) {
  std::map<std::pair<int, int>, std::vector<double>> sums;  // x, y, count
  for (const runfiles::CameraRun& cam : run.cameras) {
    for (size_t f = 0; f < cam.size(); f++) {
      for (const runfiles::ResultLine& r : cam[f]) {
        if (r.label < 0) continue;
        std::vector<double>& sum = sums[{static_cast<int>(f), r.label}];
        sum.resize(3, 0.0);
        sum[0] += r.gx;
        sum[1] += r.gy;
        sum[2] += 1;
      }
    }
  }
  std::vector<GroundPoint> out;
  for (const auto& fs : sums) {
    GroundPoint g;
    g.frame = fs.first.first;
    g.id = fs.first.second;
    g.x = fs.second[0] / fs.second[2];
    g.y = fs.second[1] / fs.second[2];
    out.push_back(g);
  }
  return out;
}

/// The counts of one scoring; the figures are computed from them.
class Score {
 public:
  double threshold = 1;  ///< world units
  long truth = 0, hyps = 0, matches = 0, misses = 0, false_pos = 0;
  long switches = 0, idtp = 0;
  double distance = 0;  ///< summed over the matches

  double mota() const { return share(misses + false_pos + switches); }
  double moda() const { return share(misses + false_pos); }
  double modp() const {
    return matches > 0 ? 1.0 - distance / (threshold * matches) : 0.0;
  }
  double idf1() const {
    return truth + hyps > 0 ? 2.0 * idtp / (truth + hyps) : 0.0;
  }

 private:
  double share(long errors) const {
    return truth > 0 ? 1.0 - static_cast<double>(errors) / truth : 0.0;
  }
};

inline double distance(const GroundPoint& a, const GroundPoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

/// The points of each frame.
using ByFrame = std::map<int, std::vector<const GroundPoint*>>;

inline ByFrame byFrame(const std::vector<GroundPoint>& points) {
  ByFrame out;
  for (const GroundPoint& g : points) out[g.frame].push_back(&g);
  return out;
}

/// The match of every truth point of one frame (index into hyps, or -1):
/// as many pairs closer than the threshold as can be, and among those the
/// smallest summed distance (the constant in the weight outweighs any sum
/// of threshold - distance).
inline std::vector<int> matchFrame(const std::vector<const GroundPoint*>& truth,
                                   const std::vector<const GroundPoint*>& hyps,
                                   double threshold) {
  std::vector<int> match(truth.size(), -1);
  if (truth.empty() || hyps.empty()) return match;
  const int width = static_cast<int>(std::max(truth.size(), hyps.size()));
  const double pair_bonus = (truth.size() + hyps.size() + 1) * threshold;
  std::vector<std::vector<double>> w(truth.size(),
                                     std::vector<double>(width, 0.0));
  for (size_t t = 0; t < truth.size(); t++) {
    for (size_t h = 0; h < hyps.size(); h++) {
      const double d = distance(*truth[t], *hyps[h]);
      if (d < threshold) w[t][h] = pair_bonus + (threshold - d);
    }
  }
  const std::vector<int> col = matching::maxWeightMatching(w, width);
  for (size_t t = 0; t < truth.size(); t++) {
    const int h = col[t];
    if (h >= 0 && h < static_cast<int>(hyps.size()) && w[t][h] > 0) {
      match[t] = h;
    }
  }
  return match;
}

/// IDTP: persons and ids paired one to one over the whole sequence so as to
/// make the number of frames in which a pair is closer than the threshold
/// as large as possible; that number.
inline long identityTruePositives(const ByFrame& truth, const ByFrame& hyps,
                                  double threshold) {
  std::map<int, int> row_of, col_of;
  std::map<std::pair<int, int>, long> close;  // (row, col) -> frames
  for (const auto& ft : truth) {
    for (const GroundPoint* t : ft.second) {
      row_of.emplace(t->id, static_cast<int>(row_of.size()));
    }
    auto fh = hyps.find(ft.first);
    if (fh == hyps.end()) continue;
    // Only ids ever close to a person become columns: a tracker's many
    // short fragments would otherwise widen the assignment for nothing.
    for (const GroundPoint* t : ft.second) {
      for (const GroundPoint* h : fh->second) {
        if (distance(*t, *h) < threshold) {
          col_of.emplace(h->id, static_cast<int>(col_of.size()));
          close[{row_of[t->id], col_of[h->id]}]++;
        }
      }
    }
  }
  if (close.empty()) return 0;
  const int cols = static_cast<int>(std::max(row_of.size(), col_of.size()));
  std::vector<std::vector<long>> w(row_of.size(), std::vector<long>(cols, 0));
  for (const auto& pc : close) w[pc.first.first][pc.first.second] = pc.second;
  const std::vector<int> col = matching::maxWeightMatching(w, cols);
  long idtp = 0;
  for (size_t r = 0; r < w.size(); r++) {
    if (col[r] >= 0) idtp += w[r][col[r]];
  }
  return idtp;
}

/// Scores hypotheses against the truth, frame by frame in frame order: per
/// frame the matching of matchFrame; a match whose id differs from that of
/// the same person's previous match (in any earlier frame) is a switch.
inline Score score(const std::vector<GroundPoint>& truth,
                   const std::vector<GroundPoint>& hyps, double threshold) {
  Score s;
  s.threshold = threshold;
  s.truth = static_cast<long>(truth.size());
  s.hyps = static_cast<long>(hyps.size());
  const ByFrame t_by = byFrame(truth), h_by = byFrame(hyps);
  const std::vector<const GroundPoint*> none;
  std::map<int, int> last;  // person -> id of its previous match
  for (const auto& ft : t_by) {
    auto fh = h_by.find(ft.first);
    const std::vector<const GroundPoint*>& h =
        fh == h_by.end() ? none : fh->second;
    const std::vector<int> match = matchFrame(ft.second, h, threshold);
    for (size_t k = 0; k < match.size(); k++) {
      if (match[k] < 0) continue;
      const GroundPoint& person = *ft.second[k];
      const GroundPoint& hyp = *h[match[k]];
      s.matches++;
      s.distance += distance(person, hyp);
      auto it = last.find(person.id);
      if (it != last.end() && it->second != hyp.id) s.switches++;
      last[person.id] = hyp.id;
    }
  }
  s.misses = s.truth - s.matches;
  s.false_pos = s.hyps - s.matches;
  s.idtp = identityTruePositives(t_by, h_by, threshold);
  return s;
}

/// The fused tracks of the result files DIR/result_MV_NAME_<n>.txt of
/// cameras 1 .. cameras, or of as many as exist in a row when cameras is 0.
/// False with the reader's message when one cannot be read.
inline bool readFusedTracks(const std::string& dir, const std::string& name,
                            int cameras, std::vector<GroundPoint>* out) {
  runfiles::Run run;
  for (int n = 1;
       cameras > 0 ? n <= cameras
                   : (n == 1 ||
                      runfiles::fileExists(runfiles::resultPath(dir, name, n)));
       n++) {
    run.cameras.emplace_back();
    if (!runfiles::readResultFile(runfiles::resultPath(dir, name, n),
                                  &run.cameras.back())) {
      return false;
    }
  }
  *out = fuseTracks(run);
  return true;
}

/// Prints the ground-plane table of a score: a line on the threshold, the
/// heading and one row, "all".
inline void printTable(const Score& g) {
  std::printf(
      "\nground plane: a position closer than %g (world units) to a true one "
      "can match it\n",
      g.threshold);
  std::printf(
      "ground      truth  matches   misses false_pos  id_sw   mota   moda"
      "   modp   idf1\n");
  std::printf("%-8s %8ld %8ld %8ld %9ld %6ld %6.3f %6.3f %6.3f %6.3f\n", "all",
              g.truth, g.matches, g.misses, g.false_pos, g.switches, g.mota(),
              g.moda(), g.modp(), g.idf1());
}

}  // namespace groundplane

#endif  // TOOLS_GROUND_PLANE_H
