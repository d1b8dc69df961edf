// The tools' one reader of result lines (tools/run_files.h), on its own and
// through each tool that reads result files: a line is thirteen numbers,
// all finite, the label in int range, or it is refused with file:line.
#include "run_files.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// Thirteen numbers laid out with a double space before the twelfth and a blank at the end, so the
// parser has to skip runs of blanks and must not take the trailing one for a further column.
const char kGood[] = "4 104 201 1.1 2.05 0 -1 -1 -1 30 60  0 0.2 ";

// An empty return string means success; otherwise the string says what is wrong. Columns 7 to 9
// and 12 are passed over here, so width comes from column 10 and timet from column 13.
TEST(ParseResultLine, TakesTheColumnsItNeeds) {
  runfiles::ResultLine r;
  ASSERT_EQ("", runfiles::parseResultLine(kGood, &r));
  EXPECT_EQ(4, r.label);
  EXPECT_EQ(104, r.x);
  EXPECT_EQ(201, r.y);
  // Exact comparison works because the text 1.1 and the literal 1.1 round to the same double; a
  // detour through float would fail here.
  EXPECT_EQ(1.1, r.gx);
  EXPECT_EQ(2.05, r.gy);
  EXPECT_EQ(0, r.gz);
  EXPECT_EQ(30, r.width);
  EXPECT_EQ(60, r.height);
  EXPECT_EQ(0.2, r.timet);
}

// Values that must still be accepted. The smallest int is written as -2147483647 - 1 because
// 2147483648 does not fit an int literal. 1e308 is still a finite double, and -1e-320 underflows
// to a denormal, for which strtod may report a range error although the number is usable; 1e400 in
// the next test overflows and is refused.
TEST(ParseResultLine, TakesTheEdgesOfTheRanges) {
  const struct {
    const char* line;
    int label;
  } kCases[] = {
      {"2147483647 1 2 3 4 5 6 7 8 9 10 11 12", 2147483647},
      {"-2147483648 1 2 3 4 5 6 7 8 9 10 11 12", -2147483647 - 1},
      {"-1 1e308 2 3 4 5 6 7 8 9 10 11 12\r", -1},  // CRLF line end
      {"\t7 1 2 3 4 5 6 7 8 9 10 11 -1e-320", 7},   // denormal time
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    runfiles::ResultLine r;
    EXPECT_EQ("", runfiles::parseResultLine(c.line, &r));
    EXPECT_EQ(c.label, r.label);
  }
}

// A refusal quotes the offending text and names the column by number and name. Missing columns are
// told by the first one absent: after 12 numbers that is timet, column 13. Surplus text is quoted
// from the fourteenth number on.
TEST(ParseResultLine, RefusesLinesThatAreNotThirteenGoodNumbers) {
  const struct {
    const char* line;
    const char* message;  // part of what is wrong
  } kCases[] = {
      {"4 nan 201 1 2 0 -1 -1 -1 30 60 0 0",
       "\"nan\" is not a finite number; column 2 (x_pix)"},
      {"4 104 -NAN 1 2 0 -1 -1 -1 30 60 0 0", "column 3 (y_pix)"},
      {"4 104 201 1 2 0 -1 -1 -1 30 60 0 inf", "column 13 (timet)"},
      {"4 104 201 1e400 2 0 -1 -1 -1 30 60 0 0",
       "\"1e400\" is not a finite number; column 4 (_x)"},
      {"-2147483649 104 201 1 2 0 -1 -1 -1 30 60 0 0",
       "\"-2147483649\" is out of range"},
      {"2147483648 104 201 1 2 0 -1 -1 -1 30 60 0 0",
       "\"2147483648\" is out of range"},
      {"99999999999999999999 104 201 1 2 0 -1 -1 -1 30 60 0 0",
       "\"99999999999999999999\" is out of range"},
      {"4.5 104 201 1 2 0 -1 -1 -1 30 60 0 0",
       "\"4.5\" is not a whole number; column 1 (label)"},
      {"4 104 201 1 2 0 -1 -1 -1 30 60 0 0 1 2 3 4 5 6 7 8",
       "goes on after its 13 numbers: \"1 2 3 4 5 6 7 8\""},
      {"4 104 201 1 2 0 -1 -1 -1 30 60 0",
       "ends after 12 numbers; timet (column 13) is missing"},
      {"4 104 201 1 2", "ends after 5 numbers; _z (column 6) is missing"},
      {"4", "ends after 1 number; x_pix (column 2) is missing"},
      {"4 104 201 1 2 0 -1 -1 -1 30px 60 0 0",
       "\"30px\" is not a number; column 10 (width)"},
      {"4 104 201 1 2 0 -1 -1 -1 30 60 0 0,5", "column 13 (timet)"},
      {"x4 104 201 1 2 0 -1 -1 -1 30 60 0 0", "column 1 (label)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    runfiles::ResultLine r;
    const std::string what = runfiles::parseResultLine(c.line, &r);
    EXPECT_NE(std::string::npos, what.find(c.message)) << what;
  }
  runfiles::ResultLine r;
  // The explicit length of 6 keeps the NUL and the two characters after it in the string; built
  // from the bare literal it would end at "4 1".
  EXPECT_NE("", runfiles::parseResultLine(std::string("4 1\0 2", 6), &r));
}

TEST(ParseTruthLine, TakesSixNumbersAndRefusesTheRest) {
  runfiles::TruthEntry t;
  ASSERT_EQ("", runfiles::parseTruthLine("3 2 1 -1 100.5 200", &t));
  EXPECT_EQ(3, t.frame);
  EXPECT_EQ(2, t.camera);
  EXPECT_EQ(1, t.index);
  EXPECT_EQ(-1, t.person);
  EXPECT_EQ(100.5, t.x);
  EXPECT_EQ(200, t.y);
  // These check the returned message alone, since t still holds values from the good line.
  // 4294967297 is 2^32 + 1, which would become 1 if cut down to 32 bits.
  const char* const kBad[] = {
      "3 2 1 0 nan 200",           // centre not a number
      "3 2 1 0 100 inf",           // nor infinite
      "4294967297 2 1 0 100 200",  // frame beyond int: not frame 1
      "3 2 1 0 100",               // y missing
      "3 2 1 0 100 200 7",         // a seventh number
      "3 2 1.5 0 100 200",         // index not whole
  };
  for (const char* line : kBad) {
    SCOPED_TRACE(line);
    EXPECT_NE("", runfiles::parseTruthLine(line, &t));
  }
  int cameras = 0, frames = 0, people = 0;
  EXPECT_TRUE(runfiles::parseTruthHeader("# cameras 2 frames 40 people 3",
                                         &cameras, &frames, &people));
  EXPECT_EQ(2, cameras);
  EXPECT_EQ(40, frames);
  EXPECT_EQ(3, people);
  // The header parser answers with a bool and no message. 1e3 is refused although it equals 1000,
  // because the counts must be written as plain whole numbers.
  for (const char* line :
       {"# cameras 2 frames 40 people 3 x", "# cameras 2 frames 1e3 people 3",
        "# cameras 2 frames 99999999999 people 3", "# cameras 2 frames 40"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(runfiles::parseTruthHeader(line, &cameras, &frames, &people));
  }
}

// Every tool that reads result files, on the run of tests/data/result_lines
// with line 3 of its result file replaced.
TEST(ResultLines, EveryToolRefusesABadLineWithFileAndLine) {
  const std::string data = std::string(TEST_DATA_DIR) + "/result_lines/";
  const std::string tools = std::string(TOOLS_DIR) + "/";
  const std::string kHead = "#F0\n4 100 200 1 2 0 -1 -1 -1 30 60  0 0 \n";
  const std::string kTail =
      "\n\n#F1\n4 104 201 1.1 2.05 0 -1 -1 -1 30 60  0 0.2 \n\n";
  const struct {
    const char* name;
    const char* line3;  // the second detection of frame 0
  } kCases[] = {
      {"nan centre", "7 nan 210 4 5 0 -1 -1 -1 31 61  0 0 "},
      {"label below int", "-2147483649 300.5 210 4 5 0 -1 -1 -1 31 61  0 0 "},
      {"label far above int",
       "99999999999999999999 300.5 210 4 5 0 -1 -1 -1 31 61  0 0 "},
      {"21 numbers", "7 300.5 210 4 5 0 -1 -1 -1 31 61  0 0 1 2 3 4 5 6 7 8"},
      {"12 numbers", "7 300.5 210 4 5 0 -1 -1 -1 31 61  0"},
  };
  const char* const kTools[] = {"results_to_mot", "trackplot", "trackscore"};
  for (const char* tool : kTools) {
    // A new directory for each tool keeps the files written by one run out of the next tool's
    // input.
    ScratchDir dir("result_lines");
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(copyFile(data + "one_1.txt", dir.file("one_1.txt")));
    ASSERT_TRUE(copyFile(data + "one_truth.txt", dir.file("one_truth.txt")));
    const std::string result = dir.file("result_MV_one_1.txt");
    const std::string command = tools + tool + " " + dir.path() + " one";
    {
      SCOPED_TRACE(std::string(tool) + ", good line");
      ASSERT_TRUE(writeFile(
          result, kHead + "7 300.5 210 4 5 0 -1 -1 -1 31 61  0 0 " + kTail));
      const CommandResult r = runCommand(command);
      EXPECT_EQ(0, r.status) << r.output;
    }
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(tool) + ", " + c.name);
      ASSERT_TRUE(writeFile(result, kHead + c.line3 + kTail));
      const CommandResult r = runCommand(command);
      // Status 1 is for bad input; the tools return 2 for a bad command line, so a wrongly built
      // command would not pass here.
      EXPECT_EQ(1, r.status);
      EXPECT_NE(std::string::npos, r.output.find(result + ":3: ")) << r.output;
    }
  }
}

}  // namespace
