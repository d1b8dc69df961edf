// Scoring tool: compares the tracker's result files with the truth file of
// a generated scene and prints, per camera and overall, how many detections
// were labelled, how often a person's label switches along its track, and
// how consistently one person carries one label across cameras and windows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: trackscore [--truth FILE] DIR NAME\n"
    "Reads the truth file DIR/NAME_truth.txt (written by scenegen), or the\n"
    "one --truth names, and the tracker's result files\n"
    "DIR/result_MV_NAME_<n>.txt, n = 1 .. cameras, and prints how well the\n"
    "labels in column 1 of the result files follow the true persons.\n"
    "\n"
    "Detection k of frame f in camera n of the truth file is the k-th line of\n"
    "frame f in result file n; its rectangle centre must agree. Lines that a\n"
    "result frame holds beyond the truth's are detections the tracker\n"
    "interpolated; they are counted but not scored. A label is a value of 0\n"
    "or more in column 1; -1 (or less) means unlabelled.\n"
    "\n"
    "Figures, per camera (scoring only that camera's detections) and overall:\n"
    "  detections   detections of true persons (false detections excluded)\n"
    "  labelled     how many of them carry a label\n"
    "  share        labelled / detections\n"
    "  false_lab    false detections (person -1) that carry a label\n"
    "  switches     identity switches: along the track of each person in each\n"
    "               camera, in frame order, the number of times a labelled\n"
    "               detection carries another label than the labelled\n"
    "               detection before it (unlabelled ones are passed over)\n"
    "  idf1         2 IDTP / (detections + labelled detections, false ones\n"
    "               included), where IDTP counts the detections whose label "
    "is\n"
    "               the one matched to their person. The matching pairs true\n"
    "               persons with labels one to one, over all cameras and\n"
    "               frames at once, so as to make the overall IDTP as large "
    "as\n"
    "               possible. A person who carries different labels in\n"
    "               different cameras or windows loses all but one of them.\n"
    "Per person:\n"
    "  detections, labelled, switches  as above, over all cameras\n"
    "  label        the label matched to the person, -1 if none\n"
    "  kept         share of the person's detections that carry that label\n"
    "  labels       how many different labels the person's detections carry\n"
    "\n"
    "Exit status: 0 when scored, 1 when a file is missing or does not match\n"
    "the truth, 2 for a bad command line.\n";

// Rectangle centres are written with two decimals in the detection files and
// with six significant digits in the result files.
const double kCentreTolerance = 0.05;

class TruthDetection {
 public:
  int frame, camera, index, person;
  double x, y;
  int label = -1;  // from the result file
};

class Scene {
 public:
  int cameras = 0, frames = 0, people = 0;
  std::vector<TruthDetection> dets;  // in truth-file order
  int interpolated = 0;
};

class Tally {
 public:
  int detections = 0, labelled = 0, false_labelled = 0, switches = 0;
  long idtp = 0;
};

// ---- truth file ----

bool readTruthHeader(const std::string& path, std::ifstream& in, Scene* s) {
  std::string line;
  if (!std::getline(in, line) ||
      std::sscanf(line.c_str(), "# cameras %d frames %d people %d", &s->cameras,
                  &s->frames, &s->people) != 3 ||
      s->cameras < 1 || s->frames < 0 || s->people < 0) {
    std::printf("%s:1: expected '# cameras C frames F people P'\n",
                path.c_str());
    return false;
  }
  return true;
}

bool readTruth(const std::string& path, Scene* s) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the truth file\n", path.c_str());
    return false;
  }
  if (!readTruthHeader(path, in, s)) return false;
  std::string line;
  for (int lineno = 2; std::getline(in, line); lineno++) {
    if (line.empty() || line[0] == '#') continue;
    TruthDetection d;
    char rest = 0;
    if (std::sscanf(line.c_str(), "%d %d %d %d %lf %lf %c", &d.frame, &d.camera,
                    &d.index, &d.person, &d.x, &d.y, &rest) != 6 ||
        d.frame < 0 || d.frame >= s->frames || d.camera < 1 ||
        d.camera > s->cameras || d.index < 0 || d.person < -1 ||
        d.person >= s->people) {
      std::printf("%s:%d: bad truth line '%s'\n", path.c_str(), lineno,
                  line.c_str());
      return false;
    }
    s->dets.push_back(d);
  }
  return true;
}

// ---- result files ----

// Labels and centres of one camera's result file, per frame in list order.
class ResultFrame {
 public:
  std::vector<int> labels;
  std::vector<double> xs, ys;
};

bool readResultFile(const std::string& path, std::vector<ResultFrame>* out) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the result file\n", path.c_str());
    return false;
  }
  std::string line;
  int frame = -1;
  for (int lineno = 1; std::getline(in, line); lineno++) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (std::sscanf(line.c_str(), "#F%d", &frame) != 1 || frame < 0) {
        std::printf("%s:%d: bad frame header '%s'\n", path.c_str(), lineno,
                    line.c_str());
        return false;
      }
      if (static_cast<int>(out->size()) <= frame) out->resize(frame + 1);
      continue;
    }
    int label = 0;
    double x = 0, y = 0;
    if (frame < 0 ||
        std::sscanf(line.c_str(), "%d %lf %lf", &label, &x, &y) != 3) {
      std::printf("%s:%d: bad detection line '%s'\n", path.c_str(), lineno,
                  line.c_str());
      return false;
    }
    (*out)[frame].labels.push_back(label);
    (*out)[frame].xs.push_back(x);
    (*out)[frame].ys.push_back(y);
  }
  return true;
}

std::string joinPath(const std::string& dir, const std::string& file) {
  if (dir.empty() || dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

// Counts the truth's detections per (camera, frame).
std::vector<std::vector<int>> truthCounts(const Scene& s) {
  std::vector<std::vector<int>> n(s.cameras + 1, std::vector<int>(s.frames, 0));
  for (const TruthDetection& d : s.dets) n[d.camera][d.frame]++;
  return n;
}

// Copies each result label onto its truth detection after checking that
// the two describe the same rectangle.
bool attachLabels(const std::string& path, int camera,
                  const std::vector<ResultFrame>& res,
                  const std::vector<int>& counts, Scene* s) {
  for (int f = 0; f < s->frames; f++) {
    const int have = f < static_cast<int>(res.size())
                         ? static_cast<int>(res[f].labels.size())
                         : 0;
    if (have < counts[f]) {
      std::printf("%s: frame %d lists %d detections, the truth file %d\n",
                  path.c_str(), f, have, counts[f]);
      return false;
    }
    s->interpolated += have - counts[f];
  }
  for (TruthDetection& d : s->dets) {
    if (d.camera != camera) continue;
    const ResultFrame& r = res[d.frame];
    if (d.index >= counts[d.frame] ||
        std::fabs(r.xs[d.index] - d.x) > kCentreTolerance ||
        std::fabs(r.ys[d.index] - d.y) > kCentreTolerance) {
      std::printf(
          "%s: frame %d detection %d is not the one of the truth file\n",
          path.c_str(), d.frame, d.index);
      return false;
    }
    d.label = r.labels[d.index];
  }
  return true;
}

bool readResults(const std::string& dir, const std::string& name, Scene* s) {
  const std::vector<std::vector<int>> counts = truthCounts(*s);
  for (int n = 1; n <= s->cameras; n++) {
    const std::string path =
        joinPath(dir, "result_MV_" + name + "_" + std::to_string(n) + ".txt");
    std::vector<ResultFrame> res;
    if (!readResultFile(path, &res) ||
        !attachLabels(path, n, res, counts[n], s)) {
      return false;
    }
  }
  return true;
}

// ---- matching ----

// Assignment of rows to distinct columns of maximal total weight, by the
// Hungarian method on costs -weight; needs rows <= columns. Returns the
// column of every row.
std::vector<int> maxWeightMatching(const std::vector<std::vector<long>>& w,
                                   int cols) {
  const int n = static_cast<int>(w.size());
  const long inf = std::numeric_limits<long>::max() / 4;
  // 1-based potentials and the row matched to each column (0 = none).
  std::vector<long> u(n + 1, 0), v(cols + 1, 0);
  std::vector<int> match(cols + 1, 0), way(cols + 1, 0);
  for (int i = 1; i <= n; i++) {
    match[0] = i;
    int j0 = 0;
    std::vector<long> minv(cols + 1, inf);
    std::vector<bool> used(cols + 1, false);
    do {
      used[j0] = true;
      const int i0 = match[j0];
      long delta = inf;
      int j1 = 0;
      for (int j = 1; j <= cols; j++) {
        if (used[j]) continue;
        const long cur = -w[i0 - 1][j - 1] - u[i0] - v[j];
        if (cur < minv[j]) {
          minv[j] = cur;
          way[j] = j0;
        }
        if (minv[j] < delta) {
          delta = minv[j];
          j1 = j;
        }
      }
      for (int j = 0; j <= cols; j++) {
        if (used[j]) {
          u[match[j]] += delta;
          v[j] -= delta;
        } else {
          minv[j] -= delta;
        }
      }
      j0 = j1;
    } while (match[j0] != 0);
    do {
      const int j1 = way[j0];
      match[j0] = match[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<int> col_of(n, -1);
  for (int j = 1; j <= cols; j++) {
    if (match[j] != 0) col_of[match[j] - 1] = j - 1;
  }
  return col_of;
}

// The label matched to every person (-1 for none), maximising the number of
// detections whose label is their person's.
std::vector<int> matchPersonsToLabels(const Scene& s) {
  std::map<int, int> column_of_label;
  std::vector<int> label_of_column;
  for (const TruthDetection& d : s.dets) {
    if (d.person < 0 || d.label < 0 || column_of_label.count(d.label)) continue;
    column_of_label[d.label] = static_cast<int>(label_of_column.size());
    label_of_column.push_back(d.label);
  }
  // Padding columns of weight 0 stand for "no label" and keep rows <= cols.
  const int cols = std::max(static_cast<int>(label_of_column.size()), s.people);
  std::vector<std::vector<long>> w(s.people, std::vector<long>(cols, 0));
  for (const TruthDetection& d : s.dets) {
    if (d.person >= 0 && d.label >= 0) w[d.person][column_of_label[d.label]]++;
  }
  const std::vector<int> col = maxWeightMatching(w, cols);
  std::vector<int> label(s.people, -1);
  for (int p = 0; p < s.people; p++) {
    const int c = col[p];
    if (c >= 0 && c < static_cast<int>(label_of_column.size()) && w[p][c] > 0) {
      label[p] = label_of_column[c];
    }
  }
  return label;
}

// ---- figures ----

// Adds one camera's or one person's detections to a tally; `last` holds the
// last label seen per track (person, camera) and must start at -1.
void tallyDetection(const TruthDetection& d, const std::vector<int>& matched,
                    std::map<std::pair<int, int>, int>* last, Tally* t) {
  if (d.person < 0) {
    if (d.label >= 0) t->false_labelled++;
    return;
  }
  t->detections++;
  if (d.label < 0) return;
  t->labelled++;
  if (d.label == matched[d.person]) t->idtp++;
  auto key = std::make_pair(d.person, d.camera);
  auto it = last->find(key);
  if (it != last->end() && it->second != d.label) t->switches++;
  (*last)[key] = d.label;
}

// Truth lines are written frame by frame, but a hand-made file need not be;
// tracks are walked in frame order.
std::vector<const TruthDetection*> inFrameOrder(const Scene& s) {
  std::vector<const TruthDetection*> v;
  for (const TruthDetection& d : s.dets) v.push_back(&d);
  std::stable_sort(v.begin(), v.end(),
                   [](const TruthDetection* a, const TruthDetection* b) {
                     return a->frame < b->frame;
                   });
  return v;
}

double ratio(double num, double den) { return den > 0 ? num / den : 0.0; }

void printTallyRow(const char* name, const Tally& t) {
  const int predicted = t.labelled + t.false_labelled;
  std::printf("%-8s %10d %8d %6.3f %9d %8d %6.3f\n", name, t.detections,
              t.labelled, ratio(t.labelled, t.detections), t.false_labelled,
              t.switches, ratio(2.0 * t.idtp, t.detections + predicted));
}

void printCameraTable(const Scene& s, const std::vector<int>& matched) {
  std::vector<Tally> per_cam(s.cameras + 1);
  Tally all;
  std::map<std::pair<int, int>, int> last_cam, last_all;
  for (const TruthDetection* d : inFrameOrder(s)) {
    tallyDetection(*d, matched, &last_cam, &per_cam[d->camera]);
    tallyDetection(*d, matched, &last_all, &all);
  }
  std::printf(
      "camera   detections labelled  share false_lab switches   idf1\n");
  for (int n = 1; n <= s.cameras; n++) {
    printTallyRow(std::to_string(n).c_str(), per_cam[n]);
  }
  printTallyRow("overall", all);
}

void printPersonTable(const Scene& s, const std::vector<int>& matched) {
  std::vector<Tally> per_person(s.people);
  std::vector<std::map<int, int>> labels(s.people);
  std::map<std::pair<int, int>, int> last;
  for (const TruthDetection* d : inFrameOrder(s)) {
    if (d->person < 0) continue;
    tallyDetection(*d, matched, &last, &per_person[d->person]);
    if (d->label >= 0) labels[d->person][d->label]++;
  }
  std::printf("\nperson   detections labelled switches  label   kept labels\n");
  for (int p = 0; p < s.people; p++) {
    const Tally& t = per_person[p];
    std::printf("%-8d %10d %8d %8d %6d %6.3f %6zu\n", p, t.detections,
                t.labelled, t.switches, matched[p], ratio(t.idtp, t.detections),
                labels[p].size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string truth;
  if (args.size() == 4 && args[0] == "--truth") {
    truth = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 2) {
    std::fputs(kUsage, stdout);
    return 2;
  }
  const std::string dir = args[0], name = args[1];
  if (truth.empty()) truth = joinPath(dir, name + "_truth.txt");
  Scene s;
  if (!readTruth(truth, &s) || !readResults(dir, name, &s)) return 1;
  const std::vector<int> matched = matchPersonsToLabels(s);
  int false_dets = 0;
  for (const TruthDetection& d : s.dets) false_dets += d.person < 0;
  std::printf(
      "Scene %s: %d cameras, %d frames, %d persons, %zu detections "
      "(%d false)\n",
      truth.c_str(), s.cameras, s.frames, s.people, s.dets.size(), false_dets);
  std::printf("Interpolated detections in the results (not scored): %d\n\n",
              s.interpolated);
  printCameraTable(s, matched);
  printPersonTable(s, matched);
  return 0;
}
