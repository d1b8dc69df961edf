// Detection files in, result files out: one text file per camera, frame
// blocks headed by "#F<n>" lines, one rectangle detection per line.
#ifndef TRACKER_FILE_H
#define TRACKER_FILE_H

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "Set.h"

/// Longest line of a detection file, without its line end.
constexpr int kMaxDetectionLine = 255;

/// Reads the detection file named in SET.filename as camera ncam. Camera 0
/// creates the frames; every later camera fills them block by block. Returns
/// false, after a message naming the file, when the file cannot be opened,
/// holds an over-long line, or (ncam > 0) has a different number of frame
/// blocks than the frames already in the set.
bool readFileWithRectangle(CSet& SET, int ncam);

/// Rewrites the result file of every camera, "result_MV_<FILE>_<n>.txt" in
/// MAIN_DIR: each is written to a new file beside it and renamed over it,
/// so that it is never seen half-written (a device or FIFO there is written
/// as it is). Returns false, after a message naming the file, at the first
/// file that cannot be opened or written; that file is left as it was, and
/// later cameras are not written.
bool writeFileWithRectangle(CSet& SET);

/// The result files of a run, rewritten after every window at a cost that
/// does not grow with the length of the sequence: each file is still
/// replaced whole (a new file renamed over the old one, as by
/// writeFileWithRectangle, so that a reader never sees a part of one),
/// but only the frames a window may have changed are formatted; the
/// bytes of all other frames are copied from the file of the last call,
/// which stays open for it.
class ResultFiles {
 public:
  ResultFiles() = default;
  ~ResultFiles();
  ResultFiles(const ResultFiles&) = delete;
  ResultFiles& operator=(const ResultFiles&) = delete;

  /// Asked between pieces of the writing: true gives it up.
  using StopAsked = std::function<bool()>;

  /// Rewrites every camera's result file with the content
  /// writeFileWithRectangle would give it. Frames first..last (0-based,
  /// inclusive) are those that may have changed since the last call; every
  /// other frame must be as it was then (all frames are written at the
  /// first call, and when the number of frames changed). All cameras' new
  /// files are made before any is renamed into place, so that a failure,
  /// or stop answering true on the way, leaves every file as it was.
  /// Returns false after a failure, with a message naming the file, and
  /// when stopped (then stopped() is true, and nothing is said).
  bool write(CSet& SET, int first, int last, const StopAsked& stop = nullptr);

  /// Whether the last write gave up because stop asked it to.
  bool stopped() const { return stopped_; }

 private:
  class Camera {
   public:
    int fd = -1;  ///< the file the last call renamed into place; -1: none
    std::vector<uint32_t> bytes;  ///< [frame]: length of its block there
    off_t total = 0;              ///< the file's length
    int cursor = 0;               ///< a frame whose offset is known
    off_t cursor_offset = 0;      ///< that offset
    timespec written = {};        ///< the file's modification time then
    /// Whether the file still has the length and modification time it was
    /// left with.
    bool unchanged() const;
    /// The offset of frame f's block (f up to the frame count), counted
    /// from the cursor, which then stays at f: windows move forward, so
    /// this costs what a window spans.
    off_t offsetOf(int f);
  };
  struct Staged;
  void forget(Camera* c);
  void forgetAll();
  bool stageCamera(CSet& SET, int ncam, int first, int last,
                   const StopAsked& stop, Staged* staged);
  bool commitCamera(int ncam, Staged* staged);
  bool keptFramesAgree(const CSet& SET, int ncam, int first, int last);
  std::vector<Camera> cameras_;  ///< [camera index]
  bool stopped_ = false;
};

#endif  // TRACKER_FILE_H
