#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

enum class LineKind { kComment, kHeader, kDetection };

// Empty lines and lines opening with '/', ' ', '?' or a carriage return are
// comments; '#' opens a frame header; anything else is a detection.
LineKind classifyLine(const std::string& line) {
  if (line.empty()) return LineKind::kComment;
  switch (line[0]) {
    case '\0':
    case '/':
    case ' ':
    case '?':
    case '\r':
      return LineKind::kComment;
    case '#':
      return LineKind::kHeader;
    default:
      return LineKind::kDetection;
  }
}

// "#F7", "#CIL7" and "#7" give 7. A header that does not parse (such as
// "#X7") leaves *frame_number as it was.
void parseFrameHeader(const std::string& line, int* frame_number) {
  const char* format = "#%d";
  if (line.size() > 1 && line[1] == 'F') format = "#F%d";
  if (line.size() > 1 && line[1] == 'C') format = "#CIL%d";
  int n;
  if (std::sscanf(line.c_str(), format, &n) == 1) *frame_number = n;
}

// The thirteen columns of a detection line. They carry over from line to
// line: a column that a line does not supply keeps its previous value.
struct DetectionColumns {
  int id = -1;
  // x_pix, y_pix, _x, _y, _z, vx, vy, vz, width, height, groupid, timet
  float v[12] = {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// The real columns are scanned as float on purpose: the tracker has always
// seen its inputs through single precision, and its LP files depend on it.
void scanDetectionLine(const std::string& line, DetectionColumns* c) {
  float* v = c->v;
  std::sscanf(line.c_str(), "%d %f %f %f %f %f %f %f %f %f %f %f %f", &c->id,
              &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
              &v[9], &v[10], &v[11]);
}

// What one file builds up between two headers.
struct ReadState {
  CCamera camera;         // detections of the current block
  CFrame frame;           // camera 0 only: the frame being built
  int frame_number = -1;  // number of the last header that parsed
  bool first_header = true;
  int blocks = 0;            // blocks closed so far
  DetectionColumns columns;  // carried over from the previous detection
};

void appendDetection(CSet& SET, const DetectionColumns& c, ReadState* st) {
  const float* v = c.v;
  CData detection;
  detection.id = c.id;
  detection.autoclass = c.id;
  detection.oldclass = -1;
  detection.x = v[0];
  detection.y = v[1];
  detection.z = -1;
  detection.vx = v[5];
  detection.vy = v[6];
  detection.vz = 0;
  detection.width = std::trunc(static_cast<double>(v[8]));
  detection.height = std::trunc(static_cast<double>(v[9]));
  detection.timet = v[11];
  detection.created = false;
  detection.predicted = false;
  detection.fn = static_cast<int>(SET.frames.size());
  CData world;
  world.x = v[2];
  world.y = v[3];
  world.z = v[4];
  if (c.id > SET.usedColors) SET.usedColors = c.id;
  st->frame.timet = v[11];
  st->camera.objects2d.push_back(detection);
  st->camera.objects3d.push_back(world);
}

// Camera 0 turns each block into a new frame; a later camera adds its block
// to the frame at the same position. Blocks past the last frame are only
// counted, so that the caller can refuse the file.
void closeBlock(CSet& SET, int ncam, ReadState* st) {
  if (ncam == 0) {
    st->frame.cam.push_back(st->camera);
    SET.frames.push_back(st->frame);
    st->frame.cam.clear();
  } else if (st->blocks < static_cast<int>(SET.frames.size())) {
    SET.frames[st->blocks].cam.push_back(st->camera);
  }
  st->camera.objects2d.clear();
  st->camera.objects3d.clear();
  st->blocks++;
}

void readHeader(CSet& SET, int ncam, const std::string& line, ReadState* st) {
  parseFrameHeader(line, &st->frame_number);
  if (!st->first_header) closeBlock(SET, ncam, st);
  st->first_header = false;
  st->frame.fn = st->frame_number;
}

// Every later step takes camera c of every frame for granted, so a camera
// whose file lists another number of frames cannot be used.
bool checkBlockCount(const CSet& SET, int ncam, int blocks) {
  const int frames = static_cast<int>(SET.frames.size());
  if (ncam == 0 || blocks == frames) return true;
  std::string first = "camera 1's file";
  if (SET.MAIN_DIR != nullptr && SET.FILE != nullptr) {
    first = std::string(SET.MAIN_DIR) + SET.FILE + "_1.txt";
  }
  std::cout << SET.filename << ": " << blocks << " frame blocks, but " << first
            << " has " << frames << std::endl;
  return false;
}

bool readLines(CSet& SET, int ncam, std::ifstream& in, ReadState* st) {
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    if (line.size() > kMaxDetectionLine) {
      std::cout << SET.filename << ":" << number << ": line of " << line.size()
                << " characters; the limit is " << kMaxDetectionLine
                << std::endl;
      return false;
    }
    switch (classifyLine(line)) {
      case LineKind::kComment:
        break;
      case LineKind::kHeader:
        readHeader(SET, ncam, line, st);
        break;
      case LineKind::kDetection:
        // Lines before the first header that parses belong to no frame.
        if (st->frame_number >= 0) {
          scanDetectionLine(line, &st->columns);
          appendDetection(SET, st->columns, st);
        }
        break;
    }
  }
  return true;
}

}  // namespace

bool readFileWithRectangle(CSet& SET, int ncam) {
  std::ifstream in(SET.filename);
  if (!in.is_open()) {
    std::cout << "Problems on file opening" << std::endl;
    std::cout << SET.filename << ": cannot open the detection file of camera "
              << ncam + 1 << std::endl;
    return false;
  }
  SET.usedColors = -1;
  ReadState st;
  if (!readLines(SET, ncam, in, &st)) return false;
  if (st.frame_number >= 0) closeBlock(SET, ncam, &st);
  return checkBlockCount(SET, ncam, st.blocks);
}

namespace {

// One line per detection: the identity, then the detection file's columns,
// with 0 in the group column. Height is followed by two blanks.
void writeDetection(std::ostream& out, const CData& d, const CData& world) {
  out << d.autoclass << ' ' << d.x << ' ' << d.y << ' ' << world.x << ' '
      << world.y << ' ' << world.z << ' ' << world.vx << ' ' << world.vy << ' '
      << world.vz << ' ' << d.width << ' ' << d.height << "  0 " << d.timet
      << ' ' << '\n';
}

// Every frame of the set gets its block, whether a window has reached it
// or not; the header carries the 0-based frame index.
void writeFrames(std::ostream& out, const CSet& SET, int ncam) {
  for (size_t f = 0; f < SET.frames.size(); f++) {
    out << "#F" << f << '\n';
    const CFrame& frame = SET.frames[f];
    if (ncam < static_cast<int>(frame.cam.size())) {
      const CCamera& camera = frame.cam[ncam];
      for (size_t p = 0; p < camera.objects2d.size(); p++) {
        writeDetection(out, camera.objects2d[p], camera.objects3d[p]);
      }
    }
    out << '\n';
  }
}

// Writes all of text to fd; false with errno set when a write fails.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void reportOpenFailure(const std::string& path) {
  std::cout << "No Output File" << std::endl;
  std::cout << path << ": cannot open the result file for writing" << std::endl;
}

// A result file that is a device or a FIFO (say /dev/null) cannot be
// replaced; it is written as it is. Not blocking on a FIFO without a
// reader; a directory fails to open.
bool writeInPlace(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reportOpenFailure(path);
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const bool written = writeAll(fd, text);
  if (close(fd) != 0 || !written) {
    std::cout << path << ": writing the result file failed" << std::endl;
    return false;
  }
  return true;
}

// The permissions a new file gets: those of the file it replaces, else
// what the umask leaves of rw-rw-rw-.
mode_t modeFor(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes text to a new file beside target and renames it over target, so
// that a reader, or a crash, finds either the old file or the new one,
// never a part. path is the name reported; target is path with symbolic
// links resolved, so that a link stays a link.
bool replaceFile(const std::string& path, const std::string& target,
                 const std::string& text) {
  std::string temp = target + ".XXXXXX";
  const int fd = mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    reportOpenFailure(path);
    std::cout << temp << ": " << std::strerror(error) << std::endl;
    return false;
  }
  // fsync before the rename: otherwise a crash could leave the new name on
  // a file whose content never reached the disk.
  bool ok =
      fchmod(fd, modeFor(target)) == 0 && writeAll(fd, text) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    std::cout << path << ": writing the result file failed ("
              << std::strerror(error) << "); " << path << " is left as it was"
              << std::endl;
  }
  return ok;
}

bool writeResultFile(CSet& SET, int ncam) {
  const int n =
      std::snprintf(SET.ofilename, sizeof SET.ofilename,
                    "%sresult_MV_%s_%d.txt", SET.MAIN_DIR, SET.FILE, ncam + 1);
  if (n < 0 || n >= static_cast<int>(sizeof SET.ofilename)) {
    std::cout << "result file name of camera " << ncam + 1 << " has " << n
              << " characters; the limit is " << sizeof SET.ofilename - 1
              << std::endl;
    return false;
  }
  const std::string path = SET.ofilename;
  std::ostringstream out;
  writeFrames(out, SET, ncam);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return replaceFile(path, path, out.str());
  if (!S_ISREG(st.st_mode)) return writeInPlace(path, out.str());
  char* resolved = realpath(path.c_str(), nullptr);
  const std::string target = resolved != nullptr ? resolved : path;
  std::free(resolved);
  return replaceFile(path, target, out.str());
}

}  // namespace

bool writeFileWithRectangle(CSet& SET) {
  for (int ncam = 0; ncam < SET.nCam; ncam++) {
    if (!writeResultFile(SET, ncam)) return false;
  }
  return true;
}
