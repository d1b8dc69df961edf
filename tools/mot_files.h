// The comma-separated files the tools exchange with other programs: box
// files per camera in the layout of common tracking benchmarks
// (frame,id,bb_left,bb_top,bb_width,bb_height[,conf,x,y,z]) and ground-plane
// track files (frame,id,x,y). Frames are 1-based in the files and 0-based
// here (file frame 1 is result frame #F0). Header-only: each tool is one
// program built from one source file.
#ifndef TOOLS_MOT_FILES_H
#define TOOLS_MOT_FILES_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace motfiles {

/// Splits "a,b, c" into numbers; false if a field is not a finite number.
inline bool splitNumbers(const std::string& line, std::vector<double>* out) {
  if (line.find('\0') != std::string::npos) return false;
  const char* p = line.c_str();
  while (true) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p || !std::isfinite(v)) return false;
    out->push_back(v);
    while (*end == ' ' || *end == '\t' || *end == '\r') end++;
    if (*end == '\0') return true;
    if (*end != ',') return false;
    p = end + 1;
  }
}

/// A whole number well inside the range of an int.
inline bool isWhole(double v) {
  return v == std::floor(v) && std::fabs(v) < 1e9;
}

/// Whether a line of a comma-separated file is to be passed over.
inline bool isBlankOrComment(const std::string& line) {
  return line.empty() || line == "\r" || line[0] == '#';
}

/// PATTERN with every {n} replaced by the camera number n.
inline std::string cameraPath(const std::string& pattern, int n) {
  std::string path = pattern;
  const std::string key = "{n}";
  for (size_t at = path.find(key); at != std::string::npos;
       at = path.find(key, at)) {
    path.replace(at, key.size(), std::to_string(n));
  }
  return path;
}

/// A box of one frame, pixels.
class Box {
 public:
  double left = 0, top = 0, width = 0, height = 0;
};

/// One line of a box file.
class BoxLine {
 public:
  int frame = 0;  ///< 0-based
  int id = 0;
  Box box;
  int lineno = 0;
};

/// Reads a tracker's box file: lines frame,id,bb_left,bb_top,bb_width,
/// bb_height and any further columns (conf, x, y, z, ...), which are not
/// used; frame 1 or more, id a whole number, the size positive. A line of a
/// negative id (an unlabelled detection in some writers' files) is passed
/// over; an id twice in one frame is refused. Prints a message naming the
/// file and line and returns false on anything else.
inline bool readTrackerFile(const std::string& path,
                            std::vector<BoxLine>* out) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the tracker file\n", path.c_str());
    return false;
  }
  std::string line;
  std::map<std::pair<int, int>, int> seen;  // (frame, id) -> line
  for (int lineno = 1; std::getline(in, line); lineno++) {
    if (isBlankOrComment(line)) continue;
    std::vector<double> v;
    if (!splitNumbers(line, &v) || v.size() < 6 || !isWhole(v[0]) ||
        !isWhole(v[1]) || v[0] < 1 || !(v[4] > 0) || !(v[5] > 0)) {
      std::printf(
          "%s:%d: expected frame,id,bb_left,bb_top,bb_width,bb_height"
          "[,conf,x,y,z] with frame 1 or more, a whole id and a positive "
          "size, found '%s'\n",
          path.c_str(), lineno, line.c_str());
      return false;
    }
    if (v[1] < 0) continue;
    BoxLine b;
    b.frame = static_cast<int>(v[0]) - 1;
    b.id = static_cast<int>(v[1]);
    b.box = {v[2], v[3], v[4], v[5]};
    b.lineno = lineno;
    const auto key = std::make_pair(b.frame, b.id);
    if (seen.count(key)) {
      std::printf("%s:%d: id %d appears again in frame %d (first at line %d)\n",
                  path.c_str(), lineno, b.id, b.frame + 1, seen[key]);
      return false;
    }
    seen[key] = lineno;
    out->push_back(b);
  }
  return true;
}

/// One identity's ground position in one frame, world units.
class GroundPoint {
 public:
  int frame = 0;  ///< 0-based
  int id = 0;
  double x = 0, y = 0;
  int lineno = 0;  ///< 0 when not read from a file
};

/// Reads a ground-track file: lines frame,id,x,y (further columns are not
/// used), frame 1 or more, id a whole number of 0 or more, each id at most
/// once a frame. `what` names the file's role in messages ("ground-track",
/// "ground truth"). Prints a message naming the file and line and returns
/// false on anything else.
inline bool readGroundFile(const std::string& path, const char* what,
                           std::vector<GroundPoint>* out) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the %s file\n", path.c_str(), what);
    return false;
  }
  std::string line;
  std::map<std::pair<int, int>, int> seen;  // (frame, id) -> line
  for (int lineno = 1; std::getline(in, line); lineno++) {
    if (isBlankOrComment(line)) continue;
    std::vector<double> v;
    if (!splitNumbers(line, &v) || v.size() < 4 || !isWhole(v[0]) ||
        !isWhole(v[1]) || v[0] < 1 || v[1] < 0) {
      std::printf(
          "%s:%d: expected frame,id,x,y with frame 1 or more and a whole id "
          "of 0 or more, found '%s'\n",
          path.c_str(), lineno, line.c_str());
      return false;
    }
    GroundPoint g;
    g.frame = static_cast<int>(v[0]) - 1;
    g.id = static_cast<int>(v[1]);
    g.x = v[2];
    g.y = v[3];
    g.lineno = lineno;
    const auto key = std::make_pair(g.frame, g.id);
    if (seen.count(key)) {
      std::printf(
          "%s:%d: id %d appears again in frame %d (first at line %d): a "
          "ground-track file holds one position per identity and frame\n",
          path.c_str(), lineno, g.id, g.frame + 1, seen[key]);
      return false;
    }
    seen[key] = lineno;
    out->push_back(g);
  }
  return true;
}

/// Writes points as frame,id,x,y lines, frames 1-based, ids plus
/// id_offset, positions with six decimals (so that a file read back scores
/// as the points it was written from). Returns false when a write failed.
inline bool writeGroundPoints(FILE* f, const std::vector<GroundPoint>& points,
                              long long id_offset) {
  for (const GroundPoint& g : points) {
    std::fprintf(f, "%d,%lld,%.6f,%.6f\n", g.frame + 1, g.id + id_offset, g.x,
                 g.y);
  }
  return !std::ferror(f);
}

}  // namespace motfiles

#endif  // TOOLS_MOT_FILES_H
