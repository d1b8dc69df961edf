#include "VU4RU.h"

#include <glpk.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lp_points.h"
#include "test_support.h"
#include "window_builder.h"

namespace {

using windows::addDetection;
using windows::imageLinksAndCameraLabels;
using windows::initWindow;
using windows::placeDetection;

// Gives SET nFrames frames of nCam empty cameras, frame f at time f.
void initFrames(CSet& SET, int nFrames) {
  for (int f = 0; f < nFrames; f++) {
    CFrame frame(f);
    frame.timet = f;
    frame.cam.resize(SET.nCam);
    SET.frames.push_back(frame);
  }
}

// A detection at world position (wx, wy, 0) whose pixel position and time
// do not matter to the test.
void addWorld(CSet& SET, int f, int c, double wx, double wy = 0) {
  addDetection(SET, f, c, 0, 0, wx, wy, 0, f);
}

// The window of the hand-made files in tests/data/lp/golden: three cameras,
// three frames, eight detections, seven hypotheses of which one is rejected,
// and two links too fast to be present.
void buildGoldenWindow(CSet& SET) {
  SET.nObj = 2;
  SET.RecoverFrames = 2;
  SET.maxspeed = 10;
  SET.maxspeed3D = 2;
  SET.base_jump = 0.3;
  initFrames(SET, 3);
  addDetection(SET, 0, 0, 100, 100, 0, 0, 0, 0);      // A
  addDetection(SET, 0, 1, 200, 100, 0.75, 0, 0, 0);   // B
  addDetection(SET, 1, 0, 100, 100, 0, 0, 0, 1);      // C
  addDetection(SET, 1, 1, 205, 100, 0.3, 0.4, 0, 1);  // D
  addDetection(SET, 1, 1, 1200, 100, 1, 0, 0, 1);     // E
  addDetection(SET, 1, 2, 50, 50, 1.6, 0, 0, 1);      // F
  addDetection(SET, 2, 0, 110, 100, 0, 2, 0, 2);      // G
  addDetection(SET, 2, 1, 210, 100, 0, 2, 0, 2);      // H
}

// Two persons 3 apart, in the files of tests/data/lp/far_apart: P at 0
// seen by cameras 0 and 1 in both frames, Q at 3 by cameras 1 and 2 in
// frame 0 and by all three in frame 1. Agreements of a hypothesis of P with
// one of Q, and 3D links from P to Q, have the floor reward.
void buildFarApartWindow(CSet& SET) {
  SET.nObj = 1;
  SET.RecoverFrames = 1;
  SET.maxspeed = 400;
  SET.maxspeed3D = 1;
  SET.base_jump = 0.3;
  initFrames(SET, 2);
  addWorld(SET, 0, 0, 0);
  addWorld(SET, 0, 1, 0);
  addWorld(SET, 0, 1, 3);
  addWorld(SET, 0, 2, 3);
  addWorld(SET, 1, 0, 0.1);
  addWorld(SET, 1, 0, 3);
  addWorld(SET, 1, 1, 0.1);
  addWorld(SET, 1, 1, 3);
  addWorld(SET, 1, 2, 3.1);
}

// 100 detections in ten frames of four cameras (2, 3, 2, 3 per frame), most
// hypotheses accepted and most links present.
void buildDenseWindow(CSet& SET) {
  SET.RecoverFrames = 5;
  SET.maxspeed = 500;
  SET.maxspeed3D = 5;
  SET.base_jump = 0.3;
  initFrames(SET, 10);
  for (int f = 0; f < 10; f++) {
    for (int c = 0; c < 4; c++) {
      for (int p = 0; p < 2 + c % 2; p++) {
        addDetection(SET, f, c, 50 + 40 * p + 3 * f, 200 + 10 * c,
                     0.8 * p + 0.05 * c, 0.05 * f, 0, 0.04 * f);
      }
    }
  }
}

// A fresh directory for one test's files; dir_ is it with the trailing
// separator, as the writer takes its main directory.
class VU4RUFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.withSlash();
    glp_term_out(GLP_OFF);
  }
  void attach(CSet& SET) { SET.MAIN_DIR = &dir_[0]; }
  std::string file(const std::string& name) const {
    return readFile(dir_ + name);
  }
  ScratchDir scratch_{"vu4ru"};
  std::string dir_;
};

// The objective line of subproblem 0 for the window, as name -> "sign
// magnitude" ("a6" -> "- 6.05809"), with the hypotheses built first unless
// the window has them already.
std::map<std::string, std::string> objectiveTerms(CSet& SET, int fr_ini,
                                                  int fr_end,
                                                  const std::string& dir,
                                                  bool buildHypotheses = true) {
  if (buildHypotheses) Create3DPossibilitiesMultiPeople(SET, fr_ini, fr_end);
  NOTERASED.clear();
  SET.subP.open(dir + "objective_sub");
  SET.masterP.open(dir + "objective_master");
  CreateObjectiveFunction(SET, fr_ini, fr_end, 0, std::vector<int>());
  SET.subP.close();
  SET.masterP.close();
  const std::string line = readFile(dir + "objective_sub");
  EXPECT_EQ(line, readFile(dir + "objective_master"));
  std::istringstream tokens(line);
  std::map<std::string, std::string> terms;
  std::string sign, magnitude, name;
  while (tokens >> sign >> magnitude >> name) {
    terms[name] = sign + " " + magnitude;
  }
  return terms;
}

std::vector<std::string> rowNames(glp_prob* lp) {
  std::vector<std::string> names;
  for (int i = 1; i <= glp_get_num_rows(lp); i++) {
    names.push_back(glp_get_row_name(lp, i));
  }
  return names;
}

// The number behind the letters of a row name ("INCon12" -> 12); the TEMP3D
// prefix carries digits of its own.
int rowNumber(const std::string& name) {
  const size_t start = name.rfind("TEMP3D", 0) == 0 ? 6 : 0;
  return std::stoi(name.substr(name.find_first_of("0123456789", start)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Naming
// ---------------------------------------------------------------------------

TEST(Varname, LetterCodes) {
  const struct {
    int s;
    const char* code;
  } kCases[] = {
      {0, "a"},    {7, "h"},     {8, "k"},     {9, "j"},   {10, "m"},
      {23, "z"},   {24, "aa"},   {32, "kk"},   {33, "jj"}, {47, "zz"},
      {48, "aaa"}, {72, "aaaa"}, {95, "zzzz"},
  };
  ASSERT_EQ(96u, varname.size());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(c.code, varname[c.s]);
  }
  for (const std::string& code : varname) {
    EXPECT_EQ(std::string::npos, code.find_first_of("il")) << code;
  }
}

TEST(MaxV, RunningMaximumKeepsFirstIndex) {
  const struct {
    std::vector<int> vec;
    int result;
    int maxpos;  // 99: left unchanged
  } kCases[] = {
      {{-1, 4, 4, 2}, 4, 1},              // ties keep the first index
      {{}, -100000, 99},                  // empty list
      {{-100000, -200000}, -100000, 99},  // nothing above the start value
      {{-99999}, -99999, 0},
      {{3, 7, 1, 7}, 7, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.vec));
    int maxpos = 99;
    EXPECT_EQ(c.result, maxV(c.vec, maxpos));
    EXPECT_EQ(c.maxpos, maxpos);
    EXPECT_EQ(c.result, maxV(c.vec));
  }
}

TEST(FindErasedAndLookforVar, ExactMatchesOnly) {
  const std::vector<int> present = {12, 15, 40};
  EXPECT_TRUE(FindErased(15, present));
  EXPECT_FALSE(FindErased(14, present));
  EXPECT_FALSE(FindErased(0, {}));
  const std::vector<std::string> names = {"a1", "aa1", "a12", "a1"};
  EXPECT_EQ(0, LookforVar("a1", names));
  EXPECT_EQ(1, LookforVar("aa1", names));
  EXPECT_EQ(-1, LookforVar("a", names));
  EXPECT_EQ(-1, LookforVar("a120", names));
}

// ---------------------------------------------------------------------------
// Hypotheses
// ---------------------------------------------------------------------------

TEST(Create3DPossibilities, AcceptsUpToTheLimit) {
  const struct {
    double distance;
    double errdist;
  } kCases[] = {
      {1.5, 1.5},       // at the limit: accepted
      {1.5000001, -1},  // just beyond: rejected
      {0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.distance);
    CSet SET(2);
    initFrames(SET, 1);
    addWorld(SET, 0, 0, 0);
    addWorld(SET, 0, 1, c.distance);
    Create3DPossibilitiesMultiPeople(SET, 0, 0);
    ASSERT_EQ(2u, SET.frames[0].cam[0].cam2.size());
    const std::vector<CData>& list = SET.frames[0].cam[0].cam2[1].objects3d;
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(c.errdist, list[0].errdist);
    EXPECT_EQ(0, list[0].p);
    EXPECT_EQ(0, list[0].p2);
  }
}

TEST(Create3DPossibilities, AcceptedHypothesisPosition) {
  CSet SET(2);
  initFrames(SET, 1);
  addDetection(SET, 0, 0, 0, 0, 1, 2, 0.4, 7.5);
  addDetection(SET, 0, 1, 0, 0, 2, 2, 0.2, 8);
  Create3DPossibilitiesMultiPeople(SET, 0, 0);
  const CData& h = SET.frames[0].cam[0].cam2[1].objects3d.at(0);
  EXPECT_DOUBLE_EQ(1.5, h.x);
  EXPECT_DOUBLE_EQ(2, h.y);
  EXPECT_EQ(0, h.z);
  EXPECT_DOUBLE_EQ(std::sqrt(1.04), h.errdist);
  EXPECT_EQ(7.5, h.timet);
}

TEST(Create3DPossibilities, ThreeCamerasCountsAndOrder) {
  CSet SET(3);
  initFrames(SET, 1);
  for (int p = 0; p < 2; p++) addWorld(SET, 0, 0, 10 * p);
  for (int p = 0; p < 3; p++) addWorld(SET, 0, 1, 10 * p);
  addWorld(SET, 0, 2, 0);
  Create3DPossibilitiesMultiPeople(SET, 0, 0);
  const std::vector<CCamera>& cams = SET.frames[0].cam;
  for (int a = 0; a < 3; a++) ASSERT_EQ(3u, cams[a].cam2.size());
  EXPECT_EQ(6u, cams[0].cam2[1].objects3d.size());
  EXPECT_EQ(2u, cams[0].cam2[2].objects3d.size());
  EXPECT_EQ(3u, cams[1].cam2[2].objects3d.size());
  for (int b = 0; b < 3; b++) EXPECT_TRUE(cams[2].cam2[b].objects3d.empty());
  EXPECT_TRUE(cams[0].cam2[0].objects3d.empty());
  EXPECT_TRUE(cams[1].cam2[1].objects3d.empty());
  // Pair (p, q) of (0, 1) sits at index p * 3 + q.
  const CData& h = cams[0].cam2[1].objects3d[4];
  EXPECT_EQ(1, h.p);
  EXPECT_EQ(1, h.p2);
  EXPECT_EQ(0, h.errdist);  // both at 10
}

// A frame that still holds the hypotheses of the window before (a window's
// first frame) gets the new ones behind the old ones in the same lists; on
// request it gets them anew, each once.
TEST(Create3DPossibilities, SecondCallAppendsOrReplacesOnRequest) {
  for (const bool repeat : {true, false}) {
    SCOPED_TRACE(repeat ? "appended" : "once");
    CSet SET(2);
    SET.anchorHypothesesOnce = !repeat;
    initFrames(SET, 1);
    addWorld(SET, 0, 0, 0);
    addWorld(SET, 0, 1, 0.5);
    Create3DPossibilitiesMultiPeople(SET, 0, 0);
    Create3DPossibilitiesMultiPeople(SET, 0, 0);
    const std::vector<CCamera>& cam2 = SET.frames[0].cam[0].cam2;
    ASSERT_EQ(repeat ? 4u : 2u, cam2.size());
    ASSERT_EQ(repeat ? 2u : 1u, cam2[1].objects3d.size());
    for (const CData& h : cam2[1].objects3d) {
      EXPECT_EQ(0, h.p);
      EXPECT_EQ(0, h.p2);
    }
    // The entries appended behind the old ones stay empty.
    if (repeat) {
      EXPECT_TRUE(cam2[3].objects3d.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

TEST(BuildWindowLayout, FamilyBoundaries) {
  const struct {
    const char* name;
    int nCam;
    int nFrames;
    int recover;
    std::vector<int> Ncols;
  } kCases[] = {
      // Two detections per camera and frame, all at one place.
      {"RecoverFrames 0: no TEMP", 2, 2, 0, {0, 16, 24, 24, 32, 32, 48}},
      {"single frame: no TEMP, no TEMP3D",
       3,
       1,
       2,
       {0, 12, 18, 18, 30, 78, 78}},
      {"one camera: no 3D families", 1, 3, 2, {0, 12, 18, 30, 30, 30, 30}},
      {"two cameras: no DIST3D", 2, 2, 1, {0, 16, 24, 32, 40, 40, 56}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(c.nCam);
    SET.RecoverFrames = c.recover;
    initFrames(SET, c.nFrames);
    for (int f = 0; f < c.nFrames; f++) {
      for (int cam = 0; cam < c.nCam; cam++) {
        addWorld(SET, f, cam, 0);
        addWorld(SET, f, cam, 0);
      }
    }
    Create3DPossibilitiesMultiPeople(SET, 0, c.nFrames - 1);
    EXPECT_EQ(c.Ncols, BuildWindowLayout(SET, 0, c.nFrames - 1).Ncols);
  }
}

TEST(BuildWindowLayout, SkipsCreatedRecords) {
  CSet SET(1);
  SET.RecoverFrames = 2;
  initFrames(SET, 3);
  for (int f = 0; f < 3; f++) addWorld(SET, f, 0, 0);
  const CWindowLayout before = BuildWindowLayout(SET, 0, 2);
  // Interpolation appends a record to frame 1 while the window is read.
  addWorld(SET, 1, 0, 0);
  SET.frames[1].cam[0].objects2d.back().created = true;
  const CWindowLayout after = BuildWindowLayout(SET, 0, 2);
  EXPECT_EQ(before.Ncols, after.Ncols);
  ASSERT_EQ(before.links.size(), after.links.size());
  for (size_t i = 0; i < after.links.size(); i++) {
    EXPECT_EQ(before.links[i].source, after.links[i].source);
    EXPECT_EQ(before.links[i].target, after.links[i].target);
    EXPECT_EQ(before.links[i].gap, after.links[i].gap);
  }
  EXPECT_EQ(1, after.detectionIndex(1, 0, 0));
  EXPECT_EQ(-1, after.detectionIndex(1, 0, 1));
  EXPECT_EQ(-1, after.detectionIndex(3, 0, 0));
}

TEST(BuildWindowLayout, LinksInLinkOrderAndFiledByTarget) {
  CSet SET(3);
  buildGoldenWindow(SET);
  const CWindowLayout w = BuildWindowLayout(SET, 0, 2);
  // Links 24 .. 31 of the golden window: A-C, A-G, B-D, B-E, B-H, C-G, D-H,
  // E-H, with A..H the detections 0..7.
  const int kExpected[][3] = {{0, 2, 1}, {0, 6, 2}, {1, 3, 1}, {1, 4, 1},
                              {1, 7, 2}, {2, 6, 1}, {3, 7, 1}, {4, 7, 1}};
  ASSERT_EQ(8u, w.links.size());
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kExpected[i][0], w.links[i].source);
    EXPECT_EQ(kExpected[i][1], w.links[i].target);
    EXPECT_EQ(kExpected[i][2], w.links[i].gap);
  }
  EXPECT_EQ((std::vector<int>{0, 2, 5, 6, 7, 8, 8, 8, 8}), w.linkBegin);
  // Into H (7): B-H, D-H, E-H in link order.
  EXPECT_EQ((std::vector<int>{4, 6, 7}),
            std::vector<int>(w.inLinks.begin() + w.inBegin[7],
                             w.inLinks.begin() + w.inBegin[8]));
}

// ---------------------------------------------------------------------------
// Costs
// ---------------------------------------------------------------------------

TEST_F(VU4RUFiles, DetectionCosts) {
  CSet SET(1);
  initFrames(SET, 2);
  addWorld(SET, 0, 0, 0);
  addWorld(SET, 1, 0, 0);
  const auto terms = objectiveTerms(SET, 0, 1, dir_);
  EXPECT_EQ("+ 0", terms.at("a0"));        // IN, first frame
  EXPECT_EQ("+ 2.30259", terms.at("a1"));  // IN, later frame
  EXPECT_EQ("+ 2.30259", terms.at("a2"));  // OUT, earlier frame
  EXPECT_EQ("+ 0", terms.at("a3"));        // OUT, last frame
  EXPECT_EQ("- 2.30259", terms.at("a4"));  // STATIC
  EXPECT_EQ("- 2.30259", terms.at("a5"));
}

TEST_F(VU4RUFiles, SingleFrameEntryAndExitAreFree) {
  CSet SET(1);
  initFrames(SET, 1);
  addWorld(SET, 0, 0, 0);
  const auto terms = objectiveTerms(SET, 0, 0, dir_);
  EXPECT_EQ("+ 0", terms.at("a0"));
  EXPECT_EQ("+ 0", terms.at("a1"));
  EXPECT_EQ(3u, terms.size());
}

TEST_F(VU4RUFiles, LinkCosts) {
  const struct {
    const char* name;
    double dx;  // pixel displacement over the link
    int gap;
    double dt;
    const char* term;  // nullptr: the link is absent
  } kCases[] = {
      {"same place, gap 1", 0, 1, 1, "+ 0.00234161"},
      {"half maxspeed", 5, 1, 1, "+ 0.693147"},
      {"half maxspeed over a gap of 2", 5, 2, 1, "+ 1.89712"},
      {"equal time stamps", 5, 1, 0, nullptr},
      {"far above maxspeed", 1000, 1, 1, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    imageLinksAndCameraLabels(SET);
    SET.RecoverFrames = 2;
    SET.maxspeed = 10;
    initFrames(SET, 3);
    addDetection(SET, 0, 0, 100, 100, 0, 0, 0, 0);
    addDetection(SET, c.gap, 0, 100 + c.dx, 100, 0, 0, 0, c.dt);
    NOTERASED.clear();
    const auto terms = objectiveTerms(SET, 0, 2, dir_);
    // Two detections: TEMP starts at 6; the link is the only one.
    if (c.term == nullptr) {
      EXPECT_EQ(0u, terms.count("a6"));
      EXPECT_TRUE(NOTERASED.empty());
    } else {
      EXPECT_EQ(c.term, terms.at("a6"));
      EXPECT_EQ(std::vector<int>{6}, NOTERASED);
    }
  }
}

// Priced on the acceptance limit (1.5) unless the set has a hypothesis
// error of its own; acceptance stays with the limit either way.
TEST_F(VU4RUFiles, HypothesisCosts) {
  const struct {
    double error;
    double scale;  // SET.hypothesisError; 0 for the acceptance limit
    const char* term;
  } kCases[] = {
      {0, 0, "- 6.05809"},
      {0.75, 0, "- 0.00234161"},
      {1, 0, "+ 0.189817"},
      {1.5, 0, "+ 6.05809"},
      {1.6, 0, nullptr},  // rejected: no term
      // On a scale of 1: the same curve at two thirds of the distances.
      {0, 1, "- 6.05809"},
      {0.5, 1, "- 0.00234161"},
      {1, 1, "+ 6.05809"},  // a neighbour a metre away: a cost, not 0.19
      {1.4, 1, "+ 16.1181"},
      {1.6, 1, nullptr},  // still rejected by the limit alone
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.error << " on scale " << c.scale);
    CSet SET(2);
    SET.hypothesisError = c.scale;
    initFrames(SET, 1);
    addWorld(SET, 0, 0, 0);
    addWorld(SET, 0, 1, c.error);
    const auto terms = objectiveTerms(SET, 0, 0, dir_);
    // Two detections: OBJ3D starts at 6.
    if (c.term == nullptr) {
      EXPECT_EQ(0u, terms.count("a6"));
    } else {
      EXPECT_EQ(c.term, terms.at("a6"));
    }
  }
}

TEST_F(VU4RUFiles, AgreementCosts) {
  {
    SCOPED_TRACE("three hypotheses at one place");
    CSet SET(3);
    initFrames(SET, 1);
    for (int c = 0; c < 3; c++) addWorld(SET, 0, c, 0);
    // N = 3, M = 3: DIST3D columns 12, 13, 14.
    const auto terms = objectiveTerms(SET, 0, 0, dir_);
    for (const char* name : {"a12", "a13", "a14"}) {
      EXPECT_EQ("- 6.05809", terms.at(name)) << name;
    }
  }
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "two accepted hypotheses 3 apart, floor kept"
                      : "two accepted hypotheses 3 apart");
    CSet SET(3);
    SET.keepFloorColumns = keep;
    initFrames(SET, 1);
    addWorld(SET, 0, 0, 0);
    addWorld(SET, 0, 1, 0);
    addWorld(SET, 0, 1, 3);
    addWorld(SET, 0, 2, 3);
    // Accepted: (0,1) of c0 and c1's first at 0, and (1,2) of c1's second
    // and c2 at 3; their agreement is DIST3D column 17 + 2, at the floor.
    const auto terms = objectiveTerms(SET, 0, 0, dir_);
    if (keep) {
      EXPECT_EQ("- 1e-07", terms.at("a19"));
      EXPECT_EQ((std::vector<int>{12, 16, 19}), NOTERASED);
    } else {
      EXPECT_EQ(0u, terms.count("a19"));
      EXPECT_EQ((std::vector<int>{12, 16}), NOTERASED);
    }
  }
}

// A neighbour 0.7 away seen by camera 2: its two hypotheses pair it with
// the person seen by cameras 0 and 1, their midpoints 0.35 from the
// person's own hypothesis and 0 from each other. By the hypotheses'
// distance the agreements with the person's hypothesis earn the reward of
// 0.35 and the two of the neighbour that of 0; by the detections' spread
// every agreement holds the neighbour at its full 0.7.
TEST_F(VU4RUFiles, AgreementCostsBySpread) {
  const struct {
    const char* name;
    bool bySpread;
    const char* terms[3];  // DIST3D columns 12, 13, 14
  } kCases[] = {
      {"by the hypotheses' distance",
       false,
       {"- 2.72244", "- 2.72244", "- 6.05809"}},
      {"by the detections' spread",
       true,
       {"- 0.855153", "- 0.855153", "- 0.855153"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(3);
    SET.agreementBySpread = c.bySpread;
    initFrames(SET, 1);
    addWorld(SET, 0, 0, 0);
    addWorld(SET, 0, 1, 0);
    addWorld(SET, 0, 2, 0.7);
    const auto terms = objectiveTerms(SET, 0, 0, dir_);
    const char* names[3] = {"a12", "a13", "a14"};
    for (int i = 0; i < 3; i++) {
      ASSERT_EQ(1u, terms.count(names[i])) << names[i];
      EXPECT_EQ(c.terms[i], terms.at(names[i])) << names[i];
    }
  }
}

// Camera 1 changes person between the two frames, 0.8 away, while camera
// 0 stays: the hypotheses' midpoints move 0.4, camera 1's detections 0.8.
TEST_F(VU4RUFiles, Link3dCostsByCamera) {
  const struct {
    const char* name;
    bool byCamera;
    const char* term;
  } kCases[] = {
      {"by the hypotheses' step", false, "- 3.10459"},
      {"by the farther camera step", true, "- 1.25245"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(2);
    SET.RecoverFrames = 1;
    SET.maxspeed = 1000;
    SET.maxspeed3D = 2;
    SET.links3dByCamera = c.byCamera;
    initFrames(SET, 2);
    addWorld(SET, 0, 0, 0);
    addWorld(SET, 0, 1, 0);
    addWorld(SET, 1, 0, 0);
    addWorld(SET, 1, 1, 0.8);
    const auto terms = objectiveTerms(SET, 0, 1, dir_);
    const CWindowLayout w = BuildWindowLayout(SET, 0, 1);
    ASSERT_EQ(1, w.links3d.size());
    const std::string name = "a" + std::to_string(w.link3dColumn(0));
    ASSERT_EQ(1u, terms.count(name)) << name;
    EXPECT_EQ(c.term, terms.at(name));
  }
}

// Around the floor: a pair whose reward is above it keeps its column
// however small the reward, one at the floor has none unless the set keeps
// floor columns. The two hypotheses of a 3D link then get a conflict row;
// those of an agreement here use two detections of camera 1, which no
// person owns together, so theirs is left out (ImpliedConflictRows).
TEST_F(VU4RUFiles, PairsAtTheFloorAreLeftOutUnlessKept) {
  const struct {
    const char* name;
    bool link3d;       // a 3D link (frames 0 and 1) instead of an agreement
    double apart;      // ground distance of the two hypotheses
    const char* term;  // the pair's term, at the floor or above it
    bool floor;
  } kCases[] = {
      // Agreements: c = |ln(1 - P(d, 1, 1.5))|, the floor from d = 2.1287.
      {"agreement 2.0 apart", false, 2.0, "- 1.21423e-06", false},
      {"agreement 2.12 apart", false, 2.12, "- 1.19199e-07", false},
      {"agreement 2.13 apart", false, 2.13, "- 1e-07", true},
      {"agreement 30 apart", false, 30, "- 1e-07", true},
      // 3D links at maxspeed3D 1, one second apart: the floor from 1.4191.
      {"3D link 1.41 apart", true, 1.41, "- 1.31824e-07", false},
      {"3D link 1.42 apart", true, 1.42, "- 1e-07", true},
  };
  for (const auto& c : kCases) {
    for (const bool keep : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (keep ? ", floor kept" : ""));
      CSet SET(c.link3d ? 2 : 3);
      SET.keepFloorColumns = keep;
      SET.maxspeed3D = 1;
      initFrames(SET, c.link3d ? 2 : 1);
      if (c.link3d) {
        // One hypothesis of pair (0,1) per frame: OBJ3D 12 and 13, the 3D
        // link 14 (N = 4, no 2D link at maxspeed 0).
        addWorld(SET, 0, 0, 0);
        addWorld(SET, 0, 1, 0);
        addWorld(SET, 1, 0, c.apart);
        addWorld(SET, 1, 1, c.apart);
      } else {
        // Hypotheses (0,1) at 0 and (1,2) at apart, as above: OBJ3D 12 and
        // 16, their agreement 19.
        addWorld(SET, 0, 0, 0);
        addWorld(SET, 0, 1, 0);
        addWorld(SET, 0, 1, c.apart);
        addWorld(SET, 0, 2, c.apart);
      }
      const std::string x = "a12";
      const std::string y = c.link3d ? "a13" : "a16";
      const std::string z = c.link3d ? "a14" : "a19";
      const auto terms = objectiveTerms(SET, 0, c.link3d ? 1 : 0, dir_);
      const bool present = keep || !c.floor;
      if (present) {
        EXPECT_EQ(c.term, terms.at(z));
      } else {
        EXPECT_EQ(0u, terms.count(z));
      }
      attach(SET);
      SET.nObj = 1;
      SET.Erase3DPossibilities(0, 2);
      ASSERT_EQ(7u, CreateDWproblem(SET, 0, c.link3d ? 1 : 0, 0).size());
      const std::string sub = file("subP_0.cplex");
      const std::string conflict = ":  + " + x + " + " + y + " <= 1\n";
      const std::string product =
          ":  - " + z + " + " + x + " + " + y + " <= 1\n";
      EXPECT_EQ(present, sub.find(product) != std::string::npos) << sub;
      EXPECT_EQ(!present && c.link3d, sub.find(conflict) != std::string::npos)
          << sub;
      EXPECT_EQ(present,
                sub.find("0 <= " + z + " <= 1 \n") != std::string::npos);
      EXPECT_EQ(present, file("master.cplex").find(": " + z + " <= 1\n") !=
                             std::string::npos);
    }
  }
}

namespace {

// The hypothesis of frame 0 joining entry p of camera a with entry q of
// camera b (a < b), as an index of the window's hypothesis order; -1 if
// there is none.
int hypothesisOf(const CWindowLayout& w, int a, int p, int b, int q) {
  for (int h = 0; h < static_cast<int>(w.hypotheses.size()); h++) {
    const CHypothesisRef& r = w.hypotheses[h];
    const CDetectionRef& u = w.detections[r.detA];
    const CDetectionRef& v = w.detections[r.detB];
    if (r.frame == 0 && u.cam == a && u.index == p && v.cam == b &&
        v.index == q) {
      return h;
    }
  }
  return -1;
}

}  // namespace

// An agreement at the floor whose two hypotheses other rows already keep
// apart gets no conflict row by default: when they use two detections of
// one camera (the camera's flow rows give a person one detection per
// frame), or a detection of each on two cameras whose own hypothesis is
// rejected (that hypothesis's conflict row). Otherwise the row stays. With
// floor columns kept, the agreement has its column and product rows either
// way. Every hypothesis below is accepted where it lies; the second is then
// moved 3 away by hand, which puts their agreement at the floor.
TEST_F(VU4RUFiles, ImpliedConflictRowsAreLeftOut) {
  struct Hypothesis {
    int a, p, b, q;  // entry p of camera a with entry q of camera b
  };
  const struct {
    const char* name;
    std::vector<std::vector<double>> ground;  // per camera, each entry's x
    Hypothesis first, second;
    bool row;  // the default LP has the conflict row
  } kCases[] = {
      {"two detections of camera 0",
       {{0, 0}, {0}, {0}, {}},
       {0, 0, 1, 0},
       {0, 1, 2, 0},
       false},
      {"one of camera 0, cameras 1 and 2 rejected",
       {{0}, {-1}, {1}, {}},
       {0, 0, 1, 0},
       {0, 0, 2, 0},
       false},
      {"one of camera 0, cameras 1 and 2 accepted",
       {{0}, {0}, {0}, {}},
       {0, 0, 1, 0},
       {0, 0, 2, 0},
       true},
      {"four cameras, cameras 0 and 3 rejected",
       {{0}, {0}, {1.2}, {1.6}},
       {0, 0, 1, 0},
       {2, 0, 3, 0},
       false},
      {"four cameras, every pair accepted",
       {{0}, {0}, {0}, {0}},
       {0, 0, 1, 0},
       {2, 0, 3, 0},
       true},
  };
  for (const auto& c : kCases) {
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (keep ? ", floor kept" : ""));
      CSet SET(4);
      SET.keepFloorColumns = keep;
      SET.nObj = 1;
      initFrames(SET, 1);
      for (int cam = 0; cam < 4; cam++) {
        for (double x : c.ground[cam]) addWorld(SET, 0, cam, x);
      }
      Create3DPossibilitiesMultiPeople(SET, 0, 0);
      const CWindowLayout w = BuildWindowLayout(SET, 0, 0);
      const Hypothesis& f = c.first;
      const Hypothesis& g = c.second;
      const int h1 = hypothesisOf(w, f.a, f.p, f.b, f.q);
      const int h2 = hypothesisOf(w, g.a, g.p, g.b, g.q);
      ASSERT_GE(h1, 0);
      ASSERT_GT(h2, h1);
      const int i1 = w.hypotheses[h1].index;
      ASSERT_GT(SET.frames[0].cam[f.a].cam2[f.b].objects3d[i1].errdist, -1);
      CData& moved =
          SET.frames[0].cam[g.a].cam2[g.b].objects3d[w.hypotheses[h2].index];
      ASSERT_GT(moved.errdist, -1);
      moved.x += 3;
      attach(SET);
      // Window number 1: the hypotheses as they stand, moved one included.
      ASSERT_EQ(7u, CreateDWproblem(SET, 0, 0, 1).size());
      const std::string x = "a" + std::to_string(w.hypothesisColumn(h1));
      const std::string y = "a" + std::to_string(w.hypothesisColumn(h2));
      const std::string z =
          "a" + std::to_string(w.agreementColumn(w.agreements.index(h1, h2)));
      const std::string sub = file("subP_0.cplex");
      EXPECT_EQ(keep, sub.find("- 1e-07 " + z + " ") != std::string::npos);
      EXPECT_EQ(keep, sub.find(":  - " + z + " + " + x + " + " + y +
                               " <= 1\n") != std::string::npos);
      EXPECT_EQ(!keep && c.row, sub.find(":  + " + x + " + " + y + " <= 1\n") !=
                                    std::string::npos)
          << sub;
    }
  }
}

namespace {

// Sets column j's objective coefficient to cost[name of j], 0 if unnamed
// there.
void setCosts(glp_prob* lp, const std::map<std::string, double>& cost) {
  for (int j = 1; j <= glp_get_num_cols(lp); j++) {
    const auto it = cost.find(glp_get_col_name(lp, j));
    glp_set_obj_coef(lp, j, it == cost.end() ? 0.0 : it->second);
  }
}

// Two persons 2.4 apart and a third 2.4 beyond, each seen by the three
// cameras in three frames: their agreements and 3D links are at the floor.
void buildThreeInARowWindow(CSet& SET) {
  SET.nObj = 1;
  SET.RecoverFrames = 2;
  SET.maxspeed = 400;
  SET.maxspeed3D = 1;
  SET.base_jump = 0.3;
  initFrames(SET, 3);
  for (int f = 0; f < 3; f++) {
    for (int c = 0; c < 3; c++) {
      for (int i = 0; i < 3; i++) addWorld(SET, f, c, 2.4 * i + 0.1 * f);
    }
  }
}

}  // namespace

// The conflict rows left out of the default LP cut off no integer point of
// a block: its integer optima, under the file's objective and under random
// ones, equal those of the LP that writes every floor column with that
// column fixed at 0 (which is the LP with a conflict row for every absent
// pair). One person per window, so the block is the whole problem.
TEST_F(VU4RUFiles, LeftOutConflictRowsKeepTheIntegerOptima) {
  for (const char* which : {"far apart", "three in a row"}) {
    SCOPED_TRACE(which);
    const auto write = [&](bool keep) {
      CSet SET(3);
      if (std::string(which) == "far apart") {
        buildFarApartWindow(SET);
      } else {
        buildThreeInARowWindow(SET);
      }
      SET.keepFloorColumns = keep;
      attach(SET);
      EXPECT_EQ(7u, CreateDWproblem(SET, 0,
                                    static_cast<int>(SET.frames.size()) - 1, 0)
                        .size());
      glp_prob* lp = glp_create_prob();
      EXPECT_EQ(0, glp_read_lp(lp, nullptr, (dir_ + "subP_0.cplex").c_str()));
      return lp;
    };
    glp_prob* kept = write(true);
    glp_prob* pruned = write(false);
    std::map<std::string, double> cost;
    for (int j = 1; j <= glp_get_num_cols(pruned); j++) {
      cost[glp_get_col_name(pruned, j)] = glp_get_obj_coef(pruned, j);
    }
    int floorColumns = 0;
    for (int j = 1; j <= glp_get_num_cols(kept); j++) {
      if (cost.count(glp_get_col_name(kept, j))) continue;
      glp_set_col_bnds(kept, j, GLP_FX, 0, 0);
      floorColumns++;
    }
    EXPECT_EQ(glp_get_num_cols(pruned) + floorColumns, glp_get_num_cols(kept));
    // A floor pair has three product rows when kept, one conflict row when
    // not: fewer rows than that show rows left out.
    EXPECT_LT(glp_get_num_rows(pruned),
              glp_get_num_rows(kept) - 2 * floorColumns);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> draw(-3, 3);
    for (int objective = 0; objective < 6; objective++) {
      SCOPED_TRACE(objective);
      if (objective > 0) {
        for (auto& entry : cost) entry.second = draw(random);
      }
      setCosts(kept, cost);
      setCosts(pruned, cost);
      double withRows = 0, without = 0;
      ASSERT_TRUE(lp_points::branchAndBound(kept, &withRows));
      ASSERT_TRUE(lp_points::branchAndBound(pruned, &without));
      EXPECT_NEAR(withRows, without, 1e-9);
    }
    glp_delete_prob(kept);
    glp_delete_prob(pruned);
  }
}

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------

TEST_F(VU4RUFiles, HypothesisRowsPerAcceptedAndRejected) {
  const struct {
    double error;
    int rows;
  } kCases[] = {{1.0, 3}, {2.0, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    CSet SET(2);
    initFrames(SET, 1);
    addWorld(SET, 0, 0, 0);
    addWorld(SET, 0, 1, c.error);
    objectiveTerms(SET, 0, 0, dir_);
    const std::vector<int> Ncols = BuildWindowLayout(SET, 0, 0).Ncols;
    SET.subP.open(dir_ + "rows");
    EXPECT_EQ(10 + c.rows, Create2D3DConstraints(SET, 0, 0, 0, Ncols, 10));
    SET.subP.close();
    if (c.rows == 3) {
      EXPECT_EQ(
          "ObjtoThreeDCon10:  - a4 + a6 <= 0\n"
          "ObjtoThreeDCon11:  - a5 + a6 <= 0\n"
          "ObjtoThreeDCon12:  - a6 + a4 + a5 <= 1\n",
          readFile(dir_ + "rows"));
    } else {
      EXPECT_EQ("ObjtoThreeDCon10:  + a4 + a5 <= 1\n", readFile(dir_ + "rows"));
    }
  }
}

// The row writers called one by one, as the window writer's passes call
// them, give the hand-made subproblem file as well.
TEST_F(VU4RUFiles, WritersOneByOneGiveTheGoldenSubproblem) {
  CSet SET(3);
  imageLinksAndCameraLabels(SET);
  buildGoldenWindow(SET);
  attach(SET);
  Create3DPossibilitiesMultiPeople(SET, 0, 2);
  NOTERASED.clear();
  const std::string path = dir_ + "subP_0.cplex";
  SET.subP.open(path);
  SET.masterP.open(dir_ + "master_objective");
  SET.subP << "Minimize\nobjective: \n";
  const std::vector<int> Ncols =
      CreateObjectiveFunction(SET, 0, 2, 0, std::vector<int>());
  SET.subP << "\nSubject To \n";
  int k = CreateObject2DConstraints(SET, 0, 2, 0, 0, Ncols);
  EXPECT_EQ(6, k);
  k = Create2DNodeConstraints(SET, 0, 2, 0, Ncols, k);
  k = Create2D3DConstraints(SET, 0, 2, 0, Ncols, k);
  k = Create3D3DConstraints(SET, 0, 2, 0, Ncols, k);
  k = CreateTemporal3DConstraints(SET, 0, 2, 0, Ncols, k);
  EXPECT_EQ(65, k);
  SET.subP << "\nbounds \n";
  CreateSubproblemBounds(SET, 0, 2, 0, Ncols);
  SET.subP << "end\n";
  SET.subP.close();
  SET.masterP.close();
  EXPECT_EQ(readFile(std::string(TEST_DATA_DIR) + "/lp/golden/subP_0.cplex"),
            readFile(path));
  NOTERASED.clear();
}

TEST_F(VU4RUFiles, MasterRowsWithOnePerson) {
  CSet SET(1);
  SET.nObj = 1;
  initFrames(SET, 1);
  addWorld(SET, 0, 0, 0);
  NOTERASED.clear();
  SET.masterP.open(dir_ + "master_rows");
  EXPECT_EQ(8, CreateMasterConstraints(SET, 0, 0, {0, 2, 3, 3, 3, 3, 3}, 5));
  SET.masterP.close();
  EXPECT_EQ(
      "MasterConstr5: a0 <= 1\nMasterConstr6: a1 <= 1\n"
      "MasterConstr7: a2 <= 1\n",
      readFile(dir_ + "master_rows"));
}

// ---------------------------------------------------------------------------
// The window's files
// ---------------------------------------------------------------------------

TEST_F(VU4RUFiles, GoldenWindowByteForByte) {
  CSet SET(3);
  imageLinksAndCameraLabels(SET);
  buildGoldenWindow(SET);
  attach(SET);
  NOTERASED = {99};  // left over from an earlier window: must not matter
  const std::vector<int> Ncols = CreateDWproblem(SET, 0, 2, 0);
  EXPECT_EQ((std::vector<int>{0, 16, 24, 32, 39, 47, 51}), Ncols);
  EXPECT_TRUE(NOTERASED.empty());
  for (const char* name :
       {"master.cplex", "subP_0.cplex", "subP_1.cplex", "guide_file"}) {
    SCOPED_TRACE(name);
    const std::string expected =
        readFile(std::string(TEST_DATA_DIR) + "/lp/golden/" + name);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, file(name));
  }
  EXPECT_EQ(dir_ + "subP_1.cplex", SET.ofilename);
}

// The hand-made golden window has no pair at the floor: the option that
// keeps floor columns changes none of its bytes.
TEST_F(VU4RUFiles, GoldenWindowIsTheSameWithFloorColumnsKept) {
  CSet SET(3);
  imageLinksAndCameraLabels(SET);
  buildGoldenWindow(SET);
  SET.keepFloorColumns = true;
  attach(SET);
  ASSERT_EQ(7u, CreateDWproblem(SET, 0, 2, 0).size());
  for (const char* name : {"master.cplex", "subP_0.cplex", "subP_1.cplex"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(std::string(TEST_DATA_DIR) + "/lp/golden/" + name),
              file(name));
  }
}

// A window with pairs at the floor, written both ways: kept/ holds the
// files with a column for every pair of finite cost, default/ those
// without the floor columns, their product rows and linking rows, and with
// one conflict row per pair in their place.
TEST_F(VU4RUFiles, FarApartWindowByteForByte) {
  for (const char* way : {"kept", "default"}) {
    SCOPED_TRACE(way);
    CSet SET(3);
    imageLinksAndCameraLabels(SET);
    buildFarApartWindow(SET);
    SET.keepFloorColumns = std::string(way) == "kept";
    attach(SET);
    EXPECT_EQ((std::vector<int>{0, 18, 27, 34, 47, 75, 89}),
              CreateDWproblem(SET, 0, 1, 0));
    for (const char* name : {"master.cplex", "subP_0.cplex", "guide_file"}) {
      SCOPED_TRACE(name);
      const std::string expected = readFile(
          std::string(TEST_DATA_DIR) + "/lp/far_apart/" + way + "/" + name);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(expected, file(name));
    }
  }
}

TEST_F(VU4RUFiles, GuideFileForOnePerson) {
  CSet SET(1);
  SET.nObj = 1;
  initFrames(SET, 1);
  addWorld(SET, 0, 0, 0);
  attach(SET);
  ASSERT_EQ(7u, CreateDWproblem(SET, 0, 0, 0).size());
  EXPECT_EQ("1\nsubP_0.cplex\nmaster.cplex\nmaster.cplex\n0.0\n",
            file("guide_file"));
}

TEST_F(VU4RUFiles, CameraWithoutDetectionsGetsNoEntryOrExitRow) {
  CSet SET(3);
  SET.nObj = 1;
  initFrames(SET, 1);
  addWorld(SET, 0, 0, 0);
  addWorld(SET, 0, 2, 0.5);
  attach(SET);
  ASSERT_EQ(7u, CreateDWproblem(SET, 0, 0, 0).size());
  const std::string sub = file("subP_0.cplex");
  EXPECT_NE(std::string::npos,
            sub.find("Subject To \nINCon0: + a0 <= 1\nINCon1: + a1 <= 1\n"
                     "OUTCon2: + a2 <= 1\nOUTCon3: + a3 <= 1\n"
                     "INplusSminusST4: "));
}

TEST_F(VU4RUFiles, WindowWithoutDetections) {
  CSet SET(2);
  SET.nObj = 2;
  initFrames(SET, 2);
  attach(SET);
  EXPECT_EQ(std::vector<int>(7, 0), CreateDWproblem(SET, 0, 1, 0));
  const char kSub[] =
      "Minimize\nobjective: \n\n\nSubject To \n\nbounds \nend\n";
  EXPECT_EQ(kSub, file("subP_0.cplex"));
  EXPECT_EQ(kSub, file("subP_1.cplex"));
  EXPECT_EQ(
      "Minimize\nobjective: \n\n\nSubject To \n\nbounds \n 0 <= DUMMY <= 1\n"
      "\nend\n",
      file("master.cplex"));
}

TEST_F(VU4RUFiles, SecondWindowReplacesTheFilesAndRestartsTheCount) {
  CSet SET(3);
  buildGoldenWindow(SET);
  attach(SET);
  ASSERT_EQ(7u, CreateDWproblem(SET, 0, 2, 0).size());
  SET.nObj = 1;
  SET.Erase3DPossibilities(0, 3);
  ASSERT_EQ(7u, CreateDWproblem(SET, 2, 2, 0).size());
  const std::string sub = file("subP_0.cplex");
  EXPECT_EQ(0u, sub.find("Minimize\nobjective: \n+ 0 a0 + 0 a1 + 0 a2 + 0 a3 "
                         "- 2.30259 a4 - 2.30259 a5 - 6.05809 a6 \n\n"
                         "Subject To \nINCon0: + a0 <= 1\n"));
  EXPECT_EQ("1\nsubP_0.cplex\nmaster.cplex\nmaster.cplex\n0.0\n",
            file("guide_file"));
  EXPECT_NE(std::string::npos,
            file("master.cplex").find("\nMasterConstr11: a0 <= 1\n"));
}

TEST_F(VU4RUFiles, RefusesWhatItCannotWrite) {
  const struct {
    const char* name;
    int nObj;
    std::string dir;  // empty: the test's own directory
  } kCases[] = {
      {"no person", 0, ""},
      {"more persons than letter codes", 97, ""},
      {"missing directory", 1, "/nonexistent-vu4ru-dir/"},
      {"path too long", 1, "/" + std::string(250, 'x') + "/"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    SET.nObj = c.nObj;
    initFrames(SET, 1);
    addWorld(SET, 0, 0, 0);
    std::string dir = c.dir.empty() ? dir_ : c.dir;
    SET.MAIN_DIR = &dir[0];
    std::vector<int> made = {0};
    const std::string out =
        captureStdout([&] { made = CreateDWproblem(SET, 0, 0, 0); });
    EXPECT_TRUE(made.empty());
    EXPECT_FALSE(out.empty());
    EXPECT_FALSE(std::ifstream(dir_ + "master.cplex").good());
  }
}

TEST_F(VU4RUFiles, SubproblemFileThatCannotBeOpenedFailsTheWindow) {
  CSet SET(1);
  SET.nObj = 2;
  initFrames(SET, 1);
  addWorld(SET, 0, 0, 0);
  attach(SET);
  // A directory in the place of the second subproblem's file.
  ASSERT_EQ(0, mkdir((dir_ + "subP_1.cplex").c_str(), 0755));
  std::vector<int> made = {0};
  const std::string out =
      captureStdout([&] { made = CreateDWproblem(SET, 0, 0, 0); });
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(dir_ + "subP_1.cplex: cannot open for writing\n", out);
  EXPECT_NE(std::string::npos, file("subP_0.cplex").find("end\n"));
}

// ---------------------------------------------------------------------------
// Every file the writer produces can be read by GLPK, with the counts that
// the writer's own numbering predicts.
// ---------------------------------------------------------------------------

class GlpkReadsWindow : public VU4RUFiles,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(GlpkReadsWindow, RowAndColumnCounts) {
  const std::string which = GetParam();
  CSet SET(which == "dense" ? 4 : 3);
  int fr_end = 2;
  if (which == "golden" || which == "one_camera") {
    buildGoldenWindow(SET);
    if (which == "one_camera") {
      // Only camera 0 of the golden window.
      for (CFrame& frame : SET.frames) frame.cam.resize(1);
      SET.nCam = 1;
    }
  } else if (which == "camera_without_detections") {
    buildGoldenWindow(SET);
    for (CFrame& frame : SET.frames) frame.cam[2] = CCamera();
  } else if (which == "far_apart" || which == "far_apart_kept") {
    buildFarApartWindow(SET);
    SET.keepFloorColumns = which == "far_apart_kept";
    fr_end = 1;
  } else if (which == "dense") {
    buildDenseWindow(SET);
    SET.nObj = 3;
    fr_end = 9;
  }
  attach(SET);
  const std::vector<int> Ncols = CreateDWproblem(SET, 0, fr_end, 0);
  ASSERT_EQ(7u, Ncols.size());
  // The present columns, as the objective finds them.
  NOTERASED.clear();
  objectiveTerms(SET, 0, fr_end, dir_, false);
  const int present = Ncols[2] + static_cast<int>(NOTERASED.size());
  NOTERASED.clear();

  int expectedRow = 0;
  for (int s = 0; s <= SET.nObj; s++) {
    const bool master = s == SET.nObj;
    const std::string name =
        master ? "master.cplex" : "subP_" + std::to_string(s) + ".cplex";
    SCOPED_TRACE(name);
    glp_prob* lp = glp_create_prob();
    ASSERT_EQ(0, glp_read_lp(lp, nullptr, (dir_ + name).c_str()));
    EXPECT_EQ(master ? SET.nObj * present + 1 : present, glp_get_num_cols(lp));
    if (master) {
      EXPECT_EQ(present, glp_get_num_rows(lp));
    }
    // Row names carry the window's counter, running on without a gap.
    for (const std::string& row : rowNames(lp)) {
      EXPECT_EQ(expectedRow++, rowNumber(row)) << row;
    }
    glp_delete_prob(lp);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, GlpkReadsWindow,
                         ::testing::Values("golden", "one_camera",
                                           "camera_without_detections",
                                           "far_apart", "far_apart_kept",
                                           "dense"));

// ---------------------------------------------------------------------------
// Solution reader and identity assignment
// ---------------------------------------------------------------------------

namespace {

const std::string kSolutionDir = std::string(TEST_DATA_DIR) + "/solution/";

class ReaderCase {
 public:
  const char* name;  // fixture tests/data/solution/<name>.txt
  SolutionRead status;
  std::vector<std::string> names;  // handed on, in file order
  std::vector<double> solu;
  const char* output;  // all that the reader prints
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReadSolutionFile : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReadSolutionFile, KeepsTheOnesOrRejects) {
  const ReaderCase& c = GetParam();
  const std::string path = kSolutionDir + c.name + ".txt";
  std::vector<std::string> names;
  std::vector<double> solu;
  SolutionRead status = SolutionRead::kUnreadable;
  std::string output = captureStdout(
      [&] { status = readSolutionFile(path.c_str(), names, solu); });
  EXPECT_EQ(c.status, status);
  // Messages about the file name it in full; the table holds the rest.
  const size_t at = output.find(path);
  if (at != std::string::npos) output.replace(at, path.size(), "PATH");
  EXPECT_EQ(c.output, output);
  if (c.status == SolutionRead::kComplete) {
    EXPECT_EQ(c.names, names);
    EXPECT_EQ(c.solu, solu);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadSolutionFile,
    ::testing::Values(
        // a0 1, a1 0, b5 1, a7 0: the ones, in file order.
        ReaderCase{"zeros_ones",
                   SolutionRead::kComplete,
                   {"a0", "b5"},
                   {1.0, 1.0},
                   ""},
        // 0.5 on the first, a middle and the last line.
        ReaderCase{"half_first",
                   SolutionRead::kFractional,
                   {},
                   {},
                   "NON INTEGER SOLUTIONS 0.5\n"},
        ReaderCase{"half_middle",
                   SolutionRead::kFractional,
                   {},
                   {},
                   "NON INTEGER SOLUTIONS 0.5\n"},
        ReaderCase{"half_last",
                   SolutionRead::kFractional,
                   {},
                   {},
                   "NON INTEGER SOLUTIONS 0.5\n"},
        // The smallest value the solver can write that is not 0, and the
        // largest below 1.
        ReaderCase{"one_millionth",
                   SolutionRead::kFractional,
                   {},
                   {},
                   "NON INTEGER SOLUTIONS 1e-06\n"},
        ReaderCase{"almost_one",
                   SolutionRead::kFractional,
                   {},
                   {},
                   "NON INTEGER SOLUTIONS 0.999999\n"},
        // a3 -1 counts as 1 and is handed on as 1; a4 -0 is a zero.
        ReaderCase{"minus_one", SolutionRead::kComplete, {"a3"}, {1.0}, ""},
        // Ends with a line break / without one: the last pair once.
        ReaderCase{"final_newline",
                   SolutionRead::kComplete,
                   {"a0", "b1"},
                   {1.0, 1.0},
                   ""},
        ReaderCase{"no_final_newline",
                   SolutionRead::kComplete,
                   {"a0", "b1"},
                   {1.0, 1.0},
                   ""},
        ReaderCase{"empty", SolutionRead::kComplete, {}, {}, ""},
        ReaderCase{"no_such_file",
                   SolutionRead::kUnreadable,
                   {},
                   {},
                   "PATH: cannot open the solution file\n"},
        // A broken answer is no answer: not a number, no value at all.
        ReaderCase{"word_value",
                   SolutionRead::kUnreadable,
                   {},
                   {},
                   "PATH: no number after a1\n"},
        ReaderCase{"nan_value",
                   SolutionRead::kUnreadable,
                   {},
                   {},
                   "PATH: no number after b2\n"},
        ReaderCase{"name_without_value",
                   SolutionRead::kUnreadable,
                   {},
                   {},
                   "PATH: no number after a9\n"}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) {
      return std::string(info.param.name);
    });

TEST(ReadSolutionFile, RefusesADirectory) {
  std::vector<std::string> names;
  std::vector<double> solu;
  SolutionRead status = SolutionRead::kComplete;
  const std::string out = captureStdout(
      [&] { status = readSolutionFile(kSolutionDir.c_str(), names, solu); });
  EXPECT_EQ(SolutionRead::kUnreadable, status);
  EXPECT_EQ(kSolutionDir + ": cannot open the solution file\n", out);
}

class Placed {
 public:
  int frame, cam, label;
};

class Label {
 public:
  int frame, cam, index, label;
};

// One window and the answer handed to WriteToLP. Window() gives the fields
// most rows share; a row sets the rest by name.
class AssignCase {
 public:
  const char* name = "";
  int nCam = 1, nFrames = 1;
  int nObj = 1, recover = 1;
  int usedColors = -1;              // before the assignment
  std::vector<Placed> detections;   // in list order per frame and camera
  int columns2 = 0;                 // Ncols[2] worked out by hand
  std::vector<std::string> chosen;  // columns at 1
  std::vector<Label> labels;        // expected autoclass afterwards
  std::vector<int> listSizes;       // objects2d sizes of camera 0 per frame
  int usedAfter = 0;
  const char* output = "";

  AssignCase& Persons(int n) {
    nObj = n;
    return *this;
  }
  AssignCase& Recover(int frames) {
    recover = frames;
    return *this;
  }
  // usedColors before and after the assignment.
  AssignCase& Colors(int before, int after) {
    usedColors = before;
    usedAfter = after;
    return *this;
  }
  AssignCase& Place(std::vector<Placed> placed) {
    detections = std::move(placed);
    return *this;
  }
  // Ncols[2] of the window, and the columns at 1 separated by blanks.
  AssignCase& Choose(int ncols2, const std::string& columns) {
    columns2 = ncols2;
    std::istringstream names(columns);
    chosen.clear();
    for (std::string column; names >> column;) chosen.push_back(column);
    return *this;
  }
  AssignCase& Labels(std::vector<Label> expected) {
    labels = std::move(expected);
    return *this;
  }
  AssignCase& Sizes(std::vector<int> sizes) {
    listSizes = std::move(sizes);
    return *this;
  }
  AssignCase& Prints(const char* text) {
    output = text;
    return *this;
  }
};

AssignCase Window(const char* name, int nCam, int nFrames) {
  AssignCase c;
  c.name = name;
  c.nCam = nCam;
  c.nFrames = nFrames;
  return c;
}

void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.name; }

class WriteToLPTest : public ::testing::TestWithParam<AssignCase> {};

TEST_P(WriteToLPTest, AssignsIdentities) {
  const AssignCase& c = GetParam();
  CSet SET(c.nCam);
  imageLinksAndCameraLabels(SET);
  initWindow(SET, c.nCam, c.nFrames, c.nObj, c.recover);
  SET.usedColors = c.usedColors;
  for (const Placed& p : c.detections) {
    placeDetection(SET, p.frame, p.cam, 100 + 10 * p.frame, 200, 1, 1, p.label);
  }
  const std::vector<int> Ncols = BuildWindowLayout(SET, 0, c.nFrames - 1).Ncols;
  ASSERT_EQ(c.columns2, Ncols[2]);
  std::vector<std::string> names = c.chosen;
  std::vector<double> solu(names.size(), 1.0);
  EXPECT_EQ(c.output, captureStdout([&] {
              WriteToLP(SET, 0, c.nFrames - 1, solu, Ncols, names);
            }));
  for (const Label& l : c.labels) {
    SCOPED_TRACE(::testing::Message() << "frame " << l.frame << " camera "
                                      << l.cam << " index " << l.index);
    ASSERT_LT(static_cast<size_t>(l.index),
              SET.frames[l.frame].cam[l.cam].objects2d.size());
    EXPECT_EQ(l.label,
              SET.frames[l.frame].cam[l.cam].objects2d[l.index].autoclass);
  }
  for (int f = 0; f < c.nFrames; f++) {
    SCOPED_TRACE(f);
    EXPECT_EQ(static_cast<size_t>(c.listSizes[f]),
              SET.frames[f].cam[0].objects2d.size());
  }
  EXPECT_EQ(c.usedAfter, SET.usedColors);
  for (const CCamera& cam : SET.frames[0].cam) {
    for (const CData& d : cam.objects2d) EXPECT_EQ(-1, d.id);
  }
}

// Column numbers below: N detections in detection order (frame, camera,
// index) give IN d, OUT N + d and STATIC 2N + d; links follow from 3N in
// link order (source frame, camera, index, gap, target index).
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteToLPTest,
    ::testing::Values(
        // One detection per camera in frames 0 to 2 (d = 2f + camera), links
        // 18: d0-d2, 19: d1-d3, 20: d2-d4, 21: d3-d5. Camera 0 opens label 0;
        // camera 1's track (frames 0 to 2) meets it and takes 0 too.
        Window("NewPersonOverTwoCameras", 2, 3)
            .Place({{0, 0, -1}, {0, 1, -1}, {1, 0, -1}, {1, 1, -1}, {2, 0, -1}, {2, 1, -1}})
            .Choose(18, "a0 a1 a10 a11 a12 a13 a14 a15 a16 a17 a18 a19 a20 a21")
            .Labels({{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}})
            .Sizes({1, 1, 1}),
        // The same tracks entering at detections labelled 5 (camera 0) and 7
        // (camera 1): the larger carried label, 7, goes to both cameras and
        // no new label is opened.
        Window("ContinuingPerson", 2, 3).Colors(7, 7)
            .Place({{0, 0, 5}, {0, 1, 7}, {1, 0, -1}, {1, 1, -1}, {2, 0, -1}, {2, 1, -1}})
            .Choose(18, "a0 a1 a10 a11 a12 a13 a14 a15 a16 a17 a18 a19 a20 a21")
            .Labels({{0, 0, 0, 7}, {0, 1, 0, 7}, {1, 0, 0, 7}, {1, 1, 0, 7}, {2, 0, 0, 7}, {2, 1, 0, 7}})
            .Sizes({1, 1, 1}),
        // One camera, two detections per frame in frames 0 and 1, both of
        // frame 0 labelled 3. Links 12: d0-d2, 13: d0-d3, 14: d1-d2,
        // 15: d1-d3. Person a keeps 3 on d0, d2; person b also enters at a
        // 3, which a took already, so b gets the new label 4 on d1, d3.
        Window("LabelClashWithEarlierPerson", 1, 2).Persons(2).Colors(3, 4)
            .Place({{0, 0, 3}, {0, 0, 3}, {1, 0, -1}, {1, 0, -1}})
            .Choose(12, "a0 a6 a8 a10 a12 b1 b7 b9 b11 b15")
            .Labels({{0, 0, 0, 3}, {0, 0, 1, 4}, {1, 0, 0, 3}, {1, 0, 1, 4}})
            .Sizes({2, 2}),
        // Detections in frames 0 and 3 only; link 6 spans three frames.
        // Frames 1 and 2 each receive one interpolated detection, labelled
        // like the source.
        Window("LinkWithGapOfThreeInterpolates", 1, 4).Recover(3)
            .Place({{0, 0, -1}, {3, 0, -1}})
            .Choose(6, "a0 a3 a4 a5 a6")
            .Labels({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}})
            .Sizes({1, 1, 1, 1}),
        // Frames 0 and 2; the chosen link 6 (gap 2) ends at a detection
        // that carries 9 already: it is passed over, so 9 stays and frame 1
        // gets no interpolated detection. The person opens label 10.
        Window("TargetAlreadyLabelled", 1, 3).Recover(2).Colors(9, 10)
            .Place({{0, 0, -1}, {2, 0, 9}})
            .Choose(6, "a0 a3 a4 a5 a6")
            .Labels({{0, 0, 0, 10}, {2, 0, 0, 9}})
            .Sizes({1, 0, 1}),
        // Link 6 chosen without the IN of its source: the target gets the
        // source's -1, with the message.
        Window("LinkFromUnlabelledSource", 1, 2)
            .Place({{0, 0, -1}, {1, 0, -1}})
            .Choose(6, "a6")
            .Labels({{0, 0, 0, -1}, {1, 0, 0, -1}})
            .Sizes({1, 1})
            .Prints("Wrong class for TEMP matching!!!!!\n"),
        // Both tracks are one detection in frame 1: they do not meet, so
        // camera 1 gets a label of its own.
        Window("SingleDetectionsInOneFrame", 2, 2).Colors(-1, 1)
            .Place({{1, 0, -1}, {1, 1, -1}})
            .Choose(6, "a0 a1 a2 a3 a4 a5")
            .Labels({{1, 0, 0, 0}, {1, 1, 0, 1}})
            .Sizes({0, 1}),
        // Nothing chosen: person a still opens label 0 for camera 0; person
        // b opens 1, and camera 1's -1 equals a's -1, so it opens 2 as well.
        // No detection changes.
        Window("NothingChosen", 2, 2).Persons(2).Colors(-1, 2)
            .Place({{0, 0, -1}, {1, 1, -1}})
            .Choose(6, "")
            .Labels({{0, 0, 0, -1}, {1, 1, 0, -1}})
            .Sizes({1, 0})),
    [](const ::testing::TestParamInfo<AssignCase>& info) {
      return std::string(info.param.name);
    });
// clang-format on

TEST(Interpolate, FillsTheSkippedFramesAtTheEndOfTheirLists) {
  CSet SET(1);
  initWindow(SET, 1, 4, 1, 3);
  placeDetection(SET, 0, 0, 100, 200, 1.0, 1.0, 6);
  placeDetection(SET, 1, 0, 400, 300, 7.0, 7.0, -1);  // someone else
  placeDetection(SET, 3, 0, 130, 230.5, 2.5, 1.6, -1);
  Interpolate(SET, 0, 3, 0, 0, 0);
  ASSERT_EQ(2u, SET.frames[1].cam[0].objects2d.size());
  ASSERT_EQ(1u, SET.frames[2].cam[0].objects2d.size());
  ASSERT_EQ(2u, SET.frames[1].cam[0].objects3d.size());
  ASSERT_EQ(1u, SET.frames[2].cam[0].objects3d.size());
  const struct {
    int frame, index;
    double x, y;    // one third and two thirds of the way, rounded
    double gx, gy;  // world position on the straight line
    double timet;
  } kCases[] = {
      {1, 1, 110, 210, 1.5, 1.2, 0.2},  // y 210.17 rounds down
      {2, 0, 120, 220, 2.0, 1.4, 0.4},  // y 220.33 rounds down
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.frame);
    const CData& d = SET.frames[c.frame].cam[0].objects2d[c.index];
    const CData& w = SET.frames[c.frame].cam[0].objects3d[c.index];
    EXPECT_TRUE(d.created);
    EXPECT_EQ(6, d.autoclass);
    EXPECT_EQ(c.x, d.x);
    EXPECT_EQ(c.y, d.y);
    EXPECT_EQ(20, d.width);
    EXPECT_EQ(50, d.height);
    EXPECT_NEAR(c.timet, d.timet, 1e-12);
    EXPECT_NEAR(c.timet, w.timet, 1e-12);
    EXPECT_NEAR(c.gx, w.x, 1e-12);
    EXPECT_NEAR(c.gy, w.y, 1e-12);
    EXPECT_NEAR(0.0, w.z, 1e-12);
    EXPECT_FALSE(w.created);
  }
  EXPECT_FALSE(SET.frames[1].cam[0].objects2d[0].created);
}

TEST(Interpolate, RoundsHalvesAwayFromZero) {
  CSet SET(1);
  initWindow(SET, 1, 3, 1, 2);
  placeDetection(SET, 0, 0, 100, -101, 0, 0, 1);
  placeDetection(SET, 2, 0, 101, -102, 0, 0, -1);
  // Time stamps 0 and 0.5 make the halfway point exactly 100.5, -101.5.
  SET.frames[0].cam[0].objects2d[0].timet = 0.0;
  SET.frames[2].cam[0].objects2d[0].timet = 0.5;
  Interpolate(SET, 0, 2, 0, 0, 0);
  ASSERT_EQ(1u, SET.frames[1].cam[0].objects2d.size());
  EXPECT_EQ(101, SET.frames[1].cam[0].objects2d[0].x);   // 100.5
  EXPECT_EQ(-102, SET.frames[1].cam[0].objects2d[0].y);  // -101.5
}

// ReadCPLEXSolution over a whole window: the NewPersonOverTwoCameras
// window, with the answer written to a file.
class ReadCPLEXSolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initWindow(SET, 2, 3, 1, 1);
    imageLinksAndCameraLabels(SET);
    // The reader checks the answer against the columns the writer would
    // write, and link columns exist only where the link cost is finite.
    SET.maxspeed = 400;
    SET.base_jump = 0.3;
    for (int f = 0; f < 3; f++) {
      for (int c = 0; c < 2; c++) placeDetection(SET, f, c, 100, 200, 1, 1, -1);
    }
    SET.frames[0].cam[0].objects2d[0].autoclass = 4;  // from a window before
    SET.usedColors = 4;
    Ncols = BuildWindowLayout(SET, 0, 2).Ncols;
    ASSERT_FALSE(scratch_.path().empty());
    path = scratch_.file("solution");
    std::snprintf(SET.ofilename, sizeof SET.ofilename, "%s", path.c_str());
  }
  void writeSolution(const std::string& text) {
    std::ofstream out(path);
    out << text;
  }
  std::vector<int> labels() {
    std::vector<int> v;
    for (const CFrame& f : SET.frames) {
      for (const CCamera& c : f.cam) v.push_back(c.objects2d[0].autoclass);
    }
    return v;
  }
  CSet SET{2};
  std::vector<int> Ncols;
  ScratchDir scratch_{"read_cplex_solution"};
  std::string path;
};

// Every column of person a over the window: the two tracks of the case
// NewPersonOverTwoCameras, in the solver's layout, zeros included.
std::string twoTrackSolution(const char* link21) {
  std::string s;
  for (int j = 0; j < 22; j++) {
    const bool one = j == 0 || j == 1 || j == 10 || j == 11 || j >= 12;
    s += "a" + std::to_string(j) + "\t" +
         (j == 21 ? link21
          : one   ? "1.000000"
                  : "0.000000") +
         "\n";
  }
  return s;
}

TEST_F(ReadCPLEXSolutionTest, AssignsAnIntegralAnswer) {
  writeSolution(twoTrackSolution("1.000000"));
  int read = -1;
  const std::string out =
      captureStdout([&] { read = ReadCPLEXSolution(SET, 0, 2, Ncols); });
  EXPECT_EQ(0, read);
  EXPECT_EQ("Reading CPLEX \nDone reading CPLEX\n", out);
  // Camera 0 enters at the 4 it carries; camera 1's track meets it.
  EXPECT_EQ(std::vector<int>(6, 4), labels());
}

std::string repeatText(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += text;
  return out;
}

TEST_F(ReadCPLEXSolutionTest, RejectsAWindowWithoutChangingIt) {
  const std::vector<int> before = labels();
  const struct {
    const char* name;
    bool file;
    std::string text;
    std::string output;
  } kCases[] = {
      // One fractional value, in the very last line, rejects the window.
      {"fractional", true, twoTrackSolution("0.500000"),
       "Reading CPLEX \nNON INTEGER SOLUTIONS 0.5\n"},
      {"missing", false, "",
       "Reading CPLEX \n" + path + ": cannot open the solution file\n"},
      {"garbled", true, twoTrackSolution("1.0x"),
       "Reading CPLEX \n" + path + ": no number after a21\n"},
      // Binary content is shown as a short excerpt, escaped.
      {"binary", true,
       "a0\t1.000000\n\x7f"
       "ELF" +
           std::string(60, '\x01'),
       "Reading CPLEX \n" + path + ": no number after \"\\x7fELF" +
           repeatText("\\x01", 36) + "...\"\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::remove(path.c_str());
    if (c.file) writeSolution(c.text);
    int read = 0;
    const std::string out =
        captureStdout([&] { read = ReadCPLEXSolution(SET, 0, 2, Ncols); });
    EXPECT_EQ(-1, read);
    EXPECT_EQ(c.output, out);
    EXPECT_EQ(before, labels());
    EXPECT_EQ(4, SET.usedColors);
    EXPECT_EQ(3, SET.frames[0].cam[1].objects2d[0].id);
  }
}

// Answers that cannot be right: each is refused with its first fault, and
// the window keeps every label.
TEST_F(ReadCPLEXSolutionTest, RefusesWhatIsNoAnswerOfTheWindow) {
  const std::vector<int> before = labels();
  const std::string full = twoTrackSolution("1.000000");
  const std::string cut = full.substr(0, full.find("a11"));
  std::string unused = full;  // STATIC of d0 at 0 although its IN is 1
  unused.replace(unused.find("a12\t1"), 5, "a12\t0");
  const struct {
    const char* name;
    std::string text;
    std::string reason;
  } kCases[] = {
      {"empty", "", "it names no column"},
      {"cut in half", cut, "a11 is missing"},
      {"other person", full + "b3\t0.000000\n",
       "b3 is no column of this window"},
      {"past the last column", full + "a22\t0.000000\n",
       "a22 is no column of this window"},
      {"leading zero", full + "a05\t0.000000\n",
       "a05 is no column of this window"},
      {"binary name", full + "a\x01\xff\"\t0\n",
       "\"a\\x01\\xff\\x22\" is no column of this window"},
      {"named twice", full + "a3\t0.000000\n", "a3 is named twice"},
      {"value 2", twoTrackSolution("2"), "a21 is 2, not 0 or 1"},
      {"value -1", twoTrackSolution("-1"), "a21 is -1, not 0 or 1"},
      {"flow row", unused, "row INplusSminusST4 of subP_0.cplex does not hold"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    writeSolution(c.text);
    int read = 0;
    const std::string out =
        captureStdout([&] { read = ReadCPLEXSolution(SET, 0, 2, Ncols); });
    EXPECT_EQ(-1, read);
    EXPECT_EQ("Reading CPLEX \n" + path +
                  ": not an answer of this window: " + c.reason + "\n",
              out);
    EXPECT_EQ(before, labels());
    EXPECT_EQ(4, SET.usedColors);
  }
}

// Labels are opened by counting on from usedColors, up to two per person
// and camera: a window that could pass INT_MAX is refused, one that cannot
// is assigned.
TEST_F(ReadCPLEXSolutionTest, RefusesAWindowThatCouldRunOutOfLabels) {
  writeSolution(twoTrackSolution("1.000000"));
  SET.usedColors = INT_MAX - 3;  // 2 cameras, 1 person: up to 4 new labels
  int read = 0;
  std::string out =
      captureStdout([&] { read = ReadCPLEXSolution(SET, 0, 2, Ncols); });
  EXPECT_EQ(-1, read);
  EXPECT_EQ("Reading CPLEX \n" + path +
                ": not assigned: new labels could pass 2147483647 (the "
                "largest so far is 2147483644)\n",
            out);
  EXPECT_EQ(INT_MAX - 3, SET.usedColors);
  EXPECT_EQ(-1, SET.frames[2].cam[1].objects2d[0].autoclass);
  SET.usedColors = INT_MAX - 4;
  captureStdout([&] { read = ReadCPLEXSolution(SET, 0, 2, Ncols); });
  EXPECT_EQ(0, read);
  EXPECT_EQ(std::vector<int>(6, 4), labels());
}

// A value a little above 1 is 1 (below 1 it would be fractional), and
// -0 is 0; both are assigned as such.
TEST_F(ReadCPLEXSolutionTest, TakesValuesWithinTheToleranceAsZeroAndOne) {
  std::string text = twoTrackSolution("1.0000004");
  text.replace(text.find("a2\t0.000000"), 11, "a2\t-0.000000");
  writeSolution(text);
  int read = -1;
  const std::string out =
      captureStdout([&] { read = ReadCPLEXSolution(SET, 0, 2, Ncols); });
  EXPECT_EQ(0, read);
  EXPECT_EQ("Reading CPLEX \nDone reading CPLEX\n", out);
  EXPECT_EQ(std::vector<int>(6, 4), labels());
}

// Two persons: the row numbers named are those of the files the writer
// gives this window, and a column taken by both breaks a linking row.
TEST_F(ReadCPLEXSolutionTest, ChecksTheLinkingRowsOfTwoPersons) {
  SET.nObj = 2;
  const std::string dir = scratch_.file("linking_rows") + "/";
  ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
  std::string main_dir = dir;
  SET.MAIN_DIR = &main_dir[0];
  std::vector<int> made;
  captureStdout([&] { made = CreateDWproblem(SET, 0, 2, 1); });
  ASSERT_EQ(Ncols, made);
  std::snprintf(SET.ofilename, sizeof SET.ofilename, "%s", path.c_str());
  EXPECT_NE(std::string::npos, readFile(dir + "subP_1.cplex")
                                   .find("INplusSminusST20: - b12 + b0 = 0\n"));
  EXPECT_NE(
      std::string::npos,
      readFile(dir + "master.cplex").find("MasterConstr32: a0 + b0 <= 1\n"));

  const std::string a = twoTrackSolution("1.000000");
  std::string b_same = a, b_zero = a;
  for (std::string* b : {&b_same, &b_zero}) {
    for (size_t at; (at = b->find("a")) != std::string::npos;)
      b->replace(at, 1, "b");
  }
  for (size_t at; (at = b_zero.find("1.000000")) != std::string::npos;) {
    b_zero.replace(at, 8, "0.000000");
  }
  std::string b_broken = b_zero;  // IN of d0 without its STATIC
  b_broken.replace(b_broken.find("b0\t0"), 4, "b0\t1");
  const struct {
    const char* name;
    std::string text;
    std::string output;
  } kCases[] = {
      {"same track twice", a + b_same,
       path + ": not an answer of this window: row MasterConstr32 of "
              "master.cplex does not hold: a0 and b0 are both 1\n"},
      {"second person's row", a + b_broken,
       path + ": not an answer of this window: row INplusSminusST20 of "
              "subP_1.cplex does not hold\n"},
      {"second person idle", b_zero + a, "Done reading CPLEX\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    writeSolution(c.text);
    int read = 1;
    const std::string out =
        captureStdout([&] { read = ReadCPLEXSolution(SET, 0, 2, Ncols); });
    EXPECT_EQ(c.output == "Done reading CPLEX\n" ? 0 : -1, read);
    EXPECT_EQ("Reading CPLEX \n" + c.output, out);
  }
  EXPECT_EQ(std::vector<int>(6, 4), labels());
}

}  // namespace

// One label per person: which label each block of a window takes, and that
// it lands on every detection the block owns, on every camera.
class PersonLabelCase {
 public:
  const char* name;
  int nCam, nFrames, fr_ini, usedColors;
  class At {
   public:
    int frame, cam;
    double gx, gy;  // ground position
    int label;      // its label before the window
  };
  std::vector<At> detections;
  // Labels the window before gave to the shared frames, from fr_ini:
  // [frame - fr_ini][camera][index].
  std::vector<std::vector<std::vector<int>>> carried;
  std::vector<std::vector<Label>> owned;  // per block; label: expected
  int usedAfter;
};

TEST(PersonLabels, EachBlockTakesOneLabel) {
  using At = PersonLabelCase::At;
  const PersonLabelCase kCases[] = {
      // Two cameras see one person in a single frame: one label for both
      // (per camera, the second would open a label of its own).
      {"one label on every camera",
       2,
       2,
       0,
       -1,
       {{0, 0, 1, 1, -1}, {0, 1, 1, 1, -1}, {1, 0, 5, 5, -1}},
       {},
       {{{0, 0, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 1}}},
       1},
      // The block sharing two detections with label 7 takes it, though
      // the other block comes first; that one takes 9 onto both its
      // detections.
      {"carried by the most shared detections",
       1,
       2,
       0,
       9,
       {{0, 0, 1, 1, 7}, {0, 0, 4, 4, 9}, {1, 0, 1, 1, -1}, {1, 0, 4, 4, -1}},
       {{{7, 9}}, {{7, -1}}},
       {{{0, 0, 1, 9}, {1, 0, 1, 9}}, {{0, 0, 0, 7}, {1, 0, 0, 7}}},
       9},
      // Both blocks share one detection labelled 7: the earlier block takes
      // it, the other a new label.
      {"a tie goes to the earlier block",
       1,
       2,
       0,
       7,
       {{0, 0, 1, 1, 7}, {0, 0, 4, 4, 7}},
       {{{7, 7}}},
       {{{0, 0, 0, 7}}, {{0, 0, 1, 8}}},
       8},
      // The person leaves the camera after frame 0 and comes back in frame
      // 2: two blocks, one after the other, both carry its label 7.
      {"blocks one after the other share a label",
       1,
       3,
       0,
       7,
       {{0, 0, 1, 1, 7}, {1, 0, 1, 1, 7}, {2, 0, 1, 1, -1}},
       {{{7}}, {{7}}},
       {{{0, 0, 0, 7}}, {{1, 0, 0, 7}, {2, 0, 0, 7}}},
       7},
      // Label 5 ended in frame 0, before the window; a block starting in
      // frame 2 close by continues it, one far away does not.
      {"an ended label close by continues",
       1,
       3,
       1,
       5,
       {{0, 0, 1, 1, 5},
        {1, 0, 9, 9, -1},
        {2, 0, 1.2, 1, -1},
        {2, 0, 30, 30, -1}},
       {},
       {{{2, 0, 0, 5}}, {{2, 0, 1, 6}}},
       6},
      // Label 5 ended in frame 0; a block starting in frame 1, 0.7 away
      // (3.5 per second, beyond half maxspeed3D, 2.5), continues it within
      // the scatter of the ground positions (a quarter of LIM3DERROR,
      // 0.375).
      {"an ended label continues through the ground scatter",
       1,
       2,
       1,
       5,
       {{0, 0, 1, 1, 5}, {1, 0, 1.7, 1, -1}},
       {},
       {{{1, 0, 0, 5}}},
       5},
      // 1 away, (1 - 0.375) / 0.2 = 3.1 per second: a new label.
      {"an ended label beyond the ground scatter",
       1,
       2,
       1,
       5,
       {{0, 0, 1, 1, 5}, {1, 0, 2, 1, -1}},
       {},
       {{{1, 0, 0, 6}}},
       6},
      // Label 5 ended in frame 0, three frames (0.6 s) before a block
      // 0.5 away starts: beyond RecoverFrames (2), within twice that and
      // 1.2 s, and no other label is near.
      {"a label that ended longer ago continues",
       1,
       4,
       3,
       5,
       {{0, 0, 1, 1, 5}, {3, 0, 1.5, 1, -1}},
       {},
       {{{3, 0, 0, 5}}},
       5},
      // The solver split one person into two blocks of the window, the
      // later one listed first: the earlier takes a new label and the
      // later, starting a frame after it ended and 0.2 away, continues it.
      {"a block continues one of the window that ended before it",
       1,
       3,
       0,
       4,
       {{0, 0, 1, 1, -1}, {1, 0, 1.2, 1, -1}, {2, 0, 1.4, 1, -1}},
       {},
       {{{2, 0, 0, 5}}, {{0, 0, 0, 5}, {1, 0, 0, 5}}},
       5},
      // A block of the window still going when another begins close by
      // keeps its label to itself.
      {"a block still going lends no label",
       1,
       3,
       0,
       4,
       {{0, 0, 1, 1, -1},
        {1, 0, 1.2, 1, -1},
        {2, 0, 1.4, 1, -1},
        {2, 0, 1.6, 1, -1}},
       {},
       {{{0, 0, 0, 5}, {1, 0, 0, 5}, {2, 0, 0, 5}}, {{2, 0, 1, 6}}},
       6},
      // Label 4 ended there as well, 0.6 away from the block: not twice as
      // far as label 5, so neither continues.
      {"two labels that ended longer ago, as near",
       1,
       4,
       3,
       5,
       {{0, 0, 1, 1, 5}, {0, 0, 2.1, 1, 4}, {3, 0, 1.5, 1, -1}},
       {},
       {{{3, 0, 0, 6}}},
       6},
  };
  for (const PersonLabelCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(c.nCam);
    initWindow(SET, c.nCam, c.nFrames, static_cast<int>(c.owned.size()), 2);
    SET.maxspeed = 400;
    SET.maxspeed3D = 5;
    SET.usedColors = c.usedColors;
    for (const At& d : c.detections) {
      placeDetection(SET, d.frame, d.cam, 100, 200, d.gx, d.gy, d.label);
    }
    SET.carriedFirst = c.fr_ini;
    SET.carriedLabels = c.carried;
    for (int f = c.fr_ini; f < c.nFrames; f++) {
      for (CData& d : SET.frames[f].cam[0].objects2d) d.autoclass = -1;
    }
    const int fr_end = c.nFrames - 1;
    const CWindowLayout w = BuildWindowLayout(SET, c.fr_ini, fr_end);
    std::vector<std::string> names;
    for (size_t s = 0; s < c.owned.size(); s++) {
      for (const Label& l : c.owned[s]) {
        const int d = w.detectionIndex(l.frame, l.cam, l.index);
        names.push_back(varname[s] + std::to_string(w.staticColumn(d)));
      }
    }
    std::vector<double> solu(names.size(), 1.0);
    WriteToLP(SET, c.fr_ini, fr_end, solu, w.Ncols, names);
    for (const auto& block : c.owned) {
      for (const Label& l : block) {
        SCOPED_TRACE(::testing::Message() << "frame " << l.frame << " camera "
                                          << l.cam << " index " << l.index);
        EXPECT_EQ(l.label,
                  SET.frames[l.frame].cam[l.cam].objects2d[l.index].autoclass);
      }
    }
    EXPECT_EQ(c.usedAfter, SET.usedColors);
  }
}

// Takes as the window's answer that block s owns detection s of camera 0
// in every frame fr_ini .. fr_end (blocks 0 .. blocks - 1), and assigns the
// identities from it.
void labelEachDetectionByItsBlock(CSet& SET, int fr_ini, int fr_end,
                                  int blocks) {
  const CWindowLayout w = BuildWindowLayout(SET, fr_ini, fr_end);
  std::vector<std::string> names;
  for (int s = 0; s < blocks; s++) {
    for (int f = fr_ini; f <= fr_end; f++) {
      names.push_back(varname[s] + std::to_string(w.staticColumn(
                                       w.detectionIndex(f, 0, s))));
    }
  }
  std::vector<double> solu(names.size(), 1.0);
  WriteToLP(SET, fr_ini, fr_end, solu, w.Ncols, names);
}

// Two persons the window before swapped in the frame both windows share
// (frame 1: the detection of the person at x = 0 carries 4, the one at
// x = 2 carries 3), while frame 0, before the window, shows them with their
// own labels: 3 at x = 0 and 4 at x = 2. By position each block takes the
// label of frame 0 nearest to it, unless the nearest is out of walking
// reach (half maxspeed3D over the 0.2 s of a frame: 0.5) or the match is
// not clear; the shared detections decide otherwise.
TEST(PersonLabels, CarriedByPositionInTheFrameBefore) {
  const struct {
    const char* name;
    bool byPosition;
    double label4;  // x of label 4 in frame 0 (label 3 is at 0)
    double first;   // x of block 0 in frame 1; block 1 is 2 further
    int block0, block1;
  } kCases[] = {
      {"by the shared detections", false, 2, 0.1, 4, 3},
      {"by position", true, 2, 0.1, 3, 4},
      {"out of walking reach", true, 2, 0.8, 4, 3},
      {"two labels as near", true, 0.3, 0.15, 4, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    initWindow(SET, 1, 3, 2, 2);
    SET.maxspeed = 400;
    SET.maxspeed3D = 5;
    SET.usedColors = 4;
    SET.carryByPosition = c.byPosition;
    placeDetection(SET, 0, 0, 100, 200, 0, 0, 3);
    placeDetection(SET, 0, 0, 300, 200, c.label4, 0, 4);
    for (int f = 1; f < 3; f++) {
      const double x = c.first + 0.1 * (f - 1);
      placeDetection(SET, f, 0, 100, 200, x, 0, -1);
      placeDetection(SET, f, 0, 300, 200, x + 2, 0, -1);
    }
    SET.carriedFirst = 1;
    SET.carriedLabels = {{{4, 3}}};
    labelEachDetectionByItsBlock(SET, 1, 2, 2);
    for (int f = 1; f < 3; f++) {
      SCOPED_TRACE(::testing::Message() << "frame " << f);
      EXPECT_EQ(c.block0, SET.frames[f].cam[0].objects2d[0].autoclass);
      EXPECT_EQ(c.block1, SET.frames[f].cam[0].objects2d[1].autoclass);
    }
  }
}

// Two persons walk along x on mirrored lines, y = off + dy (f - 5) for the
// first detection of each frame and minus that for the second, frames 0 to
// 9 of one camera. Frames 0 to 5 label the first 3 and the second 4; the
// window is frames 6 to 9, and the window before gave the frame both share
// (6) the labels `carried`: {4, 3} takes the two crossing at frame 5 for
// two turning back. Within LIM3DERROR / 2 (0.75) of each other the two are
// not told apart; carried on at the speed each label had where it was last
// clear of the other (frame 3), the labels meet the blocks where they are
// clear again (frame 7).
TEST(PersonLabels, CarriedByMotionThroughAnEncounter) {
  const struct {
    const char* name;
    bool byMotion;
    double off, dy;
    std::vector<int> carried;  // labels of frame 6, first then second
    int first, second;         // labels the blocks get
  } kCases[] = {
      {"crossing, by the shared frame", false, 0, 0.2, {4, 3}, 4, 3},
      {"crossing, by motion", true, 0, 0.2, {4, 3}, 3, 4},
      {"crossing, shared frame right", true, 0, 0.2, {3, 4}, 3, 4},
      {"side by side, never clear", true, 0.2, 0, {4, 3}, 4, 3},
      {"never within reach", true, 1, 0, {4, 3}, 4, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    initWindow(SET, 1, 10, 2, 2);
    SET.maxspeed = 400;
    SET.maxspeed3D = 5;
    SET.usedColors = 4;
    SET.carryByMotion = c.byMotion;
    // The exchange of labels alone: the blocks stand as solved.
    SET.tailsByMotion = false;
    for (int f = 0; f < 10; f++) {
      const double y = c.off + c.dy * (f - 5);
      const bool before = f <= 5;
      placeDetection(SET, f, 0, 100, 200, 0.3 * f, y, before ? 3 : -1);
      placeDetection(SET, f, 0, 300, 200, 0.3 * f, -y, before ? 4 : -1);
    }
    SET.carriedFirst = 6;
    SET.carriedLabels = {{c.carried}};
    labelEachDetectionByItsBlock(SET, 6, 9, 2);
    for (int f = 6; f < 10; f++) {
      SCOPED_TRACE(::testing::Message() << "frame " << f);
      EXPECT_EQ(c.first, SET.frames[f].cam[0].objects2d[0].autoclass);
      EXPECT_EQ(c.second, SET.frames[f].cam[0].objects2d[1].autoclass);
    }
  }
}

// Three persons walk through one point at frame 5, 120 degrees apart, 0.3
// per frame; frames 0 to 5 label detection k of each frame 3 + k, and the
// window before gave the frame both windows share (6) the labels turned
// round by one, {4, 5, 3}. No single exchange of two labels undoes that.
TEST(PersonLabels, CarriedByMotionThroughAnEncounterOfThree) {
  const struct {
    const char* name;
    bool byMotion;
    std::vector<int> labels;  // of blocks 0 to 2, which own detections 0 to 2
  } kCases[] = {
      {"by the shared frame", false, {4, 5, 3}},
      {"by motion", true, {3, 4, 5}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    initWindow(SET, 1, 10, 3, 2);
    SET.maxspeed = 400;
    SET.maxspeed3D = 5;
    SET.usedColors = 5;
    SET.carryByMotion = c.byMotion;
    SET.tailsByMotion = false;
    for (int f = 0; f < 10; f++) {
      for (int k = 0; k < 3; k++) {
        const double angle = 2.0944 * k;
        const double step = 0.3 * (f - 5);
        placeDetection(SET, f, 0, 100 + 100 * k, 200,
                       2 + step * std::cos(angle), 2 + step * std::sin(angle),
                       f <= 5 ? 3 + k : -1);
      }
    }
    SET.carriedFirst = 6;
    SET.carriedLabels = {{{4, 5, 3}}};
    labelEachDetectionByItsBlock(SET, 6, 9, 3);
    for (int f = 6; f < 10; f++) {
      for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(::testing::Message() << "frame " << f << " block " << k);
        EXPECT_EQ(c.labels[k], SET.frames[f].cam[0].objects2d[k].autoclass);
      }
    }
  }
}

// Two persons A and B walk along x, 0.3 per frame, frames 0 to 9 of one
// camera: A at y = off + dy (f - 5), B mirrored at -y, so that with dy 0.2
// their paths cross at frame 5. Frames 0 to 3 label A 3 and B 4; the
// window is frames 4 to 9, and the window before gave the frame both share
// (4) the labels `carried`. Block 0 owns detection 0 of every frame, which
// is A's up to frame `bounce` - 1 and B's from then on: the answer pairs
// the two the wrong way from there (at the crossing, where both stand on
// one spot, either way is as good). The motion of each block up to a frame
// (its label's before the window), carried on at its speed, tells which
// positions after it are its own, where the two came within LIM3DERROR / 2
// (0.75).
TEST(PersonLabels, BlocksExchangeTailsThroughACrossing) {
  const struct {
    const char* name;
    bool exchange;  // SET.tailsByMotion
    double off, dy;
    std::vector<int> carried;  // labels of frame 4, detection 0 then 1
    int bounce;                // first frame where detection 0 is B's
    int before, after;         // A's label before bounce and from it on
  } kCases[] = {
      {"crossing, blocks as solved", false, 0, 0.2, {3, 4}, 5, 3, 4},
      {"crossing inside the window", true, 0, 0.2, {3, 4}, 5, 3, 3},
      {"crossing at the window's first frame", true, 0, 0.2, {4, 3}, 10, 3, 3},
      {"side by side, 0.4 apart", true, 0.2, 0, {3, 4}, 6, 3, 3},
      {"1 apart, never within reach", true, 0.5, 0, {3, 4}, 6, 3, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    initWindow(SET, 1, 10, 2, 2);
    SET.maxspeed = 400;
    SET.maxspeed3D = 5;
    SET.usedColors = 4;
    SET.carryByMotion = false;
    SET.tailsByMotion = c.exchange;
    for (int f = 0; f < 10; f++) {
      const double y = c.off + c.dy * (f - 5);
      const int a = f < 4 ? 3 : -1, b = f < 4 ? 4 : -1;
      if (f < c.bounce) {
        placeDetection(SET, f, 0, 100, 200, 0.3 * f, y, a);
        placeDetection(SET, f, 0, 300, 200, 0.3 * f, -y, b);
      } else {
        placeDetection(SET, f, 0, 300, 200, 0.3 * f, -y, b);
        placeDetection(SET, f, 0, 100, 200, 0.3 * f, y, a);
      }
    }
    SET.carriedFirst = 4;
    SET.carriedLabels = {{c.carried}};
    labelEachDetectionByItsBlock(SET, 4, 9, 2);
    for (int f = 4; f < 10; f++) {
      SCOPED_TRACE(::testing::Message() << "frame " << f);
      const int a = f < c.bounce ? 0 : 1;
      const int label = f < c.bounce ? c.before : c.after;
      EXPECT_EQ(label, SET.frames[f].cam[0].objects2d[a].autoclass);
      EXPECT_EQ(7 - label, SET.frames[f].cam[0].objects2d[1 - a].autoclass);
    }
  }
}

// Two persons of camera 0, frames 0 to 3 of a window: A walks right along
// the image, 100 + 20 f, on the ground from (0, 0), and B stands at 200, on
// the ground at (5, 5). The answer gives A's detection of frame 1 to B's
// block and B's to A's (frame 1 lists B first); halfway between each
// label's detections of frames 0 and 2 lie 120 for A and 200 for B. Where
// the two positions of frame 1 are given, both fit the other label; the
// change needs a 1.5 times better fit. Camera 1, where it sees the two,
// tells on the ground which block is where: block 0 is A in frames 0, 2
// and 3, and in frame 1 A or B.
TEST(PersonLabels, DetectionsOfOneFrameGoToTheImageTrackTheyFit) {
  enum Second { kNone, kAsImage, kAsAnswer };
  const struct {
    const char* name;
    bool mend;      // SET.mendOneFrameSwaps
    double a1, b1;  // image x of A and of B in frame 1
    Second second;  // camera 1 in frame 1: block 0 at A's ground or at B's
    bool changed;   // A's detection of frame 1 ends with A's label
  } kCases[] = {
      {"exchanged", true, 120, 200, kNone, true},
      {"as solved with --keep-one-frame-swaps", false, 120, 200, kNone, false},
      // Blocks 0 and 1 then miss 40 and 50; the other way 30 and 40.
      {"fits only 1.29 times better", true, 150, 160, kNone, false},
      // 50 and 60 against 20 and 30: 2.2 times better.
      {"fits 2.2 times better", true, 140, 170, kNone, true},
      {"the other camera agrees on the ground", true, 120, 200, kAsImage, true},
      // The change would take each detection 7 m away from its label's
      // detection of camera 1.
      {"the other camera says no", true, 120, 200, kAsAnswer, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(2);
    initWindow(SET, 2, 4, 2, 2);
    SET.maxspeed = 400;
    SET.maxspeed3D = 5;
    SET.tailsByMotion = false;
    SET.mendOneFrameSwaps = c.mend;
    for (int f = 0; f < 4; f++) {
      const double ax = f == 1 ? c.a1 : 100 + 20 * f;
      const double bx = f == 1 ? c.b1 : 200;
      if (f != 1) placeDetection(SET, f, 0, ax, 200, 0.1 * f, 0, -1);
      placeDetection(SET, f, 0, bx, 200, 5, 5, -1);
      if (f == 1) placeDetection(SET, f, 0, ax, 200, 0.1 * f, 0, -1);
    }
    for (int f = 0; f < 4 && c.second != kNone; f++) {
      const bool onA = f != 1 || c.second == kAsImage;  // block 0's
      placeDetection(SET, f, 1, 100, 200, onA ? 0.1 * f : 5, onA ? 0 : 5, -1);
      placeDetection(SET, f, 1, 300, 200, onA ? 5 : 0.1 * f, onA ? 5 : 0, -1);
    }
    // Block s owns detection s of camera 0 in every frame and of camera 1.
    const CWindowLayout w = BuildWindowLayout(SET, 0, 3);
    std::vector<std::string> names;
    for (int s = 0; s < 2; s++) {
      for (int f = 0; f < 4; f++) {
        for (int cam = 0; cam < 2; cam++) {
          const int d = w.detectionIndex(f, cam, s);
          if (d >= 0)
            names.push_back(varname[s] + std::to_string(w.staticColumn(d)));
        }
      }
    }
    std::vector<double> solu(names.size(), 1.0);
    WriteToLP(SET, 0, 3, solu, w.Ncols, names);
    const std::vector<CData>& frame1 = SET.frames[1].cam[0].objects2d;
    const int a = SET.frames[0].cam[0].objects2d[0].autoclass;
    const int b = SET.frames[0].cam[0].objects2d[1].autoclass;
    ASSERT_NE(a, b);
    EXPECT_EQ(c.changed ? a : b, frame1[1].autoclass);
    EXPECT_EQ(c.changed ? b : a, frame1[0].autoclass);
    for (int f = 2; f < 4; f++) {
      EXPECT_EQ(a, SET.frames[f].cam[0].objects2d[0].autoclass);
      EXPECT_EQ(b, SET.frames[f].cam[0].objects2d[1].autoclass);
    }
  }
}

// A is missed in frame 1 and the answer gives B's detection there to A's
// block, while B's block links over frame 1 (which interpolation fills).
// B's detection fits B's track, A's does not: it takes B's label, and the
// record interpolated for B goes.
TEST(PersonLabels, ADetectionGoesToTheLabelThatSkipsItsFrame) {
  for (const bool mend : {false, true}) {
    SCOPED_TRACE(mend ? "mended" : "as solved");
    CSet SET(1);
    initWindow(SET, 1, 4, 2, 2);
    SET.maxspeed = 400;
    SET.maxspeed3D = 5;
    SET.tailsByMotion = false;
    SET.mendOneFrameSwaps = mend;
    for (int f = 0; f < 4; f++) {
      if (f != 1) placeDetection(SET, f, 0, 100 + 20 * f, 200, 0.1 * f, 0, -1);
      placeDetection(SET, f, 0, 200, 200, 5, 5, -1);
    }
    const CWindowLayout w = BuildWindowLayout(SET, 0, 3);
    // Detections: frame 0 A, B; frame 1 B; frames 2 and 3 A, B.
    const std::vector<std::pair<int, int>> blockOf = {
        {0, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 4}, {0, 5}, {1, 6}};
    std::vector<std::string> names;
    for (const auto& [s, d] : blockOf)
      names.push_back(varname[s] + std::to_string(w.staticColumn(d)));
    int skip = -1;  // B's link from frame 0 to frame 2
    for (int l = 0; l < static_cast<int>(w.links.size()); l++) {
      if (w.links[l].source == 1 && w.links[l].target == 4) skip = l;
    }
    ASSERT_GE(skip, 0);
    names.push_back(varname[1] + std::to_string(w.linkColumn(skip)));
    std::vector<double> solu(names.size(), 1.0);
    WriteToLP(SET, 0, 3, solu, w.Ncols, names);
    const int a = SET.frames[0].cam[0].objects2d[0].autoclass;
    const int b = SET.frames[0].cam[0].objects2d[1].autoclass;
    ASSERT_NE(a, b);
    const std::vector<CData>& frame1 = SET.frames[1].cam[0].objects2d;
    EXPECT_EQ(mend ? b : a, frame1[0].autoclass);
    ASSERT_EQ(mend ? 1u : 2u, frame1.size());
    EXPECT_EQ(frame1.size(), SET.frames[1].cam[0].objects3d.size());
    if (!mend) {
      EXPECT_TRUE(frame1[1].created);
      EXPECT_EQ(b, frame1[1].autoclass);
    }
  }
}

// A chosen link over a skipped frame fills it with a detection of the
// block's label.
TEST(PersonLabels, InterpolatedDetectionsTakeTheLabel) {
  CSet SET(1);
  initWindow(SET, 1, 3, 1, 2);
  SET.maxspeed = 400;
  SET.maxspeed3D = 5;
  placeDetection(SET, 0, 0, 100, 200, 1, 1, -1);
  placeDetection(SET, 2, 0, 110, 200, 1.2, 1, -1);
  const CWindowLayout w = BuildWindowLayout(SET, 0, 2);
  ASSERT_EQ(1u, w.links.size());
  std::vector<std::string> names = {"a" + std::to_string(w.staticColumn(0)),
                                    "a" + std::to_string(w.staticColumn(1)),
                                    "a" + std::to_string(w.linkColumn(0))};
  std::vector<double> solu(names.size(), 1.0);
  WriteToLP(SET, 0, 2, solu, w.Ncols, names);
  ASSERT_EQ(1u, SET.frames[1].cam[0].objects2d.size());
  EXPECT_TRUE(SET.frames[1].cam[0].objects2d[0].created);
  EXPECT_EQ(0, SET.frames[1].cam[0].objects2d[0].autoclass);
  EXPECT_EQ(0, SET.frames[2].cam[0].objects2d[0].autoclass);
}

// The ground term of a link. The S-curve: at half maxspeed3D it halves
// the link's probability; far beyond, the link is left out; by the image
// alone it counts for nothing. The graded term, 0.5 (4 v / maxspeed3D)^2 on
// top of the image term: a link of a fifth of maxspeed3D, which the
// S-curve prices at nearly nothing, costs many times a still one; a link
// the S-curve leaves out stays out.
TEST_F(VU4RUFiles, LinkCostsOnTheGround) {
  enum Term { kCurve, kImageOnly, kGraded };
  const struct {
    const char* name;
    double ground;  // ground displacement over the link, one second
    Term how;
    const char* term;  // nullptr: the link is absent
  } kCases[] = {
      {"still on the ground", 0, kCurve, "+ 0.00468321"},
      {"half maxspeed3D", 2.5, kCurve, "+ 0.695489"},
      {"far beyond maxspeed3D", 500, kCurve, nullptr},
      {"far beyond, image only", 500, kImageOnly, "+ 0.00234161"},
      {"graded, still on the ground", 0, kGraded, "+ 0.00234161"},
      {"graded, a fifth of maxspeed3D", 1, kGraded, "+ 0.322342"},
      {"graded, half maxspeed3D", 2.5, kGraded, "+ 2.00234"},
      {"graded, maxspeed3D", 5, kGraded, "+ 8.00234"},
      {"graded, far beyond maxspeed3D", 500, kGraded, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    SET.RecoverFrames = 1;
    SET.maxspeed = 10;
    SET.maxspeed3D = 5;
    SET.imageOnlyLinks = c.how == kImageOnly;
    SET.gradedGroundLinks = c.how == kGraded;
    initFrames(SET, 2);
    addDetection(SET, 0, 0, 100, 100, 0, 0, 0, 0);
    addDetection(SET, 1, 0, 100, 100, c.ground, 0, 0, 1);
    const auto terms = objectiveTerms(SET, 0, 1, dir_);
    const auto link = terms.find("a6");
    if (c.term == nullptr) {
      EXPECT_EQ(terms.end(), link);
    } else {
      ASSERT_NE(terms.end(), link);
      EXPECT_EQ(c.term, link->second);
    }
  }
}

TEST(LabelsFarApart, OneLabelOnTwoPlacesOfOneFrame) {
  const struct {
    const char* name;
    double apart;  // ground distance of the two detections
    int second;    // label of the second one
    bool doubtful;
  } kCases[] = {
      {"one label 2 apart", 2.0, 4, true},
      {"one label 1 apart", 1.0, 4, false},
      {"two labels 2 apart", 2.0, 5, false},
      {"second unlabelled", 2.0, -1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(2);
    initWindow(SET, 2, 2, 1, 1);
    placeDetection(SET, 1, 0, 100, 200, 0, 0, 4);
    placeDetection(SET, 1, 1, 300, 200, c.apart, 0, c.second);
    EXPECT_EQ(c.doubtful, LabelsFarApart(SET, 0, 1));
    EXPECT_FALSE(LabelsFarApart(SET, 0, 0));
  }
}
