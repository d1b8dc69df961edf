// The frame numbers of a dataset's frames. The tracker counts the frame
// blocks of its detection files 0, 1, 2, ... and needs them consecutive,
// but a dataset may annotate only every fifth frame; multiview_import then
// writes NAME_frames.txt beside the detection files, one line per block
// with the number that block has in the files written for other programs,
// and the tools that write or read those files go through it. Without the
// file, block k is frame k + 1. Header-only: each tool is one program built
// from one source file.
#ifndef TOOLS_FRAME_NUMBERS_H
#define TOOLS_FRAME_NUMBERS_H

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run_files.h"

namespace framenumbers {

/// Per block of a run, its frame number in the comma-separated files.
class FrameNumbers {
 public:
  std::string path;        ///< the file read; empty when there is none
  std::vector<int> frame;  ///< [block], 1 or more and rising; empty: none

  bool given() const { return !path.empty(); }
  /// The frame number of block `block` (0-based) in the files.
  int fileFrame(int block) const { return given() ? frame[block] : block + 1; }
  /// The block of file frame `file_frame`; false when it is none.
  bool blockOf(int file_frame, int* block) const {
    if (!given()) {
      *block = file_frame - 1;
      return file_frame >= 1;
    }
    const auto it = block_of_.find(file_frame);
    if (it == block_of_.end()) return false;
    *block = it->second;
    return true;
  }
  void add(int file_frame) {
    block_of_[file_frame] = static_cast<int>(frame.size());
    frame.push_back(file_frame);
  }

 private:
  std::map<int, int> block_of_;
};

inline std::string framesPath(const std::string& dir, const std::string& name) {
  return runfiles::joinPath(dir, name + "_frames.txt");
}

/// Reads a frame-number file: '#' lines and empty lines are comments, every
/// other line is "block frame [anything]", blocks 0, 1, 2, ... in order,
/// frames whole numbers from 1 that rise from line to line. Prints a
/// message naming the file and line and returns false on anything else.
inline bool readFrameNumbers(const std::string& path, FrameNumbers* out) {
  std::ifstream in(path);
  if (!in) {
    std::printf("%s: cannot open the frame-number file\n", path.c_str());
    return false;
  }
  out->path = path;
  std::string line;
  for (int lineno = 1; std::getline(in, line); lineno++) {
    if (line.empty() || line == "\r" || line[0] == '#') continue;
    int block = -1, frame = 0;
    const char* p = line.c_str();
    const bool parsed = runfiles::scanWhole(&p, &block).empty() &&
                        runfiles::scanWhole(&p, &frame).empty();
    const int want = static_cast<int>(out->frame.size());
    if (!parsed || block != want || frame < 1 ||
        (want > 0 && frame <= out->frame.back())) {
      std::printf(
          "%s:%d: expected 'block frame' with block %d and a frame above %d, "
          "found '%s'\n",
          path.c_str(), lineno, want, want > 0 ? out->frame.back() : 0,
          line.c_str());
      return false;
    }
    out->add(frame);
  }
  return true;
}

/// DIR/NAME_frames.txt when it is there and `consecutive` is false, else
/// no file (block k is frame k + 1). False with the reader's message.
inline bool readRunFrames(const std::string& dir, const std::string& name,
                          bool consecutive, FrameNumbers* out) {
  const std::string path = framesPath(dir, name);
  if (consecutive || !runfiles::fileExists(path)) return true;
  return readFrameNumbers(path, out);
}

/// Whether the file numbers exactly `blocks` blocks, which `what` names
/// (a file of the run); false with a message when not.
inline bool fitsBlocks(const FrameNumbers& f, size_t blocks,
                       const std::string& what) {
  if (!f.given() || f.frame.size() == blocks) return true;
  std::printf("%s: %zu frames, but %s has %zu\n", f.path.c_str(),
              f.frame.size(), what.c_str(), blocks);
  return false;
}

/// Turns the 0-based file frames (file frame - 1) of items read from
/// `path` into blocks. Each item has fields frame and lineno. False with a
/// message naming the line whose frame the frame-number file does not list.
template <class Item>
bool toBlocks(const FrameNumbers& f, const std::string& path,
              std::vector<Item>* items) {
  if (!f.given()) return true;
  for (Item& item : *items) {
    int block = 0;
    if (!f.blockOf(item.frame + 1, &block)) {
      std::printf(
          "%s:%d: frame %d is not one of the frames %s lists (for files "
          "numbered 1, 2, 3, ... by block: --consecutive-frames)\n",
          path.c_str(), item.lineno, item.frame + 1, f.path.c_str());
      return false;
    }
    item.frame = block;
  }
  return true;
}

}  // namespace framenumbers

#endif  // TOOLS_FRAME_NUMBERS_H
