// The picture tool on the hand-made two-camera run of the converter's tests:
// it writes a PNG and a well-formed SVG, draws the labels' colours where the
// tracks are, and refuses what does not belong to the run.
#include <cairo.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <set>
#include <string>
#include <vector>

#include "plot_style.h"
#include "test_support.h"

namespace {

const std::string kDataDir = std::string(TEST_DATA_DIR) + "/results_to_mot";
const std::string kTool = std::string(TOOLS_DIR) + "/trackplot";

class Rgb {
 public:
  int r, g, b;
};

// The tool's palette entries of labels 4 and 7, in bytes.
const Rgb kLabel4 = {148, 102, 189};
const Rgb kLabel7 = {128, 128, 0};

// Pixels of exactly colour `c` in the rectangle [x0, x1) x [y0, y1).
int countColour(cairo_surface_t* s, const Rgb& c, int x0, int x1, int y0,
                int y1) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int n = 0;
  for (int y = y0; y < y1 && y < cairo_image_surface_get_height(s); y++) {
    for (int x = x0; x < x1 && x < cairo_image_surface_get_width(s); x++) {
      const unsigned char* p = data + y * stride + 4 * x;  // B G R x
      n += p[2] == c.r && p[1] == c.g && p[0] == c.b;
    }
  }
  return n;
}

TEST(TrackPlot, WritesPngAndSvgOfTheRun) {
  const struct {
    const char* name;
    const char* options;
    int width;         // one ground panel, or two with the truth
    bool truth_panel;  // label colours also in the right-hand panel
  } kCases[] = {
      {"labels only", "", 600, false},
      {"with truth", "--truth two_truth.txt", 1140, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir out("trackplot");
    ASSERT_FALSE(out.path().empty());
    const std::string base = out.withSlash() + "pic";
    const CommandResult r =
        runCommand("cd " + kDataDir + " && " + kTool + " " + c.options +
                   " --out " + base + " " + kDataDir + " two");
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(base + ".png")) << r.output;

    const std::string png = readFile(base + ".png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.substr(0, 8));
    cairo_surface_t* s =
        cairo_image_surface_create_from_png((base + ".png").c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(s));
    EXPECT_EQ(c.width, cairo_image_surface_get_width(s));
    cairo_surface_flush(s);
    // Ground panels span y 60 to 540; the left one x 60 to 540, the right
    // one x 600 to 1080. Label 4 follows person 0, label 7 person 1.
    EXPECT_GT(countColour(s, kLabel4, 60, 540, 60, 540), 0);
    EXPECT_GT(countColour(s, kLabel7, 60, 540, 60, 540), 0);
    EXPECT_EQ(c.truth_panel, countColour(s, kLabel4, 600, 1080, 60, 540) > 0);
    EXPECT_EQ(c.truth_panel, countColour(s, kLabel7, 600, 1080, 60, 540) > 0);
    // The strips below hold filled marks of both labels.
    EXPECT_GT(countColour(s, kLabel4, 0, c.width, 600, 100000), 20);
    EXPECT_GT(countColour(s, kLabel7, 0, c.width, 600, 100000), 20);
    cairo_surface_destroy(s);

    tinyxml2::XMLDocument svg;
    ASSERT_EQ(tinyxml2::XML_SUCCESS, svg.LoadFile((base + ".svg").c_str()))
        << svg.ErrorStr();
    const tinyxml2::XMLElement* root = svg.RootElement();
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("svg", root->Name());
    EXPECT_EQ(
        0, std::string(root->Attribute("width")).find(std::to_string(c.width)));
  }
}

TEST(TrackPlot, RefusesWhatDoesNotBelongToTheRun) {
  const std::string d = kDataDir + "/";
  ScratchDir out("trackplot_bad");
  const std::string pic = out.withSlash() + "pic";
  const struct {
    const char* name;
    std::string options;
    std::string message;
  } kCases[] = {
      {"no result file", "--out " + pic + " " + d + " none",
       d + "result_MV_none_1.txt: cannot open the result file"},
      {"truth elsewhere",
       "--truth " + d + "moved_truth.txt --out " + pic + " " + d + " two",
       d + "moved_truth.txt:2: centre (300, 210), but " + d +
           "result_MV_two_1.txt:3 has (300.5, 210)"},
      {"no such output directory", "--out /nonexistent/dir/pic " + d + " two",
       "/nonexistent/dir/pic.png: cannot write the picture"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult r = runCommand(kTool + " " + c.options);
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
  }
  EXPECT_EQ("", readFile(pic + ".png"));  // nothing half-written
}

TEST(TrackPlot, CommandLine) {
  CommandResult r = runCommand(kTool + " --help");
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.output.find("hollow"));
  r = runCommand(kTool + " onlyone");
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.output.find("expected DIR and NAME"));
}

Rgb bytesOf(const plotstyle::Rgb& c) { return {c.r, c.g, c.b}; }

// Draws the run NAME of DIR into a scratch directory and loads the PNG;
// null after a failure.
cairo_surface_t* drawAndLoad(const ScratchDir& out, const std::string& dir,
                             const std::string& name,
                             const std::string& options = "") {
  const std::string base = out.withSlash() + "pic";
  const CommandResult r = runCommand(kTool + " " + options + " --out " + base +
                                     " " + dir + " " + name);
  EXPECT_EQ(0, r.status) << r.output;
  cairo_surface_t* s =
      cairo_image_surface_create_from_png((base + ".png").c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    ADD_FAILURE() << "cannot read " << base << ".png";
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  return s;
}

// Fourteen labels side by side in one camera's two frames (labels 0 and 12
// shared a colour while the palette repeated after twelve): each label's
// row of the strip is drawn in its own colour, and in no other label's.
TEST(TrackPlot, GivesEveryLabelOfAStripItsOwnColour) {
  ScratchDir out("trackplot_many");
  ASSERT_FALSE(out.path().empty());
  cairo_surface_t* s =
      drawAndLoad(out, std::string(TEST_DATA_DIR) + "/trackplot", "many");
  ASSERT_NE(nullptr, s);
  std::set<int> labels;
  for (int k = 0; k < 14; k++) labels.insert(k);
  const std::map<int, plotstyle::Rgb> colours =
      plotstyle::distinctColours(labels);
  // One strip of 14 label rows, 14 pixels each, below the strip's title at
  // y 600 to 634; the marks fill a row but for 2 pixels above and below.
  for (int row = 0; row < 14; row++) {
    SCOPED_TRACE("row of label " + std::to_string(row));
    const int y0 = 634 + 14 * row + 3, y1 = y0 + 8;
    for (int k = 0; k < 14; k++) {
      const int n = countColour(s, bytesOf(colours.at(k)), 80, 600, y0, y1);
      if (k == row) {
        EXPECT_GT(n, 1000) << "label " << k;
      } else {
        EXPECT_EQ(0, n) << "colour of label " << k;
      }
    }
  }
  cairo_surface_destroy(s);
}

// The truth panel draws each person in a colour of its own that is no
// label's, whatever labels the person got; the labels panel does not use
// those colours (the run's labels are 4 and 7).
TEST(TrackPlot, ColoursTheTruthPanelByPerson) {
  ScratchDir out("trackplot_persons");
  ASSERT_FALSE(out.path().empty());
  cairo_surface_t* s = drawAndLoad(out, kDataDir, "two",
                                   "--truth " + kDataDir + "/two_truth.txt");
  ASSERT_NE(nullptr, s);
  const std::map<int, plotstyle::Rgb> labels =
      plotstyle::distinctColours({4, 7});
  const std::map<int, plotstyle::Rgb> persons =
      plotstyle::distinctColours({0, 1}, {labels.at(4), labels.at(7)});
  for (int p : {0, 1}) {
    SCOPED_TRACE("person " + std::to_string(p));
    const Rgb c = bytesOf(persons.at(p));
    EXPECT_GT(countColour(s, c, 600, 1080, 60, 540), 0);
    EXPECT_EQ(0, countColour(s, c, 60, 540, 60, 540));
  }
  cairo_surface_destroy(s);
}

// Bands of rows in [y0, y1) holding colour c within [x0, x1).
int bandsOf(cairo_surface_t* s, const Rgb& c, int x0, int x1, int y0, int y1) {
  int bands = 0;
  bool in_band = false;
  for (int y = y0; y < y1; y++) {
    const bool has = countColour(s, c, x0, x1, y, y + 1) > 0;
    bands += has && !in_band;
    in_band = has;
  }
  return bands;
}

// Seven cameras: the strips stand in two columns, four strips high on the
// left and three on the right, so the picture is as wide as two panels
// even without a truth panel.
TEST(TrackPlot, PutsTheStripsOfSevenCamerasInTwoColumns) {
  ScratchDir out("trackplot_seven");
  ASSERT_FALSE(out.path().empty());
  cairo_surface_t* s =
      drawAndLoad(out, std::string(TEST_DATA_DIR) + "/trackplot", "seven");
  ASSERT_NE(nullptr, s);
  const int width = cairo_image_surface_get_width(s);
  const int height = cairo_image_surface_get_height(s);
  EXPECT_EQ(1140, width);
  const Rgb label3 = bytesOf(plotstyle::distinctColours({3}).at(3));
  EXPECT_EQ(4, bandsOf(s, label3, 0, width / 2, 600, height));
  EXPECT_EQ(3, bandsOf(s, label3, width / 2, width, 600, height));
  cairo_surface_destroy(s);
}

// With NAME_cameras.txt beside the detection files, each camera's centre is
// a black square on both ground panels, and the panels take in the
// cameras: cameras at (0, 0) and (10, 10) make the span 10 * 1.1 = 11 m
// from -0.5, 480 / 11 pixels a metre, so camera 1 is drawn at (81.8,
// 518.2) and camera 2 at (518.2, 81.8), and 540 pixels further right on
// the truth panel. Without the file no black is drawn inside a panel (the
// tracks have colours, the grid and frame are grey).
TEST(TrackPlot, MarksTheCamerasOfTheRun) {
  const Rgb kBlack = {0, 0, 0};
  const struct {
    const char* name;
    const char* cameras;  // fixture in tests/data/trackplot; nullptr: none
    bool marked;
  } kCases[] = {
      {"two cameras", "two_cameras.txt", true},
      {"no file", nullptr, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir out("trackplot_cameras");
    ASSERT_FALSE(out.path().empty());
    for (const char* f : {"result_MV_two_1.txt", "result_MV_two_2.txt",
                          "two_1.txt", "two_2.txt"}) {
      ASSERT_TRUE(copyFile(kDataDir + "/" + f, out.file(f)));
    }
    if (c.cameras != nullptr) {
      ASSERT_TRUE(
          copyFile(std::string(TEST_DATA_DIR) + "/trackplot/" + c.cameras,
                   out.file("two_cameras.txt")));
    }
    cairo_surface_t* s = drawAndLoad(out, out.path(), "two",
                                     "--truth " + kDataDir + "/two_truth.txt");
    ASSERT_NE(nullptr, s);
    for (int panel : {0, 540}) {
      SCOPED_TRACE(panel == 0 ? "labels panel" : "truth panel");
      const int near1 =
          countColour(s, kBlack, panel + 78, panel + 86, 514, 522);
      const int near2 =
          countColour(s, kBlack, panel + 514, panel + 522, 78, 86);
      if (c.marked) {
        EXPECT_GE(near1, 40);
        EXPECT_GE(near2, 40);
      } else {
        EXPECT_EQ(0, countColour(s, kBlack, panel + 62, panel + 538, 62, 538));
      }
    }
    cairo_surface_destroy(s);
  }
}

TEST(TrackPlot, RefusesCamerasTheRunDoesNotHave) {
  ScratchDir out("trackplot_bad_cameras");
  ASSERT_FALSE(out.path().empty());
  for (const char* f : {"result_MV_two_1.txt", "result_MV_two_2.txt",
                        "two_1.txt", "two_2.txt"}) {
    ASSERT_TRUE(copyFile(kDataDir + "/" + f, out.file(f)));
  }
  ASSERT_TRUE(
      copyFile(std::string(TEST_DATA_DIR) + "/trackplot/three_cameras.txt",
               out.file("two_cameras.txt")));
  const CommandResult r = runCommand(kTool + " --out " + out.file("pic") + " " +
                                     out.path() + " two");
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos,
            r.output.find(out.file("two_cameras.txt") +
                          ":3: expected 'camera x y z' with camera 1 to 2, "
                          "found '3 10 10 1.5'"))
      << r.output;
}

// Pixels in the rectangle that are not near white: marks, lines, text.
int countInk(cairo_surface_t* s, int x0, int x1, int y0, int y1) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int n = 0;
  for (int y = y0; y < y1 && y < cairo_image_surface_get_height(s); y++) {
    for (int x = x0; x < x1 && x < cairo_image_surface_get_width(s); x++) {
      const unsigned char* p = data + y * stride + 4 * x;
      n += p[0] < 220 && p[1] < 220 && p[2] < 220;
    }
  }
  return n;
}

// The frame ticks below camera 1's strip (rows 676 to 680: three rows of 14
// pixels below y 634): cells of 250 pixels from x 80, a tick at the middle
// of a block's cell. Without a frame-number file the blocks 0 and 1 are
// ticked (x 205, 455); with two_frames.txt (blocks 0 and 1 are frames 1 and
// 6) the round frames 2, 4 and 6 are, a fifth of the way from one block to
// the next for each frame (x 255, 355, 455); --consecutive-frames passes
// over the file.
TEST(TrackPlot, TicksTheDatasetsFrameNumbers) {
  const struct {
    const char* name;
    bool frames_file;
    const char* options;
    std::vector<int> ticked, not_ticked;  // x of the tick's middle
  } kCases[] = {
      {"blocks", false, "", {205, 455}, {255, 355}},
      {"frame numbers", true, "", {255, 355, 455}, {205}},
      {"consecutive", true, "--consecutive-frames", {205, 455}, {255, 355}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir out("trackplot_ticks");
    ASSERT_FALSE(out.path().empty());
    for (const char* f : {"result_MV_two_1.txt", "result_MV_two_2.txt",
                          "two_1.txt", "two_2.txt"}) {
      ASSERT_TRUE(copyFile(kDataDir + "/" + f, out.file(f)));
    }
    if (c.frames_file) {
      ASSERT_TRUE(
          copyFile(std::string(TEST_DATA_DIR) + "/trackplot/two_frames.txt",
                   out.file("two_frames.txt")));
    }
    cairo_surface_t* s = drawAndLoad(out, out.path(), "two", c.options);
    ASSERT_NE(nullptr, s);
    for (int x : c.ticked) {
      EXPECT_GE(countInk(s, x - 2, x + 2, 676, 680), 4) << "x " << x;
    }
    for (int x : c.not_ticked) {
      EXPECT_EQ(0, countInk(s, x - 2, x + 2, 676, 680)) << "x " << x;
    }
    cairo_surface_destroy(s);
  }
}

}  // namespace
