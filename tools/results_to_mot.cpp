// Converter: turns the tracker's result files into the comma-separated
// per-camera layout that common tracking benchmarks read, and into one
// ground-plane file over all cameras, marking the detections the tracker
// interpolated.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame_numbers.h"
#include "ground_plane.h"
#include "mot_files.h"
#include "run_files.h"
#include "tool_args.h"
#include "truth_files.h"

namespace {

// The command line is parsed into Options, which then travels by const reference through the
// writers; its frame numbering is filled later, by readFrameNumbers, and has to be in place before
// writing, because the writers turn block indices into frame numbers through it. The whole run,
// and the truth if asked for, is read and matched first, so bad input ends the program before an
// output file is opened. The per-detection files come next, then the sequence directories and the
// ground point files. A step reports failure by returning false, which main turns into exit status
// 1.
const char kUsage[] =
    "Usage: results_to_mot [--detections DET_DIR] [--out OUT_DIR] "
    "[--truth FILE]\n"
    "                      [--fps X] [--image-size WxH] [--flat-only]\n"
    "                      [--ten-columns] [--consecutive-frames] DIR NAME\n"
    "Reads the tracker's result files DIR/result_MV_NAME_<n>.txt for\n"
    "n = 1, 2, ... (as many as exist in a row) and the detection files that\n"
    "went in, DET_DIR/NAME_<n>.txt (DET_DIR is DIR unless given), and writes\n"
    "into OUT_DIR (DIR unless given) the benchmark layout that scorers read,\n"
    "one sequence NAME-<n> per camera:\n"
    "\n"
    "  NAME-<n>/seqinfo.ini       [Sequence] name, seqLength (the frames),\n"
    "                             frameRate (--fps, else from the frames'\n"
    "                             time stamps when they rise), imWidth and\n"
    "                             imHeight (only with --image-size)\n"
    "  NAME-<n>/NAME-<n>.txt      the tracker's boxes, a line per labelled\n"
    "      detection: frame,id,bb_left,bb_top,bb_width,bb_height,conf,x,y,z\n"
    "  NAME-<n>/gt/gt.txt         with --truth, the true persons' boxes:\n"
    "      frame,id,bb_left,bb_top,bb_width,bb_height,flag,class,visibility\n"
    "  NAME_ground_tracks.txt     the fused ground tracks: frame,id,x,y\n"
    "  NAME_ground_truth.txt      with --truth, the true ground positions:\n"
    "      frame,id,x,y\n"
    "\n"
    "and the per-detection files, every line of the result files:\n"
    "\n"
    "  NAME_mot_<n>.txt   one per camera, a line per detection:\n"
    "      frame,id,bb_left,bb_top,bb_width,bb_height,conf,x,y,z,interpolated\n"
    "  NAME_ground.txt    all cameras, a line per detection:\n"
    "      frame,id,x,y,camera,interpolated\n"
    "\n"
    "frame is 1-based everywhere: result frame #F<k> is frame k + 1, unless\n"
    "DET_DIR/NAME_frames.txt is there (multiview_import writes it; lines\n"
    "'block frame', see its --help): then block k is the frame that file\n"
    "gives it, the dataset's own numbering, so that frames 1, 6, 11 of a\n"
    "dataset annotated every fifth frame stay 1, 6, 11, and seqLength is\n"
    "the last of them and frameRate the rate of the frame numbers.\n"
    "--consecutive-frames passes over that file: frames 1, 2, 3, ...\n"
    "\n"
    "In the benchmark layout ids count from 1: id is the tracker's label + 1\n"
    "(true person + 1 in the truth files), and unlabelled detections are left\n"
    "out. The box of a detection read from the detection file is that file's\n"
    "rectangle, centre (columns 2, 3) minus half its width and height\n"
    "(columns 10, 11); the tracker keeps sizes in whole pixels, so the result\n"
    "file's are used only for the detections it interpolated. conf is 1;\n"
    "x, y, z are the result line's ground position (columns 4 to 6). A fused\n"
    "ground track is, per label and frame, the mean ground position (x, y) of\n"
    "the label's result lines over all cameras, interpolated ones included.\n"
    "--truth FILE names the scene's truth file (written by scenegen or\n"
    "multiview_import): each of its lines names a detection line of DET_DIR;\n"
    "a true person's box is the box of its line, flag, class and visibility\n"
    "are 1, and its ground position in a frame is the mean of its lines'\n"
    "ground positions (detection columns 4, 5) over the cameras. Ground\n"
    "positions are written with six decimals, pixels with two.\n"
    "\n"
    "In the per-detection files id is the tracker's label, -1 for a\n"
    "detection left unlabelled; the box is the result file's rectangle,\n"
    "centre (columns 2, 3) minus half its width and height (columns 10, 11);\n"
    "conf is 1; x, y, z are the ground position (columns 4 to 6); camera is\n"
    "the file number n.\n"
    "interpolated is 1 for a detection the tracker added to bridge a gap and\n"
    "0 for one it read. The result files do not mark them, so they are told\n"
    "apart by the detection files: the tracker appends the detections it\n"
    "interpolates behind those it read, so a result frame's lines beyond the\n"
    "detection file's count for that frame are interpolated. The lines\n"
    "before them must have the detection file's rectangle centres.\n"
    "\n"
    "OUT_DIR and the layout's directories are made when missing (OUT_DIR's\n"
    "parent must exist). --flat-only writes the per-detection files alone,\n"
    "into an OUT_DIR that must exist.\n"
    "--ten-columns leaves the interpolated column out of the per-camera\n"
    "per-detection files (for readers that insist on exactly ten); the ground\n"
    "file keeps it. Pixels are written with two decimals, world coordinates\n"
    "with three.\n"
    "\n"
    "Exit status: 0 when written, 1 when a file cannot be read, does not\n"
    "match or cannot be written, 2 for a bad command line.\n";

// An empty string or a 0 stands for an option not given. parseCommandLine fills an empty det_dir
// or out_dir from dir, so later code uses both without a test, while an empty truth and zero sizes
// stay as they are and switch their output off.
class Options {
 public:
  std::string dir, name, det_dir, out_dir, truth;
  bool ten_columns = false, flat_only = false, consecutive_frames = false;
  // Read after the command line: the frame number of every block.
  framenumbers::FrameNumbers frames;
  double fps = 0;                         // 0: from the time stamps
  int image_width = 0, image_height = 0;  // 0: not known
};

// "640x480" into two positive whole numbers.
bool parseImageSize(const char* v, int* w, int* h) {
  // The fourth conversion is there to fail: "640x480" converts three items, while "640x480p" also
  // fills rest, converts four and is refused. "640,480" converts three as well, hence the test of
  // x. The targets may have been overwritten even when the result is false.
  char x = 0, rest = 0;
  return std::sscanf(v, "%d%c%d%c", w, &x, h, &rest) == 3 && x == 'x' &&
         *w > 0 && *h > 0;
}

// Stores one option's value and tells whether it is acceptable. Paths are taken as they come; the
// image size and the rate are the two that can be refused.
bool takeValue(const std::string& a, const char* v, Options* o) {
  if (a == "--out") o->out_dir = v;
  if (a == "--detections") o->det_dir = v;
  if (a == "--truth") o->truth = v;
  if (a == "--image-size") {
    return parseImageSize(v, &o->image_width, &o->image_height);
  }
  if (a == "--fps") {
    char* end = nullptr;
    o->fps = std::strtod(v, &end);
    // strtod leaves end at the first character it did not use, so "25fps" stops at the f and is
    // refused, and an empty value leaves end at v. It also accepts "inf", which the finite test
    // catches. Zero is refused because fps 0 already means that no rate was given.
    return end != v && *end == '\0' && std::isfinite(o->fps) && o->fps > 0;
  }
  return true;
}

// 0 to go on, 1 for --help, 2 for a bad command line.
int parseCommandLine(int argc, char** argv, Options* o) {
  toolargs::Options opts;
  opts.with_value = {"--detections", "--out", "--truth", "--fps",
                     "--image-size"};
  // Both callbacks hold the pointer o and write straight into the caller's Options while parsing
  // runs, so o may be partly filled when a nonzero result comes back.
  opts.take = [o](const std::string& a, const char* v) {
    return takeValue(a, v, o);
  };
  opts.flags = {"--ten-columns", "--flat-only", "--consecutive-frames"};
  opts.set = [o](const std::string& a) {
    if (a == "--flat-only") o->flat_only = true;
    if (a == "--ten-columns") o->ten_columns = true;
    if (a == "--consecutive-frames") o->consecutive_frames = true;
  };
  std::vector<std::string> pos;
  // The two reads of pos below have no size check of their own; they rely on a result of 0 meaning
  // that both positional arguments are there.
  const int parsed = toolargs::parse("results_to_mot", kUsage, argc, argv, opts,
                                     2, "DIR and NAME", &pos);
  if (parsed != 0) return parsed;
  o->dir = pos[0];
  o->name = pos[1];
  // These defaults depend on DIR, a positional argument, so they can be set only after the whole
  // command line has been read.
  if (o->det_dir.empty()) o->det_dir = o->dir;
  if (o->out_dir.empty()) o->out_dir = o->dir;
  return 0;
}

// Closes the file; false with a message naming it when a write was lost.
bool closeChecked(FILE* f, const std::string& path) {
  // The error flag has to be read before fclose, after which the stream may no longer be used.
  // Both tests are needed: the writers ignore the results of fprintf, whose failures ferror
  // remembers, while fclose reports a failure to flush the last buffered bytes, as on a full disk.
  const bool ok = !std::ferror(f);
  if (std::fclose(f) != 0 || !ok) {
    std::printf("%s: writing failed\n", path.c_str());
    return false;
  }
  return true;
}

// An existing file of that name is emptied. The caller owns the stream and gives it back through
// closeChecked; on null the message is already printed and the caller just returns false.
FILE* openForWriting(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::printf("%s: cannot write: %s\n", path.c_str(), std::strerror(errno));
  }
  return f;
}

// Writes labelled and unlabelled lines alike, with the result file's own rectangle (x, y, width,
// height) and not the box_ fields that writeTrackerFile uses.
bool writeCameraFile(const Options& o, int n, const runfiles::CameraRun& cam) {
  const std::string path = runfiles::joinPath(
      o.out_dir, o.name + "_mot_" + std::to_string(n) + ".txt");
  FILE* f = openForWriting(path);
  if (f == nullptr) return false;
  for (size_t fr = 0; fr < cam.size(); fr++) {
    for (const runfiles::ResultLine& d : cam[fr]) {
      // The files store centres, the output wants the left top corner: centre 100 with width 41
      // gives 79.50. Any negative label becomes -1.
      std::fprintf(f, "%d,%d,%.2f,%.2f,%.2f,%.2f,1,%.3f,%.3f,%.3f",
                   o.frames.fileFrame(static_cast<int>(fr)),
                   d.label < 0 ? -1 : d.label, d.x - d.width / 2,
                   d.y - d.height / 2, d.width, d.height, d.gx, d.gy, d.gz);
      // The flag is the last column, so leaving it out keeps the ten before it unchanged; the line
      // end is written separately for that reason.
      if (!o.ten_columns) std::fprintf(f, ",%d", d.interpolated ? 1 : 0);
      std::fputc('\n', f);
    }
  }
  return closeChecked(f, path);
}

// Frame by frame, camera by camera within a frame.
bool writeGroundFile(const Options& o, const runfiles::Run& run) {
  const std::string path =
      runfiles::joinPath(o.out_dir, o.name + "_ground.txt");
  FILE* f = openForWriting(path);
  if (f == nullptr) return false;
  // Cameras may hold different numbers of frames, so the outer loop runs to the longest of them.
  size_t frames = 0;
  for (const runfiles::CameraRun& cam : run.cameras) {
    frames = std::max(frames, cam.size());
  }
  for (size_t fr = 0; fr < frames; fr++) {
    for (size_t c = 0; c < run.cameras.size(); c++) {
      // This camera's file ended earlier; without the test the index would run past its frames.
      if (fr >= run.cameras[c].size()) continue;
      for (const runfiles::ResultLine& d : run.cameras[c][fr]) {
        std::fprintf(f, "%d,%d,%.3f,%.3f,%zu,%d\n",
                     o.frames.fileFrame(static_cast<int>(fr)),
                     d.label < 0 ? -1 : d.label, d.gx, d.gy, c + 1,
                     d.interpolated ? 1 : 0);
      }
    }
  }
  return closeChecked(f, path);
}

// ---- the benchmark layout ----

std::string sequenceName(const Options& o, int n) {
  // The directory, the tracker file inside it and the name in seqinfo.ini all come from here, so
  // they stay the same string.
  return o.name + "-" + std::to_string(n);
}

// Makes the directory unless it is there; false with a message.
bool makeDirectory(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a directory counts as one. If the path is something else,
  // such as a plain file, mkdir fails and its message is printed. mkdir makes a single level, so
  // callers have to make the parent first: OUT_DIR, then the sequence, then gt.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (mkdir(path.c_str(), 0777) != 0) {
    std::printf("%s: cannot make the directory: %s\n", path.c_str(),
                std::strerror(errno));
    return false;
  }
  return true;
}

// Frames per second from the time stamps (seconds) of the first and the
// last frame holding a line, counted in frame numbers; 0 when they do not
// rise.
double frameRateOf(const framenumbers::FrameNumbers& numbers,
                   const runfiles::CameraRun& cam) {
  int first = -1, last = -1;
  for (size_t f = 0; f < cam.size(); f++) {
    // An empty frame has no line to take a time stamp from, so it can be neither end of the span.
    if (cam[f].empty()) continue;
    if (first < 0) first = static_cast<int>(f);
    last = static_cast<int>(f);
  }
  // No lines at all, or lines in a single frame, give no span to divide by.
  if (first < 0 || last == first) return 0;
  const double span = cam[last][0].timet - cam[first][0].timet;
  if (!(span > 0)) return 0;
  // Stamps are written to the millisecond: three decimals say all they can.
  const int frames = numbers.fileFrame(last) - numbers.fileFrame(first);
  // With lines in blocks 0 and 10, numbered 1 and 51, and stamps 2 seconds apart, this is 50 / 2 =
  // 25. Counting blocks instead would give 5, the rate of the annotated frames.
  return std::round(frames / span * 1000) / 1000;
}

bool writeSeqinfo(const Options& o, const std::string& dir, int n,
                  const runfiles::CameraRun& cam) {
  const std::string path = runfiles::joinPath(dir, "seqinfo.ini");
  FILE* f = openForWriting(path);
  if (f == nullptr) return false;
  std::fprintf(f, "[Sequence]\nname=%s\n", sequenceName(o, n).c_str());
  // A rate from the command line wins over the time stamps. If neither gives one, the frameRate
  // line is left out instead of showing 0.
  const double fps = o.fps > 0 ? o.fps : frameRateOf(o.frames, cam);
  if (fps > 0) std::fprintf(f, "frameRate=%g\n", fps);
  // The cast comes before the subtraction because the size is unsigned and 0 - 1 would wrap. A
  // camera without frames thus gets -1 here and seqLength 0 below.
  const int last = static_cast<int>(cam.size()) - 1;
  // The length is the last frame's number, not the count of blocks: three blocks numbered 1, 6, 11
  // give 11.
  std::fprintf(f, "seqLength=%d\n", last < 0 ? 0 : o.frames.fileFrame(last));
  // parseImageSize accepts a size only when both numbers are positive, so testing the width covers
  // the height.
  if (o.image_width > 0) {
    std::fprintf(f, "imWidth=%d\nimHeight=%d\n", o.image_width, o.image_height);
  }
  return closeChecked(f, path);
}

// The labelled lines, ids from 1, the detection file's rectangle where the
// line was read from it.
bool writeTrackerFile(const Options& o, const std::string& path,
                      const runfiles::CameraRun& cam) {
  FILE* f = openForWriting(path);
  if (f == nullptr) return false;
  for (size_t fr = 0; fr < cam.size(); fr++) {
    for (const runfiles::ResultLine& d : cam[fr]) {
      if (d.label < 0) continue;
      // The label can be as large as an int holds, so 1LL widens it before the addition, and the
      // format is %lld to match. Label 0 becomes id 1. The box_ fields need no case for
      // interpolated lines: parseResultLine sets them from the result file, and markInterpolated
      // replaces them for the lines that were read.
      std::fprintf(f, "%d,%lld,%.2f,%.2f,%.2f,%.2f,1,%.3f,%.3f,%.3f\n",
                   o.frames.fileFrame(static_cast<int>(fr)), d.label + 1LL,
                   d.box_x - d.box_width / 2, d.box_y - d.box_height / 2,
                   d.box_width, d.box_height, d.gx, d.gy, d.gz);
    }
  }
  return closeChecked(f, path);
}

// flag 1 (scored), class 1 (a pedestrian), visibility 1: a scene's truth
// lists only persons whose whole rectangle was seen.
bool writeGtFile(const Options& o, const std::string& path,
                 std::vector<motfiles::BoxLine> boxes) {
  // boxes is a by-value copy, so sorting leaves the caller's order alone. The key is the block
  // index, turned into a frame number only when written; boxes with equal frame and id keep their
  // order.
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const motfiles::BoxLine& a, const motfiles::BoxLine& b) {
                     return a.frame != b.frame ? a.frame < b.frame
                                               : a.id < b.id;
                   });
  FILE* f = openForWriting(path);
  if (f == nullptr) return false;
  for (const motfiles::BoxLine& b : boxes) {
    std::fprintf(f, "%d,%d,%.2f,%.2f,%.2f,%.2f,1,1,1\n",
                 o.frames.fileFrame(b.frame), b.id + 1, b.box.left, b.box.top,
                 b.box.width, b.box.height);
  }
  return closeChecked(f, path);
}

// The points' frames are blocks; the file gives each its frame number
// (the writer adds the 1 of 1-based frames back).
bool writeGroundPointsFile(const Options& o, const std::string& path,
                           std::vector<motfiles::GroundPoint> points) {
  // Block 1 numbered 6 is stored as 5 here and written as 6. The change is made on a by-value
  // copy, so the caller's points keep their block indices.
  for (motfiles::GroundPoint& g : points) {
    g.frame = o.frames.fileFrame(g.frame) - 1;
  }
  FILE* f = openForWriting(path);
  if (f == nullptr) return false;
  motfiles::writeGroundPoints(f, points, 1);
  return closeChecked(f, path);
}

// What --truth adds: per camera the true boxes, and the true ground
// positions.
class TruthOut {
 public:
  // While this is false, boxes is empty and must not be indexed; writeSequences tests it first.
  bool given = false;
  std::vector<std::vector<motfiles::BoxLine>> boxes;
  std::vector<motfiles::GroundPoint> ground;
};

// Without --truth this succeeds and leaves t untouched, so the caller needs no case of its own.
bool readTruthOut(const Options& o, const runfiles::Run& run, TruthOut* t) {
  if (o.truth.empty()) return true;
  truthfiles::SceneTruth s;
  truthfiles::SceneDetections dets;
  if (!truthfiles::readSceneTruth(o.truth, &s)) return false;
  // writeSequences later picks the true boxes by the run's camera index, so a truth file for
  // another number of cameras is refused here.
  if (s.cameras != static_cast<int>(run.cameras.size())) {
    std::printf("%s: %d cameras, but there are result files of %zu\n",
                o.truth.c_str(), s.cameras, run.cameras.size());
    return false;
  }
  t->given = true;
  // The order matters: dets has to be filled before the two calls after it use it, and && stops at
  // the first failure.
  return truthfiles::readSceneDetections(o.det_dir, o.name, s.cameras, &dets) &&
         truthfiles::truthBoxes(o.truth, s, dets, &t->boxes) &&
         truthfiles::truthGround(o.truth, s, dets, &t->ground);
}

// Stops at the first failure; files and directories written up to then stay on disk.
bool writeSequences(const Options& o, const runfiles::Run& run,
                    const TruthOut& truth) {
  for (size_t c = 0; c < run.cameras.size(); c++) {
    const int n = static_cast<int>(c) + 1;
    const std::string dir = runfiles::joinPath(o.out_dir, sequenceName(o, n));
    // The chain makes the directory before opening files in it, since fopen does not create
    // missing directories.
    if (!makeDirectory(dir) || !writeSeqinfo(o, dir, n, run.cameras[c]) ||
        !writeTrackerFile(o,
                          runfiles::joinPath(dir, sequenceName(o, n) + ".txt"),
                          run.cameras[c])) {
      return false;
    }
    if (!truth.given) continue;
    const std::string gt = runfiles::joinPath(dir, "gt");
    if (!makeDirectory(gt) ||
        !writeGtFile(o, runfiles::joinPath(gt, "gt.txt"), truth.boxes[c])) {
      return false;
    }
  }
  if (!writeGroundPointsFile(
          o, runfiles::joinPath(o.out_dir, o.name + "_ground_tracks.txt"),
          groundplane::fuseTracks(run))) {
    return false;
  }
  // Without truth there is nothing left to write, and that counts as success.
  return !truth.given ||
         writeGroundPointsFile(
             o, runfiles::joinPath(o.out_dir, o.name + "_ground_truth.txt"),
             truth.ground);
}

}  // namespace

// The frame numbers of DET_DIR/NAME_frames.txt, which must number every
// block of every camera.
bool readFrameNumbers(const runfiles::Run& run, Options* o) {
  if (!framenumbers::readRunFrames(o->det_dir, o->name, o->consecutive_frames,
                                   &o->frames)) {
    return false;
  }
  // Cameras can differ in length, so each is checked against the numbering. readRun appends to
  // cameras and result_paths together, so index c names the same camera in both.
  for (size_t c = 0; c < run.cameras.size(); c++) {
    if (!framenumbers::fitsBlocks(o->frames, run.cameras[c].size(),
                                  run.result_paths[c])) {
      return false;
    }
  }
  return true;
}

int main(int argc, char** argv) {
  Options o;
  // 0 from parseCommandLine means go on, but as an exit status it would mean success. exitStatus
  // keeps the two apart: a negative value goes on, any other is the status to leave with.
  const int stop =
      toolargs::exitStatus("results_to_mot", parseCommandLine(argc, argv, &o));
  if (stop >= 0) return stop;
  runfiles::Run run;
  TruthOut truth;
  // The order is needed: the frame numbers and the truth are both checked against the run, so it
  // is read first, and OUT_DIR is made last, so that bad input leaves no new directory behind.
  // With --flat-only the truth file is not read and no directory is made.
  if (!runfiles::readRun(o.dir, o.det_dir, o.name, &run) ||
      !readFrameNumbers(run, &o) ||
      (!o.flat_only &&
       (!readTruthOut(o, run, &truth) || !makeDirectory(o.out_dir)))) {
    return 1;
  }
  for (size_t c = 0; c < run.cameras.size(); c++) {
    if (!writeCameraFile(o, static_cast<int>(c) + 1, run.cameras[c])) return 1;
  }
  if (!writeGroundFile(o, run)) return 1;
  if (!o.flat_only && !writeSequences(o, run, truth)) return 1;
  std::printf("results_to_mot: %zu cameras written to %s\n", run.cameras.size(),
              o.out_dir.c_str());
  if (!o.flat_only) {
    // The string joined for the last argument is a temporary that lives until the end of this
    // statement, so its c_str() holds for the call; storing that pointer in a variable beforehand
    // would leave it dangling.
    std::printf(
        "results_to_mot: sequences %s-1 to %s-%zu%s and %s_ground_tracks.txt"
        "%s\n",
        o.name.c_str(), o.name.c_str(), run.cameras.size(),
        truth.given ? " with gt/gt.txt" : "", o.name.c_str(),
        truth.given ? (" and " + o.name + "_ground_truth.txt").c_str() : "");
  }
  return 0;
}
