#include "VU4RU.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

// Entry and exit in the middle of the window are penalised, and using a
// detection rewarded, by ln 10 each.
constexpr double INOUTcost = 2.3025850929940455;
constexpr double STATICcost = 2.3025850929940455;
// Floor for probabilities and for 3D costs, so that no logarithm is taken of
// zero and no 3D column comes out with a zero cost.
constexpr double TOL = 1e-7;
// Start of maxV's running maximum: below any label or frame number.
constexpr int kNoMaximum = -100000;
// Base sequence of the letter codes: no i and no l, k before j.
constexpr char kLetters[] = "abcdefghkjmnopqrstuvwxyz";
constexpr int kNumLetters = sizeof kLetters - 1;
constexpr int kNumCodes = 96;

std::vector<std::string> makeLetterCodes() {
  std::vector<std::string> codes;
  for (int s = 0; s < kNumCodes; s++) {
    codes.push_back(
        std::string(s / kNumLetters + 1, kLetters[s % kNumLetters]));
  }
  return codes;
}

}  // namespace

const std::vector<std::string> varname = makeLetterCodes();
std::vector<int> NOTERASED;
double LIM3DERROR = 1.5;

bool FindErased(int cols, const std::vector<int>& ERASED) {
  for (int e : ERASED) {
    if (e == cols) return true;
  }
  return false;
}

int LookforVar(const std::string& lookvar,
               const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); i++) {
    if (names[i] == lookvar) return static_cast<int>(i);
  }
  return -1;
}

int maxV(const std::vector<int>& VEC, int& maxpos) {
  int maximum = kNoMaximum;
  for (size_t i = 0; i < VEC.size(); i++) {
    if (VEC[i] > maximum) {
      maximum = VEC[i];
      maxpos = static_cast<int>(i);
    }
  }
  return maximum;
}

int maxV(const std::vector<int>& VEC) {
  int unused = 0;
  return maxV(VEC, unused);
}

// ---------------------------------------------------------------------------
// Window layout
// ---------------------------------------------------------------------------

namespace {

const std::vector<CData> kNoHypotheses;

// The hypotheses of pair (a, b) in one frame; empty while the frame has none.
const std::vector<CData>& pairList(const CFrame& frame, int a, int b) {
  const std::vector<CCamera>& partners = frame.cam[a].cam2;
  if (b >= static_cast<int>(partners.size())) return kNoHypotheses;
  return partners[b].objects3d;
}

int numFrames(const CWindowLayout& w) {
  return w.fr_end >= w.fr_ini ? w.fr_end - w.fr_ini + 1 : 0;
}

// Detection order: frame, camera, index; created records take no number.
void addDetections(const CSet& SET, CWindowLayout& w) {
  w.slotStart.assign(numFrames(w) * w.nCam + 1, 0);
  int slots = 0;
  for (int f = w.fr_ini; f <= w.fr_end; f++) {
    assert(static_cast<int>(SET.frames[f].cam.size()) >= w.nCam);
    for (int c = 0; c < w.nCam; c++) {
      w.slotStart[(f - w.fr_ini) * w.nCam + c] = slots;
      slots += static_cast<int>(SET.frames[f].cam[c].objects2d.size());
    }
  }
  w.slotStart.back() = slots;
  w.slotDetection.assign(slots, -1);
  for (int f = w.fr_ini; f <= w.fr_end; f++) {
    for (int c = 0; c < w.nCam; c++) {
      const std::vector<CData>& list = SET.frames[f].cam[c].objects2d;
      const int start = w.slotStart[(f - w.fr_ini) * w.nCam + c];
      for (int p = 0; p < static_cast<int>(list.size()); p++) {
        if (list[p].created) continue;
        w.slotDetection[start + p] = w.numDetections();
        w.detections.push_back(CDetectionRef{f, c, p});
      }
    }
  }
}

// Link order: source in detection order (frames before fr_end), gap, target.
void addLinks(const CSet& SET, CWindowLayout& w) {
  const int N = w.numDetections();
  w.linkBegin.assign(N + 1, 0);
  for (int d = 0; d < N; d++) {
    w.linkBegin[d] = static_cast<int>(w.links.size());
    const CDetectionRef& u = w.detections[d];
    for (int g = 1; g <= SET.RecoverFrames && u.frame + g <= w.fr_end; g++) {
      const int slot = (u.frame + g - w.fr_ini) * w.nCam + u.cam;
      for (int s = w.slotStart[slot]; s < w.slotStart[slot + 1]; s++) {
        if (w.slotDetection[s] >= 0) {
          w.links.push_back(CLinkRef{d, w.slotDetection[s], g});
        }
      }
    }
  }
  w.linkBegin[N] = static_cast<int>(w.links.size());
}

// Files every link under its target in one pass, keeping the link order.
void fileLinksByTarget(CWindowLayout& w) {
  const int N = w.numDetections();
  w.inBegin.assign(N + 1, 0);
  for (const CLinkRef& link : w.links) w.inBegin[link.target + 1]++;
  for (int d = 0; d < N; d++) w.inBegin[d + 1] += w.inBegin[d];
  std::vector<int> next(w.inBegin.begin(), w.inBegin.end() - 1);
  w.inLinks.assign(w.links.size(), 0);
  for (int i = 0; i < static_cast<int>(w.links.size()); i++) {
    w.inLinks[next[w.links[i].target]++] = i;
  }
}

// Hypothesis order: frame, pair, index. hypBegin[frame offset * pairs + P]
// is the first hypothesis of that list, for the pair orders built below.
void addHypotheses(const CSet& SET, CWindowLayout& w,
                   std::vector<int>& hypBegin) {
  for (int a = 0; a < w.nCam; a++) {
    for (int b = a + 1; b < w.nCam; b++) w.pairs.push_back(CCameraPair{a, b});
  }
  const int numPairs = static_cast<int>(w.pairs.size());
  hypBegin.assign(numFrames(w) * numPairs + 1, 0);
  for (int f = w.fr_ini; f <= w.fr_end; f++) {
    for (int P = 0; P < numPairs; P++) {
      hypBegin[(f - w.fr_ini) * numPairs + P] =
          static_cast<int>(w.hypotheses.size());
      const CCameraPair& pair = w.pairs[P];
      const std::vector<CData>& list = pairList(SET.frames[f], pair.a, pair.b);
      for (int i = 0; i < static_cast<int>(list.size()); i++) {
        const int detA = w.detectionIndex(f, pair.a, list[i].p);
        const int detB = w.detectionIndex(f, pair.b, list[i].p2);
        assert(detA >= 0 && detB >= 0);
        w.hypotheses.push_back(CHypothesisRef{f, P, i, detA, detB});
      }
    }
  }
  hypBegin.back() = static_cast<int>(w.hypotheses.size());
}

// Pairs every hypothesis h of [first, last) with the run of hypotheses
// [begin(h), end) that goes with it, numbering the pairs on from list.count.
template <class Begin>
void pairRuns(CHypothesisPairs& list, int first, int last, Begin begin,
              int end) {
  for (int h = first; h < last; h++) {
    const int b = begin(h);
    list.secondBegin[h] = b;
    list.secondCount[h] = end - b;
    list.start[h] = list.count;
    list.count += end - b;
  }
}

void sizePairs(CHypothesisPairs& list, int hypotheses) {
  list.secondBegin.assign(hypotheses, 0);
  list.secondCount.assign(hypotheses, 0);
  list.start.assign(hypotheses, 0);
  list.count = 0;
}

// Agreement order: frame, pair P1, index, later pair P2, index.
void addAgreements(CWindowLayout& w, const std::vector<int>& hypBegin) {
  const int numPairs = static_cast<int>(w.pairs.size());
  sizePairs(w.agreements, static_cast<int>(w.hypotheses.size()));
  for (int f = 0; f < numFrames(w); f++) {
    const int base = f * numPairs;
    for (int P1 = 0; P1 < numPairs; P1++) {
      const int next = hypBegin[base + P1 + 1];
      pairRuns(
          w.agreements, hypBegin[base + P1], next, [&](int) { return next; },
          hypBegin[base + numPairs]);
    }
  }
}

// 3D-link order: frame (before fr_end), pair, index in f, index in f + 1.
void addLinks3d(CWindowLayout& w, const std::vector<int>& hypBegin) {
  const int numPairs = static_cast<int>(w.pairs.size());
  sizePairs(w.links3d, static_cast<int>(w.hypotheses.size()));
  for (int f = 0; f + 1 < numFrames(w); f++) {
    for (int P = 0; P < numPairs; P++) {
      const int now = f * numPairs + P;
      const int next = now + numPairs;
      pairRuns(
          w.links3d, hypBegin[now], hypBegin[now + 1],
          [&](int) { return hypBegin[next]; }, hypBegin[next + 1]);
    }
  }
}

}  // namespace

int CWindowLayout::detectionIndex(int frame, int cam, int index) const {
  if (frame < fr_ini || frame > fr_end || cam < 0 || cam >= nCam) return -1;
  const int slot = (frame - fr_ini) * nCam + cam;
  if (index < 0 || index >= slotStart[slot + 1] - slotStart[slot]) return -1;
  return slotDetection[slotStart[slot] + index];
}

CWindowLayout BuildWindowLayout(CSet& SET, int fr_ini, int fr_end) {
  assert(fr_ini >= 0 && fr_end < static_cast<int>(SET.frames.size()));
  CWindowLayout w;
  w.fr_ini = fr_ini;
  w.fr_end = fr_end;
  w.nCam = SET.nCam;
  addDetections(SET, w);
  addLinks(SET, w);
  fileLinksByTarget(w);
  std::vector<int> hypBegin;
  addHypotheses(SET, w, hypBegin);
  addAgreements(w, hypBegin);
  addLinks3d(w, hypBegin);
  const int N = w.numDetections();
  w.Ncols = {0, 2 * N, 3 * N};
  w.Ncols.push_back(w.Ncols.back() + static_cast<int>(w.links.size()));
  w.Ncols.push_back(w.Ncols.back() + static_cast<int>(w.hypotheses.size()));
  w.Ncols.push_back(w.Ncols.back() + static_cast<int>(w.agreements.size()));
  w.Ncols.push_back(w.Ncols.back() + static_cast<int>(w.links3d.size()));
  return w;
}

// ---------------------------------------------------------------------------
// 3D hypotheses
// ---------------------------------------------------------------------------

namespace {

CData makeHypothesis(CSet& SET, CCamera& camA, int p, CCamera& camB, int q) {
  CData h;
  h.p = p;
  h.p2 = q;
  CData& u = camA.objects3d[p];
  CData& v = camB.objects3d[q];
  const double dist = SET.Distance(u, v);
  // Written so that a distance that is not a number is rejected too.
  if (!(dist <= LIM3DERROR)) {
    h.errdist = -1;
    return h;
  }
  h.errdist = dist;
  h.x = (u.x + v.x) / 2;
  h.y = (u.y + v.y) / 2;
  h.z = 0;
  h.timet = camA.objects2d[p].timet;
  return h;
}

}  // namespace

void Create3DPossibilitiesMultiPeople(CSet& SET, int fr_ini, int fr_end) {
  for (int f = fr_ini; f <= fr_end; f++) {
    std::vector<CCamera>& cams = SET.frames[f].cam;
    assert(static_cast<int>(cams.size()) >= SET.nCam);
    for (int a = 0; a < SET.nCam; a++) {
      // A frame still holding an earlier window's hypotheses (the first
      // frame of a window) keeps them: the new entries go behind the old
      // ones, and as the pair lists used are entries 0 .. nCam - 1, the new
      // hypotheses follow the old ones, each pair twice. The frame's
      // evidence then weighs twice, which holds identities across windows
      // on some crowded scenes; on request the lists are made anew.
      if (SET.anchorHypothesesOnce) cams[a].cam2.clear();
      cams[a].cam2.resize(cams[a].cam2.size() + SET.nCam);
      for (int b = a + 1; b < SET.nCam; b++) {
        std::vector<CData>& list = cams[a].cam2[b].objects3d;
        for (int p = 0; p < static_cast<int>(cams[a].objects3d.size()); p++) {
          for (int q = 0; q < static_cast<int>(cams[b].objects3d.size()); q++) {
            list.push_back(makeHypothesis(SET, cams[a], p, cams[b], q));
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Marked LP text
// ---------------------------------------------------------------------------

namespace {

// The LP text of a window is laid out once with the person's letter code
// and the row numbers left open, then written for every person: kCodeMark
// stands for the letter code, kRowMark for the number of the next row.
// Neither byte can occur in the text itself.
constexpr char kCodeMark = '\x01';
constexpr char kRowMark = '\x02';
// Widest row number: ten digits of an int.
constexpr size_t kMaxRowDigits = 10;

// A marked text prepared for letter codes of one length: every code mark
// widened to that many placeholder bytes, the row marks taken out. Writing
// it for a person is then one copy per row plus a patch per name.
class LpTemplate {
 public:
  size_t codeLength = 0;
  std::string text;
  std::vector<size_t> codeAt;  ///< placeholders in text, ascending
  std::vector<size_t> rowAt;   ///< where a row number goes, ascending
};

// A double as an output stream writes it by default: %g, six digits.
void appendDouble(std::string& out, double value) {
  char buffer[32];
  const std::to_chars_result r = std::to_chars(
      buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out.append(buffer, r.ptr);
}

void appendInt(std::string& out, int value) {
  char buffer[16];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

// The name of a column, its letter code left open.
void appendName(std::string& out, int column) {
  out += kCodeMark;
  appendInt(out, column);
}

// Prepares marked text for persons whose codes have codeLength letters.
LpTemplate makeTemplate(const std::string& marked, size_t codeLength) {
  LpTemplate t;
  t.codeLength = codeLength;
  t.text.reserve(marked.size() + marked.size() / 4 * (codeLength - 1));
  size_t done = 0;
  for (size_t i = 0; i < marked.size(); i++) {
    const char c = marked[i];
    if (c != kCodeMark && c != kRowMark) continue;
    t.text.append(marked, done, i - done);
    done = i + 1;
    if (c == kCodeMark) {
      t.codeAt.push_back(t.text.size());
      t.text.append(codeLength, kCodeMark);
    } else {
      t.rowAt.push_back(t.text.size());
    }
  }
  t.text.append(marked, done, marked.size() - done);
  return t;
}

// Writes t into the front of buffer with the placeholders replaced by code
// (of t's code length) and the row numbers k, k + 1, ...; k is left after
// the last row. Returns the length of the text. buffer only ever grows, so
// that writing the next person needs no new memory.
size_t expandTemplate(const LpTemplate& t, const std::string& code, int& k,
                      std::string& buffer) {
  assert(code.size() == t.codeLength);
  const size_t bound = t.text.size() + t.rowAt.size() * kMaxRowDigits;
  if (buffer.size() < bound) buffer.resize(bound);
  char* to = &buffer[0];
  size_t done = 0;  // text before this offset has been copied
  size_t nextCode = 0;
  for (size_t r = 0; r <= t.rowAt.size(); r++) {
    const size_t end = r < t.rowAt.size() ? t.rowAt[r] : t.text.size();
    std::memcpy(to, t.text.data() + done, end - done);
    for (; nextCode < t.codeAt.size() && t.codeAt[nextCode] < end; nextCode++) {
      char* name = to + (t.codeAt[nextCode] - done);
      for (size_t i = 0; i < code.size(); i++) name[i] = code[i];
    }
    to += end - done;
    done = end;
    if (r < t.rowAt.size()) to = std::to_chars(to, to + kMaxRowDigits, k++).ptr;
  }
  return to - buffer.data();
}

}  // namespace

// ---------------------------------------------------------------------------
// Costs: computed once per window; only the letter code differs per person.
// ---------------------------------------------------------------------------

namespace {

class WindowCosts {
 public:
  std::vector<char> present;       ///< per column number
  std::vector<int> presentLinked;  ///< present numbers of families 4 to 7
  std::string objective;           ///< the terms, names marked
};

// Records a present column and its term "+ 2.30259 a5 ".
void addTerm(WindowCosts& costs, int column, double cost) {
  costs.present[column] = 1;
  std::string& out = costs.objective;
  out += cost < 0 ? "- " : "+ ";
  appendDouble(out, std::fabs(cost));
  out += ' ';
  appendName(out, column);
  out += ' ';
}

// A family 4 to 7 column: present only with a finite cost.
void addLinkedTerm(WindowCosts& costs, int column, double cost) {
  if (!std::isfinite(cost)) return;
  addTerm(costs, column, cost);
  costs.presentLinked.push_back(column);
}

double floorTol(double x) { return TOL < x ? x : TOL; }

// The graded ground term of a link at ground speed v: -ln of a Gaussian in
// v whose spread is a quarter of maxspeed3D, so that the S-curve's midpoint
// (half maxspeed3D) lies two spreads out and costs 2. The S-curve is flat
// below about a third of maxspeed3D, where neighbours a metre apart in a
// 5 fps scene already stand: two links there cost nearly the same, and a
// block may follow either person. This term keeps growing with the
// distance, so the nearer detection is the cheaper one.
double gradedGroundCost(double v, double maxspeed3D) {
  const double z = v / (maxspeed3D / 4);
  return 0.5 * z * z;
}

// A link is as plausible as the image speed of its two detections, and
// unless the set prices by the image alone, as the speed of their ground
// positions too: in a crowd, neighbours a few tens of pixels apart in the
// image stand a metre or more apart on the ground, farther than anyone
// walks between two frames. The ground term uses the threshold of the 3D
// links, the one speed the user states for ground positions.
double linkCost(CSet& SET, const CWindowLayout& w, const CLinkRef& link) {
  const CDetectionRef& from = w.detections[link.source];
  const CDetectionRef& to = w.detections[link.target];
  CCamera& camU = SET.frames[from.frame].cam[from.cam];
  CCamera& camV = SET.frames[to.frame].cam[to.cam];
  CData& u = camU.objects2d[from.index];
  CData& v = camV.objects2d[to.index];
  const double t = v.timet - u.timet;
  double P = SET.DistProbability(SET.DistancePix(u, v), t, SET.maxspeed);
  double graded = 0;
  if (!SET.imageOnlyLinks) {
    const double ground =
        SET.Distance(camU.objects3d[from.index], camV.objects3d[to.index]);
    const double step = SET.DistProbability(ground, t, SET.maxspeed3D);
    if (SET.gradedGroundLinks && step > 0) {
      graded = gradedGroundCost(ground / t, SET.maxspeed3D);
    } else {
      P *= step;
    }
  }
  return std::fabs(-std::log(P) + graded -
                   std::log(std::pow(SET.base_jump, link.gap - 1)));
}

CData& hypothesisRecord(CSet& SET, const CWindowLayout& w, int h) {
  const CHypothesisRef& r = w.hypotheses[h];
  const CCameraPair& pair = w.pairs[r.pair];
  return SET.frames[r.frame].cam[pair.a].cam2[pair.b].objects3d[r.index];
}

// Small errors are rewarded, errors above half the scale penalised: the
// set's hypothesis error, else the acceptance limit. The acceptance limit
// must hold the farthest two detections of one person, but priced on it
// (1.5) a pair a metre apart costs only 0.19, less than the agreements it
// joins earn, so a block takes in a neighbour's detection; on a scale that
// suits the ground positions' scatter (about four times the median
// distance of one person's two detections; 1.0 for 0.15 m per axis) that
// pair costs 6.06, at 1.1 3.33. NaN stands for an absent column (a rejected
// hypothesis).
double hypothesisCost(CSet& SET, const CData& h) {
  const double e = h.errdist;
  if (!(e > -1)) return NAN;
  const double scale =
      SET.hypothesisError > 0 ? SET.hypothesisError : LIM3DERROR;
  const double half = scale / 2;
  if (e <= half) {
    return -floorTol(
        std::fabs(std::log(floorTol(1 - SET.DistProbability(e, 1, half)))));
  }
  return floorTol(
      std::fabs(std::log(floorTol(SET.DistProbability(e - half, 1, half)))));
}

// Cost of two accepted hypotheses belonging together, - c with
// c = max(TOL, |ln max(TOL, 1 - P(dist, t, threshold))|); NaN if either is
// rejected.
double pairCost(CSet& SET, CData& h1, CData& h2, double t, double threshold) {
  if (!(h1.errdist > -1) || !(h2.errdist > -1)) return NAN;
  const double P = SET.DistProbability(SET.Distance(h1, h2), t, threshold);
  return -floorTol(std::fabs(std::log(floorTol(1 - P))));
}

// The ground position of a window's detection.
CData spreadPoint(const CSet& SET, const CWindowLayout& w, int det) {
  const CDetectionRef& r = w.detections[det];
  return SET.frames[r.frame].cam[r.cam].objects3d[r.index];
}

// How far apart the farthest two of the detections of hypotheses a and b
// lie on the ground. The midpoints of two hypotheses that share a
// detection of one person and pair it with that person and with a
// neighbour lie half the neighbour's distance apart, close enough to be
// rewarded as one person; the farthest two detections show the neighbour
// at its full distance.
double detectionSpread(CSet& SET, const CWindowLayout& w, int a, int b) {
  const CHypothesisRef& ha = w.hypotheses[a];
  const CHypothesisRef& hb = w.hypotheses[b];
  CData p[4] = {spreadPoint(SET, w, ha.detA), spreadPoint(SET, w, ha.detB),
                spreadPoint(SET, w, hb.detA), spreadPoint(SET, w, hb.detB)};
  double spread = 0;
  for (int i = 0; i < 4; i++) {
    for (int j = i + 1; j < 4; j++)
      spread = std::max(spread, SET.Distance(p[i], p[j]));
  }
  return spread;
}

// The reward of an agreement priced by its detections' spread, as pairCost
// prices the distance of the two hypotheses: every two detections a person
// owns in a frame lie within LIM3DERROR (each pair is an accepted
// hypothesis), so the spread of an agreement it owns is short of the floor
// too.
double spreadCost(CSet& SET, double spread) {
  const double P = SET.DistProbability(spread, 1, LIM3DERROR);
  return -floorTol(std::fabs(std::log(floorTol(1 - P))));
}

// The farther of the ground steps that the detections of 3D link a -> b
// take along their own cameras (the hypotheses pair the same two cameras).
// A block that keeps one camera's person and takes a neighbour's detection
// on the other moves its midpoint by half the neighbour's distance, the
// neighbour's camera by all of it.
double cameraStep(CSet& SET, const CWindowLayout& w, int a, int b) {
  const CHypothesisRef& ha = w.hypotheses[a];
  const CHypothesisRef& hb = w.hypotheses[b];
  CData a1 = spreadPoint(SET, w, ha.detA), b1 = spreadPoint(SET, w, hb.detA);
  CData a2 = spreadPoint(SET, w, ha.detB), b2 = spreadPoint(SET, w, hb.detB);
  return std::max(SET.Distance(a1, b1), SET.Distance(a2, b2));
}

// The reward of a 3D link priced by its cameras' farther step, as pairCost
// prices the step of the two hypotheses.
double cameraStepCost(CSet& SET, double step, double t) {
  const double P = SET.DistProbability(step, t, SET.maxspeed3D);
  return -floorTol(std::fabs(std::log(floorTol(1 - P))));
}

// A pair cost at the floor: 1 - P lies within TOL of 1, so owning both
// hypotheses earns nothing. floorTol gives TOL itself there, so the
// comparison is exact and needs no threshold of its own.
bool isFloorReward(double cost) { return cost == -TOL; }

// An agreement or 3D link: present with a finite cost, but not at the
// floor unless the set keeps those. A pair left out gets the conflict row
// of any absent pair (an agreement none where other rows already imply it,
// see conflictImplied), which cuts off no answer for agreements: a person
// owns at most one detection per camera and frame, and every two of its
// detections of a frame form an accepted hypothesis, so two hypotheses it
// owns in one frame lie within LIM3DERROR, short of the floor (from 1.419
// LIM3DERROR on). For 3D links the row says that a person's ground position
// does not move faster than 1.419 maxspeed3D between frames.
void addPairTerm(const CSet& SET, WindowCosts& costs, int column, double cost) {
  if (!SET.keepFloorColumns && isFloorReward(cost)) return;
  addLinkedTerm(costs, column, cost);
}

void addDetectionTerms(const CWindowLayout& w, WindowCosts& costs) {
  const int N = w.numDetections();
  for (int d = 0; d < N; d++) {
    const bool first = w.detections[d].frame == w.fr_ini;
    addTerm(costs, w.inColumn(d), first ? 0 : INOUTcost);
  }
  for (int d = 0; d < N; d++) {
    const bool last = w.detections[d].frame == w.fr_end;
    addTerm(costs, w.outColumn(d), last ? 0 : INOUTcost);
  }
  for (int d = 0; d < N; d++) addTerm(costs, w.staticColumn(d), -STATICcost);
}

WindowCosts computeWindowCosts(CSet& SET, const CWindowLayout& w) {
  WindowCosts costs;
  costs.present.assign(w.numColumns(), 0);
  addDetectionTerms(w, costs);
  for (int i = 0; i < static_cast<int>(w.links.size()); i++) {
    addLinkedTerm(costs, w.linkColumn(i), linkCost(SET, w, w.links[i]));
  }
  for (int h = 0; h < static_cast<int>(w.hypotheses.size()); h++) {
    addLinkedTerm(costs, w.hypothesisColumn(h),
                  hypothesisCost(SET, hypothesisRecord(SET, w, h)));
  }
  // A pair with a rejected hypothesis has no cost (pairCost), so only the
  // pairs of accepted ones are priced.
  std::vector<int> accepted;
  for (int h = 0; h < static_cast<int>(w.hypotheses.size()); h++) {
    if (hypothesisRecord(SET, w, h).errdist > -1) accepted.push_back(h);
  }
  w.agreements.forEachAmong(accepted, [&](int a, int b, int i) {
    CData& h1 = hypothesisRecord(SET, w, a);
    CData& h2 = hypothesisRecord(SET, w, b);
    addPairTerm(SET, costs, w.agreementColumn(i),
                SET.agreementBySpread
                    ? spreadCost(SET, detectionSpread(SET, w, a, b))
                    : pairCost(SET, h1, h2, 1, LIM3DERROR));
  });
  w.links3d.forEachAmong(accepted, [&](int a, int b, int i) {
    CData& h1 = hypothesisRecord(SET, w, a);
    CData& h2 = hypothesisRecord(SET, w, b);
    const double t = h2.timet - h1.timet;
    addPairTerm(SET, costs, w.link3dColumn(i),
                SET.links3dByCamera
                    ? cameraStepCost(SET, cameraStep(SET, w, a, b), t)
                    : pairCost(SET, h1, h2, t, SET.maxspeed3D));
  });
  return costs;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows and bounds. Each writer appends its rows to out as marked text (codes
// and row numbers left open) and returns the row counter k advanced by the
// rows it wrote; present holds one flag per column number.
// ---------------------------------------------------------------------------

namespace {

// A row name, its number left open: rows are numbered as they are written.
void appendRowName(std::string& out, const char* prefix) {
  out += prefix;
  out += kRowMark;
}

// One row per camera for IN (then OUT) columns; a camera without any
// detection in the window gets no row, since a row without terms cannot be
// read back by the solver's LP reader.
int writeEntryExitRows(const CWindowLayout& w, int k, std::string& out) {
  for (int family = 0; family < 2; family++) {
    const char* prefix = family == 0 ? "INCon" : "OUTCon";
    const int offset = family == 0 ? 0 : w.numDetections();
    for (int c = 0; c < w.nCam; c++) {
      const size_t rowStart = out.size();
      appendRowName(out, prefix);
      out += ": ";
      bool any = false;
      for (int d = 0; d < w.numDetections(); d++) {
        if (w.detections[d].cam != c) continue;
        out += "+ ";
        appendName(out, offset + d);
        out += ' ';
        any = true;
      }
      if (!any) {
        out.resize(rowStart);
        continue;
      }
      out += "<= 1\n";
      k++;
    }
  }
  return k;
}

// Links into d plus IN(d) equal STATIC(d), one row per detection.
int writeInflowRows(const CWindowLayout& w, const std::vector<char>& present,
                    int k, std::string& out) {
  for (int d = 0; d < w.numDetections(); d++) {
    appendRowName(out, "INplusSminusST");
    k++;
    out += ": ";
    for (int i = w.inBegin[d]; i < w.inBegin[d + 1]; i++) {
      const int column = w.linkColumn(w.inLinks[i]);
      if (!present[column]) continue;
      out += "+ ";
      appendName(out, column);
      out += ' ';
    }
    out += "- ";
    appendName(out, w.staticColumn(d));
    out += " + ";
    appendName(out, w.inColumn(d));
    out += " = 0\n";
  }
  return k;
}

// Links out of d plus OUT(d) equal STATIC(d); the links leaving d are
// consecutive in the link order.
int writeOutflowRows(const CWindowLayout& w, const std::vector<char>& present,
                     int k, std::string& out) {
  for (int d = 0; d < w.numDetections(); d++) {
    appendRowName(out, "OUTplusTminusST");
    k++;
    out += ':';
    for (int i = w.linkBegin[d]; i < w.linkBegin[d + 1]; i++) {
      if (!present[w.linkColumn(i)]) continue;
      out += " + ";
      appendName(out, w.linkColumn(i));
    }
    out += " - ";
    appendName(out, w.staticColumn(d));
    out += " + ";
    appendName(out, w.outColumn(d));
    out += " = 0\n";
  }
  return k;
}

// z = x AND y: z <= x, z <= y, x + y - z <= 1.
int writeConjunctionRows(const char* prefix, int k, int x, int y, int z,
                         std::string& out) {
  const int operands[2] = {x, y};
  for (int operand : operands) {
    appendRowName(out, prefix);
    k++;
    out += ":  - ";
    appendName(out, operand);
    out += " + ";
    appendName(out, z);
    out += " <= 0\n";
  }
  appendRowName(out, prefix);
  k++;
  out += ":  - ";
  appendName(out, z);
  out += " + ";
  appendName(out, x);
  out += " + ";
  appendName(out, y);
  out += " <= 1\n";
  return k;
}

// x + y <= 1: the person may not own both.
int writeExclusionRow(const char* prefix, int k, int x, int y,
                      std::string& out) {
  appendRowName(out, prefix);
  k++;
  out += ":  + ";
  appendName(out, x);
  out += " + ";
  appendName(out, y);
  out += " <= 1\n";
  return k;
}

int writeHypothesisRows(const CWindowLayout& w,
                        const std::vector<char>& present, int k,
                        std::string& out) {
  for (int h = 0; h < static_cast<int>(w.hypotheses.size()); h++) {
    const int x = w.staticColumn(w.hypotheses[h].detA);
    const int y = w.staticColumn(w.hypotheses[h].detB);
    const int z = w.hypothesisColumn(h);
    if (present[z]) {
      k = writeConjunctionRows("ObjtoThreeDCon", k, x, y, z, out);
    } else {
      k = writeExclusionRow("ObjtoThreeDCon", k, x, y, out);
    }
  }
  return k;
}

// The detection pairs of each frame that a person may not own together
// because their hypothesis is absent: writeHypothesisRows gives each such
// pair the row STATIC(u) + STATIC(v) <= 1. One flag per ordered pair of
// detections of a frame; detections are numbered frame by frame, so the
// detections of a frame are a run of the detection order.
class ExcludedDetections {
 public:
  std::vector<int> frameOf;     ///< [detection], its frame offset
  std::vector<int> frameFirst;  ///< [frame offset], first detection; + end
  std::vector<size_t> flagAt;   ///< [frame offset], first flag; + end
  std::vector<char> flags;      ///< row-major per frame, by local index

  size_t flag(int u, int v) const {
    const int f = frameOf[u];
    const size_t n = frameFirst[f + 1] - frameFirst[f];
    return flagAt[f] + (u - frameFirst[f]) * n + (v - frameFirst[f]);
  }
  bool excluded(int u, int v) const { return flags[flag(u, v)] != 0; }
};

ExcludedDetections findExcludedDetections(const CWindowLayout& w,
                                          const std::vector<char>& present) {
  ExcludedDetections e;
  const int frames = w.fr_end >= w.fr_ini ? w.fr_end - w.fr_ini + 1 : 0;
  e.frameFirst.assign(frames + 1, w.numDetections());
  e.frameOf.resize(w.numDetections());
  for (int d = w.numDetections() - 1; d >= 0; d--) {
    const int f = w.detections[d].frame - w.fr_ini;
    e.frameFirst[f] = d;
    e.frameOf[d] = f;
  }
  // A frame without detections starts where the next one does.
  for (int f = frames - 1; f >= 0; f--) {
    e.frameFirst[f] = std::min(e.frameFirst[f], e.frameFirst[f + 1]);
  }
  e.flagAt.assign(frames + 1, 0);
  for (int f = 0; f < frames; f++) {
    const size_t n = e.frameFirst[f + 1] - e.frameFirst[f];
    e.flagAt[f + 1] = e.flagAt[f] + n * n;
  }
  e.flags.assign(e.flagAt[frames], 0);
  for (int h = 0; h < static_cast<int>(w.hypotheses.size()); h++) {
    if (present[w.hypothesisColumn(h)]) continue;
    const int u = w.hypotheses[h].detA;
    const int v = w.hypotheses[h].detB;
    e.flags[e.flag(u, v)] = 1;
    e.flags[e.flag(v, u)] = 1;
  }
  return e;
}

// True when other rows of the block already keep one person from owning
// both hypotheses a and b of one frame, for integer points, so that their
// conflict row adds nothing. Owning a hypothesis means owning its two
// detections (its product rows). Two different detections of one camera
// in one frame cannot both be owned: the camera's flow is at most one path
// (its INCon row), and each link moves on by at least one frame. A
// detection of a and one of b on two different cameras cannot both be
// owned when their own hypothesis is absent (its conflict row).
bool conflictImplied(const CWindowLayout& w, const ExcludedDetections& e, int a,
                     int b) {
  const int first[2] = {w.hypotheses[a].detA, w.hypotheses[a].detB};
  const int second[2] = {w.hypotheses[b].detA, w.hypotheses[b].detB};
  for (int u : first) {
    for (int v : second) {
      if (u == v) continue;
      if (w.detections[u].cam == w.detections[v].cam) return true;
      if (e.excluded(u, v)) return true;
    }
  }
  return false;
}

// The column helper of a family of pairs: agreementColumn or link3dColumn.
using PairColumn = int (CWindowLayout::*)(int) const;

// Rows of the agreement pairs or of the 3D links; entry i of list is the
// column (w.*column)(i). Only pairs of two present hypotheses have rows.
// With implied given, a pair whose conflict other rows already imply
// (conflictImplied; both hypotheses of one frame) gets no row.
int writeHypothesisPairRows(const char* prefix, const CWindowLayout& w,
                            const CHypothesisPairs& list, PairColumn column,
                            const std::vector<char>& present,
                            const ExcludedDetections* implied, int k,
                            std::string& out) {
  std::vector<int> owned;
  for (int h = 0; h < static_cast<int>(w.hypotheses.size()); h++) {
    if (present[w.hypothesisColumn(h)]) owned.push_back(h);
  }
  list.forEachAmong(owned, [&](int a, int b, int i) {
    const int x = w.hypothesisColumn(a);
    const int y = w.hypothesisColumn(b);
    const int z = (w.*column)(i);
    if (present[z]) {
      k = writeConjunctionRows(prefix, k, x, y, z, out);
    } else if (implied == nullptr || !conflictImplied(w, *implied, a, b)) {
      k = writeExclusionRow(prefix, k, x, y, out);
    }
  });
  return k;
}

// The agreement rows; with keepAll also the conflict rows that other rows
// imply, as the set that keeps floor columns writes them.
int writeAgreementRows(const CWindowLayout& w, const std::vector<char>& present,
                       bool keepAll, int k, std::string& out) {
  if (keepAll) {
    return writeHypothesisPairRows("ThreeDdistCon", w, w.agreements,
                                   &CWindowLayout::agreementColumn, present,
                                   nullptr, k, out);
  }
  const ExcludedDetections excluded = findExcludedDetections(w, present);
  return writeHypothesisPairRows("ThreeDdistCon", w, w.agreements,
                                 &CWindowLayout::agreementColumn, present,
                                 &excluded, k, out);
}

// Every row of one subproblem, in file order; keepAll as for the agreement
// rows.
int writeSubproblemRows(const CWindowLayout& w,
                        const std::vector<char>& present, bool keepAll, int k,
                        std::string& out) {
  k = writeEntryExitRows(w, k, out);
  k = writeInflowRows(w, present, k, out);
  k = writeOutflowRows(w, present, k, out);
  k = writeHypothesisRows(w, present, k, out);
  k = writeAgreementRows(w, present, keepAll, k, out);
  return writeHypothesisPairRows("TEMP3D", w, w.links3d,
                                 &CWindowLayout::link3dColumn, present, nullptr,
                                 k, out);
}

void writeBounds(const std::vector<char>& present, std::string& out) {
  for (int j = 0; j < static_cast<int>(present.size()); j++) {
    if (!present[j]) continue;
    out += "0 <= ";
    appendName(out, j);
    out += " <= 1 \n";
  }
}

// The pieces of a linking row "MasterConstr7: a3 + b3 <= 1\n", around its
// row number and its names.
constexpr std::string_view kMasterPrefix = "MasterConstr";
constexpr std::string_view kMasterColon = ": ";
constexpr std::string_view kMasterPlus = " + ";
constexpr std::string_view kMasterEnd = " <= 1\n";

size_t decimalDigits(int value) {
  char digits[16];
  return std::to_chars(digits, digits + sizeof digits, value).ptr - digits;
}

// Longest linking row of a window of numColumns columns: the row number at
// its widest, the nObj letter codes each with the widest column number.
size_t masterRowBound(int nObj, int numColumns) {
  const size_t persons = std::max(nObj, 0);
  size_t codes = 0;
  for (size_t s = 0; s < persons; s++) codes += varname[s].size();
  const size_t columnDigits = decimalDigits(std::max(numColumns - 1, 0));
  const size_t pluses = persons > 0 ? persons - 1 : 0;
  return kMasterPrefix.size() + kMaxRowDigits + kMasterColon.size() + codes +
         persons * columnDigits + pluses * kMasterPlus.size() +
         kMasterEnd.size();
}

// The linking rows, with the real names of every person: a row holds the
// same column of each subproblem, so it is not a per-person text.
int writeMasterRows(const std::vector<char>& present, int nObj, int k,
                    std::string& out) {
  const size_t rowBound =
      masterRowBound(nObj, static_cast<int>(present.size()));
  const size_t start = out.size();
  out.resize(start + rowBound * std::count(present.begin(), present.end(), 1));
  char* to = &out[start];
  const auto put = [&to](std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    to += text.size();
  };
  for (int j = 0; j < static_cast<int>(present.size()); j++) {
    if (!present[j]) continue;
    char digits[16];
    const std::string_view column(
        digits, std::to_chars(digits, digits + sizeof digits, j).ptr - digits);
    put(kMasterPrefix);
    to = std::to_chars(to, to + kMaxRowDigits, k++).ptr;
    put(kMasterColon);
    for (int s = 0; s < nObj; s++) {
      if (s > 0) put(kMasterPlus);
      put(varname[s]);
      put(column);
    }
    put(kMasterEnd);
  }
  out.resize(to - out.data());
  return k;
}

}  // namespace

// ---------------------------------------------------------------------------
// The window's files
// ---------------------------------------------------------------------------

namespace {

void writeText(std::ofstream& stream, const std::string& text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Composes the window's directory (WORK_DIR, else MAIN_DIR) + name in
// ofilename and opens it as a new file in place of any old one.
// On failure prints a line naming the path and returns false.
bool openForWriting(CSet& SET, const std::string& name, std::ofstream& stream,
                    std::string& path) {
  const char* dir = SET.WORK_DIR != nullptr ? SET.WORK_DIR : SET.MAIN_DIR;
  assert(dir != nullptr);
  const int length = std::snprintf(SET.ofilename, sizeof SET.ofilename, "%s%s",
                                   dir, name.c_str());
  if (length < 0 || length >= static_cast<int>(sizeof SET.ofilename)) {
    std::cout << dir << name << ": path longer than "
              << sizeof SET.ofilename - 1 << " characters" << std::endl;
    return false;
  }
  path = SET.ofilename;
  // The old file is removed rather than truncated: rewriting a truncated
  // file makes some file systems (ext4) flush it to disk on close, which
  // costs more than writing the whole window. A missing file is no error;
  // unlink leaves a directory of that name alone, so the open below fails.
  unlink(path.c_str());
  stream.open(path, std::ios::out | std::ios::trunc);
  if (!stream) {
    std::cout << path << ": cannot open for writing" << std::endl;
    return false;
  }
  return true;
}

bool closeChecked(std::ofstream& stream, const std::string& path) {
  stream.close();
  if (!stream) {
    std::cout << path << ": could not be written completely" << std::endl;
    return false;
  }
  return true;
}

bool writeGuideFile(CSet& SET) {
  std::string path;
  if (!openForWriting(SET, "guide_file", SET.guidefile, path)) return false;
  std::string text;
  appendInt(text, SET.nObj);
  text += '\n';
  for (int s = 0; s < SET.nObj; s++) {
    text += "subP_";
    appendInt(text, s);
    text += ".cplex\n";
  }
  text += "master.cplex\nmaster.cplex\n0.0\n";
  writeText(SET.guidefile, text);
  return closeChecked(SET.guidefile, path);
}

// The texts of a window that differ between persons only in the letter code
// and, for the subproblem file, in where its row numbers start; prepared
// once per code length in use.
class PersonTemplates {
 public:
  std::string objectiveLine;              ///< marked
  std::string subproblemFile;             ///< marked
  std::vector<LpTemplate> objectiveFor;   ///< by code length
  std::vector<LpTemplate> subproblemFor;  ///< by code length
};

PersonTemplates makePersonTemplates(const CWindowLayout& w,
                                    const WindowCosts& costs, int nObj,
                                    bool keepAll) {
  PersonTemplates t;
  t.objectiveLine = costs.objective + '\n';
  std::string& file = t.subproblemFile;
  file = "Minimize\nobjective: \n" + costs.objective + "\n\nSubject To \n";
  writeSubproblemRows(w, costs.present, keepAll, 0, file);
  file += "\nbounds \n";
  writeBounds(costs.present, file);
  file += "end\n";
  const size_t longest = varname[nObj - 1].size();
  t.objectiveFor.resize(longest + 1);
  t.subproblemFor.resize(longest + 1);
  for (size_t length = varname[0].size(); length <= longest; length++) {
    t.objectiveFor[length] = makeTemplate(t.objectiveLine, length);
    t.subproblemFor[length] = makeTemplate(t.subproblemFile, length);
  }
  return t;
}

// Subproblem s's whole file, its rows numbered from k on; its objective line
// also goes to the master. buffer is scratch, reused between persons.
bool writeSubproblemFile(CSet& SET, const PersonTemplates& t, int s, int& k,
                         std::string& buffer) {
  std::string path;
  std::string name = "subP_";
  appendInt(name, s);
  name += ".cplex";
  if (!openForWriting(SET, name, SET.subP, path)) return false;
  const std::string& code = varname[s];
  int noRows = 0;
  size_t length =
      expandTemplate(t.objectiveFor[code.size()], code, noRows, buffer);
  SET.masterP.write(buffer.data(), static_cast<std::streamsize>(length));
  length = expandTemplate(t.subproblemFor[code.size()], code, k, buffer);
  SET.subP.write(buffer.data(), static_cast<std::streamsize>(length));
  return closeChecked(SET.subP, path);
}

// Everything of the master after the objective lines: the linking rows
// (numbered on from k) and the bound of its one placeholder column.
void writeMasterTail(CSet& SET, const WindowCosts& costs, int k) {
  std::string text = "\nSubject To \n";
  writeMasterRows(costs.present, SET.nObj, k, text);
  text += "\nbounds \n 0 <= DUMMY <= 1\n\nend\n";
  writeText(SET.masterP, text);
}

}  // namespace

std::vector<int> CreateDWproblem(CSet& SET, int fr_ini, int fr_end, int iternum,
                                 CWindowLayout* layout) {
  if (SET.nObj < 1 || SET.nObj > static_cast<int>(varname.size())) {
    std::cout << "nObj = " << SET.nObj << ": between 1 and " << varname.size()
              << " persons can be named" << std::endl;
    return {};
  }
  int k = 0;
  std::string masterPath;
  if (!openForWriting(SET, "master.cplex", SET.masterP, masterPath)) return {};
  writeText(SET.masterP, "Minimize\nobjective: ");
  bool ok = writeGuideFile(SET);
  if (iternum == 0) Create3DPossibilitiesMultiPeople(SET, fr_ini, fr_end);
  const CWindowLayout w = BuildWindowLayout(SET, fr_ini, fr_end);
  const WindowCosts costs = computeWindowCosts(SET, w);
  const PersonTemplates templates =
      makePersonTemplates(w, costs, SET.nObj, SET.keepFloorColumns);
  std::string buffer;
  for (int s = 0; ok && s < SET.nObj; s++) {
    ok = writeSubproblemFile(SET, templates, s, k, buffer);
  }
  writeMasterTail(SET, costs, k);
  ok = closeChecked(SET.masterP, masterPath) && ok;
  // Stays: CreateObjectiveFunction appends to the list, so it must be empty.
  NOTERASED.clear();
  if (!ok) return {};
  if (layout != nullptr) *layout = w;
  return w.Ncols;
}

// ---------------------------------------------------------------------------
// Solution reader and identity assignment
// ---------------------------------------------------------------------------

namespace {

// A value counts as 0 up to, and as 1 from, one machine epsilon away; the
// solver writes six decimals, so an answer that rounds to 1 reads as 1.
const double kSolutionEpsilon = std::numeric_limits<double>::epsilon();
const char kWrongClassMessage[] = "Wrong class for TEMP matching!!!!!";

std::string columnName(int s, int j) { return varname[s] + std::to_string(j); }

// A value token of the solution file: a finite decimal number and nothing
// else. A solver that broke down may write "nan"; that is no answer.
bool parseSolutionValue(const std::string& token, double* value) {
  char* end = nullptr;
  const double v = std::strtod(token.c_str(), &end);
  if (end == token.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// The reader's lists by column name, built once per solution read. A name
// stands for its first entry, the one LookforVar finds, so a name listed
// twice reads as before. The labelling marks the entries it looks up, and
// WriteToLP drops them from its caller's lists at the end: no name is
// looked up twice, so dropping them then gives the lists that dropping each
// as it was found gave.
class SolutionLookup {
 public:
  SolutionLookup(const std::vector<std::string>& names,
                 const std::vector<double>& solu)
      : solu_(solu), looked_(names.size(), 0) {
    first_.reserve(names.size());
    for (size_t i = 0; i < names.size(); i++) {
      first_.emplace(names[i], static_cast<int>(i));
    }
  }
  // Entry of column j of subproblem s, or -1 when the lists do not name it.
  int find(int s, int j) const {
    const auto found = first_.find(columnName(s, j));
    return found == first_.end() ? -1 : found->second;
  }
  double value(int i) const { return solu_[i]; }
  // True when column j of subproblem s has the value 1 (or -1).
  bool isChosen(int s, int j) const {
    const int i = find(s, j);
    return i >= 0 && std::fabs(solu_[i]) == 1.0;
  }
  void markLooked(int i) { looked_[i] = 1; }
  // Removes the looked-up entries from the lists the lookup was built on.
  void dropLooked(std::vector<std::string>& names,
                  std::vector<double>& solu) const {
    size_t kept = 0;
    for (size_t i = 0; i < names.size(); i++) {
      if (looked_[i]) continue;
      if (kept != i) {
        names[kept] = std::move(names[i]);
        solu[kept] = solu[i];
      }
      kept++;
    }
    names.resize(kept);
    solu.resize(kept);
  }

 private:
  std::unordered_map<std::string, int> first_;
  const std::vector<double>& solu_;
  std::vector<char> looked_;
};

CData& detectionAt(CSet& SET, const CDetectionRef& d) {
  return SET.frames[d.frame].cam[d.cam].objects2d[d.index];
}

int newLabel(CSet& SET) { return ++SET.usedColors; }

// Per camera: the frames of the chosen IN and OUT columns and the label the
// IN detection already carries; -1 where there is none.
class PersonTracks {
 public:
  std::vector<int> enterFrame, leaveFrame, oldclass;
  bool hasTrack(int c) const {
    return enterFrame[c] >= 0 && leaveFrame[c] >= 0;
  }
  // The test by which two cameras' tracks count as one person.
  bool overlap(int c, int c2) const {
    return enterFrame[c] < leaveFrame[c2] || leaveFrame[c] > enterFrame[c2];
  }
};

PersonTracks findTracks(CSet& SET, const CWindowLayout& w, int nobj,
                        const SolutionLookup& lookup) {
  PersonTracks t;
  t.enterFrame.assign(SET.nCam, -1);
  t.leaveFrame.assign(SET.nCam, -1);
  t.oldclass.assign(SET.nCam, -1);
  for (int d = 0; d < w.numDetections(); d++) {
    const CDetectionRef& ref = w.detections[d];
    if (lookup.isChosen(nobj, w.inColumn(d))) {
      t.enterFrame[ref.cam] = ref.frame;
      const int label = detectionAt(SET, ref).autoclass;
      if (label >= 0) t.oldclass[ref.cam] = label;
    }
  }
  for (int d = 0; d < w.numDetections(); d++) {
    if (lookup.isChosen(nobj, w.outColumn(d))) {
      t.leaveFrame[w.detections[d].cam] = w.detections[d].frame;
    }
  }
  return t;
}

// A person nobody carried over: camera 0 opens a label, every later camera
// with a track takes the label of an earlier camera whose track it meets,
// else a label of its own.
void labelNewPerson(CSet& SET, const PersonTracks& t,
                    std::vector<int>& ObjColors) {
  ObjColors[0] = newLabel(SET);
  for (int c = 1; c < SET.nCam; c++) {
    if (!t.hasTrack(c)) continue;
    for (int c2 = c - 1; c2 >= 0; c2--) {
      if (t.hasTrack(c2) && t.overlap(c, c2)) ObjColors[c] = ObjColors[c2];
    }
    if (ObjColors[c] == -1) ObjColors[c] = newLabel(SET);
  }
}

// A person whose track enters at a labelled detection: the largest carried
// label spreads to every camera whose track meets that camera's.
void labelContinuingPerson(CSet& SET, const PersonTracks& t,
                           std::vector<int>& ObjColors) {
  ObjColors = t.oldclass;
  int maxpos = 0;
  const int newclass = maxV(t.oldclass, maxpos);
  if (!t.hasTrack(maxpos)) return;
  for (int c = 0; c < SET.nCam; c++) {
    if (t.hasTrack(c) && t.overlap(maxpos, c)) ObjColors[c] = newclass;
    if (ObjColors[c] == -1) ObjColors[c] = newLabel(SET);
  }
}

// A label an earlier person of this window already took is replaced.
void avoidEarlierLabels(CSet& SET, const std::vector<int>& oldcolors,
                        std::vector<int>& ObjColors) {
  for (int c = 0; c < SET.nCam; c++) {
    for (int taken : oldcolors) {
      if (ObjColors[c] == taken) ObjColors[c] = newLabel(SET);
    }
  }
}

void clearFirstFrameIds(CSet& SET, int fr_ini) {
  for (CCamera& cam : SET.frames[fr_ini].cam) {
    for (CData& d : cam.objects2d) d.id = -1;
  }
}

// CheckEnterLeaveFrames on the window's one layout and lookup.
void chooseLabels(int nobj, CSet& SET, const CWindowLayout& w,
                  const SolutionLookup& lookup,
                  const std::vector<int>& oldcolors,
                  std::vector<int>& ObjColors) {
  const PersonTracks t = findTracks(SET, w, nobj, lookup);
  ObjColors.assign(SET.nCam, -1);
  const bool carried = std::any_of(t.oldclass.begin(), t.oldclass.end(),
                                   [](int label) { return label != -1; });
  if (carried) {
    labelContinuingPerson(SET, t, ObjColors);
  } else {
    labelNewPerson(SET, t, ObjColors);
  }
  avoidEarlierLabels(SET, oldcolors, ObjColors);
  clearFirstFrameIds(SET, w.fr_ini);
}

// Entry labels: the label of each camera goes onto the detection where the
// person's track enters it.
void labelEntries(CSet& SET, const CWindowLayout& w, int s,
                  const std::vector<int>& ObjColors, SolutionLookup& lookup) {
  for (int d = 0; d < w.numDetections(); d++) {
    const int i = lookup.find(s, w.inColumn(d));
    if (i < 0) continue;
    if (std::fabs(lookup.value(i)) == 1.0) {
      detectionAt(SET, w.detections[d]).autoclass =
          ObjColors[w.detections[d].cam];
    }
    lookup.markLooked(i);
  }
}

// Link labels: they travel along the chosen links in link order, which is
// source-major in frame order, so one pass carries a label to the end of its
// track. A link whose target is labelled already is passed over, and so is
// a link the lists do not name; one they name interpolates whatever its
// value.
void labelLinks(CSet& SET, const CWindowLayout& w, int s,
                SolutionLookup& lookup) {
  for (int l = 0; l < static_cast<int>(w.links.size()); l++) {
    const CLinkRef& link = w.links[l];
    const CDetectionRef u = w.detections[link.source];
    const CDetectionRef v = w.detections[link.target];
    if (detectionAt(SET, v).autoclass > -1) continue;
    const int i = lookup.find(s, w.linkColumn(l));
    if (i < 0) continue;
    if (lookup.value(i) == 1.0) {
      const int label = detectionAt(SET, u).autoclass;
      if (label < 0) std::cout << kWrongClassMessage << std::endl;
      detectionAt(SET, v).autoclass = label;
    }
    if (link.gap > 1)
      Interpolate(SET, u.frame, link.gap, u.index, v.index, u.cam);
    lookup.markLooked(i);
  }
}

// ---------------------------------------------------------------------------
// One label per person. Every detection a block owns gets the block's one
// label, on every camera. The label is the one the window before gave to
// most of the block's detections in the frames both windows share; a block
// that carries none takes a label that ended shortly before, close by on
// the ground, and else a new one.
// ---------------------------------------------------------------------------

// The detections block s owns (its STATIC column chosen), in detection
// order.
std::vector<int> ownedDetections(const CWindowLayout& w, int s,
                                 const SolutionLookup& lookup) {
  std::vector<int> owned;
  for (int d = 0; d < w.numDetections(); d++) {
    if (lookup.isChosen(s, w.staticColumn(d))) owned.push_back(d);
  }
  return owned;
}

// The label the window before gave to a detection of a frame both windows
// share, or -1.
int carriedLabel(const CSet& SET, const CDetectionRef& d) {
  const int f = d.frame - SET.carriedFirst;
  if (f < 0 || f >= static_cast<int>(SET.carriedLabels.size())) return -1;
  const std::vector<std::vector<int>>& frame = SET.carriedLabels[f];
  if (d.cam >= static_cast<int>(frame.size())) return -1;
  const std::vector<int>& cam = frame[d.cam];
  return d.index < static_cast<int>(cam.size()) ? cam[d.index] : -1;
}

// The first and last frame of a block's detections.
std::pair<int, int> frameSpan(const CWindowLayout& w,
                              const std::vector<int>& owned) {
  return {w.detections[owned.front()].frame, w.detections[owned.back()].frame};
}

// Each carried label goes to at most one block at a time, and each block
// takes at most one: pairs of many shared detections first; of pairs
// sharing as many, the earlier block, then the smaller label. Two blocks
// whose frames do not overlap may share a label: a person whose track
// leaves a camera and comes back into it later in the window needs a block
// for each stretch, since a block enters each camera once.
// Blocks labelled already in labels keep their label, which then counts as
// held over their frames.
std::vector<int> carryLabels(const CSet& SET, const CWindowLayout& w,
                             const std::vector<std::vector<int>>& owned,
                             std::vector<int> labels) {
  std::vector<std::array<int, 3>> votes;  // {-count, block, label}
  for (int s = 0; s < static_cast<int>(owned.size()); s++) {
    std::map<int, int> count;
    for (int d : owned[s]) {
      const int label = carriedLabel(SET, w.detections[d]);
      if (label >= 0) count[label]++;
    }
    for (const auto& [label, n] : count) votes.push_back({-n, s, label});
  }
  std::sort(votes.begin(), votes.end());
  std::map<int, std::vector<std::pair<int, int>>> held;  // label: spans
  for (int s = 0; s < static_cast<int>(owned.size()); s++) {
    if (labels[s] >= 0) held[labels[s]].push_back(frameSpan(w, owned[s]));
  }
  for (const auto& [n, s, label] : votes) {
    if (labels[s] >= 0) continue;
    const std::pair<int, int> span = frameSpan(w, owned[s]);
    std::vector<std::pair<int, int>>& spans = held[label];
    const bool overlaps = std::any_of(
        spans.begin(), spans.end(), [&](const std::pair<int, int>& o) {
          return o.first <= span.second && span.first <= o.second;
        });
    if (overlaps) continue;
    labels[s] = label;
    spans.push_back(span);
  }
  return labels;
}

// A mean ground position and the time it was seen at.
class GroundSpot {
 public:
  double x = 0, y = 0, n = 0, timet = 0;
  void add(const CData& ground, double t) {
    x += ground.x;
    y += ground.y;
    n += 1;
    timet = t;
  }
  double distance(const GroundSpot& o) const {
    return std::hypot(x / n - o.x / o.n, y / n - o.y / o.n);
  }
};

// The window before labels the frames both windows share by its own blocks,
// which may swap two close persons there; the labels of the frame before
// the window are final. A block starting in the window's first frame takes
// the label nearest to its first ground position in that frame, if it
// could have walked there at under half maxspeed3D and the match is clear:
// the next label is at least twice as far from the block, and the next
// block at least twice as far from the label. Other blocks stay -1.
std::vector<int> labelsByPosition(CSet& SET, const CWindowLayout& w,
                                  const std::vector<std::vector<int>>& owned) {
  std::vector<int> labels(owned.size(), -1);
  if (w.fr_ini < 1) return labels;
  std::map<int, GroundSpot> before;  // label: where, frame fr_ini - 1
  for (int c = 0; c < SET.nCam; c++) {
    const CCamera& cam = SET.frames[w.fr_ini - 1].cam[c];
    for (int i = 0; i < static_cast<int>(cam.objects2d.size()); i++) {
      const int label = cam.objects2d[i].autoclass;
      if (label >= 0)
        before[label].add(cam.objects3d[i], cam.objects2d[i].timet);
    }
  }
  std::vector<GroundSpot> first(owned.size());
  for (int s = 0; s < static_cast<int>(owned.size()); s++) {
    for (int d : owned[s]) {
      const CDetectionRef& r = w.detections[d];
      if (r.frame != w.fr_ini) break;
      first[s].add(SET.frames[r.frame].cam[r.cam].objects3d[r.index],
                   detectionAt(SET, r).timet);
    }
  }
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const auto nearest = [&](int s, int* label, double* second) {
    double best = kInf;
    *second = kInf;
    for (const auto& [l, spot] : before) {
      const double d = first[s].distance(spot);
      if (d < best) {
        *second = best;
        best = d;
        *label = l;
      } else if (d < *second) {
        *second = d;
      }
    }
    return best;
  };
  for (int s = 0; s < static_cast<int>(owned.size()); s++) {
    if (first[s].n == 0) continue;
    int label = -1;
    double second = kInf;
    const double d = nearest(s, &label, &second);
    if (label < 0) continue;
    const GroundSpot& spot = before[label];
    const double t = first[s].timet - spot.timet;
    if (!(t > 0) || d > SET.maxspeed3D / 2 * t || 2 * d > second) continue;
    bool clear = true;
    for (int o = 0; o < static_cast<int>(owned.size()) && clear; o++) {
      if (o != s && first[o].n > 0 && first[o].distance(spot) < 2 * d)
        clear = false;
    }
    if (clear) labels[s] = label;
  }
  return labels;
}

// A label that ended more than RecoverFrames frames before a block, but no
// more than twice that, may continue in it if it ended at most this many
// seconds before (6 frames at 5 per second; at 2 per second no more than
// RecoverFrames frames) and clearly: the next label within reach would
// have to walk at least twice as fast. A person whom no camera sees for a
// second would otherwise come back under a new label.
constexpr double kLateEndedSeconds = 1.2;
constexpr double kLateEndedClarity = 2;

// How many frames before a block endedLabelNearby looks for ended labels
// (RecoverFrames may be as large as an int holds).
int endedHorizon(const CSet& SET) {
  const int r = SET.RecoverFrames;
  if (!SET.lateEndedLabels) return r;
  return r > std::numeric_limits<int>::max() / 2
             ? std::numeric_limits<int>::max()
             : 2 * r;
}

// Where a label was last seen before a frame: the mean ground position of
// its detections in its latest labelled frame.
class LabelTrail {
 public:
  int frame = -1;
  double timet = 0, x = 0, y = 0;
};

// The labels of the frames before the window that endedLabelNearby looks
// back over (endedHorizon) and of the frames it shares with the window
// before, each at its latest frame.
std::map<int, LabelTrail> recentTrails(CSet& SET, const CWindowLayout& w) {
  std::map<int, std::array<double, 3>> sums;  // per label: x, y, count
  std::map<int, LabelTrail> trails;
  const int first = std::max(0, w.fr_ini - endedHorizon(SET));
  const int last =
      SET.carriedFirst + static_cast<int>(SET.carriedLabels.size()) - 1;
  for (int f = first; f <= std::max(last, w.fr_ini - 1); f++) {
    for (int c = 0; c < SET.nCam; c++) {
      const CCamera& cam = SET.frames[f].cam[c];
      for (int i = 0; i < static_cast<int>(cam.objects2d.size()); i++) {
        const int label = f < w.fr_ini
                              ? cam.objects2d[i].autoclass
                              : carriedLabel(SET, CDetectionRef{f, c, i});
        if (label < 0) continue;
        LabelTrail& t = trails[label];
        std::array<double, 3>& sum = sums[label];
        if (t.frame < f) sum = {0, 0, 0};
        t.frame = f;
        t.timet = cam.objects2d[i].timet;
        sum[0] += cam.objects3d[i].x;
        sum[1] += cam.objects3d[i].y;
        sum[2] += 1;
      }
    }
  }
  for (auto& [label, t] : trails) {
    t.x = sums[label][0] / sums[label][2];
    t.y = sums[label][1] / sums[label][2];
  }
  return trails;
}

// The ground distance, as a share of LIM3DERROR, that the continuation of
// an ended label allows on top of the walk: a quarter, half the distance
// within which the model rewards two cameras' ground positions as one
// person.
constexpr double kEndedScatter = 0.25;

// A block that carries no label continues one that ended before its first
// frame, no more than RecoverFrames frames before, if that label could have
// walked to the block's first ground position at under half maxspeed3D
// (the speed at which a 3D link is as likely as not) once the distance is
// taken less kEndedScatter; of several, the slowest, then the smallest
// label. Without that allowance a person whom one camera alone saw last
// and another alone sees first, a frame later, takes a new label whenever
// the two cameras' ground errors add up to more than the step. For a label
// that ended longer ago, see kLateEndedSeconds.
int endedLabelNearby(CSet& SET, const CWindowLayout& w,
                     const std::vector<int>& owned,
                     const std::map<int, LabelTrail>& trails,
                     const std::set<int>& taken) {
  if (owned.empty()) return -1;
  const CDetectionRef& start = w.detections[owned.front()];
  double x = 0, y = 0, n = 0, timet = 0;
  for (int d : owned) {
    const CDetectionRef& r = w.detections[d];
    if (r.frame != start.frame) break;
    const CData& p = SET.frames[r.frame].cam[r.cam].objects3d[r.index];
    x += p.x;
    y += p.y;
    n += 1;
    timet = detectionAt(SET, r).timet;
  }
  x /= n;
  y /= n;
  const double scatter = SET.endedScatter ? kEndedScatter * LIM3DERROR : 0;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  int best = -1;     // the slowest that ended within RecoverFrames
  int longAgo = -1;  // the slowest of all, when it ended before those
  double bestSpeed = kInf, slowest = kInf, second = kInf;
  for (const auto& [label, t] : trails) {
    const int gap = start.frame - t.frame;
    if (taken.count(label) || gap <= 0 || gap > endedHorizon(SET) ||
        !(timet > t.timet))
      continue;
    const double dt = timet - t.timet;
    if (gap > SET.RecoverFrames && dt > kLateEndedSeconds) continue;
    const double distance = std::hypot(x - t.x, y - t.y);
    if (std::max(0.0, distance - scatter) / dt > SET.maxspeed3D / 2) continue;
    const double speed = distance / dt;
    if (gap <= SET.RecoverFrames && speed < bestSpeed) {
      best = label;
      bestSpeed = speed;
    }
    if (speed < slowest) {
      second = slowest;
      longAgo = gap > SET.RecoverFrames ? label : -1;
      slowest = speed;
    } else if (speed < second) {
      second = speed;
    }
  }
  return longAgo >= 0 && second >= kLateEndedClarity * slowest ? longAgo : best;
}

// ---------------------------------------------------------------------------
// Labels through an encounter. Where two persons walk within LIM3DERROR / 2
// of each other (the distance below which the model rewards two ground
// positions as one person), neither the window's blocks nor the labels of
// the frames they share with the window before tell them apart: the labels
// then follow whichever block the solver happened to choose, and two
// persons leave the encounter with each other's label. Where both have
// walked apart again, the way each was going before it tells them apart:
// the labels' last clear stretch before the window, carried on at its
// speed, meets the blocks' first clear stretch in the window.
// ---------------------------------------------------------------------------

// Frames before the window whose labels the motion check reads: long
// enough to reach back over an encounter of two seconds at 5 frames per
// second.
constexpr int kMotionHistory = 10;
// Frames over which a speed is taken: over one frame the scatter of the
// ground positions (about 0.15 m each) is of the size of a step.
constexpr int kSpeedFrames = 3;
// The labels of two blocks are exchanged only when the exchange meets the
// motion this many times better than the carried labels do: a margin for
// the scatter of the positions, small because the carried labels are the
// solver's coin toss here, not evidence (1.5 and 2 left most swaps of the
// synthetic scenes in place).
constexpr double kMotionClarity = 1.2;

// Per frame, where some detections are on the ground and when.
using GroundTrack = std::map<int, GroundSpot>;

// The tracks of the labels the frames before the window end with.
std::map<int, GroundTrack> labelTracks(const CSet& SET, int fr_ini) {
  std::map<int, GroundTrack> tracks;
  for (int f = std::max(0, fr_ini - kMotionHistory); f < fr_ini; f++) {
    for (const CCamera& cam : SET.frames[f].cam) {
      for (size_t i = 0; i < cam.objects2d.size(); i++) {
        const int label = cam.objects2d[i].autoclass;
        if (label >= 0)
          tracks[label][f].add(cam.objects3d[i], cam.objects2d[i].timet);
      }
    }
  }
  return tracks;
}

GroundTrack blockTrack(CSet& SET, const CWindowLayout& w,
                       const std::vector<int>& owned) {
  GroundTrack track;
  for (int d : owned) {
    const CDetectionRef& r = w.detections[d];
    track[r.frame].add(SET.frames[r.frame].cam[r.cam].objects3d[r.index],
                       detectionAt(SET, r).timet);
  }
  return track;
}

// True when track `other` is not within reach of `track` in frame f:
// there, the position of `track` is its own.
bool clearAt(const GroundTrack& track, const GroundTrack& other, int f,
             double reach) {
  const auto at = other.find(f);
  return at == other.end() || at->second.distance(track.at(f)) >= reach;
}

// Where a track is clear of another, and how fast it goes there.
class ClearMotion {
 public:
  int frame = -1;
  double x = 0, y = 0, vx = 0, vy = 0, timet = 0;
};

// The motion of `track` at its latest frame clear of `other` (last) or its
// first one, its speed over up to kSpeedFrames frames of clear positions
// further away from the window's first frame; frame -1 when there are not
// two such frames.
ClearMotion clearMotion(const GroundTrack& track, const GroundTrack& other,
                        double reach, bool last) {
  ClearMotion m;
  std::vector<int> clear;
  for (const auto& [f, spot] : track) {
    if (clearAt(track, other, f, reach)) clear.push_back(f);
  }
  if (last) std::reverse(clear.begin(), clear.end());
  int far = -1;
  for (size_t k = 1; k < clear.size(); k++) {
    if (std::abs(clear[k] - clear[0]) > kSpeedFrames) break;
    far = clear[k];
  }
  if (far < 0) return m;
  const GroundSpot& a = track.at(clear[0]);
  const GroundSpot& b = track.at(far);
  const double dt = b.timet - a.timet;
  if (!(dt != 0)) return m;
  m.frame = clear[0];
  m.x = a.x / a.n;
  m.y = a.y / a.n;
  m.timet = a.timet;
  m.vx = (b.x / b.n - m.x) / dt;
  m.vy = (b.y / b.n - m.y) / dt;
  return m;
}

// How far label motion `from` carried on at its speed misses block motion
// `to`, and the block's carried back misses the label: the mean of the two.
double motionMiss(const ClearMotion& from, const ClearMotion& to) {
  const double dt = to.timet - from.timet;
  const double ahead =
      std::hypot(from.x + from.vx * dt - to.x, from.y + from.vy * dt - to.y);
  const double back =
      std::hypot(to.x - to.vx * dt - from.x, to.y - to.vy * dt - from.y);
  return (ahead + back) / 2;
}

// True when the two tracks came within reach of each other in some frame
// from `first` to `last`: the labels in the frames before the window, the
// blocks from its first frame on.
bool metBetween(const GroundTrack& labelA, const GroundTrack& labelB,
                const GroundTrack& blockA, const GroundTrack& blockB, int first,
                int last, int fr_ini, double reach) {
  for (int f = first; f <= last; f++) {
    const GroundTrack& a = f < fr_ini ? labelA : blockA;
    const GroundTrack& b = f < fr_ini ? labelB : blockB;
    const auto pa = a.find(f), pb = b.find(f);
    if (pa != a.end() && pb != b.end() &&
        pa->second.distance(pb->second) < reach)
      return true;
  }
  return false;
}

// The exchange of labels of blocks s and t that the motion asks for, as
// {swap - keep, s, t} (negative), or a gain of 0 when it asks for none: the
// labels met (within reach in some frame between their last frames clear
// of each other before the window and their blocks' first ones in it) and
// the motion before meets the blocks the other way round clearly better
// (kMotionClarity).
std::tuple<double, int, int> motionSwap(const GroundTrack& labelS,
                                        const GroundTrack& labelT,
                                        const GroundTrack& blockS,
                                        const GroundTrack& blockT, int s, int t,
                                        int fr_ini, double reach) {
  const std::tuple<double, int, int> none{0, s, t};
  const ClearMotion a = clearMotion(labelS, labelT, reach, true);
  const ClearMotion b = clearMotion(labelT, labelS, reach, true);
  const ClearMotion ms = clearMotion(blockS, blockT, reach, false);
  const ClearMotion mt = clearMotion(blockT, blockS, reach, false);
  if (a.frame < 0 || b.frame < 0 || ms.frame < 0 || mt.frame < 0) return none;
  if (!metBetween(labelS, labelT, blockS, blockT, std::min(a.frame, b.frame),
                  std::max(ms.frame, mt.frame), fr_ini, reach))
    return none;
  const double keep = motionMiss(a, ms) + motionMiss(b, mt);
  const double swap = motionMiss(a, mt) + motionMiss(b, ms);
  return kMotionClarity * swap < keep ? std::make_tuple(swap - keep, s, t)
                                      : none;
}

// Exchanges labels of blocks pair by pair, the largest gain first, as
// motionSwap asks, until it asks for none: three persons who met need two
// exchanges. A label held by two blocks stays. Each pass exchanges a pair
// the one before did not ask for, and the passes are bounded by the blocks.
std::vector<int> labelsThroughEncounters(
    CSet& SET, const CWindowLayout& w,
    const std::vector<std::vector<int>>& owned, std::vector<int> labels) {
  const double reach = LIM3DERROR / 2;
  const std::map<int, GroundTrack> before = labelTracks(SET, w.fr_ini);
  std::map<int, int> holders;
  for (int label : labels) holders[label]++;
  std::map<int, GroundTrack> blocks;
  for (int s = 0; s < static_cast<int>(owned.size()); s++) {
    const int label = labels[s];
    if (owned[s].empty() || label < 0 || holders[label] > 1 ||
        !before.count(label))
      continue;
    blocks[s] = blockTrack(SET, w, owned[s]);
  }
  for (size_t pass = 0; pass < blocks.size(); pass++) {
    std::tuple<double, int, int> best{0, -1, -1};
    for (const auto& [s, blockS] : blocks) {
      for (const auto& [t, blockT] : blocks) {
        if (t <= s) continue;
        best = std::min(
            best, motionSwap(before.at(labels[s]), before.at(labels[t]), blockS,
                             blockT, s, t, w.fr_ini, reach));
      }
    }
    if (!(std::get<0>(best) < 0)) break;
    std::swap(labels[std::get<1>(best)], labels[std::get<2>(best)]);
  }
  return labels;
}

// ---------------------------------------------------------------------------
// Blocks through a crossing. Two persons whose paths cross come within a
// few tens of centimetres of each other, where the model rewards either
// pairing of their detections about alike: its 3D links price the length
// of a step, not its direction, so a block may follow one person up to the
// crossing and the other after it, inside the window as well as across its
// first frame. The way each person was going tells them apart: where two
// blocks came within LIM3DERROR / 2 of each other, the motion of each up
// to a frame, carried on at its speed, meets the other's positions in the
// next kTailHorizon seconds clearly better than its own, the two exchange
// everything from that frame on: their labels at the window's first frame
// (the frames before it are the labels' own), their detections later.
// ---------------------------------------------------------------------------

// How far ahead the motion before a frame is carried on, in seconds: two
// frames at 5 per second, one at 2, where people turn within a second.
constexpr double kTailHorizon = 0.45;
// The latest position before a frame that the motion starts from may lie
// this many frames before it (one missed frame).
constexpr int kTailGap = 2;

// The motion of track up to frame k: its position at its latest frame
// before k (at most kTailGap before) and its speed from its first frame at
// most kSpeedFrames before that; frame -1 when there are not two such.
ClearMotion motionBefore(const GroundTrack& track, int k) {
  ClearMotion m;
  const auto next = track.lower_bound(k);
  if (next == track.begin()) return m;
  const auto last = std::prev(next);
  const auto from = track.lower_bound(last->first - kSpeedFrames);
  if (k - last->first > kTailGap || from == last) return m;
  const GroundSpot& a = from->second;
  const GroundSpot& b = last->second;
  const double dt = b.timet - a.timet;
  if (!(dt > 0)) return m;
  m.frame = last->first;
  m.x = b.x / b.n;
  m.y = b.y / b.n;
  m.timet = b.timet;
  m.vx = (m.x - a.x / a.n) / dt;
  m.vy = (m.y - a.y / a.n) / dt;
  return m;
}

// The mean distance from motion m carried on at its speed to the
// positions of track from frame k on, over the first of them and those
// within horizon seconds of m; infinity when track has none.
double missAhead(const ClearMotion& m, const GroundTrack& track, int k,
                 double horizon) {
  double sum = 0;
  int n = 0;
  for (auto it = track.lower_bound(k); it != track.end(); ++it) {
    const GroundSpot& spot = it->second;
    const double dt = spot.timet - m.timet;
    if (n > 0 && dt > horizon) break;
    sum += std::hypot(m.x + m.vx * dt - spot.x / spot.n,
                      m.y + m.vy * dt - spot.y / spot.n);
    n++;
  }
  return n > 0 ? sum / n : std::numeric_limits<double>::infinity();
}

// True when the two tracks lie within reach of each other in frame k - 1
// or k.
bool closeAround(const GroundTrack& a, const GroundTrack& b, int k,
                 double reach) {
  for (int f = k - 1; f <= k; f++) {
    const auto pa = a.find(f), pb = b.find(f);
    if (pa != a.end() && pb != b.end() &&
        pa->second.distance(pb->second) < reach)
      return true;
  }
  return false;
}

// The gain in metres of exchanging the tracks of s and t from frame k on
// (positive), 0 when the motion does not ask for it clearly: the exchange
// must meet the positions kMotionClarity times better, the margin of the
// exchange of labels. Two persons walking side by side, whom the motion
// cannot tell apart, then keep the pairing the solver chose.
double tailGain(const GroundTrack& s, const GroundTrack& t, int k,
                double reach) {
  if (!closeAround(s, t, k, reach)) return 0;
  const ClearMotion ms = motionBefore(s, k);
  const ClearMotion mt = motionBefore(t, k);
  if (ms.frame < 0 || mt.frame < 0) return 0;
  const double keep =
      missAhead(ms, s, k, kTailHorizon) + missAhead(mt, t, k, kTailHorizon);
  const double swap =
      missAhead(ms, t, k, kTailHorizon) + missAhead(mt, s, k, kTailHorizon);
  if (!std::isfinite(keep) || !std::isfinite(swap)) return 0;
  return kMotionClarity * swap < keep ? keep - swap : 0;
}

// What block tracks are made of: the track of the block's label before
// the window, when the block alone holds it, and the block's own frames.
class BlockTails {
 public:
  std::vector<GroundTrack> tracks;  ///< [block]
  std::vector<char> labelled;       ///< [block]: tracks holds the label's
};

BlockTails blockTails(CSet& SET, const CWindowLayout& w,
                      const std::vector<std::vector<int>>& owned,
                      const std::vector<int>& labels) {
  const std::map<int, GroundTrack> before = labelTracks(SET, w.fr_ini);
  std::map<int, int> holders;
  for (int s = 0; s < static_cast<int>(owned.size()); s++) {
    if (!owned[s].empty()) holders[labels[s]]++;
  }
  BlockTails b;
  b.tracks.resize(owned.size());
  b.labelled.assign(owned.size(), 0);
  for (int s = 0; s < static_cast<int>(owned.size()); s++) {
    if (owned[s].empty()) continue;
    const auto label = before.find(labels[s]);
    if (labels[s] >= 0 && holders[labels[s]] == 1 && label != before.end()) {
      b.tracks[s] = label->second;
      b.labelled[s] = 1;
    }
    for (const auto& [f, spot] : blockTrack(SET, w, owned[s]))
      b.tracks[s][f] = spot;
  }
  return b;
}

// Blocks s and t exchange everything from frame k on: the labels when k
// is the window's first frame, else the detections of frames k and later.
void exchangeTails(const CWindowLayout& w, int s, int t, int k,
                   std::vector<std::vector<int>>& owned,
                   std::vector<int>& labels, BlockTails& b) {
  if (k == w.fr_ini) {
    std::swap(labels[s], labels[t]);
  } else {
    const auto split = [&](int block) {
      return std::partition_point(
          owned[block].begin(), owned[block].end(),
          [&](int d) { return w.detections[d].frame < k; });
    };
    std::vector<int> s2(owned[s].begin(), split(s));
    std::vector<int> t2(owned[t].begin(), split(t));
    s2.insert(s2.end(), split(t), owned[t].end());
    t2.insert(t2.end(), split(s), owned[s].end());
    owned[s] = std::move(s2);
    owned[t] = std::move(t2);
  }
  GroundTrack& a = b.tracks[s];
  GroundTrack& c = b.tracks[t];
  GroundTrack tailA(a.lower_bound(k), a.end());
  GroundTrack tailC(c.lower_bound(k), c.end());
  a.erase(a.lower_bound(k), a.end());
  c.erase(c.lower_bound(k), c.end());
  a.insert(tailC.begin(), tailC.end());
  c.insert(tailA.begin(), tailA.end());
}

// The exchanges frame by frame from the window's first, the largest gain
// first, until the motion asks for none at that frame. At the first frame
// only blocks whose tracks hold their labels' take part. Every exchange
// at a frame lowers the sum of the misses there, so the loop ends.
void tailsThroughCrossings(CSet& SET, const CWindowLayout& w,
                           std::vector<std::vector<int>>& owned,
                           std::vector<int>& labels) {
  const double reach = LIM3DERROR / 2;
  BlockTails b = blockTails(SET, w, owned, labels);
  const int blocks = static_cast<int>(owned.size());
  for (int k = w.fr_ini; k <= w.fr_end; k++) {
    for (int round = 0; round < blocks * blocks; round++) {
      std::tuple<double, int, int> best{0, -1, -1};
      for (int s = 0; s < blocks; s++) {
        for (int t = s + 1; t < blocks; t++) {
          if (owned[s].empty() || owned[t].empty()) continue;
          if (k == w.fr_ini && !(b.labelled[s] && b.labelled[t])) continue;
          const double gain = tailGain(b.tracks[s], b.tracks[t], k, reach);
          if (gain > std::get<0>(best)) best = {gain, s, t};
        }
      }
      if (std::get<1>(best) < 0) break;
      exchangeTails(w, std::get<1>(best), std::get<2>(best), k, owned, labels,
                    b);
    }
  }
}

// ---------------------------------------------------------------------------
// One-frame swaps in a camera. Two persons side by side, a few tens of
// centimetres apart, pass each other in the image of a camera that looks
// along the line between them; there their detections of a frame lie a few
// pixels apart and their ground positions within the ground noise of each
// other, so the answer may pair that camera's detection of one with the
// neighbour's block in that frame alone, and one label then lies on both
// persons. The image track of each label in that camera tells them apart:
// its position halfway between its detections of the frame before and the
// frame after (the frame before the window is final) is where its
// detection of the frame between should be. Where giving two labels each
// other's detection of a frame, or giving a label's detection to a label
// that has none in that frame, fits those positions kSwapClarity times
// better, the detections change labels, unless that takes them away on the
// ground from the labels' detections of the other cameras in that frame:
// by more than LIM3DERROR / 2 in all, the distance below which the model
// takes two ground positions for one person. At 2 frames per second a
// person walks half a metre from frame to frame and the image tracks of
// two persons metres apart may seem to cross; the ground then says no.
// ---------------------------------------------------------------------------

// The exchange must fit the image tracks this many times better than the
// labels as they stand: two persons whose detections overlap in the image
// fit either way about alike and keep their blocks' labels.
constexpr double kSwapClarity = 1.5;

// Of each frame from the one before the window to its last, in one camera:
// for every label, the index of its one detection (created records left
// out), or -1 when it has several there.
using FrameLabels = std::map<int, int>;

std::vector<FrameLabels> cameraLabels(const CSet& SET, int first, int last,
                                      int c) {
  std::vector<FrameLabels> frames;
  for (int f = first; f <= last; f++) {
    FrameLabels& labels = frames.emplace_back();
    const std::vector<CData>& list = SET.frames[f].cam[c].objects2d;
    for (int i = 0; i < static_cast<int>(list.size()); i++) {
      if (list[i].created || list[i].autoclass < 0) continue;
      const auto [at, fresh] = labels.emplace(list[i].autoclass, i);
      if (!fresh) at->second = -1;
    }
  }
  return frames;
}

// One change of labels in one frame of a camera: the detection of label a
// goes to label b and, for an exchange, b's to a.
class OneFrameMend {
 public:
  double gain = 0;  ///< pixels of misfit the change removes
  int k = -1;       ///< the frame, as an index of the camera's FrameLabels
  int a = -1, b = -1;
  bool exchange = false;
};

class CameraTrack {
 public:
  const CSet& SET;
  int first, c;
  const std::vector<FrameLabels>& frames;
  const CData& at(int k, int i) const {
    return SET.frames[first + k].cam[c].objects2d[i];
  }
  // Where label l's detection of frame k should be, between its
  // detections of frames k - 1 and k + 1; false when it lacks one of them
  // or they lie further apart than a link could reach (maxspeed): the
  // label then changed person between them, and halfway means nothing.
  bool expected(int k, int l, double* x, double* y) const {
    const auto before = frames[k - 1].find(l), after = frames[k + 1].find(l);
    if (before == frames[k - 1].end() || after == frames[k + 1].end() ||
        before->second < 0 || after->second < 0)
      return false;
    const CData& u = at(k - 1, before->second);
    const CData& v = at(k + 1, after->second);
    const double T = v.timet - u.timet;
    if (!(std::hypot(v.x - u.x, v.y - u.y) <= SET.maxspeed * T)) return false;
    const double s = T > 0 ? (frameTime(k) - u.timet) / T : 0.5;
    *x = u.x + (v.x - u.x) * s;
    *y = u.y + (v.y - u.y) * s;
    return true;
  }
  double frameTime(int k) const {
    const std::vector<CData>& list = SET.frames[first + k].cam[c].objects2d;
    return list.empty() ? 0 : list[0].timet;
  }
  // How far detection i of frame k lies from where label l expects it.
  double miss(int k, int i, double x, double y) const {
    return std::hypot(at(k, i).x - x, at(k, i).y - y);
  }
  // How far the ground position of detection i of frame k lies from the
  // mean of label l's detections of the other cameras there; 0 when the
  // other cameras do not see l.
  double groundMiss(int k, int i, int l) const {
    double x = 0, y = 0, n = 0;
    const CFrame& frame = SET.frames[first + k];
    for (int c2 = 0; c2 < static_cast<int>(frame.cam.size()); c2++) {
      if (c2 == c) continue;
      const CCamera& cam = frame.cam[c2];
      for (size_t r = 0; r < cam.objects2d.size(); r++) {
        if (cam.objects2d[r].created || cam.objects2d[r].autoclass != l)
          continue;
        x += cam.objects3d[r].x;
        y += cam.objects3d[r].y;
        n += 1;
      }
    }
    if (n == 0) return 0;
    const CData& g = frame.cam[c].objects3d[i];
    return std::hypot(g.x - x / n, g.y - y / n);
  }
};

// Misfits of labels a and b in frame k as they stand (detection i with a,
// j with b; j -1 when b has none there) and after the change: in pixels
// from the image tracks, in world units from the other cameras' ground
// positions; false when the image tracks do not place both labels.
class Fit {
 public:
  double keep = 0, change = 0;
  double groundKeep = 0, groundChange = 0;
};

bool fitOf(const CameraTrack& t, int k, int a, int i, int b, int j, Fit* fit) {
  double ax, ay, bx, by;
  if (!t.expected(k, a, &ax, &ay) || !t.expected(k, b, &bx, &by)) return false;
  fit->keep = t.miss(k, i, ax, ay);
  fit->change = t.miss(k, i, bx, by);
  fit->groundKeep = t.groundMiss(k, i, a);
  fit->groundChange = t.groundMiss(k, i, b);
  if (j >= 0) {
    fit->keep += t.miss(k, j, bx, by);
    fit->change += t.miss(k, j, ax, ay);
    fit->groundKeep += t.groundMiss(k, j, b);
    fit->groundChange += t.groundMiss(k, j, a);
  }
  return true;
}

// The change of frame k that fits the image tracks best, clearly better
// than the labels as they stand; gain 0 when there is none.
OneFrameMend bestMendAt(const CameraTrack& t, int k) {
  OneFrameMend best;
  const FrameLabels& now = t.frames[k];
  for (const auto& [a, i] : now) {
    if (i < 0) continue;
    for (const auto& entry : t.frames[k - 1]) {
      const int b = entry.first;
      const auto held = now.find(b);
      if (b == a || (held != now.end() && (held->second < 0 || b < a)))
        continue;  // each pair once
      const int j = held != now.end() ? held->second : -1;
      Fit fit;
      if (!fitOf(t, k, a, i, b, j, &fit) ||
          !(kSwapClarity * fit.change < fit.keep))
        continue;
      if (fit.groundChange > fit.groundKeep + LIM3DERROR / 2) continue;
      if (fit.keep - fit.change > best.gain) {
        best.gain = fit.keep - fit.change;
        best.k = k;
        best.a = a;
        best.b = b;
        best.exchange = j >= 0;
      }
    }
  }
  return best;
}

// Makes the change in SET and in the camera's FrameLabels. A label that
// takes a detection in a frame its link skipped drops the record that
// interpolation made for it there.
void applyMend(CSet& SET, int first, int c, const OneFrameMend& m,
               std::vector<FrameLabels>& frames) {
  FrameLabels& now = frames[m.k];
  std::vector<CData>& list = SET.frames[first + m.k].cam[c].objects2d;
  const int i = now.at(m.a);
  if (m.exchange) {
    const int j = now.at(m.b);
    std::swap(list[i].autoclass, list[j].autoclass);
    now[m.a] = j;
    now[m.b] = i;
    return;
  }
  list[i].autoclass = m.b;
  now.erase(m.a);
  now[m.b] = i;
  std::vector<CData>& world = SET.frames[first + m.k].cam[c].objects3d;
  for (size_t r = list.size(); r-- > 0;) {
    if (list[r].created && list[r].autoclass == m.b) {
      list.erase(list.begin() + r);
      world.erase(world.begin() + r);
    }
  }
}

// The changes camera by camera, the largest gain first, in the frames from
// the window's first to the one before its last (the last has no frame
// after it here; the next window labels it again). The rounds are bounded
// by the camera's labelled detections: each change could in principle undo
// part of one before it.
void mendOneFrameSwaps(CSet& SET, const CWindowLayout& w) {
  const int first = std::max(0, w.fr_ini - 1);
  for (int c = 0; c < SET.nCam; c++) {
    std::vector<FrameLabels> frames = cameraLabels(SET, first, w.fr_end, c);
    const CameraTrack t{SET, first, c, frames};
    size_t rounds = 0;
    for (const FrameLabels& f : frames) rounds += f.size();
    for (; rounds > 0; rounds--) {
      OneFrameMend best;
      for (int f = std::max(w.fr_ini, first + 1); f < w.fr_end; f++) {
        const OneFrameMend m = bestMendAt(t, f - first);
        if (m.gain > best.gain) best = m;
      }
      if (best.k < 0) break;
      applyMend(SET, first, c, best, frames);
    }
  }
}

// Links that skip frames get their interpolated detections, which take the
// label of the link's source.
void interpolateChosenLinks(CSet& SET, const CWindowLayout& w, int s,
                            const SolutionLookup& lookup) {
  for (int l = 0; l < static_cast<int>(w.links.size()); l++) {
    const CLinkRef& link = w.links[l];
    if (link.gap < 2 || !lookup.isChosen(s, w.linkColumn(l))) continue;
    const CDetectionRef u = w.detections[link.source];
    const CDetectionRef v = w.detections[link.target];
    Interpolate(SET, u.frame, link.gap, u.index, v.index, u.cam);
  }
}

// The blocks of the window that ended before block s begins, as trails
// that s may continue (into *trails, each at its block's last frame); the
// labels that s may not take, those of the blocks still going when it
// begins, are returned. The solver may end one person's block and start
// another for the same person a frame later, where the cameras that see
// the person change: seen on a person alone on the ground, whose block
// ended at frame 37 and another began at 38 under a new label.
std::set<int> addEndedBlocks(CSet& SET, const CWindowLayout& w,
                             const std::vector<std::vector<int>>& owned,
                             const std::vector<int>& labels, int s,
                             std::map<int, LabelTrail>* trails) {
  const int begins = frameSpan(w, owned[s]).first;
  std::set<int> busy;
  for (int t = 0; t < static_cast<int>(owned.size()); t++) {
    if (t == s || owned[t].empty() || labels[t] < 0) continue;
    const int ends = frameSpan(w, owned[t]).second;
    if (ends >= begins) {
      busy.insert(labels[t]);
      continue;
    }
    const GroundSpot last = blockTrack(SET, w, owned[t]).rbegin()->second;
    LabelTrail trail;
    trail.frame = ends;
    trail.timet = last.timet;
    trail.x = last.x / last.n;
    trail.y = last.y / last.n;
    LabelTrail& known = (*trails)[labels[t]];
    if (known.frame < trail.frame) known = trail;
  }
  return busy;
}

void assignPersonLabels(CSet& SET, const CWindowLayout& w,
                        const SolutionLookup& lookup) {
  std::vector<std::vector<int>> owned;
  for (int s = 0; s < SET.nObj; s++) {
    owned.push_back(ownedDetections(w, s, lookup));
  }
  std::vector<int> labels =
      carryLabels(SET, w, owned,
                  SET.carryByPosition ? labelsByPosition(SET, w, owned)
                                      : std::vector<int>(owned.size(), -1));
  if (SET.carryByMotion)
    labels = labelsThroughEncounters(SET, w, owned, std::move(labels));
  if (SET.tailsByMotion) tailsThroughCrossings(SET, w, owned, labels);
  std::set<int> taken(labels.begin(), labels.end());
  const std::map<int, LabelTrail> trails = recentTrails(SET, w);
  std::vector<int> unlabelled;
  for (int s = 0; s < SET.nObj; s++)
    if (!owned[s].empty() && labels[s] < 0) unlabelled.push_back(s);
  if (SET.joinBlocks)
    std::stable_sort(unlabelled.begin(), unlabelled.end(), [&](int a, int b) {
      return frameSpan(w, owned[a]).first < frameSpan(w, owned[b]).first;
    });
  for (int s : unlabelled) {
    if (SET.joinBlocks) {
      std::map<int, LabelTrail> here = trails;
      const std::set<int> busy =
          addEndedBlocks(SET, w, owned, labels, s, &here);
      labels[s] = endedLabelNearby(SET, w, owned[s], here, busy);
    } else {
      labels[s] = endedLabelNearby(SET, w, owned[s], trails, taken);
    }
    if (labels[s] < 0) labels[s] = newLabel(SET);
    taken.insert(labels[s]);
  }
  for (int s = 0; s < SET.nObj; s++) {
    for (int d : owned[s])
      detectionAt(SET, w.detections[d]).autoclass = labels[s];
    interpolateChosenLinks(SET, w, s, lookup);
    SET.usedColors = std::max(SET.usedColors, labels[s]);
  }
  if (SET.mendOneFrameSwaps) mendOneFrameSwaps(SET, w);
  clearFirstFrameIds(SET, w.fr_ini);
}

// WriteToLP on the window's one layout, built before any interpolation:
// created records take no number, so its numbers stay those of the LP while
// the lists grow.
void assignIdentities(CSet& SET, const CWindowLayout& w,
                      SolutionLookup& lookup) {
  if (!SET.labelsPerCamera) {
    assignPersonLabels(SET, w, lookup);
    return;
  }
  std::vector<int> oldcolors;
  for (int s = 0; s < SET.nObj; s++) {
    std::vector<int> ObjColors;
    chooseLabels(s, SET, w, lookup, oldcolors, ObjColors);
    labelEntries(SET, w, s, ObjColors, lookup);
    labelLinks(SET, w, s, lookup);
    SET.usedColors = std::max(SET.usedColors, maxV(ObjColors));
    oldcolors.insert(oldcolors.end(), ObjColors.begin(), ObjColors.end());
  }
}

}  // namespace

namespace {

// The solver writes six decimals; an answer within that of 0 or 1 is taken
// as that value, and anything further off is no answer of the window.
constexpr double kAnswerTolerance = 1e-6;

// A name from the answer as a message shows it: as it is when it is short
// and printable, else quoted, cut short and with other bytes as \xNN, so
// that a binary file cannot fill the console with raw bytes.
std::string excerpt(const std::string& text) {
  constexpr size_t kShown = 40;
  const auto printable = [](unsigned char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
  };
  if (text.size() <= kShown &&
      std::all_of(text.begin(), text.end(), printable)) {
    return text;
  }
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kShown; i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (printable(c)) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  if (text.size() > kShown) out += "...";
  return out + "\"";
}

// The whole of a regular file. The file is opened without blocking, so
// that a FIFO in its place is refused instead of waited on.
bool readWholeFile(const char* path, std::string& content) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st = {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[65536];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

// Reads every pair of the file, the value with its sign, and stops at the
// first fractional value like readSolutionFile.
SolutionRead readSolutionPairs(const char* path,
                               std::vector<std::string>& names,
                               std::vector<double>& values) {
  std::string content;
  if (!readWholeFile(path, content)) {
    std::cout << path << ": cannot open the solution file" << std::endl;
    return SolutionRead::kUnreadable;
  }
  std::istringstream in(content);
  std::string name, token;
  while (in >> name) {
    double value = 0;
    if (!(in >> token) || !parseSolutionValue(token, &value)) {
      std::cout << path << ": no number after " << excerpt(name) << std::endl;
      return SolutionRead::kUnreadable;
    }
    const double a = std::fabs(value);
    if (a > kSolutionEpsilon && 1 - a > kSolutionEpsilon) {
      std::cout << "NON INTEGER SOLUTIONS " << a << std::endl;
      return SolutionRead::kFractional;
    }
    names.push_back(name);
    values.push_back(value);
  }
  return SolutionRead::kComplete;
}

// One row of a subproblem as the writer lays it out: every coefficient is
// +1 or -1 on a column number, the sense is <= or =.
class AnswerRow {
 public:
  std::string prefix;  ///< the row's name without its number
  std::vector<std::pair<int, int>> terms;  ///< (sign, column number)
  bool equality = false;
  int rhs = 0;
};

// The next word of text from at on (words are separated by spaces), and at
// moved past it; empty at the end.
std::string_view nextWord(std::string_view text, size_t& at) {
  while (at < text.size() && text[at] == ' ') at++;
  const size_t begin = at;
  while (at < text.size() && text[at] != ' ') at++;
  return text.substr(begin, at - begin);
}

int wordToInt(std::string_view word) {
  int value = 0;
  std::from_chars(word.data(), word.data() + word.size(), value);
  return value;
}

// Parses one marked row "prefix<row mark>: + <code mark>12 - ... <= 1".
AnswerRow parseMarkedRow(std::string_view line) {
  const size_t mark = line.find(kRowMark);
  const size_t colon = line.find(':');
  assert(mark != std::string_view::npos && colon != std::string_view::npos);
  AnswerRow row;
  row.prefix = std::string(line.substr(0, mark));
  int sign = 1;
  size_t at = colon + 1;
  for (std::string_view word = nextWord(line, at); !word.empty();
       word = nextWord(line, at)) {
    if (word == "+" || word == "-") {
      sign = word == "+" ? 1 : -1;
    } else if (word[0] == kCodeMark) {
      row.terms.emplace_back(sign, wordToInt(word.substr(1)));
      sign = 1;
    } else if (word == "<=" || word == "=") {
      row.equality = word == "=";
      row.rhs = wordToInt(nextWord(line, at));
    }
  }
  return row;
}

// Parses the marked rows of writeSubproblemRows back into AnswerRows, so
// that the rows checked are exactly the rows written. A 7-camera window
// has a million rows per block, so the text is read in place, not through
// a stream.
std::vector<AnswerRow> parseMarkedRows(const std::string& text) {
  std::vector<AnswerRow> rows;
  rows.reserve(std::count(text.begin(), text.end(), '\n'));
  const std::string_view all(text);
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    rows.push_back(parseMarkedRow(all.substr(at, end - at)));
    at = end + 1;
  }
  return rows;
}

// Subproblem and column number of a column name of this window, or false.
// Only the names the writer gives count: letter code, then the number in
// plain decimal.
bool columnOf(const std::string& name, int nObj,
              const std::vector<char>& present, int* s, int* j) {
  const size_t digits = name.find_first_of("0123456789");
  if (digits == 0 || digits == std::string::npos) return false;
  const std::string code = name.substr(0, digits);
  const std::string number = name.substr(digits);
  const auto found = std::find(varname.begin(), varname.begin() + nObj, code);
  if (found == varname.begin() + nObj) return false;
  if (number.size() > 9 || (number.size() > 1 && number[0] == '0') ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *j = std::atoi(number.c_str());
  *s = static_cast<int>(found - varname.begin());
  return *j < static_cast<int>(present.size()) && present[*j];
}

// The present column numbers, ascending: an answer's values are kept per
// present column only, as most numbers of a large window are absent.
std::vector<int> presentColumns(const std::vector<char>& present) {
  std::vector<int> columns;
  for (int j = 0; j < static_cast<int>(present.size()); j++) {
    if (present[j]) columns.push_back(j);
  }
  return columns;
}

// The place of present column j in columns.
int slotOf(const std::vector<int>& columns, int j) {
  const auto at = std::lower_bound(columns.begin(), columns.end(), j);
  assert(at != columns.end() && *at == j);
  return static_cast<int>(at - columns.begin());
}

// x[s][slot] of every present column (columns[slot]); false with the reason
// when a name is not a column of the window, a column is named twice or
// missing, or a value is neither 0 nor 1.
bool answerValues(const std::vector<std::string>& names,
                  const std::vector<double>& values, int nObj,
                  const std::vector<char>& present,
                  const std::vector<int>& columns,
                  std::vector<std::vector<int>>& x, std::string& reason) {
  if (names.empty()) {
    reason = "it names no column";
    return false;
  }
  x.assign(nObj, std::vector<int>(columns.size(), -1));
  for (size_t i = 0; i < names.size(); i++) {
    int s = 0, column = 0;
    if (!columnOf(names[i], nObj, present, &s, &column)) {
      reason = excerpt(names[i]) + " is no column of this window";
      return false;
    }
    const int j = slotOf(columns, column);
    if (x[s][j] >= 0) {
      reason = names[i] + " is named twice";
      return false;
    }
    const double v = values[i];
    if (std::fabs(v) > kAnswerTolerance &&
        std::fabs(v - 1) > kAnswerTolerance) {
      std::ostringstream text;
      text << names[i] << " is " << v << ", not 0 or 1";
      reason = text.str();
      return false;
    }
    x[s][j] = std::fabs(v - 1) <= kAnswerTolerance ? 1 : 0;
  }
  for (int s = 0; s < nObj; s++) {
    for (size_t j = 0; j < columns.size(); j++) {
      if (x[s][j] < 0) {
        reason = columnName(s, columns[j]) + " is missing";
        return false;
      }
    }
  }
  return true;
}

bool rowHolds(const AnswerRow& row, const std::vector<int>& x) {
  int sum = 0;
  for (const auto& term : row.terms) sum += term.first * x[term.second];
  return row.equality ? sum == row.rhs : sum <= row.rhs;
}

// Every person's rows, numbered as in the files (person s's rows follow
// those of s - 1), then the linking rows: each present column taken by at
// most one person.
bool answerRowsHold(const CWindowLayout& w, const std::vector<char>& present,
                    bool keepAll, const std::vector<int>& columns,
                    const std::vector<std::vector<int>>& x,
                    std::string& reason) {
  std::vector<AnswerRow> rows;
  {
    std::string text;
    writeSubproblemRows(w, present, keepAll, 0, text);
    rows = parseMarkedRows(text);
  }
  // Every column a row names is present; the rows read x by slot.
  for (AnswerRow& row : rows) {
    for (auto& term : row.terms) term.second = slotOf(columns, term.second);
  }
  const int nObj = static_cast<int>(x.size());
  const int perPerson = static_cast<int>(rows.size());
  for (int s = 0; s < nObj; s++) {
    for (int r = 0; r < perPerson; r++) {
      if (rowHolds(rows[r], x[s])) continue;
      reason = "row " + rows[r].prefix + std::to_string(s * perPerson + r) +
               " of subP_" + std::to_string(s) + ".cplex does not hold";
      return false;
    }
  }
  int k = nObj * perPerson;
  for (size_t j = 0; j < columns.size(); j++) {
    std::vector<std::string> users;
    for (int s = 0; s < nObj; s++) {
      if (x[s][j] == 1) users.push_back(columnName(s, columns[j]));
    }
    if (users.size() > 1) {
      reason = "row MasterConstr" + std::to_string(k) +
               " of master.cplex does not hold: " + users[0] + " and " +
               users[1] + " are both 1";
      return false;
    }
    k++;
  }
  return true;
}

// checkWindowAnswer on the window's layout.
std::string checkAnswer(CSet& SET, const CWindowLayout& w,
                        const std::vector<std::string>& names,
                        const std::vector<double>& values) {
  // The same costs as the writer's give the same present columns.
  const std::vector<char> present = computeWindowCosts(SET, w).present;
  const std::vector<int> columns = presentColumns(present);
  std::vector<std::vector<int>> x;
  std::string reason;
  if (!answerValues(names, values, SET.nObj, present, columns, x, reason)) {
    return reason;
  }
  answerRowsHold(w, present, SET.keepFloorColumns, columns, x, reason);
  return reason;
}

}  // namespace

std::string checkWindowAnswer(CSet& SET, int fr_ini, int fr_end,
                              const std::vector<std::string>& names,
                              const std::vector<double>& values) {
  return checkAnswer(SET, BuildWindowLayout(SET, fr_ini, fr_end), names,
                     values);
}

SolutionRead readSolutionFile(const char* path, std::vector<std::string>& names,
                              std::vector<double>& solu) {
  std::vector<std::string> all;
  std::vector<double> values;
  const SolutionRead status = readSolutionPairs(path, all, values);
  if (status != SolutionRead::kComplete) return status;
  for (size_t i = 0; i < all.size(); i++) {
    const double a = std::fabs(values[i]);
    if (1 - a < kSolutionEpsilon) {
      names.push_back(all[i]);
      solu.push_back(a);
    }
  }
  return status;
}

int ReadCPLEXSolution(CSet& SET, int fr_ini, int fr_end,
                      const std::vector<int>& Ncols) {
  // The one numbering of the window's columns for the check and the
  // assignment, laid out before the assignment interpolates.
  const CWindowLayout w = BuildWindowLayout(SET, fr_ini, fr_end);
  assert(Ncols == w.Ncols);
  (void)Ncols;
  return ReadCPLEXSolution(SET, w);
}

int ReadCPLEXSolution(CSet& SET, const CWindowLayout& w) {
  std::cout << "Reading CPLEX " << std::endl;
  std::vector<std::string> all;
  std::vector<double> values;
  // The lists are handed on only when the whole file was read and is an
  // answer of this window, so a rejected window keeps every identity.
  if (readSolutionPairs(SET.ofilename, all, values) !=
      SolutionRead::kComplete) {
    return -1;
  }
  const std::string reason = checkAnswer(SET, w, all, values);
  if (!reason.empty()) {
    std::cout << SET.ofilename << ": not an answer of this window: " << reason
              << std::endl;
    return -1;
  }
  // The check took every value within the tolerance of 1 as 1; so does
  // the assignment, which looks for exactly 1.
  std::vector<std::string> names;
  std::vector<double> solu;
  for (size_t i = 0; i < all.size(); i++) {
    if (std::fabs(values[i] - 1) <= kAnswerTolerance) {
      names.push_back(all[i]);
      solu.push_back(1.0);
    }
  }
  // Each person opens at most two labels per camera: its own, and one in
  // place of a label an earlier person took. newLabel counts on from
  // usedColors, which must not pass INT_MAX.
  const long long most = static_cast<long long>(SET.usedColors) +
                         2LL * SET.nCam * static_cast<long long>(SET.nObj);
  if (most > INT_MAX) {
    std::cout << SET.ofilename << ": not assigned: new labels could pass "
              << INT_MAX << " (the largest so far is " << SET.usedColors << ")"
              << std::endl;
    return -1;
  }
  std::cout << "Done reading CPLEX" << std::endl;
  SolutionLookup lookup(names, solu);
  assignIdentities(SET, w, lookup);
  return 0;
}

void WriteToLP(CSet& SET, int fr_ini, int fr_end, std::vector<double>& solu,
               const std::vector<int>& Ncols, std::vector<std::string>& names) {
  const CWindowLayout w = BuildWindowLayout(SET, fr_ini, fr_end);
  assert(Ncols == w.Ncols);
  (void)Ncols;
  SolutionLookup lookup(names, solu);
  assignIdentities(SET, w, lookup);
  lookup.dropLooked(names, solu);
}

void CheckEnterLeaveFrames(int nobj, CSet& SET, int fr_ini, int fr_end,
                           const std::vector<double>& solu,
                           const std::vector<int>& Ncols,
                           const std::vector<std::string>& names,
                           const std::vector<int>& oldcolors,
                           std::vector<int>& ObjColors) {
  const CWindowLayout w = BuildWindowLayout(SET, fr_ini, fr_end);
  assert(Ncols == w.Ncols);
  (void)Ncols;
  chooseLabels(nobj, SET, w, SolutionLookup(names, solu), oldcolors, ObjColors);
}

bool LabelsFarApart(CSet& SET, int fr_ini, int fr_end) {
  for (int f = fr_ini; f <= fr_end; f++) {
    std::map<int, std::vector<CData*>> byLabel;
    for (CCamera& cam : SET.frames[f].cam) {
      for (size_t i = 0; i < cam.objects2d.size(); i++) {
        const int label = cam.objects2d[i].autoclass;
        if (label >= 0) byLabel[label].push_back(&cam.objects3d[i]);
      }
    }
    for (const auto& [label, at] : byLabel) {
      for (size_t a = 0; a < at.size(); a++) {
        for (size_t b = a + 1; b < at.size(); b++) {
          if (SET.Distance(*at[a], *at[b]) > LIM3DERROR) return true;
        }
      }
    }
  }
  return false;
}

void Interpolate(CSet& SET, int fr, int jump, int p, int p2, int ncam) {
  // Copies: the lists of frames fr + 1 .. fr + jump - 1 grow below.
  const CCamera& from = SET.frames[fr].cam[ncam];
  const CCamera& to = SET.frames[fr + jump].cam[ncam];
  const CData u = from.objects2d[p], U = from.objects3d[p];
  const CData v = to.objects2d[p2], V = to.objects3d[p2];
  const double start = from.objects2d[0].timet;
  const double T = v.timet - u.timet;
  const double wx = (V.x - U.x) / T, wy = (V.y - U.y) / T, wz = (V.z - U.z) / T;
  const double ix = (v.x - u.x) / T, iy = (v.y - u.y) / T;
  CData image, world;
  for (int i = fr + 1; i <= fr + jump - 1; i++) {
    const double dt = (i - fr) * T / jump;
    image.timet = world.timet = start + dt;
    world.x = U.x + wx * dt;
    world.y = U.y + wy * dt;
    world.z = U.z + wz * dt;
    image.x = std::round(u.x + ix * dt);
    image.y = std::round(u.y + iy * dt);
    image.created = true;
    image.width = u.width;
    image.height = u.height;
    image.autoclass = u.autoclass;
    SET.frames[i].cam[ncam].objects2d.push_back(image);
    SET.frames[i].cam[ncam].objects3d.push_back(world);
  }
}

// ---------------------------------------------------------------------------
// The window's writer family by family. CreateDWproblem writes a window in
// one pass from templates; these write the same text piece by piece, with
// the present columns of families 4 to 7 passed through NOTERASED, so that
// each family's text can be checked on its own.
// ---------------------------------------------------------------------------

namespace {

// Writes text, with its marks, for one person whose rows start at k.
int writeFor(std::ofstream& stream, const std::string& text,
             const std::string& code, int k) {
  std::string buffer;
  const size_t length =
      expandTemplate(makeTemplate(text, code.size()), code, k, buffer);
  stream.write(buffer.data(), static_cast<std::streamsize>(length));
  return k;
}

// The layout of a window with the present columns as NOTERASED lists them,
// for the writers called one by one.
class NoterasedView {
 public:
  CWindowLayout layout;
  std::vector<char> present;
};

NoterasedView viewFromNoterased(CSet& SET, int fr_ini, int fr_end,
                                const std::vector<int>& Ncols) {
  NoterasedView view;
  view.layout = BuildWindowLayout(SET, fr_ini, fr_end);
  assert(Ncols == view.layout.Ncols);
  (void)Ncols;
  const int columns = view.layout.numColumns();
  // Families 1 to 3, up to the first link column, are always present.
  const int firstLinked = view.layout.Ncols[2];
  view.present.assign(columns, 0);
  for (int j = 0; j < firstLinked; j++) view.present[j] = 1;
  for (int j : NOTERASED) {
    if (j >= firstLinked && j < columns) view.present[j] = 1;
  }
  return view;
}

// The letter code of subproblem nobj; callers stay within the 96 codes.
const std::string& codeOf(int nobj) {
  assert(nobj >= 0 && nobj < static_cast<int>(varname.size()));
  return varname[nobj];
}

}  // namespace

std::vector<int> CreateObjectiveFunction(CSet& SET, int fr_ini, int fr_end,
                                         int nobj, std::vector<int> Ncols) {
  const CWindowLayout w = BuildWindowLayout(SET, fr_ini, fr_end);
  const WindowCosts costs = computeWindowCosts(SET, w);
  // Stays: the writers below read the present columns from it.
  NOTERASED.insert(NOTERASED.end(), costs.presentLinked.begin(),
                   costs.presentLinked.end());
  const std::string line = costs.objective + '\n';
  writeFor(SET.subP, line, codeOf(nobj), 0);
  writeFor(SET.masterP, line, codeOf(nobj), 0);
  Ncols = w.Ncols;
  return Ncols;
}

int CreateObject2DConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                              int nConditions, const std::vector<int>& Ncols) {
  const NoterasedView v = viewFromNoterased(SET, fr_ini, fr_end, Ncols);
  std::string text;
  writeEntryExitRows(v.layout, nConditions, text);
  return writeFor(SET.subP, text, codeOf(nobj), nConditions);
}

int Create2DNodeConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                            const std::vector<int>& Ncols, int nConditions) {
  const NoterasedView v = viewFromNoterased(SET, fr_ini, fr_end, Ncols);
  std::string text;
  const int afterInflow =
      writeInflowRows(v.layout, v.present, nConditions, text);
  writeOutflowRows(v.layout, v.present, afterInflow, text);
  return writeFor(SET.subP, text, codeOf(nobj), nConditions);
}

int Create2D3DConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                          const std::vector<int>& Ncols, int nConditions) {
  const NoterasedView v = viewFromNoterased(SET, fr_ini, fr_end, Ncols);
  std::string text;
  writeHypothesisRows(v.layout, v.present, nConditions, text);
  return writeFor(SET.subP, text, codeOf(nobj), nConditions);
}

int Create3D3DConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                          const std::vector<int>& Ncols, int nConditions) {
  const NoterasedView v = viewFromNoterased(SET, fr_ini, fr_end, Ncols);
  std::string text;
  writeAgreementRows(v.layout, v.present, SET.keepFloorColumns, nConditions,
                     text);
  return writeFor(SET.subP, text, codeOf(nobj), nConditions);
}

int CreateTemporal3DConstraints(CSet& SET, int fr_ini, int fr_end, int nobj,
                                const std::vector<int>& Ncols,
                                int nConditions) {
  const NoterasedView v = viewFromNoterased(SET, fr_ini, fr_end, Ncols);
  std::string text;
  writeHypothesisPairRows("TEMP3D", v.layout, v.layout.links3d,
                          &CWindowLayout::link3dColumn, v.present, nullptr,
                          nConditions, text);
  return writeFor(SET.subP, text, codeOf(nobj), nConditions);
}

void CreateSubproblemBounds(CSet& SET, int fr_ini, int fr_end, int nobj,
                            const std::vector<int>& Ncols) {
  const NoterasedView v = viewFromNoterased(SET, fr_ini, fr_end, Ncols);
  std::string text;
  writeBounds(v.present, text);
  writeFor(SET.subP, text, codeOf(nobj), 0);
}

int CreateMasterConstraints(CSet& SET, int fr_ini, int fr_end,
                            const std::vector<int>& Ncols, int nConditions) {
  const NoterasedView v = viewFromNoterased(SET, fr_ini, fr_end, Ncols);
  std::string text;
  nConditions = writeMasterRows(v.present, SET.nObj, nConditions, text);
  writeText(SET.masterP, text);
  return nConditions;
}
