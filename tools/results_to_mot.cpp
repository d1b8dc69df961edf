// Converter: turns the tracker's result files into the comma-separated
// per-camera layout that common tracking benchmarks read, and into one
// ground-plane file over all cameras, marking the detections the tracker
// interpolated.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "run_files.h"
#include "tool_args.h"

namespace {

const char kUsage[] =
    "Usage: results_to_mot [--detections DET_DIR] [--out OUT_DIR] "
    "[--ten-columns]\n"
    "                      DIR NAME\n"
    "Reads the tracker's result files DIR/result_MV_NAME_<n>.txt for\n"
    "n = 1, 2, ... (as many as exist in a row) and the detection files that\n"
    "went in, DET_DIR/NAME_<n>.txt (DET_DIR is DIR unless given), and writes\n"
    "\n"
    "  OUT_DIR/NAME_mot_<n>.txt   one per camera, a line per detection:\n"
    "      frame,id,bb_left,bb_top,bb_width,bb_height,conf,x,y,z,interpolated\n"
    "  OUT_DIR/NAME_ground.txt    all cameras, a line per detection:\n"
    "      frame,id,x,y,camera,interpolated\n"
    "\n"
    "OUT_DIR is DIR unless given. frame is 1-based (result frame #F0 is\n"
    "frame 1); id is the tracker's label, -1 for a detection left unlabelled;\n"
    "the box is the result file's rectangle, centre (columns 2, 3) minus half\n"
    "its width and height (columns 10, 11); conf is 1; x, y, z are the ground\n"
    "position (columns 4 to 6); camera is the file number n.\n"
    "interpolated is 1 for a detection the tracker added to bridge a gap and\n"
    "0 for one it read. The result files do not mark them, so they are told\n"
    "apart by the detection files: the tracker appends the detections it\n"
    "interpolates behind those it read, so a result frame's lines beyond the\n"
    "detection file's count for that frame are interpolated. The lines\n"
    "before them must have the detection file's rectangle centres.\n"
    "\n"
    "--ten-columns leaves the interpolated column out of the per-camera files\n"
    "(for readers that insist on exactly ten); the ground file keeps it.\n"
    "Pixels are written with two decimals, world coordinates with three.\n"
    "\n"
    "Exit status: 0 when written, 1 when a file cannot be read, does not\n"
    "match or cannot be written, 2 for a bad command line.\n";

class Options {
 public:
  std::string dir, name, det_dir, out_dir;
  bool ten_columns = false;
};

// 0 to go on, 1 for --help, 2 for a bad command line.
int parseCommandLine(int argc, char** argv, Options* o) {
  toolargs::Options opts;
  opts.with_value = {"--detections", "--out"};
  opts.take = [o](const std::string& a, const char* v) {
    (a == "--out" ? o->out_dir : o->det_dir) = v;
    return true;
  };
  opts.flags = {"--ten-columns"};
  opts.set = [o](const std::string&) { o->ten_columns = true; };
  std::vector<std::string> pos;
  const int parsed = toolargs::parse("results_to_mot", kUsage, argc, argv, opts,
                                     2, "DIR and NAME", &pos);
  if (parsed != 0) return parsed;
  o->dir = pos[0];
  o->name = pos[1];
  if (o->det_dir.empty()) o->det_dir = o->dir;
  if (o->out_dir.empty()) o->out_dir = o->dir;
  return 0;
}

// Closes the file; false with a message naming it when a write was lost.
bool closeChecked(FILE* f, const std::string& path) {
  const bool ok = !std::ferror(f);
  if (std::fclose(f) != 0 || !ok) {
    std::printf("%s: writing failed\n", path.c_str());
    return false;
  }
  return true;
}

FILE* openForWriting(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::printf("%s: cannot write: %s\n", path.c_str(), std::strerror(errno));
  }
  return f;
}

bool writeCameraFile(const Options& o, int n, const runfiles::CameraRun& cam) {
  const std::string path = runfiles::joinPath(
      o.out_dir, o.name + "_mot_" + std::to_string(n) + ".txt");
  FILE* f = openForWriting(path);
  if (f == nullptr) return false;
  for (size_t fr = 0; fr < cam.size(); fr++) {
    for (const runfiles::ResultLine& d : cam[fr]) {
      std::fprintf(f, "%zu,%d,%.2f,%.2f,%.2f,%.2f,1,%.3f,%.3f,%.3f", fr + 1,
                   d.label < 0 ? -1 : d.label, d.x - d.width / 2,
                   d.y - d.height / 2, d.width, d.height, d.gx, d.gy, d.gz);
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
  size_t frames = 0;
  for (const runfiles::CameraRun& cam : run.cameras) {
    frames = std::max(frames, cam.size());
  }
  for (size_t fr = 0; fr < frames; fr++) {
    for (size_t c = 0; c < run.cameras.size(); c++) {
      if (fr >= run.cameras[c].size()) continue;
      for (const runfiles::ResultLine& d : run.cameras[c][fr]) {
        std::fprintf(f, "%zu,%d,%.3f,%.3f,%zu,%d\n", fr + 1,
                     d.label < 0 ? -1 : d.label, d.gx, d.gy, c + 1,
                     d.interpolated ? 1 : 0);
      }
    }
  }
  return closeChecked(f, path);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int stop =
      toolargs::exitStatus("results_to_mot", parseCommandLine(argc, argv, &o));
  if (stop >= 0) return stop;
  runfiles::Run run;
  if (!runfiles::readRun(o.dir, o.det_dir, o.name, &run)) return 1;
  for (size_t c = 0; c < run.cameras.size(); c++) {
    if (!writeCameraFile(o, static_cast<int>(c) + 1, run.cameras[c])) return 1;
  }
  if (!writeGroundFile(o, run)) return 1;
  std::printf("results_to_mot: %zu cameras written to %s\n", run.cameras.size(),
              o.out_dir.c_str());
  return 0;
}
