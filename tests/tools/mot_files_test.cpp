// The readers of other programs' comma-separated files (tools/mot_files.h):
// what a tracker file and a ground-track file may hold, and the lines they
// refuse, naming the file and line.
#include "mot_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

TEST(ReadTrackerFile, TakesTheLayoutsOfTheField) {
  ScratchDir dir("mot_files");
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.file("tracks.txt");
  ASSERT_TRUE(writeFile(path,
                        "# a comment, then ten columns with a CRLF end\n"
                        "1,5,85.5,170,30,60,0.9,-1,-1,-1\r\n"
                        "\n"
                        // Six columns, blanks around the commas.
                        "2 , 5 , 89 , 171 , 30 , 60\n"
                        // An unlabelled box (id -1) is no hypothesis.
                        "2,-1,300,300,20,40,1,-1,-1,-1\n"
                        // Eleven columns, as the per-detection files write.
                        "3,7,10,20,5.5,11,1,1.0,2.0,0.0,1\n"));
  std::vector<motfiles::BoxLine> got;
  const std::string said = captureStdout(
      [&] { EXPECT_TRUE(motfiles::readTrackerFile(path, &got)); });
  EXPECT_EQ("", said);
  const struct {
    int frame, id, lineno;
    double left, width;
  } kWant[] = {{0, 5, 2, 85.5, 30}, {1, 5, 4, 89, 30}, {2, 7, 6, 10, 5.5}};
  ASSERT_EQ(3u, got.size());
  for (size_t k = 0; k < got.size(); k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(kWant[k].frame, got[k].frame);
    EXPECT_EQ(kWant[k].id, got[k].id);
    EXPECT_EQ(kWant[k].lineno, got[k].lineno);
    EXPECT_EQ(kWant[k].left, got[k].box.left);
    EXPECT_EQ(kWant[k].width, got[k].box.width);
  }
}

TEST(ReadGroundFile, TakesFourColumnsOrMore) {
  ScratchDir dir("ground_files");
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.file("ground.txt");
  ASSERT_TRUE(writeFile(path, "1,0,1.5,-2\r\n# comment\n2,0,1e-3,4,9,9\n"));
  std::vector<motfiles::GroundPoint> got;
  const std::string said = captureStdout([&] {
    EXPECT_TRUE(motfiles::readGroundFile(path, "ground-track", &got));
  });
  EXPECT_EQ("", said);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(0, got[0].frame);
  EXPECT_EQ(1.5, got[0].x);
  EXPECT_EQ(-2, got[0].y);
  EXPECT_EQ(1, got[1].frame);
  EXPECT_EQ(1e-3, got[1].x);
  EXPECT_EQ(3, got[1].lineno);
}

TEST(ReadGroundFile, RefusesWhatIsNoTrackPoint) {
  const struct {
    const char* content;
    const char* message;  // after "<path>:"
  } kCases[] = {
      {"1,0,1\n", "1: expected frame,id,x,y"},      // three columns
      {"1,-1,1,2\n", "1: expected frame,id,x,y"},   // negative id
      {"1,0.5,1,2\n", "1: expected frame,id,x,y"},  // fractional id
      {"1,0,nan,2\n", "1: expected frame,id,x,y"},  // not finite
      {"1,0,1,2;\n", "1: expected frame,id,x,y"},   // not a comma
      {"1,0,1,2\n1,0,3,4\n",
       "2: id 0 appears again in frame 1 (first at "
       "line 1)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.content);
    ScratchDir dir("ground_bad");
    const std::string path = dir.file("g.txt");
    ASSERT_TRUE(writeFile(path, c.content));
    std::vector<motfiles::GroundPoint> got;
    const std::string said = captureStdout([&] {
      EXPECT_FALSE(motfiles::readGroundFile(path, "ground-track", &got));
    });
    EXPECT_NE(std::string::npos, said.find(path + ":" + c.message)) << said;
  }
}

}  // namespace
