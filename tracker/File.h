// Detection files in, result files out: one text file per camera, frame
// blocks headed by "#F<n>" lines, one rectangle detection per line.
#ifndef TRACKER_FILE_H
#define TRACKER_FILE_H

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

#endif  // TRACKER_FILE_H
