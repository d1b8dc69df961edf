// The flow-model builder: names the columns of a window, builds its 3D
// hypotheses, writes the decomposed LP (one subproblem per person, a master
// with the linking rows, a guide file) and turns a solution into identities.
#ifndef TRACKER_VU4RU_H
#define TRACKER_VU4RU_H

#include <algorithm>
#include <string>
#include <vector>

#include "Set.h"

/// Letter codes of the 96 persons; entry s names subproblem s. A column's
/// name is the code followed by the column number in decimal ("a12", "kk3").
extern const std::vector<std::string> varname;
/// Present column numbers of families 4 to 7 of the current window, ascending.
/// CreateObjectiveFunction appends to it and the family-by-family writers
/// read it; CreateDWproblem, which needs neither, leaves it empty.
extern std::vector<int> NOTERASED;
/// Largest ground distance of an accepted 3D hypothesis, world units.
extern double LIM3DERROR;

/// True if column number cols occurs in ERASED (called with NOTERASED, so
/// true means present). Linear scan; the writer uses flags instead.
bool FindErased(int cols, const std::vector<int>& ERASED);
/// Index of the first entry of names equal to lookvar, or -1. The solution
/// reader gets the same answers from a map built once per solution.
int LookforVar(const std::string& lookvar,
               const std::vector<std::string>& names);
/// Largest entry of VEC above -100000 and, in maxpos, the index of its first
/// occurrence; -100000 (maxpos untouched) if there is none.
int maxV(const std::vector<int>& VEC, int& maxpos);
/// As above, without the position.
int maxV(const std::vector<int>& VEC);

// ---------------------------------------------------------------------------
// Window layout: the one definition of the canonical orders of a window.
//
// Every column number of a window is the position of a graph element in one
// of these lists, offset by the start of its family in Ncols:
//   IN      d                   detections[d]
//   OUT     Ncols[1] / 2 + d    detections[d]
//   STATIC  Ncols[2] - N + d    detections[d]   (N = detections.size())
//   TEMP    Ncols[2] + i        links[i]
//   OBJ3D   Ncols[3] + h        hypotheses[h]
//   DIST3D  Ncols[4] + i        agreements[i]
//   TEMP3D  Ncols[5] + i        links3d[i]
// The column helpers below give these numbers. The writer and the solution
// reader both walk these lists, so their numbering cannot drift apart.
//
// Detections whose `created` flag is true are left out of every list, as if
// they were not there: interpolation appends such records while the reader
// walks the window, and skipping them keeps the numbers of the LP. Since the
// layout holds indices, not pointers, appending records does not invalidate
// it; build it once per window and keep it while the window is read back.
// ---------------------------------------------------------------------------

/// One detection: entry `index` of frames[frame].cam[cam].objects2d.
class CDetectionRef {
 public:
  int frame;
  int cam;
  int index;
};

/// One candidate 2D link of a camera: detection source (frame f) to
/// detection target (frame f + gap), both detection indices d.
class CLinkRef {
 public:
  int source;
  int target;
  int gap;
};

/// A camera pair a < b, in pair order (0,1), (0,2), ..., (nCam-2, nCam-1).
class CCameraPair {
 public:
  int a;
  int b;
};

/// One 3D hypothesis: entry `index` of
/// frames[frame].cam[pairs[pair].a].cam2[pairs[pair].b].objects3d, with the
/// detection indices of its two detections (its p in camera a, p2 in b).
class CHypothesisRef {
 public:
  int frame;
  int pair;
  int index;
  int detA;
  int detB;
};

/// Two hypotheses by hypothesis index: an agreement pair (same frame, first
/// from an earlier camera pair) or a 3D link (same pair, frame f to f + 1).
class CHypothesisPair {
 public:
  int first;
  int second;
};

/// The agreement pairs or the 3D links of a window, in their order, held
/// without a list of every pair: each hypothesis h is paired with the run
/// of hypotheses secondBegin[h] .. secondBegin[h] + secondCount[h] - 1, and
/// pair (h, g) is entry start[h] + g - secondBegin[h] of the order. A 7-camera
/// window has tens of millions of such pairs, nearly all of them with a
/// rejected hypothesis; only those with two accepted ones are ever visited.
class CHypothesisPairs {
 public:
  std::vector<int> secondBegin;  ///< [hypothesis]
  std::vector<int> secondCount;  ///< [hypothesis]
  std::vector<int> start;        ///< [hypothesis]
  int count = 0;                 ///< pairs in all

  int size() const { return count; }
  int index(int first, int second) const {
    return start[first] + second - secondBegin[first];
  }
  /// The pair of entry i of the order (a search over the hypotheses).
  CHypothesisPair operator[](int i) const;
  /// f(first, second, entry) for every pair whose two hypotheses are both
  /// in members (hypothesis indices, ascending), in the order of the pairs.
  template <class F>
  void forEachAmong(const std::vector<int>& members, F f) const {
    for (int first : members) {
      const int lo = secondBegin[first];
      const int hi = lo + secondCount[first];
      auto it = std::lower_bound(members.begin(), members.end(), lo);
      for (; it != members.end() && *it < hi; ++it) {
        f(first, *it, index(first, *it));
      }
    }
  }
};

class CWindowLayout {
 public:
  int fr_ini;
  int fr_end;
  int nCam;
  std::vector<CCameraPair> pairs;
  std::vector<CDetectionRef> detections;  ///< detection order
  std::vector<CLinkRef> links;            ///< link order
  /// Links leaving detection d: links[linkBegin[d] .. linkBegin[d + 1]);
  /// they are consecutive because the link order is source-major.
  std::vector<int> linkBegin;
  /// Links entering detection d, in link order: link indices
  /// inLinks[inBegin[d] .. inBegin[d + 1]).
  std::vector<int> inBegin;
  std::vector<int> inLinks;
  std::vector<CHypothesisRef> hypotheses;  ///< hypothesis order
  CHypothesisPairs agreements;             ///< agreement order
  CHypothesisPairs links3d;                ///< 3D-link order
  /// The seven family boundaries: 0, 2N, 3N, 3N + L4, + M, + L6, + L7.
  std::vector<int> Ncols;
  /// Per frame and camera of the window, the first slot of slotDetection;
  /// slot + p holds the detection index of objects2d entry p, -1 if created.
  std::vector<int> slotStart;
  std::vector<int> slotDetection;

  int numDetections() const { return static_cast<int>(detections.size()); }
  int numColumns() const { return Ncols[6]; }
  int inColumn(int d) const { return d; }
  int outColumn(int d) const { return numDetections() + d; }
  int staticColumn(int d) const { return 2 * numDetections() + d; }
  int linkColumn(int i) const { return Ncols[2] + i; }
  int hypothesisColumn(int h) const { return Ncols[3] + h; }
  int agreementColumn(int i) const { return Ncols[4] + i; }
  int link3dColumn(int i) const { return Ncols[5] + i; }
  /// Detection index of objects2d entry index of (frame, cam), or -1 when
  /// the record is created or lies outside the window.
  int detectionIndex(int frame, int cam, int index) const;
};

/// Lays out the window fr_ini .. fr_end (both included) of SET as it stands:
/// detections, links up to RecoverFrames apart, and the hypotheses already in
/// the cam2 lists (build them first with Create3DPossibilitiesMultiPeople).
CWindowLayout BuildWindowLayout(CSet& SET, int fr_ini, int fr_end);

// ---------------------------------------------------------------------------
// Writing one window's decomposed LP.
// ---------------------------------------------------------------------------

/// Fills cam2 of every camera of frames fr_ini .. fr_end with the 3D
/// hypotheses of every detection pair of two cameras (accepted within
/// LIM3DERROR, otherwise rejected with errdist -1), appended behind any an
/// earlier window left there; with SET.anchorHypothesesOnce in their
/// place.
void Create3DPossibilitiesMultiPeople(CSet& SET, int fr_ini, int fr_end);

/// Writes master.cplex, subP_<s>.cplex and guide_file of the window into
/// WORK_DIR, else MAIN_DIR (building the hypotheses first when iternum is 0)
/// and returns the seven family boundaries (Ncols). Returns an empty list,
/// after a message naming the file or value at fault, when nObj is outside
/// 1 .. 96 or a file cannot be named in ofilename, opened or written: the
/// window's files are then incomplete and must not be solved. With layout
/// not null, the window's layout as written is left there, for reading its
/// answer after later windows have been written (a later window adds
/// hypotheses to the frame it shares with this one).
std::vector<int> CreateDWproblem(CSet& SET, int fr_ini, int fr_end, int iternum,
                                 CWindowLayout* layout = nullptr);

// ---------------------------------------------------------------------------
// Reading one window's solution back and assigning identities.
// ---------------------------------------------------------------------------

/// Reads the solution file named in SET.ofilename and, when it is an answer
/// of the window (checkWindowAnswer), turns the columns at 1 into the
/// identities of frames fr_ini .. fr_end (WriteToLP) and returns 0. Returns
/// -1, and changes no identity, when a value is fractional, the file is
/// missing or unreadable, or it is no answer of the window; a message says
/// which value, column, row or file.
int ReadCPLEXSolution(CSet& SET, int fr_ini, int fr_end,
                      const std::vector<int>& Ncols);
/// The same on the layout CreateDWproblem wrote the window from.
int ReadCPLEXSolution(CSet& SET, const CWindowLayout& w);

/// Labels the window's detections person by person from the chosen columns:
/// names with the value 1 at the same index of solu (the first entry of a
/// name counts). Entries it looks up are removed from both lists. Adds
/// interpolated detections (created true) in the frames that a chosen link
/// skips. Ncols must be the window's (BuildWindowLayout's): the columns are
/// numbered by the window's layout.
void WriteToLP(CSet& SET, int fr_ini, int fr_end, std::vector<double>& solu,
               const std::vector<int>& Ncols, std::vector<std::string>& names);

/// Chooses the label of person nobj in every camera into ObjColors (nCam
/// entries): carried over from the detection where a track enters, shared by
/// cameras whose tracks meet, new where needed and never one of oldcolors
/// (the labels of the persons before it). Opens labels through usedColors
/// and sets id -1 on every detection of frame fr_ini. Ncols as for WriteToLP.
void CheckEnterLeaveFrames(int nobj, CSet& SET, int fr_ini, int fr_end,
                           const std::vector<double>& solu,
                           const std::vector<int>& Ncols,
                           const std::vector<std::string>& names,
                           const std::vector<int>& oldcolors,
                           std::vector<int>& ObjColors);

/// Appends to camera ncam of every frame strictly between fr and fr + jump
/// one detection (created true, labelled like the source) on the straight
/// line from entry p of frame fr to entry p2 of frame fr + jump.
void Interpolate(CSet& SET, int fr, int jump, int p, int p2, int ncam);

/// True when, in some frame from fr_ini to fr_end, one label is on two
/// detections whose ground positions lie more than LIM3DERROR apart: the
/// window's own geometry says they are two people, so its identities are in
/// doubt.
bool LabelsFarApart(CSet& SET, int fr_ini, int fr_end);

// Exposed for tests

enum class SolutionRead { kComplete, kFractional, kUnreadable };

/// Reads the name and value pairs of a solution file into names and solu,
/// keeping the pairs of absolute value 1. Stops at the first fractional
/// value ("NON INTEGER SOLUTIONS " and the value) or at a file that cannot
/// be opened or a pair without a finite number (a message naming the file).
SolutionRead readSolutionFile(const char* path, std::vector<std::string>& names,
                              std::vector<double>& solu);

/// Empty when the pairs (names[i], values[i]; every pair of the file, signed)
/// are an answer of the window fr_ini .. fr_end as the writer laid it out:
/// every present column of every person named once, each value within 1e-6
/// of 0 or 1, every row of every subproblem and every linking row of the
/// master satisfied. Otherwise the first reason, naming the column or row.
std::string checkWindowAnswer(CSet& SET, int fr_ini, int fr_end,
                              const std::vector<std::string>& names,
                              const std::vector<double>& values);

// ---------------------------------------------------------------------------
// The window's writer family by family: the same text as CreateDWproblem's,
// one family of rows at a time, with the present columns passed through
// NOTERASED. Only the tests call these, to check each family on its own.
// ---------------------------------------------------------------------------

/// Writes the objective terms of subproblem nobj on one line of subP and of
/// masterP, appends the present numbers of families 4 to 7 to NOTERASED and
/// returns the family boundaries (Ncols, passed in empty).
std::vector<int> CreateObjectiveFunction(CSet& SET, int fr_ini, int fr_end,
                                         int nobj, std::vector<int> Ncols);

/// The row writers below write the rows of subproblem nobj to subP (the
/// master's to masterP), name them by the running row counter nConditions
/// and return its new value. They read NOTERASED as the objective left it.

/// "INCon" and "OUTCon" rows, one per camera that has a detection.
int CreateObject2DConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                              int nConditions, const std::vector<int>& Ncols);
/// "INplusSminusST" and "OUTplusTminusST" rows, one each per detection.
int Create2DNodeConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                            const std::vector<int>& Ncols, int nConditions);
/// "ObjtoThreeDCon" rows: three per accepted hypothesis, one per rejected.
int Create2D3DConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                          const std::vector<int>& Ncols, int nConditions);
/// "ThreeDdistCon" rows of the agreement pairs.
int Create3D3DConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                          const std::vector<int>& Ncols, int nConditions);
/// "TEMP3D" rows of the 3D links.
int CreateTemporal3DConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                                const std::vector<int>& Ncols, int nConditions);
/// Bound lines "0 <= name <= 1 " of every present column of nobj.
void CreateSubproblemBounds(CSet& SET, int fr_ini, int fr_end, int nobj,
                            const std::vector<int>& Ncols);
/// "MasterConstr" rows: every present column used by at most one person.
int CreateMasterConstraints(CSet& SET, int fr_ini, int fr_end,
                            const std::vector<int>& Ncols, int nConditions);

#endif  // TRACKER_VU4RU_H
