#include "File.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string fixture(const std::string& name) {
  return std::string(TEST_DATA_DIR) + "/" + name;
}

bool readFixture(CSet& SET, const std::string& name, int ncam) {
  std::snprintf(SET.filename, sizeof SET.filename, "%s", fixture(name).c_str());
  return readFileWithRectangle(SET, ncam);
}

// Reading detections/<file> into SET fails with the file's path followed by
// message, and nothing else printed.
void expectRefused(CSet& SET, const char* file, const char* message) {
  const std::string name = std::string("detections/") + file;
  bool read = true;
  const std::string out =
      captureStdout([&] { read = readFixture(SET, name, 0); });
  EXPECT_FALSE(read);
  EXPECT_EQ(fixture(name) + message + "\n", out);
}

TEST(ReadFileWithRectangle, ReadsEveryHeaderForm) {
  const struct {
    const char* name;  // fixture headers/<name>.txt
    int second_fn;     // fn expected for the second frame
  } kCases[] = {
      {"F", 7},             // #F3 then #F7
      {"CIL", 7},           // #CIL3 then #CIL7
      {"bare", 7},          // #3 then #7
      {"letter", 3},        // #3 then #X7: does not parse, number stays 3
      {"C_without_IL", 3},  // #3 then #C7: read as #CIL, does not parse
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    ASSERT_TRUE(readFixture(SET, std::string("headers/") + c.name + ".txt", 0));
    ASSERT_EQ(2u, SET.frames.size());
    EXPECT_EQ(3, SET.frames[0].fn);
    EXPECT_EQ(c.second_fn, SET.frames[1].fn);
  }
}

TEST(ReadFileWithRectangle, HeadersWithoutDetectionsGiveEmptyFrames) {
  CSet SET(1);
  ASSERT_TRUE(readFixture(SET, "detections/two_empty_frames.txt", 0));
  ASSERT_EQ(2u, SET.frames.size());
  for (int f = 0; f < 2; f++) {
    SCOPED_TRACE(f);
    EXPECT_EQ(f, SET.frames[f].fn);
    ASSERT_EQ(1u, SET.frames[f].cam.size());
    EXPECT_TRUE(SET.frames[f].cam[0].objects2d.empty());
    EXPECT_TRUE(SET.frames[f].cam[0].objects3d.empty());
    // No detection line, so no time stamp: the frame keeps -1.
    EXPECT_EQ(-1.0, SET.frames[f].timet);
  }
  EXPECT_EQ(-1, SET.usedColors);
}

// Lines opening with '/', ' ', '?', a carriage return, and empty lines, are
// skipped even when they hold numbers; so are lines before the first header.
TEST(ReadFileWithRectangle, SkipsCommentsAndLinesBeforeTheFirstHeader) {
  const struct {
    const char* name;
    int id;  // id of the one detection that is taken
  } kCases[] = {
      {"comments", 4},
      {"before_header", 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    ASSERT_TRUE(
        readFixture(SET, std::string("detections/") + c.name + ".txt", 0));
    ASSERT_EQ(1u, SET.frames.size());
    ASSERT_EQ(1u, SET.frames[0].cam[0].objects2d.size());
    EXPECT_EQ(c.id, SET.frames[0].cam[0].objects2d[0].id);
    EXPECT_EQ(c.id, SET.usedColors);
  }
}

TEST(ReadFileWithRectangle, StoresEveryColumnWhereItBelongs) {
  CSet SET(1);
  ASSERT_TRUE(readFixture(SET, "detections/columns.txt", 0));
  const CCamera& cam = SET.frames[0].cam[0];
  ASSERT_EQ(3u, cam.objects2d.size());
  ASSERT_EQ(3u, cam.objects3d.size());
  // 2 100.5 200.25 1.5 2.5 3.5 0.25 0.75 9 31.9 64.99 3 12.5
  const CData& d = cam.objects2d[1];
  EXPECT_EQ(2, d.id);
  EXPECT_EQ(2, d.autoclass);
  EXPECT_EQ(-1, d.oldclass);
  EXPECT_EQ(0, d.fn);
  EXPECT_EQ(100.5, d.x);
  EXPECT_EQ(200.25, d.y);
  EXPECT_EQ(-1.0, d.z);
  EXPECT_EQ(0.25, d.vx);
  EXPECT_EQ(0.75, d.vy);
  EXPECT_EQ(0.0, d.vz);
  EXPECT_EQ(31.0, d.width);
  EXPECT_EQ(64.0, d.height);
  EXPECT_EQ(12.5, d.timet);
  EXPECT_FALSE(d.created);
  EXPECT_FALSE(d.predicted);
  const CData& w = cam.objects3d[1];
  EXPECT_EQ(1.5, w.x);
  EXPECT_EQ(2.5, w.y);
  EXPECT_EQ(3.5, w.z);
  // The world record keeps the defaults in everything else.
  EXPECT_EQ(-1.0, w.vx);
  EXPECT_EQ(-1, w.id);
  EXPECT_EQ(-1.0, w.timet);
  EXPECT_EQ(12.5, SET.frames[0].timet);
  EXPECT_EQ(7, SET.usedColors);
}

// A detection line holds its 13 numbers: one that holds fewer, more, or a
// token that is no number is refused with the file, the line and what is
// wrong. (Values used to carry over from the line before, so a line cut
// short took another detection's position and time without a word.)
TEST(ReadFileWithRectangle, RefusesDetectionLinesWithoutTheirThirteenNumbers) {
  const struct {
    const char* name;  // fixture under detections/
    const char* message;
  } kCases[] = {
      {"carry.txt",
       ":2: the detection line ends after 1 number; x_pix (column 2) is "
       "missing"},
      {"twelve_numbers.txt",
       ":3: the detection line ends after 12 numbers; timet (column 13) is "
       "missing"},
      {"word.txt", ":2: \"abc\" is not a number; column 4 (_x) needs one"},
      {"glued.txt", ":2: \"20x\" is not a number; column 3 (y_pix) needs one"},
      {"fraction_id.txt",
       ":2: \"3.5\" is not a whole number; column 1 (id) needs one"},
      {"fourteen_numbers.txt",
       ":2: the detection line goes on after its 13 numbers: \"7\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    expectRefused(SET, c.name, c.message);
  }
  // Line ends of CR LF: the CR is blank space after the last number.
  CSet SET(1);
  ASSERT_TRUE(readFixture(SET, "detections/crlf.txt", 0));
  ASSERT_EQ(1u, SET.frames.size());
  ASSERT_EQ(1u, SET.frames[0].cam[0].objects2d.size());
  EXPECT_EQ(0.5, SET.frames[0].cam[0].objects2d[0].timet);
}

// The text of a detection file written to a scratch file and read as
// camera 0: true when it was taken; *out gets what the reader printed.
bool readText(const std::string& text, std::string* path, std::string* out) {
  static int files = 0;
  ScratchDir tmp("file_test");
  *path = tmp.file("cam_" + std::to_string(++files) + ".txt");
  if (!writeFile(*path, text)) return false;
  CSet SET(1);
  std::snprintf(SET.filename, sizeof SET.filename, "%s", path->c_str());
  bool read = false;
  *out = captureStdout([&] { read = readFileWithRectangle(SET, 0); });
  return read;
}

// nan, inf and numbers beyond single precision would reach the costs and
// the result files: refused with the line, the column's name and the text.
TEST(ReadFileWithRectangle, RefusesNumbersThatAreNotFinite) {
  const struct {
    const char* line;     // the detection line after "#F0"
    const char* message;  // after the file's name; empty: accepted
  } kCases[] = {
      {"3 10 20 nan 2 3 0 0 0 5 6 0 0.5",
       ":2: \"nan\" is not a finite number; column 4 (_x) needs one"},
      {"3 10 20 1 2 3 0 0 0 5 6 0 inf",
       ":2: \"inf\" is not a finite number; column 13 (timet) needs one"},
      {"3 -INFINITY 20 1 2 3 0 0 0 5 6 0 0.5",
       ":2: \"-INFINITY\" is not a finite number; column 2 (x_pix) needs one"},
      {"3 10 20 1 2 3 0 0 NaN 5 6 0 0.5",
       ":2: \"NaN\" is not a finite number; column 9 (vz) needs one"},
      {"3 10 20 1 2 3 0 0 0 1e308 6 0 0.5",
       ":2: \"1e308\" is not a number in range (at most 3.40282e+38 in "
       "size); column 10 (width) needs one"},
      {"3 10 20 1 2 3 0 0 0 5 6 -4e38 0.5",
       ":2: \"-4e38\" is not a number in range (at most 3.40282e+38 in "
       "size); column 12 (groupid) needs one"},
      // The largest float, and a number too small for it that reads as 0.
      {"3 10 20 3.4e38 2 3 0 0 0 5 6 0 0.5", ""},
      {"3 10 20 1e-50 2 3 0 0 0 5 6 0 0.5", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    std::string path, out;
    const bool read =
        readText(std::string("#F0\n") + c.line + "\n", &path, &out);
    EXPECT_EQ(c.message[0] == '\0', read);
    EXPECT_EQ(c.message[0] == '\0' ? "" : path + c.message + "\n", out);
  }
}

// A link's speed is its distance over the time between its frames: a
// frame whose stamp does not increase over that of the frame before with
// detections in the same camera is refused, naming both stamps. Frames
// without detections have no stamp of their own and are passed over.
TEST(ReadFileWithRectangle, RefusesTimeStampsThatDoNotIncrease) {
  const char* const kLine = "3 10 20 1 2 3 0 0 0 5 6 0 ";
  const struct {
    const char* name;
    std::vector<std::string> stamps;  // per frame; "": no detection
    const char* message;              // after the file's name; "": taken
  } kCases[] = {
      {"increasing", {"0.1", "0.2", "0.3"}, ""},
      {"equal",
       {"0.1", "0.2", "0.2"},
       ":6: time stamp 0.2 does not increase over 0.2, the time stamp of "
       "the frame before (line 4)"},
      {"backwards",
       {"5", "4"},
       ":4: time stamp 4 does not increase over 5, the time stamp of the "
       "frame before (line 2)"},
      {"all equal",
       {"7", "7", "7"},
       ":4: time stamp 7 does not increase over 7, the time stamp of the "
       "frame before (line 2)"},
      // An empty frame between: the stamp before it counts.
      {"over an empty frame", {"0.1", "", "0.3"}, ""},
      {"equal over an empty frame",
       {"0.5", "", "0.5"},
       ":5: time stamp 0.5 does not increase over 0.5, the time stamp of "
       "the frame before (line 2)"},
      // Equal in single precision, as the tracker reads them.
      {"equal in float",
       {"1356000123.1", "1356000123.2"},
       ":4: time stamp 1356000123.2 does not increase over 1356000123.1, the "
       "time stamp of the frame before (line 2); both read as 1.35600013e+09"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (size_t f = 0; f < c.stamps.size(); f++) {
      text += "#F" + std::to_string(f) + "\n";
      if (!c.stamps[f].empty()) text += kLine + c.stamps[f] + "\n";
    }
    std::string path, out;
    const bool read = readText(text, &path, &out);
    EXPECT_EQ(c.message[0] == '\0', read);
    EXPECT_EQ(c.message[0] == '\0' ? "" : path + c.message + "\n", out);
  }
}

TEST(ReadFileWithRectangle, TruncatesWidthAndHeightTowardZero) {
  CSet SET(1);
  ASSERT_TRUE(readFixture(SET, "detections/truncation.txt", 0));
  const auto& dets = SET.frames[0].cam[0].objects2d;
  const struct {
    double width, height;
  } kExpected[] = {
      {31, 64},  // 31.9 64.99
      {-2, 0},   // -2.7 0.999
      {31, 0},   // 31 -0.5
  };
  ASSERT_EQ(3u, dets.size());
  for (size_t i = 0; i < dets.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kExpected[i].width, dets[i].width);
    EXPECT_EQ(kExpected[i].height, dets[i].height);
  }
}

TEST(ReadFileWithRectangle, PassesRealsThroughSinglePrecision) {
  CSet SET(1);
  ASSERT_TRUE(readFixture(SET, "detections/precision.txt", 0));
  // 1 0.1 1234567.891 0.3 -7.123456789 1e-3 0.2 0.7 0 10 10 0 1356000123.456
  const CData& d = SET.frames[0].cam[0].objects2d[0];
  const CData& w = SET.frames[0].cam[0].objects3d[0];
  EXPECT_EQ(static_cast<double>(0.1f), d.x);
  EXPECT_NE(0.1, d.x);
  EXPECT_EQ(static_cast<double>(1234567.891f), d.y);
  EXPECT_EQ(1234567.875, d.y);
  EXPECT_EQ(static_cast<double>(0.3f), w.x);
  EXPECT_EQ(static_cast<double>(-7.123456789f), w.y);
  EXPECT_EQ(static_cast<double>(1e-3f), w.z);
  EXPECT_EQ(static_cast<double>(0.2f), d.vx);
  EXPECT_EQ(static_cast<double>(0.7f), d.vy);
  // A time stamp keeps about seven digits: 1356000123.456 becomes a
  // multiple of 128.
  EXPECT_EQ(1356000128.0, d.timet);
  EXPECT_EQ(1356000128.0, SET.frames[0].timet);
}

// Frames come from camera 0's headers; camera 1's k-th block joins frame
// k - 1 whatever number its header carries.
TEST(ReadFileWithRectangle, MatchesLaterCamerasByPosition) {
  CSet SET(2);
  ASSERT_TRUE(readFixture(SET, "detections/cams_1.txt", 0));
  EXPECT_EQ(2, SET.usedColors);
  ASSERT_TRUE(readFixture(SET, "detections/cams_2.txt", 1));
  ASSERT_EQ(3u, SET.frames.size());
  const struct {
    int fn;
    double timet;  // from camera 0; a frame without lines keeps the last
    size_t cam0, cam1;
    int cam1_id;  // id of camera 1's first detection, if any
  } kFrames[] = {
      {10, 0.5, 1, 0, 0},
      {11, 0.5, 0, 1, 4},
      {12, static_cast<double>(0.7f), 2, 1, 3},
  };
  for (int f = 0; f < 3; f++) {
    SCOPED_TRACE(f);
    const CFrame& frame = SET.frames[f];
    EXPECT_EQ(kFrames[f].fn, frame.fn);
    EXPECT_EQ(kFrames[f].timet, frame.timet);
    ASSERT_EQ(2u, frame.cam.size());
    ASSERT_EQ(kFrames[f].cam0, frame.cam[0].objects2d.size());
    ASSERT_EQ(kFrames[f].cam1, frame.cam[1].objects2d.size());
    EXPECT_EQ(kFrames[f].cam1, frame.cam[1].objects3d.size());
    // Camera 0 stamps the index of the frame being built, camera 1 the
    // number of frames.
    for (const CData& d : frame.cam[0].objects2d) EXPECT_EQ(f, d.fn);
    for (const CData& d : frame.cam[1].objects2d) EXPECT_EQ(3, d.fn);
    if (kFrames[f].cam1 > 0) {
      EXPECT_EQ(kFrames[f].cam1_id, frame.cam[1].objects2d[0].id);
    }
  }
  EXPECT_EQ(4, SET.usedColors);
}

TEST(ReadFileWithRectangle, UsedColorsIsTheLargestIdOfTheLastFile) {
  CSet SET(2);
  ASSERT_TRUE(readFixture(SET, "detections/cams_2.txt", 0));
  EXPECT_EQ(4, SET.usedColors);
  ASSERT_TRUE(readFixture(SET, "detections/cams_1.txt", 1));
  EXPECT_EQ(2, SET.usedColors);
}

TEST(ReadFileWithRectangle, RefusesAnotherNumberOfFrameBlocks) {
  const struct {
    const char* name;
    int blocks;
  } kCases[] = {
      {"cams_2_more", 4},
      {"cams_2_fewer", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(2);
    ASSERT_TRUE(readFixture(SET, "detections/cams_1.txt", 0));
    const std::string path =
        fixture(std::string("detections/") + c.name + ".txt");
    bool read = true;
    const std::string out = captureStdout([&] {
      read = readFixture(SET, std::string("detections/") + c.name + ".txt", 1);
    });
    EXPECT_FALSE(read);
    EXPECT_EQ(path + ": " + std::to_string(c.blocks) +
                  " frame blocks, but camera 1's file has 3\n",
              out);
    ASSERT_EQ(3u, SET.frames.size());
    for (const CFrame& frame : SET.frames) EXPECT_LE(frame.cam.size(), 2u);
  }
}

TEST(ReadFileWithRectangle, NamesTheFirstCameraFileInTheBlockMessage) {
  CSet SET(2);
  char dir[] = "/some/dir/";
  char file[] = "seq";
  SET.MAIN_DIR = dir;
  SET.FILE = file;
  ASSERT_TRUE(readFixture(SET, "detections/cams_1.txt", 0));
  bool read = true;
  const std::string out = captureStdout(
      [&] { read = readFixture(SET, "detections/cams_2_more.txt", 1); });
  EXPECT_FALSE(read);
  EXPECT_EQ(fixture("detections/cams_2_more.txt") +
                ": 4 frame blocks, but /some/dir/seq_1.txt has 3\n",
            out);
}

TEST(ReadFileWithRectangle, RefusesLinesOf256CharactersOrMore) {
  {
    CSet SET(1);
    ASSERT_TRUE(readFixture(SET, "detections/line_255.txt", 0));
    ASSERT_EQ(1u, SET.frames.size());
    EXPECT_EQ(1u, SET.frames[0].cam[0].objects2d.size());
  }
  CSet SET(1);
  bool read = true;
  const std::string out = captureStdout(
      [&] { read = readFixture(SET, "detections/line_256.txt", 0); });
  EXPECT_FALSE(read);
  EXPECT_EQ(fixture("detections/line_256.txt") +
                ":3: line of 256 characters; the limit is 255\n",
            out);
}

// Files the reader cannot use in full: each is refused at once with a line
// naming the file (and line), instead of losing detections without a word
// or reading on without end.
TEST(ReadFileWithRectangle, RefusesWhatItCannotReadInFull) {
  const struct {
    const char* name;     // fixture under detections/, or the directory
    const char* message;  // after "<path>"
  } kCases[] = {
      {"",
       ": a directory, not a file that can be the detection file of "
       "camera 1"},
      // No line end at all: refused after 256 characters of the line.
      {"no_line_end.txt",
       ":2: line of more than 256 characters; the limit is 255"},
      {"line_256_at_end.txt", ":2: line of 256 characters; the limit is 255"},
      // The mark would turn the first header into a detection line before
      // any header, and frame 0's detections would be dropped.
      {"bom.txt",
       ":1: starts with a UTF-8 byte-order mark, which would hide its first "
       "line; save the file without it"},
      {"first_header_letter.txt",
       ":1: the first frame header, \"#X0\", gives no frame number of 0 or "
       "more"},
      {"first_header_negative.txt",
       ":2: the first frame header, \"#F-1\", gives no frame number of 0 or "
       "more"},
      // New labels are counted on from the largest id.
      {"id_max_int.txt",
       ":3: id 2147483647 is out of range; ids go from -2147483648 to "
       "999999999"},
      {"id_beyond_long.txt",
       ":2: id 99999999999 is out of range; ids go from -2147483648 to "
       "999999999"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CSet SET(1);
    SET.usedColors = 42;
    expectRefused(SET, c.name, c.message);
  }
}

TEST(ReadFileWithRectangle, AcceptsTheLimitsOfTheIds) {
  CSet SET(1);
  ASSERT_TRUE(readFixture(SET, "detections/id_limits.txt", 0));
  ASSERT_EQ(1u, SET.frames.size());
  ASSERT_EQ(2u, SET.frames[0].cam[0].objects2d.size());
  EXPECT_EQ(999999999, SET.frames[0].cam[0].objects2d[0].id);
  EXPECT_EQ(INT_MIN, SET.frames[0].cam[0].objects2d[1].autoclass);
  EXPECT_EQ(999999999, SET.usedColors);
}

TEST(ReadFileWithRectangle, ReportsAFileThatCannotBeOpened) {
  CSet SET(1);
  SET.usedColors = 42;
  bool read = true;
  const std::string out = captureStdout(
      [&] { read = readFixture(SET, "detections/no_such_file.txt", 0); });
  EXPECT_FALSE(read);
  EXPECT_EQ("Problems on file opening\n" +
                fixture("detections/no_such_file.txt") +
                ": cannot open the detection file of camera 1\n",
            out);
  EXPECT_TRUE(SET.frames.empty());
  EXPECT_EQ(42, SET.usedColors);
}

// A set of two cameras and three frames; every field that reaches the file
// has a value of its own, so a swapped column shows.
class WriteFileWithRectangleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    main_dir_ = dir_.path() + "/";
    SET.MAIN_DIR = &main_dir_[0];
    SET.FILE = file_;
    SET.frames.assign(3, CFrame());
    for (CFrame& frame : SET.frames) frame.cam.assign(2, CCamera());
  }
  void addDetection(int f, int ncam, const CData& d, const CData& world) {
    SET.frames[f].cam[ncam].objects2d.push_back(d);
    SET.frames[f].cam[ncam].objects3d.push_back(world);
  }
  std::string resultFile(int n) const {
    return dir_.file("result_MV_small_" + std::to_string(n) + ".txt");
  }

  ScratchDir dir_{"file_test"};
  std::string main_dir_;
  char file_[6] = "small";
  CSet SET{2};
};

TEST_F(WriteFileWithRectangleTest, WritesTheResultLayoutExactly) {
  CData d;
  d.autoclass = 4;
  d.id = 9;  // the identity found, not the input id, is written
  d.x = 10.5;
  d.y = 20;
  d.vx = 99;  // the velocity columns come from the world record
  d.width = 31;
  d.height = 64;
  d.timet = 1356000128.0;
  CData w;
  w.x = 1.25;
  w.y = -3;
  w.z = 0;
  addDetection(0, 0, d, w);
  CData big;
  big.x = 1234567;
  big.y = 0.5;
  addDetection(0, 0, big, CData());
  CData d1;
  d1.autoclass = 7;
  d1.x = 3;
  d1.y = 4;
  d1.width = 10;
  d1.height = 20;
  d1.timet = 2.5;
  CData w1;
  w1.x = 5;
  w1.y = 6;
  w1.z = 7;
  w1.vx = 0.25;
  w1.vy = 0.5;
  w1.vz = 0.75;
  addDetection(1, 1, d1, w1);
  ASSERT_TRUE(writeFileWithRectangle(SET));
  EXPECT_EQ(
      "#F0\n"
      "4 10.5 20 1.25 -3 0 -1 -1 -1 31 64  0 1.356e+09 \n"
      "-1 1.23457e+06 0.5 100000 100000 100000 -1 -1 -1 -1 -1  0 -1 \n"
      "\n"
      "#F1\n"
      "\n"
      "#F2\n"
      "\n",
      readFile(resultFile(1)));
  EXPECT_EQ(
      "#F0\n"
      "\n"
      "#F1\n"
      "7 3 4 5 6 7 0.25 0.5 0.75 10 20  0 2.5 \n"
      "\n"
      "#F2\n"
      "\n",
      readFile(resultFile(2)));
  EXPECT_EQ(resultFile(2), SET.ofilename);
}

TEST_F(WriteFileWithRectangleTest, StopsAtTheFirstFileThatCannotBeOpened) {
  SET.nCam = 3;
  for (CFrame& frame : SET.frames) frame.cam.assign(3, CCamera());
  ASSERT_EQ(0, mkdir(resultFile(2).c_str(), 0755));
  bool written = true;
  const std::string out =
      captureStdout([&] { written = writeFileWithRectangle(SET); });
  EXPECT_FALSE(written);
  EXPECT_EQ("No Output File\n" + resultFile(2) +
                ": cannot open the result file for writing\n",
            out);
  EXPECT_EQ("#F0\n\n#F1\n\n#F2\n\n", readFile(resultFile(1)));
  EXPECT_FALSE(pathExists(resultFile(3)));
}

TEST_F(WriteFileWithRectangleTest, ReportsAWriteThatFails) {
  if (!pathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(0, symlink("/dev/full", resultFile(1).c_str()));
  bool written = true;
  const std::string out =
      captureStdout([&] { written = writeFileWithRectangle(SET); });
  EXPECT_FALSE(written);
  EXPECT_EQ(resultFile(1) + ": writing the result file failed\n", out);
}

// The names in the scratch directory, sorted.
std::vector<std::string> entriesOf(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  for (dirent* e; (e = readdir(d)) != nullptr;) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Each result file is replaced, not rewritten: a reader that holds the old
// file (here through a second link to it) still sees it whole, the name
// shows the new file with the old file's permissions, a symbolic link stays
// a link to the replaced file, and no temporary file is left behind.
TEST_F(WriteFileWithRectangleTest, ReplacesEachFileWhole) {
  const std::string empty_frames = "#F0\n\n#F1\n\n#F2\n\n";
  ASSERT_TRUE(writeFile(resultFile(1), "old result\n"));
  ASSERT_EQ(0, chmod(resultFile(1).c_str(), 0640));
  ASSERT_EQ(0, link(resultFile(1).c_str(), dir_.file("held").c_str()));
  ASSERT_TRUE(writeFile(dir_.file("target"), "old target\n"));
  ASSERT_EQ(0, symlink("target", resultFile(2).c_str()));
  ASSERT_TRUE(writeFileWithRectangle(SET));
  EXPECT_EQ(empty_frames, readFile(resultFile(1)));
  EXPECT_EQ("old result\n", readFile(dir_.file("held")));
  struct stat st;
  ASSERT_EQ(0, stat(resultFile(1).c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  ASSERT_EQ(0, lstat(resultFile(2).c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(empty_frames, readFile(dir_.file("target")));
  EXPECT_EQ((std::vector<std::string>{"held", "result_MV_small_1.txt",
                                      "result_MV_small_2.txt", "target"}),
            entriesOf(dir_.path()));
}

// A write that fails (a file-size limit below the new file's size fails it
// as a full disk would) names the file and keeps the old one whole.
TEST_F(WriteFileWithRectangleTest, KeepsTheOldFileWhenAWriteFails) {
  ASSERT_TRUE(writeFile(resultFile(1), "old result\n"));
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old_limit));
  rlimit low = old_limit;
  low.rlim_cur = 8;  // the new file has 15 bytes
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &low));
  bool written = true;
  // Captured in memory: the limit would cut a capture into a file.
  const std::string text =
      captureStdout([&] { written = writeFileWithRectangle(SET); });
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(resultFile(1) + ": writing the result file failed (" +
                std::strerror(EFBIG) + "); " + resultFile(1) +
                " is left as it was\n",
            text);
  EXPECT_EQ("old result\n", readFile(resultFile(1)));
  EXPECT_EQ(std::vector<std::string>{"result_MV_small_1.txt"},
            entriesOf(dir_.path()));
}

// The writer kept from window to window gives every file the content the
// whole writer gives it. A run of windows over twelve frames of two
// cameras changes labels, appends interpolated detections and changes
// digit counts (so that blocks grow and shrink) only inside the frames
// each call names; after every call both cameras' files must equal what
// writeFileWithRectangle writes from the same set.
TEST_F(WriteFileWithRectangleTest, KeptFilesMatchTheWholeWriterWindowByWindow) {
  SET.frames.assign(12, CFrame());
  for (CFrame& frame : SET.frames) frame.cam.assign(2, CCamera());
  for (int f = 0; f < 12; f++) {
    for (int c = 0; c < 2; c++) {
      CData d;
      d.autoclass = -1;
      d.x = 10 * f + c;
      d.y = 5;
      d.timet = 0.2 * f;
      if ((f + c) % 3 != 0) addDetection(f, c, d, CData());
    }
  }
  const struct {
    int first, last;   // frames the call names
    int label;         // given to every detection of those frames
    bool interpolate;  // append one detection to camera 0 of frame last
  } kCalls[] = {
      {0, 4, 7, false},      // the first call writes everything
      {2, 6, 123456, true},  // longer labels, a longer block at the end
      {4, 8, -1, false},     // shorter again
      {6, 11, 9, true},      // up to the last frame
      {11, 11, 2147483647, false},
      {5, 4, 0, false},  // names no frame: a copy of the last file
  };
  ResultFiles results;
  ScratchDir whole("file_test_whole");
  ASSERT_FALSE(whole.path().empty());
  std::string whole_dir = whole.path() + "/";
  for (const auto& call : kCalls) {
    SCOPED_TRACE("frames " + std::to_string(call.first) + " to " +
                 std::to_string(call.last));
    for (int f = call.first; f <= call.last; f++) {
      for (CCamera& camera : SET.frames[f].cam) {
        for (CData& d : camera.objects2d) d.autoclass = call.label;
      }
    }
    if (call.interpolate) {
      CData d;
      d.autoclass = call.label;
      d.x = 1e6;
      addDetection(call.last, 0, d, CData());
    }
    // A reader that holds the file of the call before (here through a
    // second link to it) goes on seeing that file as it was.
    const std::string held = dir_.file("held");
    const std::string old_text = readFile(resultFile(1));
    unlink(held.c_str());
    const bool existed = link(resultFile(1).c_str(), held.c_str()) == 0;
    ASSERT_TRUE(results.write(SET, call.first, call.last));
    if (existed) {
      EXPECT_EQ(old_text, readFile(held));
      ASSERT_EQ(0, unlink(held.c_str()));
    }
    SET.MAIN_DIR = &whole_dir[0];
    ASSERT_TRUE(writeFileWithRectangle(SET));
    SET.MAIN_DIR = &main_dir_[0];
    for (int n = 1; n <= 2; n++) {
      SCOPED_TRACE("camera " + std::to_string(n));
      const std::string want =
          readFile(whole.file("result_MV_small_" + std::to_string(n) + ".txt"));
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(want, readFile(resultFile(n)));
    }
  }
  EXPECT_EQ((std::vector<std::string>{"result_MV_small_1.txt",
                                      "result_MV_small_2.txt"}),
            entriesOf(dir_.path()));
}

// The frames a call does not name are copied from the file the last call
// wrote, which the writer holds open: a file renamed into its place
// meanwhile is replaced, one written over in place (the same file the
// writer holds) is noticed and written anew, and so is every frame after a
// change of the frame count.
TEST_F(WriteFileWithRectangleTest, KeptFilesOutliveWhatIsPutInTheirPlace) {
  CData d;
  d.autoclass = 3;
  d.x = 1;
  addDetection(0, 0, d, CData());
  ResultFiles results;
  ASSERT_TRUE(results.write(SET, 0, 2));
  const std::string first = readFile(resultFile(1));
  ASSERT_TRUE(writeFile(dir_.file("other"), "something else\n"));
  ASSERT_EQ(0, rename(dir_.file("other").c_str(), resultFile(1).c_str()));
  ASSERT_TRUE(results.write(SET, 2, 2));
  EXPECT_EQ(first, readFile(resultFile(1)));
  ASSERT_TRUE(writeFile(resultFile(1), "something else\n"));  // same length
  ASSERT_TRUE(results.write(SET, 2, 2));
  EXPECT_EQ(first, readFile(resultFile(1)));
  ASSERT_TRUE(writeFile(resultFile(2), std::string(first.size(), 'x')));
  ASSERT_TRUE(results.write(SET, 2, 2));
  EXPECT_EQ("#F0\n\n#F1\n\n#F2\n\n", readFile(resultFile(2)));
  SET.frames.emplace_back();
  SET.frames.back().cam.assign(2, CCamera());
  SET.frames[0].cam[0].objects2d[0].autoclass = 5;  // outside 3..3: a new
  ASSERT_TRUE(results.write(SET, 3, 3));            // count rewrites it
  EXPECT_EQ(
      "#F0\n5 1 100000 100000 100000 100000 -1 -1 -1 -1 -1  0 -1 \n\n"
      "#F1\n\n#F2\n\n#F3\n\n",
      readFile(resultFile(1)));
}

// Every camera's new file is made before any is renamed into place: a
// stop asked for on the way (here while the second camera's file is made)
// and a failure of one camera's file (a file-size limit that only the
// second camera's larger file passes) leave both cameras' files as the
// call before left them, with nothing left beside them, and the next call
// writes every frame, also those it does not name.
TEST_F(WriteFileWithRectangleTest, AStopOrAFailureLeavesEveryCameraAsItWas) {
  CData d;
  d.autoclass = 3;
  d.x = 1;
  addDetection(0, 0, d, CData());
  addDetection(0, 1, d, CData());
  addDetection(1, 1, d, CData());
  ResultFiles results;
  ASSERT_TRUE(results.write(SET, 0, 2));
  const std::string old1 = readFile(resultFile(1)),
                    old2 = readFile(resultFile(2));
  const std::vector<std::string> files = {"result_MV_small_1.txt",
                                          "result_MV_small_2.txt"};
  for (int f = 0; f < 2; f++) {
    for (CCamera& camera : SET.frames[f].cam) {
      for (CData& det : camera.objects2d) det.autoclass = 12345;
    }
  }
  int asked = 0;
  bool written = true;
  std::string said = captureStdout([&] {
    written = results.write(SET, 0, 1, [&] { return ++asked >= 2; });
  });
  EXPECT_FALSE(written);
  EXPECT_TRUE(results.stopped());
  EXPECT_EQ(2, asked);
  EXPECT_EQ("", said);
  EXPECT_EQ(old1, readFile(resultFile(1)));
  EXPECT_EQ(old2, readFile(resultFile(2)));
  EXPECT_EQ(files, entriesOf(dir_.path()));

  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old_limit));
  rlimit low = old_limit;
  low.rlim_cur = old1.size() + 6;  // camera 1's new file fits, 2's does not
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &low));
  said = captureStdout([&] { written = results.write(SET, 0, 1); });
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(results.stopped());
  EXPECT_EQ(resultFile(2) + ": writing the result file failed (" +
                std::strerror(EFBIG) + "); " + resultFile(2) +
                " is left as it was\n",
            said);
  EXPECT_EQ(old1, readFile(resultFile(1)));
  EXPECT_EQ(old2, readFile(resultFile(2)));
  EXPECT_EQ(files, entriesOf(dir_.path()));

  // Frames 0 and 1 changed although this call names frame 2 only.
  ASSERT_TRUE(results.write(SET, 2, 2));
  EXPECT_FALSE(results.stopped());
  ScratchDir whole("file_test_stopped");
  ASSERT_FALSE(whole.path().empty());
  std::string whole_dir = whole.path() + "/";
  SET.MAIN_DIR = &whole_dir[0];
  ASSERT_TRUE(writeFileWithRectangle(SET));
  SET.MAIN_DIR = &main_dir_[0];
  for (int n = 1; n <= 2; n++) {
    const std::string name = "result_MV_small_" + std::to_string(n) + ".txt";
    EXPECT_EQ(readFile(whole.file(name)), readFile(resultFile(n))) << name;
  }
}

}  // namespace
