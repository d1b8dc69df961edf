#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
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

// The thirteen columns of a detection line.
struct DetectionColumns {
  int id = -1;
  // x_pix, y_pix, _x, _y, _z, vx, vy, vz, width, height, groupid, timet
  float v[12] = {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// Ids are labels, and new labels are counted on from the largest: an id
// this far below INT_MAX leaves room for every label a run can open (the
// solution reader refuses a window that would go past INT_MAX).
constexpr long long kMaxInputId = 999999999;

constexpr int kColumns = 13;
const char* const kColumnNames[kColumns] = {
    "id", "x_pix", "y_pix", "_x",     "_y",      "_z",   "vx",
    "vy", "vz",    "width", "height", "groupid", "timet"};

bool refuseDetection(const CSet& SET, int number, const std::string& what) {
  std::cout << SET.filename << ":" << number << ": " << what << std::endl;
  return false;
}

// A token as a message shows it: short, other bytes than printable ASCII
// as \xNN.
std::string shown(const char* from, const char* to) {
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

const char* skipBlanks(const char* p) {
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) p++;
  return p;
}

const char* tokenEnd(const char* p) {
  while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) p++;
  return p;
}

bool refuseColumn(const CSet& SET, int number, int k, const char* at,
                  const char* kind) {
  return refuseDetection(SET, number,
                         shown(at, tokenEnd(at)) + " is not " + kind +
                             "; column " + std::to_string(k + 1) + " (" +
                             kColumnNames[k] + ") needs one");
}

// Column 1: a whole number that leaves room for new labels above it.
bool scanId(const CSet& SET, int number, const char*& p, int* id) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p || tokenEnd(end) != end) {
    return refuseColumn(SET, number, 0, p, "a whole number");
  }
  if (errno == ERANGE || v < INT_MIN || v > kMaxInputId) {
    return refuseDetection(
        SET, number,
        "id " + std::string(p, static_cast<size_t>(end - p)) +
            " is out of range; ids go from " + std::to_string(INT_MIN) +
            " to " + std::to_string(kMaxInputId));
  }
  *id = static_cast<int>(v);
  p = end;
  return true;
}

// A detection line holds its 13 numbers and nothing else; a line that does
// not is refused, naming the column at fault. The real columns are read as
// float on purpose: the tracker has always seen its inputs through single
// precision, and its LP files depend on it.
bool scanDetectionLine(const CSet& SET, int number, const std::string& line,
                       DetectionColumns* c) {
  if (line.find('\0') != std::string::npos) {
    return refuseDetection(SET, number, "the detection line holds a NUL byte");
  }
  const char* p = line.c_str();
  DetectionColumns read;
  if (!scanId(SET, number, p, &read.id)) return false;
  for (int k = 1; k < kColumns; k++) {
    p = skipBlanks(p);
    if (*p == '\0') {
      return refuseDetection(
          SET, number,
          "the detection line ends after " + std::to_string(k) +
              (k == 1 ? " number; " : " numbers; ") + kColumnNames[k] +
              " (column " + std::to_string(k + 1) + ") is missing");
    }
    char* end = nullptr;
    errno = 0;
    read.v[k - 1] = std::strtof(p, &end);
    if (end == p || tokenEnd(end) != end) {
      return refuseColumn(SET, number, k, p, "a number");
    }
    // nan and inf would reach the costs and the result files; a number
    // beyond single precision reads as inf.
    if (!std::isfinite(read.v[k - 1])) {
      return refuseColumn(SET, number, k, p,
                          errno == ERANGE
                              ? "a number in range (at most 3.40282e+38 "
                                "in size)"
                              : "a finite number");
    }
    p = end;
  }
  p = skipBlanks(p);
  if (*p != '\0') {
    return refuseDetection(SET, number,
                           "the detection line goes on after its 13 numbers: " +
                               shown(p, p + std::strlen(p)));
  }
  *c = read;
  return true;
}

// What one file builds up between two headers.
struct ReadState {
  CCamera camera;         // detections of the current block
  CFrame frame;           // camera 0 only: the frame being built
  int frame_number = -1;  // number of the last header that parsed
  bool first_header = true;
  int blocks = 0;            // blocks closed so far
  DetectionColumns columns;  // of the last detection line
  // The time stamp of the last block that held a detection, and the line
  // where it was read; stamp_line 0 while there is none.
  float last_stamp = 0;
  std::string last_stamp_text;  // as the file writes it
  int stamp_line = 0;
  // The same for the current block.
  float block_stamp = 0;
  std::string block_stamp_text;
  int block_stamp_line = 0;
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
  if (!st->camera.objects2d.empty()) {
    st->last_stamp = st->block_stamp;
    st->last_stamp_text = st->block_stamp_text;
    st->stamp_line = st->block_stamp_line;
  }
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

// Reads a file line by line through its descriptor, holding at most one
// line past the limit: a file without line ends (or a huge one) is refused
// after kMaxDetectionLine + 2 bytes of its line, not read to its end.
class LineReader {
 public:
  enum Result { kLine, kEnd, kTooLong, kError };
  explicit LineReader(int fd) : fd_(fd) {}

  // kTooLong leaves in *length the line's length when it is exactly one
  // past the limit, 0 when it is longer still.
  Result next(std::string& line, size_t* length) {
    line.clear();
    for (;;) {
      const int c = get();
      if (c == kEof) return line.empty() ? kEnd : kLine;
      if (c == kFailed) return kError;
      if (c == '\n') return kLine;
      if (line.size() == kMaxDetectionLine) {
        // This is character 256: the line is too long. It is exactly that
        // long only if its end follows.
        const int after = get();
        if (after == kFailed) return kError;
        *length = after == '\n' || after == kEof ? line.size() + 1 : 0;
        return kTooLong;
      }
      line += static_cast<char>(c);
    }
  }
  int error() const { return error_; }

 private:
  static constexpr int kEof = -1;
  static constexpr int kFailed = -2;
  int get() {
    if (at_ == size_) {
      ssize_t n;
      do {
        n = read(fd_, buffer_, sizeof buffer_);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        error_ = errno;
        return kFailed;
      }
      if (n == 0) return kEof;
      at_ = 0;
      size_ = static_cast<size_t>(n);
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  int fd_;
  int error_ = 0;
  char buffer_[65536];
  size_t at_ = 0;
  size_t size_ = 0;
};

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool refuseLine(const CSet& SET, int number, const std::string& what) {
  std::cout << SET.filename << ":" << number << ": " << what << std::endl;
  return false;
}

// The first header fixes where frame 0 begins: one without a usable number
// would drop every detection up to the next header that has one.
bool checkFirstHeader(const CSet& SET, int number, const std::string& line,
                      const ReadState& st) {
  if (!st.first_header) return true;
  int n = -1;
  parseFrameHeader(line, &n);
  if (n >= 0) return true;
  return refuseLine(SET, number,
                    "the first frame header, \"" + line +
                        "\", gives no frame number of 0 or more");
}

// The speed of a link is a distance over the time between its frames: a
// frame whose stamp does not pass the one before (in the same camera,
// among frames with detections) would give links infinite or undefined
// speeds, which the costs take for plausible.
bool checkTimeStamp(const CSet& SET, int number, const ReadState& st,
                    float stamp, const std::string& text) {
  if (st.stamp_line == 0 || stamp > st.last_stamp) return true;
  std::ostringstream what;
  what << "time stamp " << text << " does not increase over "
       << st.last_stamp_text << ", the time stamp of the frame before (line "
       << st.stamp_line << ")";
  // Read through single precision, stamps that differ in the file may not.
  if (stamp == st.last_stamp && text != st.last_stamp_text) {
    what << "; both read as " << std::setprecision(9) << stamp;
  }
  return refuseLine(SET, number, what.str());
}

// The last number of a detection line that scanDetectionLine took: the
// time stamp as written.
std::string lastColumn(const std::string& line) {
  const char* begin = line.c_str();
  const char* end = begin + line.size();
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
    end--;
  const char* start = end;
  while (start > begin && !std::isspace(static_cast<unsigned char>(start[-1])))
    start--;
  return std::string(start, end);
}

bool readLines(CSet& SET, int ncam, LineReader& in, ReadState* st) {
  std::string line;
  size_t length = 0;
  for (int number = 1;; number++) {
    const LineReader::Result got = in.next(line, &length);
    if (got == LineReader::kEnd) return true;
    if (got == LineReader::kError) {
      return refuseLine(
          SET, number, std::string("read error: ") + std::strerror(in.error()));
    }
    if (got == LineReader::kTooLong) {
      const std::string size =
          length > 0 ? std::to_string(length)
                     : "more than " + std::to_string(kMaxDetectionLine + 1);
      return refuseLine(SET, number,
                        "line of " + size + " characters; the limit is " +
                            std::to_string(kMaxDetectionLine));
    }
    if (number == 1 && line.compare(0, 3, kByteOrderMark) == 0) {
      return refuseLine(SET, number,
                        "starts with a UTF-8 byte-order mark, which would hide "
                        "its first line; save the file without it");
    }
    switch (classifyLine(line)) {
      case LineKind::kComment:
        break;
      case LineKind::kHeader:
        if (!checkFirstHeader(SET, number, line, *st)) return false;
        readHeader(SET, ncam, line, st);
        break;
      case LineKind::kDetection:
        // Lines before the first header belong to no frame.
        if (st->frame_number >= 0) {
          if (!scanDetectionLine(SET, number, line, &st->columns)) return false;
          const float stamp = st->columns.v[11];
          const std::string text = lastColumn(line);
          if (!checkTimeStamp(SET, number, *st, stamp, text)) return false;
          appendDetection(SET, st->columns, st);
          st->block_stamp = stamp;
          st->block_stamp_text = text;
          st->block_stamp_line = number;
        }
        break;
    }
  }
}

const char* kindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Opens the detection file without blocking (a FIFO would wait for a
// writer) and makes sure it is a regular file; -1 after a message if not.
int openDetectionFile(const CSet& SET, int ncam) {
  const int fd = open(SET.filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::cout << "Problems on file opening" << std::endl;
    std::cout << SET.filename << ": cannot open the detection file of camera "
              << ncam + 1 << std::endl;
    return -1;
  }
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::cout << SET.filename << ": " << kindOfFile(st.st_mode)
              << ", not a file that can be the detection file of camera "
              << ncam + 1 << std::endl;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool readFileWithRectangle(CSet& SET, int ncam) {
  const int fd = openDetectionFile(SET, ncam);
  if (fd < 0) return false;
  SET.usedColors = -1;
  ReadState st;
  LineReader in(fd);
  const bool ok = readLines(SET, ncam, in, &st);
  close(fd);
  if (!ok) return false;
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

// The block of frame f: its header with the 0-based frame index, its
// detections, an empty line.
void writeFrameBlock(std::ostream& out, const CSet& SET, int ncam, size_t f) {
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

// Every frame of the set gets its block, whether a window has reached it
// or not.
void writeFrames(std::ostream& out, const CSet& SET, int ncam) {
  for (size_t f = 0; f < SET.frames.size(); f++) {
    writeFrameBlock(out, SET, ncam, f);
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

// Fills a new file (its descriptor); false with errno set on failure.
using FillFile = std::function<bool(int fd)>;

// A new file beside the one it is to replace, filled and on the disk but
// not yet renamed over it: until then a reader, or a crash, finds the old
// file, and dropping the new one leaves no trace.
struct Replacement {
  std::string path;    // the name reported
  std::string target;  // the file it is renamed onto
  std::string temp;    // its own name until then; empty: none
  int fd = -1;
};

void dropReplacement(Replacement* r) {
  if (r->fd >= 0) close(r->fd);
  r->fd = -1;
  if (!r->temp.empty()) unlink(r->temp.c_str());
  r->temp.clear();
}

void reportWriteFailure(const std::string& path, int error) {
  std::cout << path << ": writing the result file failed ("
            << std::strerror(error) << "); " << path << " is left as it was"
            << std::endl;
}

// What a fill returns, with errno, when it gave up because the run is
// being stopped: no failure to report.
constexpr int kFillStopped = ECANCELED;

// Makes r: a new file beside target, filled through fill and synced. path
// is the name reported; target is path with symbolic links resolved, so
// that a link stays a link. False after a message naming the file, or
// without one when the fill stopped (errno kFillStopped); r then holds
// nothing.
bool prepareReplacement(const std::string& path, const std::string& target,
                        const FillFile& fill, Replacement* r) {
  r->path = path;
  r->target = target;
  r->temp = target + ".XXXXXX";
  r->fd = mkostemp(&r->temp[0], O_CLOEXEC);
  if (r->fd < 0) {
    const int error = errno;
    reportOpenFailure(path);
    std::cout << r->temp << ": " << std::strerror(error) << std::endl;
    r->temp.clear();
    return false;
  }
  // fsync before the rename: otherwise a crash could leave the new name on
  // a file whose content never reached the disk.
  errno = 0;
  if (fchmod(r->fd, modeFor(target)) == 0 && fill(r->fd) && fsync(r->fd) == 0)
    return true;
  const int error = errno != 0 ? errno : EIO;
  dropReplacement(r);
  if (error != kFillStopped) reportWriteFailure(path, error);
  errno = error;
  return false;
}

// Renames r's file over its target. With keep the file stays open in
// r->fd (for reading and writing), else it is closed. False after a
// message when that fails; the target is then left as it was.
bool commitReplacement(Replacement* r, bool keep) {
  int error = 0;
  if (!keep) {
    if (close(r->fd) != 0) error = errno;
    r->fd = -1;
  }
  if (error == 0 && rename(r->temp.c_str(), r->target.c_str()) != 0)
    error = errno;
  if (error != 0) {
    dropReplacement(r);
    reportWriteFailure(r->path, error);
    return false;
  }
  r->temp.clear();
  return true;
}

// Writes a new file beside target through fill and renames it over target,
// so that a reader, or a crash, finds either the old file or the new one,
// never a part.
bool replaceFile(const std::string& path, const std::string& target,
                 const FillFile& fill) {
  Replacement r;
  return prepareReplacement(path, target, fill, &r) &&
         commitReplacement(&r, false);
}

bool replaceFile(const std::string& path, const std::string& target,
                 const std::string& text) {
  return replaceFile(path, target, [&](int fd) { return writeAll(fd, text); });
}

// How a camera's result file is to be written.
enum class ResultTarget { kBadName, kReplace, kInPlace };

// Composes camera ncam's result file name in SET.ofilename and *path, and
// in *target the file a replacement is renamed onto.
ResultTarget resultTarget(CSet& SET, int ncam, std::string* path,
                          std::string* target) {
  const int n =
      std::snprintf(SET.ofilename, sizeof SET.ofilename,
                    "%sresult_MV_%s_%d.txt", SET.MAIN_DIR, SET.FILE, ncam + 1);
  if (n < 0 || n >= static_cast<int>(sizeof SET.ofilename)) {
    std::cout << "result file name of camera " << ncam + 1 << " has " << n
              << " characters; the limit is " << sizeof SET.ofilename - 1
              << std::endl;
    return ResultTarget::kBadName;
  }
  *path = SET.ofilename;
  *target = *path;
  struct stat st;
  if (stat(path->c_str(), &st) != 0) return ResultTarget::kReplace;
  if (!S_ISREG(st.st_mode)) return ResultTarget::kInPlace;
  char* resolved = realpath(path->c_str(), nullptr);
  if (resolved != nullptr) *target = resolved;
  std::free(resolved);
  return ResultTarget::kReplace;
}

bool writeResultFile(CSet& SET, int ncam) {
  std::string path, target;
  const ResultTarget how = resultTarget(SET, ncam, &path, &target);
  if (how == ResultTarget::kBadName) return false;
  std::ostringstream out;
  writeFrames(out, SET, ncam);
  if (how == ResultTarget::kInPlace) return writeInPlace(path, out.str());
  return replaceFile(path, target, out.str());
}

}  // namespace

bool writeFileWithRectangle(CSet& SET) {
  for (int ncam = 0; ncam < SET.nCam; ncam++) {
    if (!writeResultFile(SET, ncam)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Result files kept from window to window.
// ---------------------------------------------------------------------------

namespace {

// Copies bytes from..from + count of in to the end of out: in the kernel
// where it can (a file system that shares extents may then not copy the
// data at all), else through a buffer. A piece at a time, so that a stop
// asked for meanwhile ends the copy soon (errno kFillStopped). False with
// errno set.
bool copyRange(int in, off_t from, off_t count, int out,
               const ResultFiles::StopAsked& stop) {
  constexpr off_t kPiece = 16 << 20;
  bool kernel = true;
  char buffer[1 << 16];
  while (count > 0) {
    if (stop && stop()) {
      errno = kFillStopped;
      return false;
    }
    ssize_t n = -1;
    if (kernel) {
      n = copy_file_range(in, &from, out, nullptr,
                          static_cast<size_t>(std::min(count, kPiece)), 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                    errno == EOPNOTSUPP)) {
        kernel = false;
        continue;
      }
    } else {
      n = pread(in, buffer,
                static_cast<size_t>(
                    std::min<off_t>(count, static_cast<off_t>(sizeof buffer))),
                from);
      if (n > 0 && !writeAll(out, std::string(buffer, n))) return false;
      if (n > 0) from += n;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // the kept file is shorter than it was
      return false;
    }
    count -= n;
  }
  return true;
}

}  // namespace

ResultFiles::~ResultFiles() {
  for (Camera& c : cameras_) {
    if (c.fd >= 0) close(c.fd);
  }
}

off_t ResultFiles::Camera::offsetOf(int f) {
  while (cursor < f) cursor_offset += bytes[cursor++];
  while (cursor > f) cursor_offset -= bytes[--cursor];
  return cursor_offset;
}

bool ResultFiles::Camera::unchanged() const {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_size == total &&
         st.st_mtim.tv_sec == written.tv_sec &&
         st.st_mtim.tv_nsec == written.tv_nsec;
}

void ResultFiles::forget(Camera* c) {
  if (c->fd >= 0) close(c->fd);
  *c = Camera();
}

// One camera's new file, made by stageCamera and renamed into place by
// commitCamera.
struct ResultFiles::Staged {
  bool in_place = false;  // a device or FIFO: text is written at commit
  std::string text;
  Replacement file;
  std::vector<uint32_t> fresh;  // the lengths of frames first.. in it
  int frames = 0;               // of the set
  int first = 0;
  off_t head = 0, middle = 0, tail_bytes = 0;
};

void ResultFiles::forgetAll() {
  for (Camera& c : cameras_) forget(&c);
}

bool ResultFiles::write(CSet& SET, int first, int last, const StopAsked& stop) {
  stopped_ = false;
  const size_t n = static_cast<size_t>(std::max(SET.nCam, 0));
  cameras_.resize(n);
  // Every camera's new file is made before any is renamed into place: a
  // failure or a stop on the way leaves all of them as the last call left
  // them, not some cameras a window ahead of the others. Once all are
  // made, only the renames are left, and a stop no longer cuts in.
  std::vector<Staged> staged(n);
  for (size_t ncam = 0; ncam < n; ncam++) {
    if (stageCamera(SET, static_cast<int>(ncam), first, last, stop,
                    &staged[ncam]))
      continue;
    for (Staged& s : staged) dropReplacement(&s.file);
    // The set's frames first..last may have changed, but no file has: the
    // next call writes every frame.
    forgetAll();
    return false;
  }
  for (size_t ncam = 0; ncam < n; ncam++) {
    if (commitCamera(static_cast<int>(ncam), &staged[ncam])) continue;
    for (size_t k = ncam + 1; k < n; k++) dropReplacement(&staged[k].file);
    forgetAll();
    return false;
  }
  return true;
}

bool ResultFiles::stageCamera(CSet& SET, int ncam, int first, int last,
                              const StopAsked& stop, Staged* staged) {
  Camera& c = cameras_[ncam];
  std::string path, target;
  const ResultTarget how = resultTarget(SET, ncam, &path, &target);
  if (how == ResultTarget::kBadName) return false;
  const int F = static_cast<int>(SET.frames.size());
  if (how == ResultTarget::kInPlace) {
    std::ostringstream out;
    writeFrames(out, SET, ncam);
    staged->in_place = true;
    staged->file.path = path;
    staged->text = out.str();
    return true;
  }
  // A kept file that was written to meanwhile (through another name, or
  // in place by another program) no longer holds the last call's frames.
  if (c.fd >= 0 && !c.unchanged()) forget(&c);
  // Without the file of the last call, every frame is written.
  if (c.fd < 0 || static_cast<int>(c.bytes.size()) != F) {
    first = 0;
    last = F - 1;
  }
  last = std::clamp(last, -1, F - 1);
  first = std::clamp(first, 0, last + 1);  // first = last + 1: none changed
  off_t head = 0, tail = 0, tail_bytes = 0;
  if (c.fd >= 0 && static_cast<int>(c.bytes.size()) == F) {
    head = c.offsetOf(first);
    tail = c.offsetOf(last + 1);
    tail_bytes = c.total - tail;
  }
  assert(keptFramesAgree(SET, ncam, first, last));
  // The frames before first and after last are the same bytes as in the
  // kept file; frames first..last are formatted anew, a few at a time, so
  // that the first call does not hold a copy of the whole file in memory,
  // and a stop asked for meanwhile is seen within a piece.
  staged->frames = F;
  staged->first = first;
  staged->head = head;
  staged->tail_bytes = tail_bytes;
  const auto writeChanged = [&](int fd) {
    constexpr std::streamoff kChunk = 1 << 20;
    std::ostringstream out;
    for (int f = first; f <= last; f++) {
      const std::streamoff before = out.tellp();
      writeFrameBlock(out, SET, ncam, static_cast<size_t>(f));
      const std::streamoff after = out.tellp();
      staged->fresh.push_back(static_cast<uint32_t>(after - before));
      if (after >= kChunk || f == last) {
        if (!writeAll(fd, out.str())) return false;
        staged->middle += static_cast<off_t>(after);
        out.str("");
        if (stop && stop()) {
          errno = kFillStopped;
          return false;
        }
      }
    }
    return true;
  };
  const int old_fd = c.fd;
  const bool ok = prepareReplacement(
      path, target,
      [&](int fd) {
        return (head == 0 || copyRange(old_fd, 0, head, fd, stop)) &&
               writeChanged(fd) &&
               (tail_bytes == 0 ||
                copyRange(old_fd, tail, tail_bytes, fd, stop));
      },
      &staged->file);
  if (!ok && errno == kFillStopped) stopped_ = true;
  return ok;
}

bool ResultFiles::commitCamera(int ncam, Staged* staged) {
  Camera& c = cameras_[ncam];
  if (staged->in_place) {
    forget(&c);
    return writeInPlace(staged->file.path, staged->text);
  }
  if (!commitReplacement(&staged->file, true)) return false;
  if (c.fd >= 0) close(c.fd);
  c.fd = staged->file.fd;
  staged->file.fd = -1;
  c.bytes.resize(static_cast<size_t>(staged->frames));
  std::copy(staged->fresh.begin(), staged->fresh.end(),
            c.bytes.begin() + staged->first);
  c.total = staged->head + staged->middle + staged->tail_bytes;
  // The frames before first kept their bytes, so frame first is where it
  // was.
  c.cursor = staged->first;
  c.cursor_offset = staged->head;
  struct stat st;
  if (fstat(c.fd, &st) != 0) {
    forget(&c);
  } else {
    c.written = st.st_mtim;
  }
  return true;
}

// Whether the frames outside first..last are written in the kept file as
// they would be written now: the caller's promise that nothing else
// changed. Reads the whole file, so only asserted.
bool ResultFiles::keptFramesAgree(const CSet& SET, int ncam, int first,
                                  int last) {
  Camera& c = cameras_[ncam];
  if (c.fd < 0 ||
      static_cast<int>(c.bytes.size()) != static_cast<int>(SET.frames.size()))
    return true;
  std::string file(static_cast<size_t>(c.total), '\0');
  if (pread(c.fd, &file[0], file.size(), 0) !=
      static_cast<ssize_t>(file.size()))
    return false;
  off_t at = 0;
  for (size_t f = 0; f < SET.frames.size(); f++) {
    const int frame = static_cast<int>(f);
    if (frame < first || frame > last) {
      std::ostringstream out;
      writeFrameBlock(out, SET, ncam, f);
      if (file.compare(static_cast<size_t>(at), c.bytes[f], out.str()) != 0)
        return false;
    }
    at += c.bytes[f];
  }
  return at == c.total;
}
