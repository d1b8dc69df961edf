// The whole run of the tracker: parameters, every frame with its detections
// and hypotheses, the identities assigned so far and the LP output streams.
// One CSet lives in main; every other routine takes it by reference.
#ifndef TRACKER_SET_H
#define TRACKER_SET_H

#include <fstream>
#include <vector>

#include "Data.h"
#include "Frame.h"

class CSet {
 public:
  CSet();
  explicit CSet(int _nCam);
  ~CSet();

  /// Frees every frame and its storage; parameters and streams stay.
  void eraseSet();
  /// Empties cam2 of every camera in frames startfr .. endfr - 1.
  void Erase3DPossibilities(int startfr, int endfr);

  /// Euclidean distance of (x, y, z).
  double Distance(CData& p0, CData& p1);
  /// Euclidean distance of (x, y), in pixels.
  double DistancePix(CData& p0, CData& p1);
  /// Plausibility in [0, 1] of covering dist in timediff at threshold THspeed.
  double DistProbability(double dist, double timediff, double THspeed);

  std::vector<CFrame> frames;          ///< index = frame index, file order
  std::vector<CFrame> ParticlesByNum;  ///< never filled by a run
  char filename[256];   ///< scratch: the detection file being read
  char ofilename[256];  ///< scratch: solution, result or LP file name
  char costfile[256];   ///< MAIN_DIR + "costs.txt"
  char* MAIN_DIR;       ///< argument 1, ends with a separator; not owned
  char* FILE;           ///< argument 2, base name of the sequence; not owned
  char* TARNWELL_DIR;   ///< argument 3, the solver executable; not owned
  /// Where a window's LP files and the solver's files go, and where the
  /// solver runs; ends with a separator. Null means MAIN_DIR (--work-dir
  /// sets another). Not owned.
  char* WORK_DIR;
  std::ofstream costs;
  std::ofstream subP;
  std::ofstream masterP;
  std::ofstream guidefile;
  int usedColors;     ///< highest identity number in use
  double maxspeed;    ///< 2D link threshold, pixels per second
  double maxspeed3D;  ///< 3D link threshold, world units per second
  int nCam;
  int nObj;           ///< persons to track = subproblems of the LP
  int RecoverFrames;  ///< largest frame gap of a link, and window overlap
  double base_jump;   ///< per-skipped-frame factor of a link, 0.3
  /// True: every agreement and 3D link of finite cost gets its column, also
  /// those whose reward is the floor. False (the default): those are left
  /// out, and the two hypotheses get a conflict row instead, unless other
  /// rows of the block already keep one person from owning both.
  bool keepFloorColumns;
  /// False (the default): the first frame of a window keeps the
  /// hypotheses the window before made there, and the window's own are
  /// appended behind them, so that each appears twice in its pair list.
  /// True: the hypothesis builder makes a frame's lists anew, each
  /// hypothesis once (a smaller LP).
  bool anchorHypothesesOnce;
  /// True: a 2D link is priced by its image speed alone. False (the
  /// default): also by the ground speed of its two detections' positions
  /// against maxspeed3D, which keeps apart people who stand close in the
  /// image but not on the ground.
  bool imageOnlyLinks;
  /// True: the ground term of a 2D link is a Gaussian in the ground speed,
  /// 0.5 (v / s)^2 with s = maxspeed3D / 4, so that of two plausible links
  /// the shorter one costs less however slow both are. False (the
  /// default): the falling S-curve of the image term, flat for speeds
  /// under about a third of maxspeed3D. The links present are the same.
  bool gradedGroundLinks;
  /// True: a block whose first frame is the window's first takes, before
  /// any label its shared detections carry, the label whose ground
  /// position in the frame before the window (whose labels no window
  /// changes any more) is nearest and unambiguous.
  bool carryByPosition;
  /// True (the default): after the carry, two blocks whose labels met
  /// within LIM3DERROR / 2 in the frames before exchange labels when the way
  /// each label walked before the encounter meets the other block clearly
  /// better. False: the labels of the shared frames stand.
  bool carryByMotion;
  /// True (the default): after the carry, two blocks that came within
  /// LIM3DERROR / 2 of each other exchange everything from a frame on
  /// (their labels at the window's first frame, their detections later)
  /// where the way each was going up to that frame meets the other's
  /// positions after it clearly better. False: the blocks stand as solved.
  bool tailsByMotion;
  /// True (the default): with one label per person, where two labels of
  /// one camera took each other's detection in a single frame (or one took
  /// the detection of a label that skips the frame), the detections go to
  /// the labels whose image tracks, halfway between the frames before and
  /// after, they clearly fit and the other cameras' ground positions do not
  /// say otherwise. False: every detection keeps its block's label.
  bool mendOneFrameSwaps;
  /// True (the default): a block that carries no label continues one that
  /// ended close by when the walk there is within reach after LIM3DERROR / 4
  /// is taken off the distance for the scatter of the ground positions.
  /// False: the whole distance counts.
  bool endedScatter;
  /// True (the default): such a block may also continue a label that ended
  /// up to 2 RecoverFrames frames and 1.2 s before, if no other label is
  /// nearly as close. False: only labels of the last RecoverFrames frames.
  bool lateEndedLabels;
  /// True (the default): such a block may also continue the label of a
  /// block of the same window that ended before it began, by the same
  /// rule. False: only labels that ended before the window.
  bool joinBlocks;
  /// True: an agreement of two hypotheses of one frame is priced by the
  /// largest ground distance between their detections instead of the
  /// distance between the two hypotheses, so that a neighbour paired with
  /// one detection of a person counts at its full distance.
  bool agreementBySpread;
  /// True: a 3D link is priced by the farther of the steps its two cameras'
  /// detections take instead of the step of the two hypotheses, so that a
  /// camera that changes person counts at the neighbour's full distance.
  bool links3dByCamera;
  /// World units (metres): the ground distance that hypotheses are priced
  /// on. Two cameras' detections closer than half of it are rewarded as one
  /// person, farther ones penalised (those beyond LIM3DERROR are rejected
  /// whatever it is). 0 (the set's default): LIM3DERROR itself.
  double hypothesisError;
  /// True: a person's label is chosen per camera, from the label its track
  /// enters with there. False (the default): one label per person on every
  /// camera, carried over from the labels the window before gave to the
  /// frames both windows share.
  bool labelsPerCamera;
  /// The labels the window before gave to the frames the current window
  /// shares with it, saved before the driver clears them:
  /// carriedLabels[f - carriedFirst][camera][detection], -1 for none.
  int carriedFirst;
  std::vector<std::vector<std::vector<int>>> carriedLabels;
};

#endif  // TRACKER_SET_H
