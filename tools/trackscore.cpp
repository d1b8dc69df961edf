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
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frame_numbers.h"
#include "ground_plane.h"
#include "matching.h"
#include "mot_files.h"
#include "run_files.h"
#include "truth_files.h"

namespace {

// parseCommandLine prints this text for --help, and also when the number of positional arguments
// is wrong or when --truth and --mot-truth are both given. The defaults and the alpha range quoted
// in it are plain text, so a change to the defaults in Options or to kAlphas has to be repeated
// here by hand.
const char kUsage[] =
    "Usage: trackscore [--truth FILE | --mot-truth PATTERN] [--iou X]\n"
    "                  [--mot-tracks PATTERN | NAME=PATTERN ...] [--ground]\n"
    "                  [--ground-threshold M] [--ground-tracks FILE | "
    "NAME=FILE ...]\n"
    "                  [--ground-truth FILE]\n"
    "                  [--consecutive-frames] DIR NAME\n"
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
    "\n"
    "CLEAR-MOT and HOTA, per camera (c1, c2, ...) and over all cameras\n"
    "(all). A result line with a label is a hypothesis (with scenegen truth\n"
    "only the lines the truth lists: interpolated lines are not scored); the\n"
    "truth's persons are the objects. The similarity of an object and a\n"
    "hypothesis of the same camera and frame is 1 when they are the same\n"
    "detection and 0 otherwise for scenegen truth, and the overlap of their\n"
    "boxes (intersection over union, IoU) for --mot-truth.\n"
    "  truth        objects (person detections or truth boxes)\n"
    "  matches      object-hypothesis pairs matched in their frame: along\n"
    "               each camera's frames, a pair matched in the object's last\n"
    "               match is kept while its similarity is at least the\n"
    "               threshold (--iou, 0.5); the others are then paired one to\n"
    "               one, most pairs first, largest total similarity next,\n"
    "               among pairs of at least the threshold\n"
    "  misses       objects left unmatched (FN)\n"
    "  false_pos    hypotheses left unmatched (FP)\n"
    "  id_sw        identity switches (IDSW): matches whose label differs\n"
    "               from the label of the same person's previous match in the\n"
    "               same camera (a person labelled differently in two cameras\n"
    "               is no switch; idf1 and assa see that)\n"
    "  mota         1 - (FN + FP + IDSW) / truth\n"
    "  motp         mean similarity of the matches (IoU; always 1 for\n"
    "               scenegen truth, whose objects are the detections)\n"
    "  hota         mean over alpha = 0.05, 0.10, ..., 0.95 of\n"
    "               sqrt(DetA_alpha AssA_alpha). In each frame objects and\n"
    "               hypotheses are paired one to one to maximise the sum of\n"
    "               similarity times the alignment of their two identities\n"
    "               over the whole sequence (the summed similarity they "
    "share,\n"
    "               divided by their detections minus it); at each alpha the\n"
    "               pairs of similarity at least alpha are the true\n"
    "               positives TP, the other objects FN, the other hypotheses\n"
    "               FP. Identities are global: a person is one identity in\n"
    "               every camera, and so is a label.\n"
    "  deta         mean over alpha of DetA = |TP| / (|TP| + |FN| + |FP|)\n"
    "  assa         mean over alpha of AssA = the mean over the true\n"
    "               positives c of |TPA(c)| / (|TPA(c)| + |FNA(c)| +\n"
    "               |FPA(c)|): TPA the true positives of c's person and "
    "label,\n"
    "               FNA the person's objects not matched to that label, FPA\n"
    "               the label's hypotheses not matched to that person\n"
    "\n"
    "--mot-truth PATTERN scores against ground truth of one's own, one file\n"
    "per camera in the comma-separated layout of common tracking benchmarks:\n"
    "frame,id,bb_left,bb_top,bb_width,bb_height[,conf,...], frame 1-based\n"
    "(frame 1 is result frame #F0), id 0 or more and the same person in\n"
    "every camera; lines whose conf column is 0 are ignored. PATTERN names\n"
    "the files with {n} standing for the camera number (for example\n"
    "gt/cam{n}.txt; without {n} it serves camera 1 only). The cameras are\n"
    "result files 1, 2, ... as many as exist in a row. A result line's box is\n"
    "its centre (columns 2, 3) minus half its width and height (columns 10,\n"
    "11), except that a line read from the detection file DIR/NAME_<n>.txt,\n"
    "when that file is there, takes the file's rectangle (the tracker writes\n"
    "sizes cut to whole pixels); interpolated lines are hypotheses like the\n"
    "others. The first table then counts each truth box as labelled with\n"
    "the label of the hypothesis matched to it, and each unmatched\n"
    "hypothesis as a labelled false detection.\n"
    "--iou X sets the CLEAR-MOT match threshold, 0 < X <= 1 [0.5].\n"
    "\n"
    "--mot-tracks [NAME=]PATTERN scores another program's tracker files\n"
    "instead of the result files, one per camera with {n} standing for the\n"
    "camera number from 1: lines "
    "frame,id,bb_left,bb_top,bb_width,bb_height[,conf,\n"
    "x,y,z], frame 1-based, ids whole numbers (a negative id is an\n"
    "unlabelled box and is left out), each id once a frame. Every box is a\n"
    "hypothesis. Against a scene truth file the true persons' boxes are the\n"
    "rectangles of the detection lines DIR/NAME_<n>.txt they own, and the\n"
    "tracker files must hold one camera each of the truth's; with\n"
    "--mot-truth the cameras are the tracker files 1, 2, ... as many as\n"
    "exist in a row. Both are then scored as --mot-truth scores result\n"
    "boxes: by overlap, the first table from the matches.\n"
    "\n"
    "Trackers side by side: --mot-tracks given more than once, or as\n"
    "NAME=PATTERN (NAME holds no '/'; a PATTERN given alone names its row),\n"
    "prints one table with a row per tracker over all cameras: truth,\n"
    "matches, misses, false_pos, id_sw, mota, motp as above, idf1 of the\n"
    "first table's overall row, hota, deta and assa. When the run's result\n"
    "files DIR/result_MV_NAME_<n>.txt are there, the first row, results,\n"
    "scores them the same way, by the overlap of their boxes (the detection\n"
    "files' rectangles, interpolated lines included), so that every row\n"
    "is scored alike; against a scene truth this differs from the tables\n"
    "of the result files alone, which score only the lines the truth\n"
    "lists. Every tracker must cover the same truth boxes. For example\n"
    "  trackscore --mot-truth 'gt/cam{n}.txt' --mot-tracks other=o/c{n}.txt\n"
    "             --mot-tracks third=t/c{n}.txt DIR NAME\n"
    "\n"
    "Ground plane (--ground, or any of the options below): one more table,\n"
    "over all cameras at once, of tracks given as one position (x, y) per\n"
    "identity and frame.\n"
    "  tracks       --ground-tracks FILE (frame,id,x,y lines, frame 1-based,\n"
    "               id 0 or more, once a frame), else the result files fused:\n"
    "               per label and frame the mean ground position (columns 4,\n"
    "               5) of the label's lines over all cameras, interpolated\n"
    "               lines included. --ground-tracks without --mot-tracks\n"
    "               prints the ground table alone, reading no result files.\n"
    "               Given more than once, or as NAME=FILE, the table has a\n"
    "               row per file (named by NAME, else by FILE) after a row\n"
    "               results of the result files fused, when they are there.\n"
    "  true points  --ground-truth FILE (the same layout, id the person;\n"
    "               scenegen --true-ground writes one of the positions before\n"
    "               noise), else per person and frame the mean ground "
    "position\n"
    "               (detection columns 4, 5) of the detection lines the scene\n"
    "               truth file gives the person (for a scenegen scene the\n"
    "               reported positions, with the noise of its --noise).\n"
    "               --mot-truth needs --ground-truth.\n"
    "  match        in each frame, true points and tracks closer than the\n"
    "               threshold M (--ground-threshold, world units; metres for\n"
    "               scenegen scenes) [1] are paired one to one by the\n"
    "               Hungarian method: most pairs first, smallest summed\n"
    "               distance next; a distance of M or more never matches\n"
    "  truth, matches, misses (FN), false_pos (FP)  counts of true points,\n"
    "               pairs, unpaired true points and unpaired track points\n"
    "  id_sw        matches whose track id differs from the id of the same\n"
    "               person's previous match (IDSW)\n"
    "  mota         1 - (FN + FP + IDSW) / truth\n"
    "  moda         1 - (FN + FP) / truth\n"
    "  modp         mean over the matches of 1 - distance / M\n"
    "  idf1         2 IDTP / (truth + track points), where IDTP is the\n"
    "               number of frames in which a person and a track id are\n"
    "               closer than M, summed over the pairs of a one-to-one\n"
    "               matching of persons to track ids over the whole sequence\n"
    "               that makes it as large as possible\n"
    "\n"
    "Frame numbers: the frames of the comma-separated files (--mot-truth,\n"
    "--mot-tracks, --ground-tracks, --ground-truth) count from 1, file\n"
    "frame k + 1 being block #F<k> of the run and of the scene truth file,\n"
    "unless DIR/NAME_frames.txt is there (multiview_import writes it beside\n"
    "the detection files, lines 'block frame'): then a file frame is the\n"
    "block that file gives that number, the dataset's own numbering in\n"
    "which multiview_import's gt files and results_to_mot's files are\n"
    "written, and a frame it does not list is refused.\n"
    "--consecutive-frames passes over that file, for files numbered 1, 2,\n"
    "3, ... by block.\n"
    "\n"
    "Exit status: 0 when scored, 1 when a file is missing or does not match\n"
    "the truth, 2 for a bad command line.\n";

// One detection as the tables see it. Frame and index count from 0 and camera from 1; person is a
// row number below Scene::people, or negative for a false detection. inFrameOrder and
// samplesFromScene hold pointers to these objects, so Scene::dets must not grow while those
// pointers are in use.
class TruthDetection {
 public:
  int frame, camera, index, person;
  double x, y;
  int label = -1;  // from the result file
};

// The common input of the first two tables, filled in one of two ways: readTruth followed by
// readResults for a scene truth file, or samplesFromMotRun followed by sceneFromMatches for boxes
// matched by overlap.
class Scene {
 public:
  int cameras = 0, frames = 0, people = 0;
  std::vector<TruthDetection> dets;  // in truth-file order
  int interpolated = 0;
  // Stays empty for a scene truth file, whose person numbers are printed as they are. Otherwise
  // entry p is the id that dense person p has in the truth files.
  std::vector<int> person_ids;  // --mot-truth: the file's id of each person
};

// Counters of one table row. The false detections are kept apart from labelled, so that share
// relates only to true persons, while the idf1 denominator adds false_labelled back in.
class Tally {
 public:
  int detections = 0, labelled = 0, false_labelled = 0, switches = 0;
  long idtp = 0;
};

// ---- truth file ----

bool readTruth(const std::string& path, Scene* s) {
  // Copies the header figures and the entries. The labels stay at -1 until attachLabels has found
  // the matching result lines.
  truthfiles::SceneTruth t;
  if (!truthfiles::readSceneTruth(path, &t)) return false;
  s->cameras = t.cameras;
  s->frames = t.frames;
  s->people = t.people;
  for (const runfiles::TruthEntry& e : t.entries) {
    TruthDetection d;
    d.frame = e.frame;
    d.camera = e.camera;
    d.index = e.index;
    d.person = e.person;
    d.x = e.x;
    d.y = e.y;
    s->dets.push_back(d);
  }
  return true;
}

// ---- result files ----

// Labels and centres of one camera's result file, per frame in list order.
// Counts the truth's detections per (camera, frame).
std::vector<std::vector<int>> truthCounts(const Scene& s) {
  // Camera numbers start at 1, so one extra row is laid out and row 0 stays unused. Camera and
  // frame serve directly as indexes, so each detection must lie within the truth's own camera and
  // frame counts.
  std::vector<std::vector<int>> n(s.cameras + 1, std::vector<int>(s.frames, 0));
  for (const TruthDetection& d : s.dets) n[d.camera][d.frame]++;
  return n;
}

// Copies each result label onto its truth detection after checking that
// the two describe the same rectangle.
bool attachLabels(const std::string& path, int camera,
                  const runfiles::CameraRun& res,
                  const std::vector<int>& counts, Scene* s) {
  for (int f = 0; f < s->frames; f++) {
    // A frame beyond the end of the result file counts as having no lines, so it passes only where
    // the truth has none either.
    const int have =
        f < static_cast<int>(res.size()) ? static_cast<int>(res[f].size()) : 0;
    // Too few lines means the two files do not belong together. Surplus lines are accepted and
    // counted: with 5 result lines against 3 truth detections, interpolated grows by 2.
    if (have < counts[f]) {
      std::printf("%s: frame %d lists %d detections, the truth file %d\n",
                  path.c_str(), f, have, counts[f]);
      return false;
    }
    s->interpolated += have - counts[f];
  }
  for (TruthDetection& d : s->dets) {
    if (d.camera != camera) continue;
    // The index test has to stand first. The loop above proved that the result frame holds at
    // least counts[frame] lines, so an index below that count can be read in res. It also catches
    // a gap in the truth's numbering: indexes 0, 1 and 3 give a count of 3, and index 3 is
    // refused.
    if (d.index >= counts[d.frame] ||
        !runfiles::sameCentre(res[d.frame][d.index].x, res[d.frame][d.index].y,
                              d.x, d.y)) {
      std::printf(
          "%s: frame %d detection %d is not the one of the truth file\n",
          path.c_str(), d.frame, d.index);
      return false;
    }
    // The label is copied unchanged, so a negative one goes on meaning unlabelled in the functions
    // that follow.
    d.label = res[d.frame][d.index].label;
  }
  return true;
}

// The result files are read before the truth's counts are laid out: the
// truth's frames must be frames of the run, which also bounds what its
// header can make this program allocate.
bool readResults(const std::string& dir, const std::string& name,
                 const std::string& truth, Scene* s) {
  // An empty entry 0 lets runs[n] be camera n. The loop appends one entry per camera just before
  // reading into it.
  std::vector<runfiles::CameraRun> runs(1);  // entry n: camera n
  for (int n = 1; n <= s->cameras; n++) {
    const std::string path = runfiles::resultPath(dir, name, n);
    runs.emplace_back();
    if (!runfiles::readResultFile(path, &runs[n])) return false;
    // A run may be longer than the truth but not shorter. Because this test comes before
    // truthCounts, the per-frame table is laid out only once a file on disk has been found to hold
    // that many frames.
    if (static_cast<int>(runs[n].size()) < s->frames) {
      std::printf("%s: %zu frames, but the truth file %s has %d\n",
                  path.c_str(), runs[n].size(), truth.c_str(), s->frames);
      return false;
    }
  }
  const std::vector<std::vector<int>> counts = truthCounts(*s);
  for (int n = 1; n <= s->cameras; n++) {
    // The messages and the index check rely on counts[n] belonging to camera n, so runs and counts
    // must keep the same numbering from 1.
    if (!attachLabels(runfiles::resultPath(dir, name, n), n, runs[n], counts[n],
                      s)) {
      return false;
    }
  }
  return true;
}

// ---- matching ----

// The label matched to every person (-1 for none), maximising the number of
// detections whose label is their person's.
std::vector<int> matchPersonsToLabels(const Scene& s) {
  // The labels are arbitrary numbers while the matching needs dense columns, so each label gets
  // the next column when it first appears; label_of_column leads back from the column to the
  // label.
  std::map<int, int> column_of_label;
  std::vector<int> label_of_column;
  for (const TruthDetection& d : s.dets) {
    // Labels seen only on false detections get no column, because they can never add to the
    // correct identities of a person.
    if (d.person < 0 || d.label < 0 || column_of_label.count(d.label)) continue;
    column_of_label[d.label] = static_cast<int>(label_of_column.size());
    label_of_column.push_back(d.label);
  }
  // Padding columns of weight 0 stand for "no label" and keep rows <= cols.
  const int cols = std::max(static_cast<int>(label_of_column.size()), s.people);
  // Cell [p][c] counts the detections of person p that carry the label of column c. The filter is
  // the same as in the loop above, so the lookup of the column finds an existing entry.
  std::vector<std::vector<long>> w(s.people, std::vector<long>(cols, 0));
  for (const TruthDetection& d : s.dets) {
    if (d.person >= 0 && d.label >= 0) w[d.person][column_of_label[d.label]]++;
  }
  // The total decides, not each person's commonest label. If person 0 has label 7 three times and
  // label 9 twice, and person 1 has label 7 twice, then 0 with 9 and 1 with 7 give 2 + 2 = 4,
  // against 3 for 0 with 7. Person 0 is therefore matched to 9.
  const std::vector<int> col = matching::maxWeightMatching(w, cols);
  std::vector<int> label(s.people, -1);
  for (int p = 0; p < s.people; p++) {
    const int c = col[p];
    // A padding column or a cell of weight 0 comes from filling up the assignment and says nothing
    // about identity, so such a person keeps -1.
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
  // A false detection has no track and no row in matched, so it must leave before the person is
  // used as an index. It matters to idf1 only when it carries a label.
  if (d.person < 0) {
    if (d.label >= 0) t->false_labelled++;
    return;
  }
  t->detections++;
  // Leaving before the map is touched keeps the last known label across a gap. A track labelled 4,
  // -1, 4, 6 has one switch, at the 6.
  if (d.label < 0) return;
  t->labelled++;
  // The matching is the one made over all cameras, so a label that is steady within one camera
  // still earns nothing here if the person was matched to another label.
  if (d.label == matched[d.person]) t->idtp++;
  // The camera is part of the key, so a person who is labelled 4 in camera 1 and 6 in camera 2 has
  // no switch.
  auto key = std::make_pair(d.person, d.camera);
  auto it = last->find(key);
  // The comparison must come before the new label is stored, or it would compare the label with
  // itself. A first labelled detection finds no entry and is no switch.
  if (it != last->end() && it->second != d.label) t->switches++;
  (*last)[key] = d.label;
}

// Truth lines are written frame by frame, but a hand-made file need not be;
// tracks are walked in frame order.
std::vector<const TruthDetection*> inFrameOrder(const Scene& s) {
  // The result points into s.dets and is valid only while that vector is neither changed nor
  // destroyed.
  std::vector<const TruthDetection*> v;
  for (const TruthDetection& d : s.dets) v.push_back(&d);
  // The stable sort keeps detections of the same frame in their original order, which makes the
  // switch count repeatable for equal input.
  std::stable_sort(v.begin(), v.end(),
                   [](const TruthDetection* a, const TruthDetection* b) {
                     return a->frame < b->frame;
                   });
  return v;
}

// A table row without detections, labels or matches prints 0.000 instead of dividing by zero.
double ratio(double num, double den) { return den > 0 ? num / den : 0.0; }

// For idf1 the labelled detections, false ones included, are the predictions. With 10 detections,
// 8 labelled, 2 false ones labelled and 6 correct identities, the figure is 2 * 6 / (10 + 10) =
// 0.6.
void printTallyRow(const char* name, const Tally& t) {
  const int predicted = t.labelled + t.false_labelled;
  std::printf("%-8s %10d %8d %6.3f %9d %8d %6.3f\n", name, t.detections,
              t.labelled, ratio(t.labelled, t.detections), t.false_labelled,
              t.switches, ratio(2.0 * t.idtp, t.detections + predicted));
}

// The camera rows use the matching made for the whole scene, so a camera's idf1 is its part in the
// overall identity result and not the best value that camera could reach by itself.
void printCameraTable(const Scene& s, const std::vector<int>& matched) {
  std::vector<Tally> per_cam(s.cameras + 1);
  Tally all;
  // Two maps are needed because tallyDetection stores the label it has seen. With a shared map the
  // second call would find the label just written by the first, and the overall row would count no
  // switches.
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
  // Person numbers index both vectors, so they must be dense, from 0 to people - 1; the printed id
  // is looked up separately below.
  std::vector<Tally> per_person(s.people);
  std::vector<std::map<int, int>> labels(s.people);
  std::map<std::pair<int, int>, int> last;
  for (const TruthDetection* d : inFrameOrder(s)) {
    // False detections belong to no row here and would index per_person with a negative number.
    if (d->person < 0) continue;
    tallyDetection(*d, matched, &last, &per_person[d->person]);
    // The map is used for its size: the number of its keys is the number of different labels the
    // person carried.
    if (d->label >= 0) labels[d->person][d->label]++;
  }
  std::printf("\nperson   detections labelled switches  label   kept labels\n");
  for (int p = 0; p < s.people; p++) {
    const Tally& t = per_person[p];
    // Converts the dense number back to the id of the user's truth files. If those hold the ids 3,
    // 7 and 12, row 1 is printed as person 7.
    const int id = s.person_ids.empty() ? p : s.person_ids[p];
    std::printf("%-8d %10d %8d %8d %6d %6.3f %6zu\n", id, t.detections,
                t.labelled, t.switches, matched[p], ratio(t.idtp, t.detections),
                labels[p].size());
  }
}

// ---- CLEAR-MOT and HOTA ----

using Box = motfiles::Box;

// Two 10 by 10 boxes shifted by 5 along one axis share 50 units of area and cover 150 together,
// which gives 1/3.
double intersectionOverUnion(const Box& a, const Box& b) {
  const double w =
      std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
  const double h =
      std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
  // Boxes that are apart or merely touch have no overlap. The early return also prevents two
  // negative extents from multiplying into a positive area, and it leaves a denominator above zero
  // for the boxes that do overlap.
  if (w <= 0 || h <= 0) return 0.0;
  const double inter = w * h;
  return inter / (a.width * a.height + b.width * b.height - inter);
}

// The objects (true persons) and hypotheses (labelled result lines) of one
// camera in one frame, the similarity of every pair and, once matched, the
// CLEAR-MOT match of every object.
class FrameSample {
 public:
  std::vector<int> persons;              // per object, 0-based person
  std::vector<int> labels;               // per hypothesis
  std::vector<std::vector<double>> sim;  // [object][hypothesis], in [0, 1]
  // Empty until clearMatchFrame has run. clearMatchAll, sceneFromMatches and the tables depend on
  // that order.
  std::vector<int> match;                // per object: hypothesis or -1
  // --mot-truth only: the boxes, kept for the first table.
  std::vector<Box> object_boxes, hyp_boxes;
};

// Per camera (index 0 is camera 1), per frame.
using Samples = std::vector<std::vector<FrameSample>>;

// Scenegen truth: a truth detection of a person is an object, a labelled
// one a hypothesis, and the two are similar only when they are one line.
Samples samplesFromScene(const Scene& s) {
  Samples out(s.cameras, std::vector<FrameSample>(s.frames));
  // Remembers, by address, which object a detection became, so that the second pass can recognise
  // it. This works because s.dets is not changed in between.
  std::map<const TruthDetection*, int> object_of;
  for (const TruthDetection& d : s.dets) {
    FrameSample& f = out[d.camera - 1][d.frame];
    if (d.person >= 0) {
      object_of[&d] = static_cast<int>(f.persons.size());
      f.persons.push_back(d.person);
    }
  }
  for (auto& cam : out) {
    // The rows can be laid out only when all objects of the frame are known. They begin without
    // columns, and the next loop adds one column per labelled detection.
    for (FrameSample& f : cam) f.sim.assign(f.persons.size(), {});
  }
  for (const TruthDetection& d : s.dets) {
    if (d.label < 0) continue;
    FrameSample& f = out[d.camera - 1][d.frame];
    f.labels.push_back(d.label);
    auto it = object_of.find(&d);
    // Appends one whole column, keeping the column number equal to the position in labels. A
    // labelled false detection is not in object_of and gets a column of zeros, so no object can
    // match it and it ends as a false positive.
    for (size_t o = 0; o < f.persons.size(); o++) {
      f.sim[o].push_back(it != object_of.end() && it->second == (int)o ? 1.0
                                                                       : 0.0);
    }
  }
  return out;
}

// Weight of an eligible pair in the one-to-one step: a constant larger than
// any sum of similarities makes the number of pairs count first.
double pairWeight(const FrameSample& f, int o, int h, double threshold) {
  const double sim = f.sim[o][h];
  // Weight 0 marks a pair that may not be matched; clearMatchFrame drops it again if the
  // assignment picks it to fill a row.
  if (sim < threshold) return 0.0;
  // With 2 objects and 3 hypotheses the constant is 6. Two pairs of similarity 0.5 weigh 13
  // together, while one perfect pair weighs 7, so two matches win over one good one. Between
  // solutions with equally many pairs the constants cancel and the similarities decide.
  return static_cast<double>(f.persons.size() + f.labels.size() + 1) + sim;
}

// CLEAR-MOT matching of one frame; `last` holds each person's label at its
// previous match in this camera.
void clearMatchFrame(FrameSample* f, double threshold,
                     const std::map<int, int>& last) {
  const int objects = static_cast<int>(f->persons.size());
  const int hyps = static_cast<int>(f->labels.size());
  // Starting from -1 matters because both steps below only fill in matches; an object that neither
  // step reaches has to read as a miss.
  f->match.assign(objects, -1);
  std::vector<bool> taken(hyps, false);
  // First step: a person keeps the label of the previous match even if another box now fits
  // better. With the threshold at 0.5, last label 4 at overlap 0.55 is kept although label 9
  // overlaps by 0.9, and no switch arises.
  for (int o = 0; o < objects; o++) {
    auto it = last.find(f->persons[o]);
    if (it == last.end()) continue;
    int best = -1;
    for (int h = 0; h < hyps; h++) {
      // Two persons can have the same last label, when a label has moved from one to the other.
      // The object listed first then gets the hypothesis, and taken keeps the second from claiming
      // it as well.
      if (taken[h] || f->labels[h] != it->second || f->sim[o][h] < threshold) {
        continue;
      }
      if (best < 0 || f->sim[o][h] > f->sim[o][best]) best = h;
    }
    if (best >= 0) {
      f->match[o] = best;
      taken[best] = true;
    }
  }
  // Second step: what the first step left over is gathered under compact row and column numbers,
  // which rows and cols translate back to objects and hypotheses.
  std::vector<int> rows, cols;
  for (int o = 0; o < objects; o++) {
    if (f->match[o] < 0) rows.push_back(o);
  }
  for (int h = 0; h < hyps; h++) {
    if (!taken[h]) cols.push_back(h);
  }
  if (rows.empty() || cols.empty()) return;
  // At least as many columns as rows are offered to the matching; the extra ones keep weight 0 and
  // stand for no match.
  const int width = static_cast<int>(std::max(rows.size(), cols.size()));
  std::vector<std::vector<double>> w(rows.size(),
                                     std::vector<double>(width, 0.0));
  for (size_t r = 0; r < rows.size(); r++) {
    for (size_t c = 0; c < cols.size(); c++) {
      w[r][c] = pairWeight(*f, rows[r], cols[c], threshold);
    }
  }
  const std::vector<int> col = matching::maxWeightMatching(w, width);
  for (size_t r = 0; r < rows.size(); r++) {
    const int c = col[r];
    // Padding columns and pairs below the threshold both have to be rejected here, since the
    // assignment may use them for rows that have no eligible partner.
    if (c >= 0 && c < static_cast<int>(cols.size()) && w[r][c] > 0) {
      f->match[rows[r]] = cols[c];
    }
  }
}

// Sums that can be added over cameras. The similarity is kept as a sum, so the overall motp
// weights each match equally and is not a mean of camera means.
class ClearTally {
 public:
  long truth = 0, matches = 0, misses = 0, false_pos = 0, switches = 0;
  double similarity = 0;  // summed over the matches
};

// Matches every frame of every camera and counts the figures per camera.
std::vector<ClearTally> clearMatchAll(Samples* samples, double threshold) {
  std::vector<ClearTally> tally(samples->size());
  for (size_t c = 0; c < samples->size(); c++) {
    // The memory of the last labels starts afresh for each camera, so a change of label from one
    // camera to the next is neither carried over nor counted.
    std::map<int, int> last;
    for (FrameSample& f : (*samples)[c]) {
      // The frame is matched with the labels of earlier frames; last is updated only afterwards,
      // in the loop over the objects. The frames must therefore be visited in rising order.
      clearMatchFrame(&f, threshold, last);
      ClearTally& t = tally[c];
      t.truth += f.persons.size();
      std::vector<bool> used(f.labels.size(), false);
      for (size_t o = 0; o < f.persons.size(); o++) {
        const int h = f.match[o];
        // A miss leaves the entry in last alone. A person matched to 4, missed for some frames and
        // then matched to 6 counts one switch, and if label 4 returns it is preferred again.
        if (h < 0) {
          t.misses++;
          continue;
        }
        used[h] = true;
        t.matches++;
        t.similarity += f.sim[o][h];
        auto it = last.find(f.persons[o]);
        // Tested before the new label is stored below, so the entry still holds the label of the
        // earlier match. A person's first match has no entry and cannot be a switch.
        if (it != last.end() && it->second != f.labels[h]) t.switches++;
        last[f.persons[o]] = f.labels[h];
      }
      // Each hypothesis that no object took is one false positive, so matches plus false positives
      // equal the number of hypotheses, just as matches plus misses equal the truth.
      for (bool u : used) t.false_pos += u ? 0 : 1;
    }
  }
  return tally;
}

// Means over the alpha steps. Since hota is the mean of square roots, it cannot in general be
// worked out again from the deta and assa printed beside it.
class HotaScore {
 public:
  double hota = 0, deta = 0, assa = 0;
};

// The similarity thresholds alpha = 0.05, 0.10, ..., 0.95.
const int kAlphas = 19;
// Step 0 gives 0.05 and step 18 gives 0.95.
double alphaAt(int a) { return 0.05 * (a + 1); }
// A similarity computed as a ratio may land a hair below an alpha it equals.
const double kAlphaSlack = 1e-9;

using IdPair = std::pair<int, int>;  // person, label

// Share of the summed similarity that each person-label pair could reach
// over the frames, relative to their detections: the alignment that
// weights the per-frame matching.
std::map<IdPair, double> globalAlignment(
    const std::vector<const FrameSample*>& frames) {
  std::map<int, double> person_count, label_count;
  std::map<IdPair, double> potential;
  for (const FrameSample* f : frames) {
    // The sums of each object's row and each hypothesis's column must be complete before any share
    // is computed, hence the two passes over the matrix.
    std::vector<double> row(f->persons.size(), 0), col(f->labels.size(), 0);
    for (size_t o = 0; o < f->persons.size(); o++) {
      for (size_t h = 0; h < f->labels.size(); h++) {
        row[o] += f->sim[o][h];
        col[h] += f->sim[o][h];
      }
    }
    for (size_t o = 0; o < f->persons.size(); o++) {
      person_count[f->persons[o]]++;
      for (size_t h = 0; h < f->labels.size(); h++) {
        const double sim = f->sim[o][h];
        // Skipping zero similarities keeps unrelated pairs out of the map. It also keeps the
        // division below valid, as row and column each contain at least sim, so the denominator is
        // no less than sim.
        if (sim > 0) {
          // The share shrinks when either side also overlaps others. An object that overlaps one
          // hypothesis by 0.6 and a second by 0.2 gives the first, which touches nothing else, 0.6
          // / (0.8 + 0.6 - 0.6) = 0.75.
          potential[{f->persons[o], f->labels[h]}] +=
              sim / (row[o] + col[h] - sim);
        }
      }
    }
    for (int l : f->labels) label_count[l]++;
  }
  for (auto& pv : potential) {
    // Intersection over union of the two identities' whole lives. A person with 10 objects and a
    // label with 8 hypotheses whose shares sum to 6 have an alignment of 6 / (10 + 8 - 6) = 0.5.
    const double both =
        person_count[pv.first.first] + label_count[pv.first.second] - pv.second;
    pv.second = both > 0 ? pv.second / both : 0.0;
  }
  return potential;
}

// HOTA over the given frames, identities taken as global.
HotaScore hotaOf(const std::vector<const FrameSample*>& frames) {
  // The alignment needs all frames before the first can be matched, so the frames are walked
  // twice: once in globalAlignment and once below.
  const std::map<IdPair, double> align = globalAlignment(frames);
  std::map<int, double> person_count, label_count;
  std::vector<long> tp(kAlphas, 0);
  // For each alpha, how many true positives each person-label pair collected; the association
  // score is built from these counts after the loop.
  std::vector<std::map<IdPair, double>> matched(kAlphas);
  long objects = 0, hyps = 0;
  for (const FrameSample* f : frames) {
    for (int p : f->persons) person_count[p]++;
    for (int l : f->labels) label_count[l]++;
    objects += f->persons.size();
    hyps += f->labels.size();
    // This must follow the counting above. Objects or hypotheses in a frame without the other kind
    // can form no pair, but they still count as FN or FP and in the totals of their identities.
    if (f->persons.empty() || f->labels.empty()) continue;
    const int width =
        static_cast<int>(std::max(f->persons.size(), f->labels.size()));
    std::vector<std::vector<double>> w(f->persons.size(),
                                       std::vector<double>(width, 0.0));
    for (size_t o = 0; o < f->persons.size(); o++) {
      for (size_t h = 0; h < f->labels.size(); h++) {
        auto it = align.find({f->persons[o], f->labels[h]});
        // A pair that fits well here but belongs together in few frames weighs little, so the
        // matching favours identities that stay together over the whole sequence.
        if (it != align.end()) w[o][h] = it->second * f->sim[o][h];
      }
    }
    // One matching per frame serves all alphas; the threshold afterwards decides at which of them
    // a pair counts as a true positive.
    const std::vector<int> col = matching::maxWeightMatching(w, width);
    for (size_t o = 0; o < f->persons.size(); o++) {
      const int h = col[o];
      if (h < 0 || h >= static_cast<int>(f->labels.size()) || w[o][h] <= 0) {
        continue;
      }
      for (int a = 0; a < kAlphas; a++) {
        // A pair of similarity 0.62 counts at the steps 0.05 to 0.60, which are 12 of the 19, and
        // is a missed object plus a false hypothesis at the others.
        if (f->sim[o][h] < alphaAt(a) - kAlphaSlack) continue;
        tp[a]++;
        matched[a][{f->persons[o], f->labels[h]}]++;
      }
    }
  }
  HotaScore sum;
  for (int a = 0; a < kAlphas; a++) {
    // Whatever is not a true positive at this alpha is an error on its own side, so the
    // denominator of det comes to objects + hyps - tp.
    const double fn = objects - tp[a], fp = hyps - tp[a];
    const double det = ratio(tp[a], tp[a] + fn + fp);
    double ass = 0;
    for (const auto& pm : matched[a]) {
      const double m = pm.second;
      // All m true positives of a pair have the same score m / (person + label - m), so their sum
      // has m twice. With 10 objects, 8 hypotheses and 6 matches each scores 6 / 12 = 0.5, and the
      // pair adds 3 to the sum.
      ass += m * m /
             (person_count[pm.first.first] + label_count[pm.first.second] - m);
    }
    // Turns the sum over the true positives into their mean; with no true positive at this alpha
    // the score is 0.
    ass = ratio(ass, tp[a]);
    sum.deta += det;
    sum.assa += ass;
    // The root is taken at each alpha before averaging, so detection and association are balanced
    // at the same threshold.
    sum.hota += std::sqrt(det * ass);
  }
  sum.deta /= kAlphas;
  sum.assa /= kAlphas;
  sum.hota /= kAlphas;
  return sum;
}

// The value of mota can fall below 0, as false positives are not limited by the number of objects.
// With 10 objects, 2 misses, 1 false positive and 1 switch it is 1 - 4 / 10 = 0.6.
void printScoreRow(const std::string& name, const ClearTally& t,
                   const HotaScore& h) {
  const double mota =
      t.truth > 0
          ? 1.0 - static_cast<double>(t.misses + t.false_pos + t.switches) /
                      t.truth
          : 0.0;
  std::printf("%-8s %8ld %8ld %8ld %9ld %6ld %6.3f %6.3f %6.3f %6.3f %6.3f\n",
              name.c_str(), t.truth, t.matches, t.misses, t.false_pos,
              t.switches, mota, ratio(t.similarity, t.matches), h.hota, h.deta,
              h.assa);
}

// Expects the samples matched by clearMatchAll.
void printScoreTable(const Samples& samples,
                     const std::vector<ClearTally>& tally) {
  std::printf(
      "\nscores      truth  matches   misses false_pos  id_sw   mota   motp"
      "   hota   deta   assa\n");
  ClearTally all;
  // HOTA cannot be added up from the camera rows, because a label that changes between cameras
  // costs association only when their frames are scored together. The frames of all cameras are
  // therefore gathered and scored once more.
  std::vector<const FrameSample*> every;
  for (size_t c = 0; c < samples.size(); c++) {
    std::vector<const FrameSample*> frames;
    for (const FrameSample& f : samples[c]) frames.push_back(&f);
    every.insert(every.end(), frames.begin(), frames.end());
    printScoreRow("c" + std::to_string(c + 1), tally[c], hotaOf(frames));
    all.truth += tally[c].truth;
    all.matches += tally[c].matches;
    all.misses += tally[c].misses;
    all.false_pos += tally[c].false_pos;
    all.switches += tally[c].switches;
    all.similarity += tally[c].similarity;
  }
  printScoreRow("all", all, hotaOf(every));
}

// ---- ground truth of one's own ----

using MotBox = motfiles::BoxLine;
using motfiles::isWhole;
using motfiles::splitNumbers;

// Appends the boxes of one camera's truth file to out and turns their frames into block numbers at
// the end. A malformed line fails the whole file, with its line number in the message.
bool readMotTruthFile(const std::string& path,
                      const framenumbers::FrameNumbers& numbers,
                      std::vector<MotBox>* out) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the truth file\n", path.c_str());
    return false;
  }
  std::string line;
  std::map<std::pair<int, int>, int> seen;  // (frame, id) -> line
  for (int lineno = 1; std::getline(in, line); lineno++) {
    if (line.empty() || line == "\r" || line[0] == '#') continue;
    std::vector<double> v;
    // The number of fields is tested before any field is read. The sizes are tested as not greater
    // than 0, instead of as 0 or less, so that a size that is not a number is refused too.
    if (!splitNumbers(line, &v) || v.size() < 6 || !isWhole(v[0]) ||
        !isWhole(v[1]) || v[0] < 1 || v[1] < 0 || !(v[4] > 0) || !(v[5] > 0)) {
      std::printf(
          "%s:%d: expected frame,id,bb_left,bb_top,bb_width,bb_height"
          "[,conf,...] with frame 1 or more, id 0 or more and a positive "
          "size, found '%s'\n",
          path.c_str(), lineno, line.c_str());
      return false;
    }
    // An ignored line must still be well formed, but it is dropped before the duplicate check, so
    // it does not clash with a scored line of the same frame and id.
    if (v.size() >= 7 && v[6] == 0) continue;
    // Frames are held from 0 from here on, and messages add the 1 back. The line number travels
    // with the box so that later range checks can still point to the line.
    MotBox b{static_cast<int>(v[0]) - 1,
             static_cast<int>(v[1]),
             {v[2], v[3], v[4], v[5]},
             lineno};
    auto key = std::make_pair(b.frame, b.id);
    if (seen.count(key)) {
      std::printf("%s:%d: id %d appears again in frame %d (first at line %d)\n",
                  path.c_str(), lineno, b.id, b.frame + 1, seen[key]);
      return false;
    }
    seen[key] = lineno;
    out->push_back(b);
  }
  // The conversion comes last, so the duplicate check and its message work in the numbering the
  // user sees in the file.
  return framenumbers::toBlocks(numbers, path, out);
}

std::string cameraTruthPath(const std::string& pattern, int n) {
  return motfiles::cameraPath(pattern, n);
}

// A labelled box of one camera and frame.
class Hypothesis {
 public:
  int label = 0;
  Box box;
};

// Per frame (0-based), a camera's hypotheses.
using CameraHyps = std::vector<std::vector<Hypothesis>>;

// Both vectors have one entry per camera, entry 0 being camera 1. Within a camera the hypotheses
// may cover fewer frames than the truth, or more; samplesFromMotRun evens this out.
class MotRun {
 public:
  std::vector<std::vector<MotBox>> truth;  // per camera
  std::vector<CameraHyps> hyps;            // per camera
};

// A result line's box: the detection file's rectangle for a line read from
// it, else the result file's, centre minus half the size.
Box resultBox(const runfiles::ResultLine& r) {
  // A centre at x = 50 with a width of 20 gives a left edge of 40.
  return {r.box_x - r.box_width / 2, r.box_y - r.box_height / 2, r.box_width,
          r.box_height};
}

// Camera n's labelled result lines. When the detection file the tracker
// read is beside the result file, the lines read from it take its
// rectangles: the tracker writes sizes cut to whole pixels.
bool readResultHyps(const std::string& dir, const std::string& name, int n,
                    const framenumbers::FrameNumbers& numbers,
                    CameraHyps* out) {
  const std::string res = runfiles::resultPath(dir, name, n);
  const std::string det = runfiles::detectionPath(dir, name, n);
  runfiles::CameraRun cam;
  if (!runfiles::readResultFile(res, &cam) ||
      !framenumbers::fitsBlocks(numbers, cam.size(), res)) {
    return false;
  }
  // The detection file is optional, but one that is there and cannot be read fails the run. The
  // marking has to happen before resultBox is called below, because it works on cam, from which
  // the boxes are taken.
  if (runfiles::fileExists(det)) {
    std::vector<runfiles::DetectionBlock> blocks;
    if (!runfiles::readDetectionBlocks(det, &blocks) ||
        !runfiles::markInterpolated(det, blocks, res, &cam)) {
      return false;
    }
  }
  // Sized to all frames of the file, even those without labelled lines, because readMotRun takes
  // this size as the number of frames in the run when it checks the truth boxes.
  out->assign(cam.size(), {});
  for (size_t fr = 0; fr < cam.size(); fr++) {
    for (const runfiles::ResultLine& r : cam[fr]) {
      // An unlabelled line is no hypothesis, so it can cost neither a false positive nor a match;
      // the object it covers simply stays unmatched.
      if (r.label >= 0) (*out)[fr].push_back({r.label, resultBox(r)});
    }
  }
  return true;
}

// Tracker files name frames freely; the scoring lays frames out one by one,
// so a frame beyond this is refused rather than allocated.
const int kMaxTrackerFrames = 1000000;

// A tracker file of one camera; its frames must lie below `frames`, which
// `bound` describes in the message.
bool readTrackerHyps(const std::string& path,
                     const framenumbers::FrameNumbers& numbers, int frames,
                     const std::string& bound, CameraHyps* out) {
  std::vector<MotBox> lines;
  if (!motfiles::readTrackerFile(path, &lines) ||
      !framenumbers::toBlocks(numbers, path, &lines)) {
    return false;
  }
  out->clear();
  for (const MotBox& b : lines) {
    // The test must precede the resize: a single line with a huge frame number would otherwise
    // allocate that many frames. The frames are already block numbers at this point.
    if (b.frame >= frames) {
      std::printf("%s:%d: frame %d, but %s\n", path.c_str(), b.lineno,
                  b.frame + 1, bound.c_str());
      return false;
    }
    // The vector grows only as far as the last frame that has a box. Frames in between come out
    // empty, and the lines may stand in any order.
    if (b.frame >= static_cast<int>(out->size())) out->resize(b.frame + 1);
    (*out)[b.frame].push_back({b.id, b.box});
  }
  return true;
}

// Cameras 1, 2, ... as long as their hypothesis files exist in a row (the
// result files, or the tracker files of `tracks` when given), each with the
// truth file `pattern` names for it.
bool readMotRun(const std::string& pattern, const std::string& tracks,
                const std::string& dir, const std::string& name,
                const framenumbers::FrameNumbers& numbers, MotRun* run) {
  const bool own = tracks.empty();
  // Camera 1 is tried without looking for its file, so a missing first file is reported by its
  // reader instead of ending in an empty run. A tracker pattern without {n} stops after camera 1,
  // as it would name the same file again.
  for (int n = 1;
       n == 1 ||
       (own ? runfiles::fileExists(runfiles::resultPath(dir, name, n))
            : tracks.find("{n}") != std::string::npos &&
                  runfiles::fileExists(motfiles::cameraPath(tracks, n)));
       n++) {
    // Without {n} the pattern would give camera 2 the truth of camera 1, so the run is refused
    // instead of being scored against the wrong boxes.
    if (n == 2 && pattern.find("{n}") == std::string::npos) {
      std::printf(
          "%s: the truth pattern has no {n}, but there are %s of camera 2 and "
          "more\n",
          pattern.c_str(), own ? "result files" : "tracker files");
      return false;
    }
    CameraHyps hyps;
    std::vector<MotBox> truth;
    const std::string hyp_path = own ? runfiles::resultPath(dir, name, n)
                                     : motfiles::cameraPath(tracks, n);
    // The hypotheses are read before the truth, and their length then limits the truth's frames
    // when the run's own result files are scored.
    if (!(own ? readResultHyps(dir, name, n, numbers, &hyps)
              : readTrackerHyps(hyp_path, numbers, kMaxTrackerFrames,
                                "frames go up to " +
                                    std::to_string(kMaxTrackerFrames) +
                                    " frames",
                                &hyps)) ||
        !readMotTruthFile(cameraTruthPath(pattern, n), numbers, &truth)) {
      return false;
    }
    // A box must lie in a frame of the run; this also bounds the frames
    // the scoring lays out.
    const int frames = own ? static_cast<int>(hyps.size()) : kMaxTrackerFrames;
    // With result files, a truth frame past the end of the run is an error and not a series of
    // misses, since it shows that the two do not belong together.
    for (const MotBox& b : truth) {
      if (b.frame >= frames) {
        std::printf("%s:%d: frame %d, but %s %d frames\n",
                    cameraTruthPath(pattern, n).c_str(), b.lineno, b.frame + 1,
                    own ? (hyp_path + " has").c_str() : "frames go up to",
                    frames);
        return false;
      }
    }
    run->hyps.push_back(hyps);
    run->truth.push_back(truth);
  }
  return true;
}

// Persons get dense numbers in the order of their ids.
Samples samplesFromMotRun(const MotRun& run, Scene* s) {
  // The map is first filled with placeholders. The numbers can be given out only when the files of
  // all cameras have been seen, because they follow the rising order of the ids: 12, 3 and 7
  // become 2, 0 and 1.
  std::map<int, int> person_of;
  int frames = 0;
  for (size_t c = 0; c < run.truth.size(); c++) {
    for (const MotBox& b : run.truth[c]) {
      person_of[b.id] = 0;
      frames = std::max(frames, b.frame + 1);
    }
    // The common length covers both truth and hypotheses in all cameras, so neither can index past
    // the end of a sample row below. The surplus frames of a shorter camera stay empty.
    frames = std::max(frames, static_cast<int>(run.hyps[c].size()));
  }
  for (auto& pi : person_of) {
    pi.second = static_cast<int>(s->person_ids.size());
    // Appending while numbering keeps person_ids[p] as the inverse of person_of. This needs
    // person_ids to be empty on entry, so the function expects a fresh Scene.
    s->person_ids.push_back(pi.first);
  }
  s->cameras = static_cast<int>(run.truth.size());
  s->frames = frames;
  s->people = static_cast<int>(person_of.size());
  Samples out(s->cameras, std::vector<FrameSample>(frames));
  for (int c = 0; c < s->cameras; c++) {
    for (const MotBox& b : run.truth[c]) {
      FrameSample& f = out[c][b.frame];
      f.persons.push_back(person_of[b.id]);
      f.object_boxes.push_back(b.box);
    }
    for (size_t fr = 0; fr < run.hyps[c].size(); fr++) {
      for (const Hypothesis& h : run.hyps[c][fr]) {
        out[c][fr].labels.push_back(h.label);
        out[c][fr].hyp_boxes.push_back(h.box);
      }
    }
    for (FrameSample& f : out[c]) {
      // The similarities can be worked out only after all boxes of the camera are in place, as the
      // matrix needs the final number of rows and columns.
      f.sim.assign(f.persons.size(), std::vector<double>(f.labels.size()));
      for (size_t o = 0; o < f.persons.size(); o++) {
        for (size_t h = 0; h < f.labels.size(); h++) {
          f.sim[o][h] =
              intersectionOverUnion(f.object_boxes[o], f.hyp_boxes[h]);
        }
      }
    }
  }
  return out;
}

// For the first table: every truth box becomes a detection labelled with
// its match's label, every unmatched hypothesis a labelled false detection.
void sceneFromMatches(const Samples& samples, Scene* s) {
  // Needs the sizes set by samplesFromMotRun and the matches made by clearMatchAll. The detections
  // come out camera by camera, not in frame order across cameras, which inFrameOrder takes care of
  // later.
  for (int c = 0; c < s->cameras; c++) {
    for (int fr = 0; fr < s->frames; fr++) {
      const FrameSample& f = samples[c][fr];
      std::vector<bool> used(f.labels.size(), false);
      for (size_t o = 0; o < f.persons.size(); o++) {
        TruthDetection d;
        d.frame = fr;
        d.camera = c + 1;
        d.index = static_cast<int>(o);
        d.person = f.persons[o];
        d.x = f.object_boxes[o].left + f.object_boxes[o].width / 2;
        d.y = f.object_boxes[o].top + f.object_boxes[o].height / 2;
        // An unmatched box keeps the label -1 and so counts as an unlabelled detection.
        if (f.match[o] >= 0) {
          d.label = f.labels[f.match[o]];
          used[f.match[o]] = true;
        }
        s->dets.push_back(d);
      }
      for (size_t h = 0; h < f.labels.size(); h++) {
        if (used[h]) continue;
        TruthDetection d;
        d.frame = fr;
        d.camera = c + 1;
        // Numbered after the truth boxes so that no index repeats within a frame: with 3 boxes,
        // hypothesis 1 becomes detection 4.
        d.index = static_cast<int>(f.persons.size() + h);
        d.person = -1;
        d.x = f.hyp_boxes[h].left + f.hyp_boxes[h].width / 2;
        d.y = f.hyp_boxes[h].top + f.hyp_boxes[h].height / 2;
        d.label = f.labels[h];
        s->dets.push_back(d);
      }
    }
  }
}

// ---- command line ----

class Options {
 public:
  // An empty string means that the option was not given, and the branches in checkCombinations and
  // the score functions rest on that.
  std::string truth, mot_truth, mot_tracks, ground_tracks, ground_truth;
  std::string dir, name;
  double iou = 0.5;
  // Also set by the other ground options, so scoreGround has to look at this one flag only.
  bool ground = false;
  double ground_threshold = 1.0;
  bool consecutive_frames = false;
  // Every --mot-tracks: the row name and the pattern. mot_tracks is the
  // first pattern.
  std::vector<std::pair<std::string, std::string>> trackers;
  // Set by takeNamed, for a second tracker or for a single one given with a name.
  bool compare = false;  // a table of trackers side by side
  // The same for --ground-tracks; ground_tracks is the first file.
  std::vector<std::pair<std::string, std::string>> ground_sets;
  bool ground_compare = false;
  // Read after the command line: the frame number of every block.
  framenumbers::FrameNumbers frames;
};

// Reads a number of the range (lo, hi] into *v; false with a message.
bool readOption(const std::string& option, const std::string& v, double hi,
                const char* range, double* out) {
  char* end = nullptr;
  const double x = std::strtod(v.c_str(), &end);
  // Text after the number, as in 0.5x, leaves *end non-zero and is refused, as is an empty value.
  // Writing the range as a negated condition also refuses a value that is not a number, because
  // its comparisons are false. The output stays untouched on failure.
  if (end == v.c_str() || *end != '\0' || !(x > 0 && x <= hi)) {
    std::printf("trackscore: %s takes a number in %s, not '%s'\n",
                option.c_str(), range, v.c_str());
    return false;
  }
  *out = x;
  return true;
}

// The row name of the run's own result files among several trackers.
const char kResultsRow[] = "results";

// NAME=PATTERN (NAME holds no '/') or PATTERN, which names itself, into
// sets. A second set, or a name, asks for the trackers side by side.
bool takeNamed(const std::string& option, const std::string& v,
               std::vector<std::pair<std::string, std::string>>* sets,
               bool* compare) {
  const size_t eq = v.find('=');
  std::string name = v, pattern = v;
  // The equals sign separates a name only if it comes before any slash. In other=o/c{n}.txt the
  // name is other, while runs/a=b.txt is one path. Without a slash, find returns its largest value
  // and the test holds as well.
  if (eq != std::string::npos && v.find('/') > eq) {
    name = v.substr(0, eq);
    pattern = v.substr(eq + 1);
    *compare = true;
  }
  // The name results is reserved for the row of the run's own files, so two rows cannot be
  // confused. Names are not compared with each other, so two trackers may share one.
  if (name.empty() || pattern.empty() || name == kResultsRow) {
    std::printf("trackscore: %s takes %s or NAME=%s, NAME not '%s', not '%s'\n",
                option.c_str(), option == "--mot-tracks" ? "PATTERN" : "FILE",
                option == "--mot-tracks" ? "PATTERN" : "FILE", kResultsRow,
                v.c_str());
    return false;
  }
  sets->push_back({name, pattern});
  if (sets->size() > 1) *compare = true;
  return true;
}

// The options that take a value, and where it goes; false for a bad one.
bool takeValue(const std::string& a, const std::string& v, Options* o) {
  if (a == "--iou") return readOption(a, v, 1, "(0, 1]", &o->iou);
  if (a == "--ground-threshold") {
    o->ground = true;
    // The largest finite double as the upper limit lets any finite positive number through and
    // still refuses infinity.
    return readOption(a, v, std::numeric_limits<double>::max(), "(0, infinity)",
                      &o->ground_threshold);
  }
  if (a == "--truth") o->truth = v;
  if (a == "--mot-truth") o->mot_truth = v;
  if (a == "--mot-tracks") {
    if (!takeNamed(a, v, &o->trackers, &o->compare)) return false;
    // Repeated options add to the list, but the single-tracker fields stay with the first entry.
    // The plain string options below and above behave differently: a later value replaces the
    // earlier one.
    o->mot_tracks = o->trackers[0].second;
    return true;
  }
  if (a == "--ground-tracks") {
    o->ground = true;
    if (!takeNamed(a, v, &o->ground_sets, &o->ground_compare)) return false;
    o->ground_tracks = o->ground_sets[0].second;
    return true;
  }
  if (a == "--ground-truth") o->ground_truth = v;
  if (a == "--ground-truth") o->ground = true;
  return true;
}

// The pairs of options that need each other; false with a message.
bool checkCombinations(const Options& o) {
  // Fused ground tracks come from the result files, which --mot-tracks replaces, so there would be
  // no positions belonging to the tracker being scored.
  if (o.ground && !o.mot_tracks.empty() && o.ground_tracks.empty()) {
    std::printf(
        "trackscore: with --mot-tracks the ground plane is scored from "
        "--ground-tracks FILE, which is missing\n");
    return false;
  }
  // The truth boxes carry image coordinates only, so the true ground positions have to come from a
  // file of their own.
  if (o.ground && !o.mot_truth.empty() && o.ground_truth.empty()) {
    std::printf(
        "trackscore: with --mot-truth the ground plane is scored against "
        "--ground-truth FILE, which is missing\n");
    return false;
  }
  return true;
}

// 0 to go on, 1 after --help, 2 for a bad command line.
int parseCommandLine(const std::vector<std::string>& args, Options* o) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 1;
  }
  const std::vector<std::string> with_value = {
      "--truth",           "--mot-truth",     "--iou",
      "--mot-tracks",      "--ground-tracks", "--ground-truth",
      "--ground-threshold"};
  std::vector<std::string> pos;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    // An option without its value at the end of the line fails this test and falls through to the
    // branch for a leading dash, whose message covers both cases. A value is taken as it stands,
    // even if it begins with a dash itself.
    if (std::find(with_value.begin(), with_value.end(), a) !=
            with_value.end() &&
        i + 1 < args.size()) {
      if (!takeValue(a, args[++i], o)) return 2;
    } else if (a == "--ground") {
      o->ground = true;
    } else if (a == "--consecutive-frames") {
      o->consecutive_frames = true;
    } else if (!a.empty() && a[0] == '-') {
      std::printf("trackscore: unknown option or missing value '%s'\n",
                  a.c_str());
      return 2;
    } else {
      pos.push_back(a);
    }
  }
  if (pos.size() != 2 || (!o->truth.empty() && !o->mot_truth.empty())) {
    std::fputs(kUsage, stdout);
    return 2;
  }
  // Checked after the whole line has been read, since the options may come in any order and depend
  // on each other.
  if (!checkCombinations(*o)) return 2;
  o->dir = pos[0];
  o->name = pos[1];
  return 0;
}

// The ground table, when asked for: the truth from --ground-truth or from
// the scene truth file `scene_truth` (empty with --mot-truth), the tracks
// from --ground-tracks or fused from the result files of `cameras`.
// A --ground-tracks file, its frames turned into blocks.
bool readGroundTracks(const Options& o, const std::string& file,
                      std::vector<groundplane::GroundPoint>* out) {
  return motfiles::readGroundFile(file, "ground-track", out) &&
         framenumbers::toBlocks(o.frames, file, out);
}

// Every --ground-tracks file and, when there are result files, their fused
// tracks, one row each.
int compareGround(const Options& o,
                  const std::vector<groundplane::GroundPoint>& truth,
                  int cameras) {
  std::vector<std::pair<std::string, groundplane::Score>> rows;
  std::vector<groundplane::GroundPoint> tracks;
  // The first camera's result file decides whether the run gets a row. Its absence is no error
  // here, because tracker files can be compared without a run of one's own.
  if (runfiles::fileExists(runfiles::resultPath(o.dir, o.name, 1))) {
    if (!groundplane::readFusedTracks(o.dir, o.name, cameras, &tracks)) {
      return 1;
    }
    rows.push_back(
        {kResultsRow, groundplane::score(truth, tracks, o.ground_threshold)});
  }
  for (const auto& set : o.ground_sets) {
    // The vector is shared by all rows, so the points of the previous row have to go before the
    // next file is read.
    tracks.clear();
    if (!readGroundTracks(o, set.second, &tracks)) return 1;
    rows.push_back(
        {set.first, groundplane::score(truth, tracks, o.ground_threshold)});
  }
  // All rows are complete before anything is printed, so a file that cannot be read leaves no half
  // table, and the name column can be fitted to the longest name.
  int width = 8;
  for (const auto& row : rows) {
    width = std::max(width, static_cast<int>(row.first.size()));
  }
  std::printf(
      "\nground plane: a position closer than %g (world units) to a true one "
      "can match it\n",
      o.ground_threshold);
  std::printf("%-*s %8s %8s %8s %9s %6s %6s %6s %6s %6s\n", width, "tracker",
              "truth", "matches", "misses", "false_pos", "id_sw", "mota",
              "moda", "modp", "idf1");
  for (const auto& row : rows) {
    const groundplane::Score& g = row.second;
    std::printf("%-*s %8ld %8ld %8ld %9ld %6ld %6.3f %6.3f %6.3f %6.3f\n",
                width, row.first.c_str(), g.truth, g.matches, g.misses,
                g.false_pos, g.switches, g.mota(), g.moda(), g.modp(),
                g.idf1());
  }
  return 0;
}

// Returns the program's exit status, which is why the callers end with it: 0 when no ground table
// was asked for or it was printed, 1 when an input could not be read.
int scoreGround(const Options& o, const std::string& scene_truth, int cameras) {
  if (!o.ground) return 0;
  std::vector<groundplane::GroundPoint> truth, tracks;
  const bool truth_read =
      o.ground_truth.empty()
          ? truthfiles::readSceneGround(scene_truth, o.dir, o.name, &truth)
          : motfiles::readGroundFile(o.ground_truth, "ground truth", &truth);
  // Only the points of a --ground-truth file pass through the frame conversion here; those read by
  // way of the scene truth file do not.
  if (!truth_read ||
      (!o.ground_truth.empty() &&
       !framenumbers::toBlocks(o.frames, o.ground_truth, &truth))) {
    return 1;
  }
  // The comparison reads its own tracks, so this branch has to come before the single set is read.
  if (o.ground_compare) return compareGround(o, truth, cameras);
  if (!(o.ground_tracks.empty()
            ? groundplane::readFusedTracks(o.dir, o.name, cameras, &tracks)
            : readGroundTracks(o, o.ground_tracks, &tracks))) {
    return 1;
  }
  groundplane::printTable(
      groundplane::score(truth, tracks, o.ground_threshold));
  return 0;
}

// The tables of a run of boxes against truth boxes.
void printMotRun(const Options& o, const MotRun& run,
                 const std::string& truth_line) {
  // The order of the next calls is fixed. samplesFromMotRun sets the sizes and person numbers,
  // clearMatchAll makes the matches, and sceneFromMatches turns these into the detections from
  // which the first two tables are built.
  Scene s;
  Samples samples = samplesFromMotRun(run, &s);
  const std::vector<ClearTally> tally = clearMatchAll(&samples, o.iou);
  sceneFromMatches(samples, &s);
  long boxes = 0;
  for (const auto& t : run.truth) boxes += t.size();
  std::printf("%s: %d cameras, %d frames, %d persons, %ld boxes\n",
              truth_line.c_str(), s.cameras, s.frames, s.people, boxes);
  if (o.mot_tracks.empty()) {
    std::printf(
        "Result boxes matched to truth boxes at IoU >= %g; interpolated "
        "lines are scored\n\n",
        o.iou);
  } else {
    std::printf("Tracker boxes of %s matched to truth boxes at IoU >= %g\n\n",
                o.mot_tracks.c_str(), o.iou);
  }
  // The identity matching works on the labels that the overlap matching handed to the truth boxes,
  // so the --iou threshold influences idf1 too.
  const std::vector<int> matched = matchPersonsToLabels(s);
  printCameraTable(s, matched);
  printPersonTable(s, matched);
  printScoreTable(samples, tally);
}

// The true persons' boxes of a scene truth file: their detection lines'
// rectangles.
bool readSceneBoxes(const Options& o, const std::string& truth,
                    truthfiles::SceneTruth* t, MotRun* run) {
  // Each step uses what the one before it delivered: the camera count comes from the truth header,
  // and the boxes come from joining its entries with the detection lines. The hypotheses of run
  // are left for the caller to fill.
  truthfiles::SceneDetections dets;
  return truthfiles::readSceneTruth(truth, t) &&
         framenumbers::fitsBlocks(o.frames, t->frames, truth) &&
         truthfiles::readSceneDetections(o.dir, o.name, t->cameras, &dets) &&
         truthfiles::truthBoxes(truth, *t, dets, &run->truth);
}

// The tracker files of `pattern`, one for each camera of the scene truth t.
bool readSceneTracks(const Options& o, const std::string& truth,
                     const truthfiles::SceneTruth& t,
                     const std::string& pattern, MotRun* run) {
  // With several cameras a fixed file name would score the same tracks against each of them.
  if (t.cameras > 1 && pattern.find("{n}") == std::string::npos) {
    std::printf(
        "%s: the tracker file pattern has no {n}, but %s has %d cameras\n",
        pattern.c_str(), truth.c_str(), t.cameras);
    return false;
  }
  run->hyps.assign(t.cameras, {});
  const std::string bound = "the truth file " + truth + " has " +
                            std::to_string(t.frames) + " frames";
  // The number of cameras is dictated by the truth, so a missing tracker file is an error here,
  // whereas readMotRun takes it as the end of the cameras.
  for (int n = 1; n <= t.cameras; n++) {
    if (!readTrackerHyps(motfiles::cameraPath(pattern, n), o.frames, t.frames,
                         bound, &run->hyps[n - 1])) {
      return false;
    }
  }
  return true;
}

// --mot-tracks against a scene truth file.
int scoreTracksAgainstScene(const Options& o, const std::string& truth) {
  truthfiles::SceneTruth t;
  MotRun run;
  // If the truth cannot be read the tracker files are not opened, because readSceneTracks needs
  // the camera and frame counts in t.
  if (!readSceneBoxes(o, truth, &t, &run) ||
      !readSceneTracks(o, truth, t, o.mot_tracks, &run)) {
    return 1;
  }
  printMotRun(o, run, "Truth " + truth + " (boxes of its detection lines)");
  return scoreGround(o, truth, t.cameras);
}

// ---- several trackers side by side ----

// The overall figures of one tracker's boxes.
class ComparedRow {
 public:
  std::string name;
  long boxes = 0;  // truth boxes, to check that every row saw the same
  ClearTally clear;
  HotaScore hota;
  // Supplies idf1 alone; the other columns come from clear and hota.
  Tally ids;  // the first table's overall row, for idf1
};

// Runs the same steps as printMotRun but gathers totals instead of printing tables. Each tracker
// gets a new Scene and new samples, so no matches or labels pass from one row to the next.
ComparedRow scoreCompared(const Options& o, const std::string& name,
                          const MotRun& run) {
  ComparedRow row;
  row.name = name;
  for (const auto& t : run.truth) row.boxes += t.size();
  Scene s;
  Samples samples = samplesFromMotRun(run, &s);
  const std::vector<ClearTally> tally = clearMatchAll(&samples, o.iou);
  std::vector<const FrameSample*> every;
  for (size_t c = 0; c < samples.size(); c++) {
    for (const FrameSample& f : samples[c]) every.push_back(&f);
    row.clear.truth += tally[c].truth;
    row.clear.matches += tally[c].matches;
    row.clear.misses += tally[c].misses;
    row.clear.false_pos += tally[c].false_pos;
    row.clear.switches += tally[c].switches;
    row.clear.similarity += tally[c].similarity;
  }
  row.hota = hotaOf(every);
  sceneFromMatches(samples, &s);
  const std::vector<int> matched = matchPersonsToLabels(s);
  // One map for all cameras is enough, as its keys contain the camera.
  std::map<std::pair<int, int>, int> last;
  for (const TruthDetection* d : inFrameOrder(s)) {
    tallyDetection(*d, matched, &last, &row.ids);
  }
  return row;
}

void printComparison(const Options& o, const std::string& truth_line,
                     const std::vector<ComparedRow>& rows) {
  // All rows have passed the check for equal truth boxes, so the count of the first stands for
  // them all. The list must not be empty.
  std::printf("%s: %ld boxes\n", truth_line.c_str(), rows[0].boxes);
  std::printf(
      "Boxes of every tracker matched to truth boxes at IoU >= %g, all "
      "cameras\n\n",
      o.iou);
  int width = 8;  // the name column: as wide as the longest name
  for (const ComparedRow& r : rows) {
    width = std::max(width, static_cast<int>(r.name.size()));
  }
  std::printf("%-*s %8s %8s %8s %9s %6s %6s %6s %6s %6s %6s %6s\n", width,
              "tracker", "truth", "matches", "misses", "false_pos", "id_sw",
              "mota", "motp", "idf1", "hota", "deta", "assa");
  for (const ComparedRow& r : rows) {
    const ClearTally& t = r.clear;
    const double mota =
        t.truth > 0
            ? 1.0 - static_cast<double>(t.misses + t.false_pos + t.switches) /
                        t.truth
            : 0.0;
    const int predicted = r.ids.labelled + r.ids.false_labelled;
    std::printf(
        "%-*s %8ld %8ld %8ld %9ld %6ld %6.3f %6.3f %6.3f %6.3f %6.3f %6.3f\n",
        width, r.name.c_str(), t.truth, t.matches, t.misses, t.false_pos,
        t.switches, mota, ratio(t.similarity, t.matches),
        ratio(2.0 * r.ids.idtp, r.ids.detections + predicted), r.hota.hota,
        r.hota.deta, r.hota.assa);
  }
}

// Every --mot-tracks set and, when there are result files, the run's, each
// against the truth that read(pattern, run) gives; pattern "" stands for
// the result files. scene_truth is the scene truth file, "" with
// --mot-truth.
int compareTrackers(
    const Options& o, const std::string& truth_line,
    const std::string& scene_truth, const int* cameras,
    const std::function<bool(const std::string&, MotRun*)>& read) {
  std::vector<ComparedRow> rows;
  std::vector<std::pair<std::string, std::string>> sets;
  // The run's own files go first when they are there, which makes their box count the one that the
  // trackers are compared with.
  if (runfiles::fileExists(runfiles::resultPath(o.dir, o.name, 1))) {
    sets.push_back({kResultsRow, ""});
  }
  sets.insert(sets.end(), o.trackers.begin(), o.trackers.end());
  for (const auto& set : sets) {
    MotRun run;
    if (!read(set.second, &run)) return 1;
    rows.push_back(scoreCompared(o, set.first, run));
    // The number of cameras can follow from the files a tracker has. One with files for 2 cameras
    // beside another with 3 would be scored on fewer boxes, and its figures could not be compared
    // with the rest.
    if (rows.back().boxes != rows[0].boxes) {
      std::printf(
          "trackscore: %s: %ld truth boxes over the cameras of its files, "
          "but %s has %ld; give every tracker the same cameras\n",
          set.first.c_str(), rows.back().boxes, rows[0].name.c_str(),
          rows[0].boxes);
      return 1;
    }
  }
  printComparison(o, truth_line, rows);
  // The camera count is passed as a pointer because it may be known only after read has been
  // called; it is looked up here, after the last call.
  return scoreGround(o, scene_truth, *cameras);
}

int compareAgainstScene(const Options& o, const std::string& truth) {
  truthfiles::SceneTruth t;
  MotRun truth_boxes;
  if (!readSceneBoxes(o, truth, &t, &truth_boxes)) return 1;
  // The truth is read once and copied into each tracker's run. The lambda refers to local
  // variables, which is sound because compareTrackers calls it only before this function returns.
  const auto read = [&](const std::string& pattern, MotRun* run) {
    run->truth = truth_boxes.truth;
    // Row results has an empty pattern and falls through to the run's own files, cut into the same
    // cameras as the truth.
    if (!pattern.empty()) return readSceneTracks(o, truth, t, pattern, run);
    run->hyps.assign(t.cameras, {});
    for (int n = 1; n <= t.cameras; n++) {
      if (!readResultHyps(o.dir, o.name, n, o.frames, &run->hyps[n - 1])) {
        return false;
      }
    }
    return true;
  };
  return compareTrackers(o,
                         "Truth " + truth + " (boxes of its detection lines)",
                         truth, &t.cameras, read);
}

int compareAgainstMot(const Options& o) {
  int cameras = 0;
  // The truth files are read again for each tracker, because readMotRun finds out the number of
  // cameras from that tracker's files.
  const auto read = [&](const std::string& pattern, MotRun* run) {
    if (!readMotRun(o.mot_truth, pattern, o.dir, o.name, o.frames, run)) {
      return false;
    }
    // The largest count found so far is kept for the fused ground tracks.
    cameras = std::max(cameras, static_cast<int>(run->truth.size()));
    return true;
  };
  return compareTrackers(o, "Truth " + o.mot_truth, "", &cameras, read);
}

int scoreAgainstScenegen(const Options& o) {
  const std::string truth =
      o.truth.empty() ? runfiles::joinPath(o.dir, o.name + "_truth.txt")
                      : o.truth;
  // Ground tracks without box tracks need no result files, so this case leaves before any are
  // opened. The camera count is 0 because no cameras have been counted at this point.
  if (!o.ground_tracks.empty() && o.mot_tracks.empty()) {
    return scoreGround(o, truth, 0);
  }
  // Must be tested before the single-tracker case, since mot_tracks is filled when several
  // trackers are given, too.
  if (o.compare) return compareAgainstScene(o, truth);
  if (!o.mot_tracks.empty()) return scoreTracksAgainstScene(o, truth);
  Scene s;
  // The frames of the result files are checked against the header that readTruth stored, so the
  // truth has to be read first.
  if (!readTruth(truth, &s) || !readResults(o.dir, o.name, truth, &s)) return 1;
  const std::vector<int> matched = matchPersonsToLabels(s);
  int false_dets = 0;
  // Adds 1 for each detection without a person, the comparison being converted to a number.
  for (const TruthDetection& d : s.dets) false_dets += d.person < 0;
  std::printf(
      "Scene %s: %d cameras, %d frames, %d persons, %zu detections "
      "(%d false)\n",
      truth.c_str(), s.cameras, s.frames, s.people, s.dets.size(), false_dets);
  std::printf("Interpolated detections in the results (not scored): %d\n\n",
              s.interpolated);
  printCameraTable(s, matched);
  printPersonTable(s, matched);
  // The samples can be built only after readResults has attached the labels, because labelled
  // detections become the hypotheses.
  Samples samples = samplesFromScene(s);
  const std::vector<ClearTally> tally = clearMatchAll(&samples, o.iou);
  printScoreTable(samples, tally);
  return scoreGround(o, truth, s.cameras);
}

int scoreAgainstMot(const Options& o) {
  // The box truth files are not read in this case; the true points come from --ground-truth, which
  // checkCombinations has already insisted on.
  if (!o.ground_tracks.empty() && o.mot_tracks.empty()) {
    return scoreGround(o, "", 0);
  }
  if (o.compare) return compareAgainstMot(o);
  MotRun run;
  if (!readMotRun(o.mot_truth, o.mot_tracks, o.dir, o.name, o.frames, &run)) {
    return 1;
  }
  printMotRun(o, run, "Truth " + o.mot_truth);
  return scoreGround(o, "", static_cast<int>(run.truth.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  Options o;
  const int parsed = parseCommandLine(args, &o);
  // The parser's 1 means that help was printed, which is a success for the shell; any other
  // non-zero value is a bad command line.
  if (parsed != 0) return parsed == 1 ? 0 : 2;
  // Must come before scoring, because the readers of both kinds of truth use o.frames to convert
  // or check frame numbers. It needs the directory and name from the parsed command line.
  if (!framenumbers::readRunFrames(o.dir, o.name, o.consecutive_frames,
                                   &o.frames)) {
    return 1;
  }
  return o.mot_truth.empty() ? scoreAgainstScenegen(o) : scoreAgainstMot(o);
}
