// Reading one tracker run for the tools: the per-camera detection files that
// went in and the result files that came out. The result files alone cannot
// tell a read detection from one the tracker interpolated (both have -1 in
// the velocity columns, 0 in the group column and the frame's time stamp),
// but the tracker only ever appends interpolated detections behind the ones
// it read, so a result frame's lines beyond the detection file's count for
// that frame are the interpolated ones. Header-only: each tool is one
// program built from one source file.
#ifndef TOOLS_RUN_FILES_H
#define TOOLS_RUN_FILES_H

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace runfiles {

/// One line of a result file, with where it came from.
class ResultLine {
 public:
  int label = -1;                 ///< column 1; negative for no label
  double x = 0, y = 0;            ///< rectangle centre, pixels
  double gx = 0, gy = 0, gz = 0;  ///< ground position, world units
  double width = 0, height = 0;   ///< rectangle size, pixels
  double timet = 0;               ///< time stamp, seconds
  bool interpolated = false;      ///< added by the tracker, not read
  int lineno = 0;                 ///< line in the result file
};

/// One camera's result file: frame index (the 0-based "#F" number), then
/// the frame's lines in file order.
using CameraRun = std::vector<std::vector<ResultLine>>;

/// A whole run: entry n - 1 is camera n.
class Run {
 public:
  std::vector<CameraRun> cameras;
  std::vector<std::string> result_paths;  ///< per camera, for messages
};

inline std::string joinPath(const std::string& dir, const std::string& file) {
  if (dir.empty() || dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

inline bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

inline std::string resultPath(const std::string& dir, const std::string& name,
                              int n) {
  return joinPath(dir, "result_MV_" + name + "_" + std::to_string(n) + ".txt");
}

inline std::string detectionPath(const std::string& dir,
                                 const std::string& name, int n) {
  return joinPath(dir, name + "_" + std::to_string(n) + ".txt");
}

/// The centres of one frame block of a detection file, and their lines.
class DetectionBlock {
 public:
  std::vector<double> xs, ys;
  std::vector<int> linenos;
};

/// Reads a detection file the way the tracker does: comment lines (empty,
/// or opening with '/', ' ', '?' or a carriage return) are skipped, every
/// '#' line opens a block, detection lines count only once a header number
/// has parsed, and a column a line leaves out keeps the previous line's
/// value. Centres pass through single precision as in the tracker. Prints
/// a message and returns false when the file cannot be opened.
inline bool readDetectionBlocks(const std::string& path,
                                std::vector<DetectionBlock>* blocks) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the detection file\n", path.c_str());
    return false;
  }
  std::string line;
  int frame_number = -1;
  int id = -1;
  float x = -1, y = -1;
  for (int lineno = 1; std::getline(in, line); lineno++) {
    if (line.empty() || line[0] == '/' || line[0] == ' ' || line[0] == '?' ||
        line[0] == '\r') {
      continue;
    }
    if (line[0] == '#') {
      const char* format = "#%d";
      if (line.size() > 1 && line[1] == 'F') format = "#F%d";
      if (line.size() > 1 && line[1] == 'C') format = "#CIL%d";
      int n;
      if (std::sscanf(line.c_str(), format, &n) == 1) frame_number = n;
      blocks->emplace_back();
      continue;
    }
    if (frame_number < 0 || blocks->empty()) continue;
    std::sscanf(line.c_str(), "%d %f %f", &id, &x, &y);
    blocks->back().xs.push_back(x);
    blocks->back().ys.push_back(y);
    blocks->back().linenos.push_back(lineno);
  }
  return true;
}

/// Reads a result file written by the tracker: "#F<f>" headers with f from
/// 0 up, each followed by lines of thirteen numbers. Prints a message
/// naming the file and line and returns false on anything else.
inline bool readResultFile(const std::string& path, CameraRun* out) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the result file\n", path.c_str());
    return false;
  }
  std::string line;
  int frame = -1;
  for (int lineno = 1; std::getline(in, line); lineno++) {
    if (line.empty() || line == "\r") continue;
    if (line[0] == '#') {
      int f = -1;
      if (std::sscanf(line.c_str(), "#F%d", &f) != 1 ||
          f != static_cast<int>(out->size())) {
        std::printf("%s:%d: expected the frame header #F%zu, found '%s'\n",
                    path.c_str(), lineno, out->size(), line.c_str());
        return false;
      }
      frame = f;
      out->emplace_back();
      continue;
    }
    ResultLine r;
    double vx, vy, vz, group;
    if (frame < 0 ||
        std::sscanf(line.c_str(),
                    "%d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf",
                    &r.label, &r.x, &r.y, &r.gx, &r.gy, &r.gz, &vx, &vy, &vz,
                    &r.width, &r.height, &group, &r.timet) != 13) {
      std::printf(
          "%s:%d: expected a frame header or a detection of 13 "
          "numbers, found '%s'\n",
          path.c_str(), lineno, line.c_str());
      return false;
    }
    r.lineno = lineno;
    (*out)[frame].push_back(r);
  }
  return true;
}

// Result files write centres with six significant digits, detection files
// usually with two decimals: 0.05 pixel tells a rounding from another
// rectangle.
const double kCentreTolerance = 0.05;

/// Marks the lines of `run` beyond each frame's count in the detection file
/// as interpolated, after checking that the first ones are the detections
/// that were read. Prints a message naming both files and returns false when
/// the two do not belong together.
inline bool markInterpolated(const std::string& det_path,
                             const std::vector<DetectionBlock>& blocks,
                             const std::string& res_path, CameraRun* run) {
  if (blocks.size() != run->size()) {
    std::printf("%s: %zu frames, but %s has %zu frame blocks\n",
                res_path.c_str(), run->size(), det_path.c_str(), blocks.size());
    return false;
  }
  for (size_t f = 0; f < run->size(); f++) {
    std::vector<ResultLine>& lines = (*run)[f];
    const DetectionBlock& b = blocks[f];
    if (lines.size() < b.xs.size()) {
      std::printf("%s: frame %zu lists %zu detections, but %s has %zu\n",
                  res_path.c_str(), f, lines.size(), det_path.c_str(),
                  b.xs.size());
      return false;
    }
    for (size_t k = 0; k < lines.size(); k++) {
      if (k >= b.xs.size()) {
        lines[k].interpolated = true;
        continue;
      }
      if (std::fabs(lines[k].x - b.xs[k]) > kCentreTolerance ||
          std::fabs(lines[k].y - b.ys[k]) > kCentreTolerance) {
        std::printf("%s:%d: centre (%g, %g), but %s:%d has (%g, %g)\n",
                    res_path.c_str(), lines[k].lineno, lines[k].x, lines[k].y,
                    det_path.c_str(), b.linenos[k], b.xs[k], b.ys[k]);
        return false;
      }
    }
  }
  return true;
}

/// Reads the result files DIR/result_MV_NAME_<n>.txt of cameras 1, 2, ...
/// (as many as exist in a row from 1, at least one) and marks their
/// interpolated lines against the detection files DET_DIR/NAME_<n>.txt.
inline bool readRun(const std::string& dir, const std::string& det_dir,
                    const std::string& name, Run* run) {
  for (int n = 1; n == 1 || fileExists(resultPath(dir, name, n)); n++) {
    const std::string res_path = resultPath(dir, name, n);
    const std::string det_path = detectionPath(det_dir, name, n);
    CameraRun cam;
    std::vector<DetectionBlock> blocks;
    if (!readResultFile(res_path, &cam) ||
        !readDetectionBlocks(det_path, &blocks) ||
        !markInterpolated(det_path, blocks, res_path, &cam)) {
      return false;
    }
    run->cameras.push_back(cam);
    run->result_paths.push_back(res_path);
  }
  return true;
}

}  // namespace runfiles

#endif  // TOOLS_RUN_FILES_H
