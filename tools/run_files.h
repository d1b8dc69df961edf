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

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  /// The rectangle to report, centre and size: the detection file's for a
  /// line read from it (markInterpolated sets it), else the result file's,
  /// whose sizes the tracker writes in whole pixels.
  double box_x = 0, box_y = 0, box_width = 0, box_height = 0;
  double timet = 0;           ///< time stamp, seconds
  bool interpolated = false;  ///< added by the tracker, not read
  int lineno = 0;             ///< line in the result file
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

/// The detections of one frame block of a detection file, a column per
/// vector, and their lines.
class DetectionBlock {
 public:
  std::vector<double> xs, ys;           ///< rectangle centres, pixels
  std::vector<double> gxs, gys;         ///< ground positions, world units
  std::vector<double> widths, heights;  ///< rectangle sizes, pixels
  std::vector<int> linenos;
};

/// Reads a detection file the way the tracker does: comment lines (empty,
/// or opening with '/', ' ', '?' or a carriage return) are skipped, every
/// '#' line opens a block, detection lines count only once a header number
/// has parsed, and a column a line leaves out keeps the previous line's
/// value. Every column passes through single precision as in the tracker,
/// but sizes keep their fractions: the tracker cuts them to whole pixels
/// for its own use, and the result files show them so. Prints a message
/// and returns false when the file cannot be opened.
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
  float x = -1, y = -1, gx = 0, gy = 0, gz = 0, vx = 0, vy = 0, vz = 0;
  float width = 0, height = 0;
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
    std::sscanf(line.c_str(), "%d %f %f %f %f %f %f %f %f %f %f", &id, &x, &y,
                &gx, &gy, &gz, &vx, &vy, &vz, &width, &height);
    DetectionBlock& b = blocks->back();
    b.xs.push_back(x);
    b.ys.push_back(y);
    b.gxs.push_back(gx);
    b.gys.push_back(gy);
    b.widths.push_back(width);
    b.heights.push_back(height);
    b.linenos.push_back(lineno);
  }
  return true;
}

/// The columns of a result line, as the tracker's detection reader names
/// those of a detection line; column 1 holds the tracker's label.
inline const char* const* resultColumnNames() {
  static const char* const kNames[13] = {
      "label", "x_pix", "y_pix", "_x",     "_y",      "_z",   "vx",
      "vy",    "vz",    "width", "height", "groupid", "timet"};
  return kNames;
}

/// A token of a line as a message shows it: at most 20 characters, bytes
/// other than printable ASCII as \xNN.
inline std::string shownToken(const char* from, const char* to) {
  constexpr long kShown = 20;
  std::string out = "\"";
  for (const char* p = from; p < to && p < from + kShown; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  if (to - from > kShown) out += "...";
  return out + "\"";
}

inline const char* skipBlanks(const char* p) {
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) p++;
  return p;
}

inline const char* tokenEnd(const char* p) {
  while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) p++;
  return p;
}

/// Reads the whole number that opens *p, in int range, and moves *p past
/// it. Returns "" or what is wrong with the token.
inline std::string scanWhole(const char** p, int* v) {
  const char* at = skipBlanks(*p);
  const char* end = tokenEnd(at);
  char* stop = nullptr;
  errno = 0;
  const long long n = std::strtoll(at, &stop, 10);
  if (stop == at || stop != end) {
    return shownToken(at, end) + " is not a whole number";
  }
  if (errno == ERANGE || n < INT_MIN || n > INT_MAX) {
    return shownToken(at, end) + " is out of range (" +
           std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ")";
  }
  *v = static_cast<int>(n);
  *p = end;
  return "";
}

/// Reads the finite number that opens *p and moves *p past it. Returns ""
/// or what is wrong with the token: no number, or NaN, an infinity or a
/// value beyond the range of a double.
inline std::string scanFinite(const char** p, double* v) {
  const char* at = skipBlanks(*p);
  const char* end = tokenEnd(at);
  char* stop = nullptr;
  errno = 0;
  const double x = std::strtod(at, &stop);
  if (stop == at || stop != end)
    return shownToken(at, end) + " is not a number";
  if (!std::isfinite(x) || (errno == ERANGE && std::fabs(x) > 1)) {
    return shownToken(at, end) + " is not a finite number";
  }
  *v = x;
  *p = end;
  return "";
}

/// Whether nothing but blanks is left at p.
inline bool atLineEnd(const char* p) { return *skipBlanks(p) == '\0'; }

/// Parses one detection line of a result file by the rules the tracker
/// reads detection lines with: exactly thirteen numbers, the label a whole
/// number in int range, the other twelve finite. Returns "" after filling
/// *r (label, centre, ground position, size, time stamp), else what is
/// wrong, naming the column.
inline std::string parseResultLine(const std::string& line, ResultLine* r) {
  if (line.find('\0') != std::string::npos) return "the line holds a NUL byte";
  const char* const* names = resultColumnNames();
  const char* p = line.c_str();
  ResultLine got;
  std::string what = scanWhole(&p, &got.label);
  if (!what.empty()) return what + "; column 1 (label) needs one";
  double v[12];
  for (int k = 1; k < 13; k++) {
    if (atLineEnd(p)) {
      return "the line ends after " + std::to_string(k) +
             (k == 1 ? " number" : " numbers") + "; " + names[k] + " (column " +
             std::to_string(k + 1) + ") is missing";
    }
    what = scanFinite(&p, &v[k - 1]);
    if (!what.empty()) {
      return what + "; column " + std::to_string(k + 1) + " (" + names[k] +
             ") needs one";
    }
  }
  if (!atLineEnd(p)) {
    const char* rest = skipBlanks(p);
    return "the line goes on after its 13 numbers: " +
           shownToken(rest, rest + std::strlen(rest));
  }
  got.x = v[0];
  got.y = v[1];
  got.gx = v[2];
  got.gy = v[3];
  got.gz = v[4];
  got.width = v[8];
  got.height = v[9];
  got.box_x = v[0];
  got.box_y = v[1];
  got.box_width = v[8];
  got.box_height = v[9];
  got.timet = v[11];
  *r = got;
  return "";
}

/// Reads a result file written by the tracker: "#F<f>" headers with f from
/// 0 up, each followed by lines of thirteen numbers (see parseResultLine);
/// empty lines are skipped. Prints a message naming the file and line and
/// returns false on anything else.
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
      const char* p = line.c_str() + 2;
      if (line.compare(0, 2, "#F") != 0 || !scanWhole(&p, &f).empty() ||
          !atLineEnd(p) || f != static_cast<int>(out->size())) {
        std::printf("%s:%d: expected the frame header #F%zu, found %s\n",
                    path.c_str(), lineno, out->size(),
                    shownToken(line.data(), line.data() + line.size()).c_str());
        return false;
      }
      frame = f;
      out->emplace_back();
      continue;
    }
    ResultLine r;
    const std::string what =
        frame < 0 ? "no frame header before it" : parseResultLine(line, &r);
    if (!what.empty()) {
      std::printf(
          "%s:%d: expected a frame header or a detection of 13 "
          "numbers, found '%s': %s\n",
          path.c_str(), lineno,
          line.size() > 80 ? (line.substr(0, 80) + "...").c_str()
                           : line.c_str(),
          what.c_str());
      return false;
    }
    r.lineno = lineno;
    (*out)[frame].push_back(r);
  }
  return true;
}

/// One detection line of the truth file scenegen writes.
class TruthEntry {
 public:
  int frame = 0, camera = 0, index = 0, person = 0;
  double x = 0, y = 0;  ///< rectangle centre, pixels
};

/// Parses the truth file's first line, "# cameras C frames F people P",
/// each count a whole number in int range. False when it is not that line.
inline bool parseTruthHeader(const std::string& line, int* cameras, int* frames,
                             int* people) {
  const char* p = line.c_str();
  const char* const words[] = {"#", "cameras", "frames", "people"};
  int* const counts[] = {nullptr, cameras, frames, people};
  for (int k = 0; k < 4; k++) {
    p = skipBlanks(p);
    const size_t n = std::strlen(words[k]);
    if (std::strncmp(p, words[k], n) != 0 || tokenEnd(p) != p + n) return false;
    p += n;
    if (counts[k] != nullptr && !scanWhole(&p, counts[k]).empty()) return false;
  }
  return atLineEnd(p) && line.find('\0') == std::string::npos;
}

/// Parses "frame camera index person x y": four whole numbers in int range
/// and two finite ones, nothing after them. Returns "" or what is wrong.
inline std::string parseTruthLine(const std::string& line, TruthEntry* t) {
  if (line.find('\0') != std::string::npos) return "the line holds a NUL byte";
  const char* const names[] = {"frame", "camera", "index", "person", "x", "y"};
  int* const whole[] = {&t->frame, &t->camera, &t->index, &t->person};
  double* const real[] = {&t->x, &t->y};
  const char* p = line.c_str();
  for (int k = 0; k < 6; k++) {
    if (atLineEnd(p)) return std::string(names[k]) + " is missing";
    const std::string what =
        k < 4 ? scanWhole(&p, whole[k]) : scanFinite(&p, real[k - 4]);
    if (!what.empty()) return what + " (" + names[k] + ")";
  }
  if (!atLineEnd(p)) return "the line goes on after its 6 numbers";
  return "";
}

// Result files write centres with six significant digits, detection files
// usually with two decimals: 0.05 pixel tells a rounding from another
// rectangle.
const double kCentreTolerance = 0.05;

/// Whether two centres agree within kCentreTolerance; never when a
/// coordinate is not a number.
inline bool sameCentre(double x0, double y0, double x1, double y1) {
  return std::fabs(x0 - x1) <= kCentreTolerance &&
         std::fabs(y0 - y1) <= kCentreTolerance;
}

/// Marks the lines of `run` beyond each frame's count in the detection file
/// as interpolated, after checking that the first ones are the detections
/// that were read, and gives those the detection file's rectangle. Prints a
/// message naming both files and returns false when the two do not belong
/// together.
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
      if (!sameCentre(lines[k].x, lines[k].y, b.xs[k], b.ys[k])) {
        std::printf("%s:%d: centre (%g, %g), but %s:%d has (%g, %g)\n",
                    res_path.c_str(), lines[k].lineno, lines[k].x, lines[k].y,
                    det_path.c_str(), b.linenos[k], b.xs[k], b.ys[k]);
        return false;
      }
      lines[k].box_x = b.xs[k];
      lines[k].box_y = b.ys[k];
      lines[k].box_width = b.widths[k];
      lines[k].box_height = b.heights[k];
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
