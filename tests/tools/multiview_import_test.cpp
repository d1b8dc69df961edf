// The dataset importer on the bundled example (examples/multiview, whose
// README works the numbers out) and on broken copies of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kExample = std::string(EXAMPLES_DIR) + "/multiview";
const std::string kTool = std::string(TOOLS_DIR) + "/multiview_import";

class Line {
 public:
  int id;
  double v[12];
};

// Detection lines per frame block.
std::vector<std::vector<Line>> readBlocks(const std::string& path) {
  std::vector<std::vector<Line>> blocks;
  for (const std::string& s : splitLines(readFile(path))) {
    if (s.empty() || s[0] == '/') continue;
    if (s[0] == '#') {
      blocks.emplace_back();
      continue;
    }
    Line l;
    const int n = std::sscanf(
        s.c_str(), "%d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &l.id,
        &l.v[0], &l.v[1], &l.v[2], &l.v[3], &l.v[4], &l.v[5], &l.v[6], &l.v[7],
        &l.v[8], &l.v[9], &l.v[10], &l.v[11]);
    EXPECT_EQ(13, n) << path << ": '" << s << "'";
    if (!blocks.empty()) blocks.back().push_back(l);
  }
  return blocks;
}

TEST(MultiviewImport, GroundPositionsOfTheBundledExample) {
  ScratchDir out("multiview_import");
  ASSERT_FALSE(out.path().empty());
  const CommandResult r = runCommand(kTool + " --out " + out.withSlash() +
                                     " --name mv " + kExample);
  ASSERT_EQ(0, r.status) << r.output;
  // Walked positions (metres) of personID 3 and 7; view 2 misses person 7
  // in the third frame. Box centres and sizes of frame 0 as the example's
  // README works them out.
  const double walk3[3][2] = {{2, 1}, {2.5, 1.2}, {3, 1.4}};
  const double walk7[3][2] = {{5, 4}, {5, 3.5}, {5, 3}};
  const struct {
    int view;
    size_t in_last_frame;
    double cx, cy, w, h;  // person 3, frame 0
  } kViews[] = {
      {1, 2, 1139.778, (517.4752 + 674.9628) / 2, 62.995, 157.4876},
      {2, 1, 1085, (508.75 + 727.5) / 2, 87.5, 218.75},
  };
  for (const auto& v : kViews) {
    SCOPED_TRACE(v.view);
    const auto blocks =
        readBlocks(out.withSlash() + "mv_" + std::to_string(v.view) + ".txt");
    ASSERT_EQ(3u, blocks.size());
    for (int f = 0; f < 3; f++) {
      SCOPED_TRACE(f);
      const size_t want = f == 2 ? v.in_last_frame : 2;
      ASSERT_EQ(want, blocks[f].size());
      const double* walks[2] = {walk3[f], walk7[f]};
      for (size_t i = 0; i < want; i++) {
        const Line& l = blocks[f][i];
        EXPECT_EQ(-1, l.id);
        EXPECT_NEAR(walks[i][0], l.v[2], 0.01);
        EXPECT_NEAR(walks[i][1], l.v[3], 0.01);
        EXPECT_EQ(0, l.v[4]);
        EXPECT_NEAR(0.5 * f, l.v[11], 1e-9);  // frames 0, 5, 10 at 10 fps
      }
    }
    const Line& first = blocks[0][0];
    EXPECT_NEAR(v.cx, first.v[0], 0.006);
    EXPECT_NEAR(v.cy, first.v[1], 0.006);
    EXPECT_NEAR(v.w, first.v[8], 0.06);
    EXPECT_NEAR(v.h, first.v[9], 0.06);
  }
  // The truth files carry the identities.
  const std::vector<std::string> truth =
      splitLines(readFile(out.withSlash() + "mv_truth.txt"));
  ASSERT_FALSE(truth.empty());
  EXPECT_EQ("# cameras 2 frames 3 people 2", truth[0]);
  EXPECT_EQ("2 2 0 0 1160.00 629.29", truth.back());  // view 2 sees 3 only
  const std::vector<std::string> gt =
      splitLines(readFile(out.withSlash() + "mv_gt_2.txt"));
  ASSERT_EQ(5u, gt.size());
  EXPECT_EQ("1,3,1041.25,508.75,87.50,218.75,1,2.000,1.000,0", gt[0]);
}

// A detection line's box (centre minus half the size) is the gt file's box
// of the same annotation, to the rounding of two decimals in each: a scorer
// that takes the detection files' boxes for the tracker's finds the gt
// boxes again, overlap 1.
TEST(MultiviewImport, DetectionBoxesAreTheGtBoxes) {
  ScratchDir out("multiview_import_boxes");
  ASSERT_FALSE(out.path().empty());
  const CommandResult r = runCommand(kTool + " --out " + out.withSlash() +
                                     " --name mv " + kExample);
  ASSERT_EQ(0, r.status) << r.output;
  for (int view = 1; view <= 2; view++) {
    SCOPED_TRACE(view);
    const std::string n = std::to_string(view);
    std::vector<Line> dets;
    for (const auto& block : readBlocks(out.withSlash() + "mv_" + n + ".txt")) {
      dets.insert(dets.end(), block.begin(), block.end());
    }
    const std::vector<std::string> gt =
        splitLines(readFile(out.withSlash() + "mv_gt_" + n + ".txt"));
    ASSERT_EQ(gt.size(), dets.size());
    for (size_t k = 0; k < gt.size(); k++) {
      SCOPED_TRACE(gt[k]);
      int frame, id;
      double left, top, w, h;
      ASSERT_EQ(6, std::sscanf(gt[k].c_str(), "%d,%d,%lf,%lf,%lf,%lf", &frame,
                               &id, &left, &top, &w, &h));
      const Line& d = dets[k];
      EXPECT_NEAR(w, d.v[8], 1e-9);
      EXPECT_NEAR(h, d.v[9], 1e-9);
      EXPECT_NEAR(left, d.v[0] - d.v[8] / 2, 0.0101);
      EXPECT_NEAR(top, d.v[1] - d.v[9] / 2, 0.0101);
    }
  }
}

// Copies the example into a scratch directory and replaces one file.
bool breakCopy(const std::string& dir, const std::string& file,
               const std::string& content) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy(kExample, dir, fs::copy_options::recursive, ec);
  if (ec) return false;
  std::ofstream(dir + file) << content;
  return true;
}

TEST(MultiviewImport, RefusesBrokenDatasets) {
  const char* kIntrinsicHead =
      "<?xml version=\"1.0\"?>\n<opencv_storage>\n"
      "<camera_matrix type_id=\"opencv-matrix\">\n"
      "  <rows>3</rows><cols>3</cols><dt>d</dt>\n";
  const struct {
    const char* name;
    const char* file;  // relative to the copy
    std::string content;
    std::string message;  // after the copy's path
  } kCases[] = {
      {"json syntax", "annotations/00000005.json", "[{\"personID\": 3,,}]",
       "annotations/00000005.json: [json.exception.parse_error.101] parse "
       "error at line 1, column 17"},
      {"no viewNum", "annotations/00000005.json",
       "[{\"personID\": 3, \"views\": [{\"xmin\": 1}]}]",
       "annotations/00000005.json: entry 0 (personID 3), views[0]: no "
       "integer viewNum"},
      {"view out of range", "annotations/00000005.json",
       "[{\"personID\": 3, \"views\": [{\"viewNum\": 2, \"xmin\": 1, "
       "\"ymin\": 1, \"xmax\": 5, \"ymax\": 9}]}]",
       "annotations/00000005.json: entry 0 (personID 3), views[0]: viewNum "
       "2, but there are 2 views"},
      // View 2's horizon is at v = 540: a foot above it sees the sky.
      {"foot above horizon", "annotations/00000005.json",
       "[{\"personID\": 3, \"views\": [{\"viewNum\": 1, \"xmin\": 900, "
       "\"ymin\": 100, \"xmax\": 1000, \"ymax\": 400}]}]",
       "annotations/00000005.json: entry 0 (personID 3), views[0]: the foot "
       "point (950, 400) does not back-project onto the ground"},
      {"eight numbers", "calibrations/intrinsic/intr_View2.xml",
       std::string(kIntrinsicHead) +
           "  <data>1000 0 960 0 1000 540 0 0</data></camera_matrix>\n"
           "</opencv_storage>\n",
       "calibrations/intrinsic/intr_View2.xml:3: camera_matrix: rows and "
       "cols do not describe its 8 numbers"},
      {"no distortion", "calibrations/intrinsic/intr_View2.xml",
       std::string(kIntrinsicHead) +
           "  <data>1000 0 960 0 1000 540 0 0 1</data></camera_matrix>\n"
           "</opencv_storage>\n",
       "calibrations/intrinsic/intr_View2.xml:2: no element "
       "distortion_coefficients in opencv_storage"},
      {"bad xml", "calibrations/extrinsic/extr_View1.xml",
       "<?xml version=\"1.0\"?>\n<opencv_storage>\n<rvec>1 2 3</tvec>\n",
       "calibrations/extrinsic/extr_View1.xml:3: "},
      {"tvec of two", "calibrations/extrinsic/extr_View1.xml",
       "<?xml version=\"1.0\"?>\n<opencv_storage>\n<rvec>1 0 0</rvec>\n"
       "<tvec>1 2</tvec>\n</opencv_storage>\n",
       "calibrations/extrinsic/extr_View1.xml:4: tvec needs 3 numbers, found "
       "2"},
      {"not a rotation", "calibrations/extrinsic/extr_View2.xml",
       "<?xml version=\"1.0\"?>\n<opencv_storage>\n<R>1 0 0 0 1 0 0 0 2</R>\n"
       "<tvec>1 2 3</tvec>\n</opencv_storage>\n",
       "calibrations/extrinsic/extr_View2.xml:3: R is not a rotation"},
      {"frame name", "annotations/frame_a.json", "[]",
       "annotations/frame_a.json: the file name is not a frame number"},
      // Calibration values that are no numbers, named with file and key
      // (a NaN rotation used to be blamed on the annotations).
      {"nan rotation", "calibrations/extrinsic/extr_View1.xml",
       "<?xml version=\"1.0\"?>\n<opencv_storage>\n<rvec>nan 0 0</rvec>\n"
       "<tvec>1 2 3</tvec>\n</opencv_storage>\n",
       "calibrations/extrinsic/extr_View1.xml:3: rvec holds 'nan', which is "
       "not a finite number"},
      {"translation beyond double", "calibrations/extrinsic/extr_View1.xml",
       "<?xml version=\"1.0\"?>\n<opencv_storage>\n<rvec>1 0 0</rvec>\n"
       "<tvec>1 2 1e999</tvec>\n</opencv_storage>\n",
       "calibrations/extrinsic/extr_View1.xml:4: tvec holds '1e999', which is "
       "not a finite number"},
      {"inf in camera matrix", "calibrations/intrinsic/intr_View2.xml",
       std::string(kIntrinsicHead) +
           "  <data>1000 0 960 0 inf 540 0 0 1</data></camera_matrix>\n"
           "</opencv_storage>\n",
       "calibrations/intrinsic/intr_View2.xml:5: camera_matrix holds 'inf', "
       "which is not a finite number"},
      {"matrix type", "calibrations/intrinsic/intr_View2.xml",
       "<?xml version=\"1.0\"?>\n<opencv_storage>\n"
       "<camera_matrix type_id=\"opencv-matrix\">\n"
       "  <rows>3</rows><cols>3</cols><dt>zz</dt>\n"
       "  <data>1000 0 960 0 1000 540 0 0 1</data></camera_matrix>\n"
       "</opencv_storage>\n",
       "calibrations/intrinsic/intr_View2.xml:4: camera_matrix: dt 'zz' is not "
       "a type of number (u, c, w, s, i, f or d)"},
      // Integers beyond an int, which used to wrap round.
      {"viewNum beyond int", "annotations/00000005.json",
       "[{\"personID\": 3, \"views\": [{\"viewNum\": 2147483648, \"xmin\": 1, "
       "\"ymin\": 1, \"xmax\": 5, \"ymax\": 9}]}]",
       "annotations/00000005.json: entry 0 (personID 3), views[0]: viewNum "
       "2147483648 is out of range"},
      {"personID beyond int", "annotations/00000005.json",
       "[{\"personID\": -2147483649, \"views\": []}]",
       "annotations/00000005.json: entry 0: personID -2147483649 is out of "
       "range"},
      // The JSON reader itself refuses a number beyond double.
      {"box beyond double", "annotations/00000005.json",
       "[{\"personID\": 3, \"views\": [{\"viewNum\": 0, \"xmin\": 1e400, "
       "\"ymin\": 1, \"xmax\": 5, \"ymax\": 9}]}]",
       "annotations/00000005.json: [json.exception.out_of_range.406] number "
       "overflow parsing '1e400'"},
      {"not an array", "annotations/00000005.json", "{\"personID\": 3}",
       "annotations/00000005.json: expected an array of persons"},
      {"second entry", "annotations/00000005.json",
       "[{\"personID\": 3, \"views\": []}, 7]",
       "annotations/00000005.json: entry 1: expected an object with an "
       "integer personID and an array views"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch("multiview_bad");
    const std::string copy = scratch.withSlash() + "set/";
    ASSERT_TRUE(breakCopy(copy, c.file, c.content));
    const CommandResult r =
        runCommand(kTool + " --out " + scratch.withSlash() + " " + copy);
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(copy + c.message)) << r.output;
  }
}

// A large annotation file is read one person at a time: 50,000 persons
// (8 MB of JSON) in 48 MB of address space, where a document of the whole
// file took about ten times the file's size.
TEST(MultiviewImport, ReadsALargeAnnotationFileInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  ScratchDir scratch("multiview_large");
  const std::string copy = scratch.withSlash() + "set/";
  std::string json = "[";
  for (int i = 0; i < 50000; i++) {
    json += std::string(i ? ",\n" : "") +
            "{\"personID\": " + std::to_string(i) +
            ", \"views\": [{\"viewNum\": 0, \"xmin\": -1, \"ymin\": -1, "
            "\"xmax\": -1, \"ymax\": -1}, {\"viewNum\": 1, \"xmin\": -1, "
            "\"ymin\": -1, \"xmax\": -1, \"ymax\": -1}]}";
  }
  json += "]\n";
  ASSERT_TRUE(breakCopy(copy, "annotations/00000015.json", json));
  const CommandResult r = runCommand("ulimit -v 48000 && " + kTool + " --out " +
                                     scratch.withSlash() + " " + copy);
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("2 views, 4 frames")) << r.output;
  EXPECT_EQ(4u, readBlocks(scratch.file("scene_1.txt")).size());
}

// A detector's boxes in place of the annotations: the example's own boxes,
// written as detector files, come back at the same ground positions; a
// score below the threshold is dropped, no score (-1) kept, and the frame
// rate comes from seqinfo.ini. Broken lines are refused with file:line.
TEST(MultiviewImport, ReadsDetectorBoxes) {
  ScratchDir dir("multiview_import_det");
  ASSERT_FALSE(dir.path().empty());
  const std::string ann = dir.withSlash() + "ann/";
  const std::string ds = dir.withSlash() + "ds/";
  std::filesystem::create_directories(ann);
  ASSERT_EQ(
      0, runCommand(kTool + " --out " + ann + " --name mv " + kExample).status);
  std::filesystem::create_directories(ds + "det");
  ASSERT_TRUE(breakCopy(ds, "det/seqinfo.ini", "[Sequence]\nframeRate=4\n"));
  for (const char* n : {"1", "2"}) {
    std::ofstream det(ds + "det/v" + n + ".txt");
    bool first = true;
    for (std::string line : splitLines(readFile(ann + "mv_gt_" + n + ".txt"))) {
      // frame,id,... ,1,x,y,0: no identity, and the first box no score.
      const size_t id = line.find(',');
      line.replace(id + 1, line.find(',', id + 1) - id - 1, "-1");
      if (first) line.replace(line.find(",1,", id + 3), 3, ",-1,");
      det << line << "\n";
      first = false;
    }
    det << "2,-1,100,100,20,50,0.1\n";
  }
  const std::string out = dir.withSlash() + "det/";
  std::filesystem::create_directories(out);
  const CommandResult r = runCommand(kTool + " --out " + out +
                                     " --name mv --mot-detections "
                                     "'det/v{n}.txt' " +
                                     ds);
  ASSERT_EQ(0, r.status) << r.output;
  // The gt files number the annotated frames 00000000, 00000005 and
  // 00000010 as frames 1, 6 and 11; as detector frames they become blocks
  // 0, 5 and 10 of eleven, the others empty.
  for (const char* n : {"1", "2"}) {
    SCOPED_TRACE(n);
    const auto want = readBlocks(ann + "mv_" + std::string(n) + ".txt");
    const auto got = readBlocks(out + "mv_" + std::string(n) + ".txt");
    ASSERT_EQ(3u, want.size());
    ASSERT_EQ(11u, got.size());
    for (size_t k = 0; k < got.size(); k++) {
      if (k % 5 != 0) {
        EXPECT_TRUE(got[k].empty()) << "block " << k;
      }
    }
    for (size_t f = 0; f < want.size(); f++) {
      const std::vector<Line>& block = got[5 * f];
      ASSERT_EQ(want[f].size(), block.size()) << "frame " << f;
      for (size_t i = 0; i < block.size(); i++) {
        EXPECT_NEAR(want[f][i].v[2], block[i].v[2], 0.01);
        EXPECT_NEAR(want[f][i].v[3], block[i].v[3], 0.01);
        EXPECT_NEAR(0.25 * 5 * f, block[i].v[11], 1e-9);
      }
    }
    EXPECT_FALSE(std::filesystem::exists(out + "mv_gt_" + n + ".txt"));
  }
  EXPECT_FALSE(std::filesystem::exists(out + "mv_truth.txt"));

  const struct {
    const char* line;
    const char* message;  // after "det/v1.txt:1: "
  } kBad[] = {
      {"1,-1,1,2,3",
       "5 numbers; a box line holds frame,id,bb_left,bb_top,"
       "bb_width,bb_height,conf and optionally x,y,z"},
      {"0,-1,1,2,3,4,1", "frame 0 is not a whole number from 1 to 10000000"},
      {"1,-1,1,2,nan,4,1", "'nan' is not a finite number"},
      {"1,-1,1,2,0,4,1", "box of width 0 and height 4"},
  };
  for (const auto& c : kBad) {
    SCOPED_TRACE(c.line);
    std::ofstream(ds + "det/v1.txt") << c.line << "\n";
    const CommandResult bad = runCommand(kTool + " --out " + out +
                                         " --name mv --mot-detections "
                                         "'det/v{n}.txt' " +
                                         ds);
    EXPECT_EQ(1, bad.status);
    EXPECT_NE(std::string::npos,
              bad.output.find("det/v1.txt:1: " + std::string(c.message)))
        << bad.output;
  }
}

// The public 7-view layout needs no options: its directories are found,
// and its positions are taken as centimetres.
TEST(MultiviewImport, RecognisesThePublicLayout) {
  namespace fs = std::filesystem;
  ScratchDir dir("multiview_import_layout");
  ASSERT_FALSE(dir.path().empty());
  const std::string ds = dir.withSlash() + "ds/";
  fs::copy(kExample, ds, fs::copy_options::recursive);
  fs::rename(ds + "annotations", ds + "annotations_positions");
  fs::rename(ds + "calibrations/intrinsic", ds + "calibrations/intrinsic_zero");
  const CommandResult r =
      runCommand(kTool + " --out " + dir.withSlash() + " --name mv " + ds);
  ASSERT_EQ(0, r.status) << r.output;
  const auto blocks = readBlocks(dir.withSlash() + "mv_1.txt");
  ASSERT_EQ(3u, blocks.size());
  ASSERT_FALSE(blocks[0].empty());
  EXPECT_NEAR(0.02, blocks[0][0].v[2], 1e-4);  // person 3 at (2, 1) m / 100
  EXPECT_NEAR(0.01, blocks[0][0].v[3], 1e-4);
}

// Each view's centre from its calibration, -R^T tvec: the example's README
// puts view 1 at (0, -10, 1.5) and view 2 at (10, 0, 1.5). In the public
// layout the calibration is in centimetres, so the same numbers are read as
// a hundredth of a metre.
TEST(MultiviewImport, WritesTheCameraCentres) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    bool public_layout;
    const char* lines;  // after the comment lines
  } kCases[] = {
      {"metres", false, "1 0.000 -10.000 1.500\n2 10.000 0.000 1.500\n"},
      {"centimetres", true, "1 0.000 -0.100 0.015\n2 0.100 0.000 0.015\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("multiview_import_cameras");
    ASSERT_FALSE(dir.path().empty());
    std::string ds = kExample;
    if (c.public_layout) {
      ds = dir.withSlash() + "ds/";
      fs::copy(kExample, ds, fs::copy_options::recursive);
      fs::rename(ds + "annotations", ds + "annotations_positions");
    }
    const CommandResult r =
        runCommand(kTool + " --out " + dir.withSlash() + " --name mv " + ds);
    ASSERT_EQ(0, r.status) << r.output;
    std::string lines;
    for (const std::string& l :
         splitLines(readFile(dir.file("mv_cameras.txt")))) {
      if (!l.empty() && l[0] != '#') lines += l + "\n";
    }
    EXPECT_EQ(c.lines, lines);
  }
}

TEST(MultiviewImport, CommandLine) {
  CommandResult r = runCommand(kTool + " --help");
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.output.find("foot point"));
  r = runCommand(kTool);
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.output.find("expected one DATASET"));
  r = runCommand(kTool + " --fps -3 " + kExample);
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.output.find("bad value '-3' for --fps"));
}

}  // namespace
