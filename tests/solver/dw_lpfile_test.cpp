// Tests of the fast reader of plain CPLEX LP files. GLPK's own reader is
// the oracle: whatever the fast reader accepts must give the problem object
// and the report lines that glp_read_lp gives, down to the order of the
// matrix entries; what it does not accept is left for GLPK to read.
#include "dw_lpfile.h"

#include <dirent.h>
#include <glpk.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lp_object.h"
#include "test_support.h"

namespace {

// Every LP file under tests/data: what the tracker writes, what GLPK
// writes, and the hand-made ones.
std::vector<std::string> dataFiles(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    if (e->d_type == DT_DIR) {
      for (const std::string& f : dataFiles(path)) files.push_back(f);
    } else if (name.find(".cplex") != std::string::npos ||
               name.find(".lp") != std::string::npos ||
               name.find(".cpxlp") != std::string::npos) {
      files.push_back(path);
    }
  }
  closedir(d);
  return files;
}

TEST(PlainLpReader, EveryDataFileItAcceptsReadsAsGlpkReadsIt) {
  const std::vector<std::string> files = dataFiles(TEST_DATA_DIR);
  ASSERT_GT(files.size(), 50u);
  int accepted = 0, tracker_files = 0;
  for (const std::string& path : files) {
    const lp_object::reading fast = lp_object::readFast(path);
    const lp_object::reading glpk = lp_object::readGlpk(path);
    if (fast.accepted) {
      accepted++;
      ASSERT_TRUE(glpk.accepted) << path;
      EXPECT_EQ(glpk.said, fast.said) << path;
      EXPECT_EQ(glpk.dump, fast.dump) << path;
    } else {
      EXPECT_TRUE(fast.said.empty()) << path;
    }
    // The files of the tracker's writer are what every run reads: they must
    // take the fast way.
    if (path.find("/tracker_window/") != std::string::npos) {
      tracker_files++;
      EXPECT_TRUE(fast.accepted) << path;
    }
  }
  EXPECT_GT(tracker_files, 3);
  EXPECT_GT(accepted, 20);
}

struct Case {
  const char* what;
  const char* text;
  bool plain;  // the fast reader takes it
};

// Each form that the fast reader accepts, and next to it the nearby forms
// that it must leave to GLPK, because they mean something else there or
// are errors that GLPK reports.
const Case kCases[] = {
    {"the smallest file", "Minimize\nobj: x\nSubject To\nc: x >= 1\nEnd\n",
     true},
    {"maximise, capitals, signs, coefficients and exponents",
     "MAXIMIZE\n o :  - 2.5e+1 x + y -.5 z\nsubject to\nc1: x + 3 y >= -4\n"
     "c2: - x - z <= 1E-3\nc3:\n x\n + y = 0.25\nEND\n",
     true},
    {"variables first seen in the rows and in several rows",
     "Minimize\nobj: + 0 a + 0 h\nSubject To\nr1: a + c <= 1\nr2: c - d + h "
     ">= 0\nEnd\n",
     true},
    {"every bound form",
     "Minimize\nobj: a + h + c + d + k + l + n\nSubject To\nr: a + h + c + d "
     "+ k + l + n >= 1\nBounds\n0 <= a <= 1\n-2 <= h <= 3\nc >= -1\n d <= 2\n"
     "k = 4\nl free\n-5 <= n\n 0 <= only_bounded <= 1\nEnd\n",
     true},
    {"an upper bound of zero and equal bounds",
     "Minimize\nobj: a + h\nSubject To\nr: a + h >= 0\nBounds\na <= 0\n1 <= h "
     "<= 1\nEnd\n",
     true},
    {"the smallest numbers",
     "Minimize\nobj: 1e-310 x + 4e-320 y\nSubject To\nc: 2.5e-308 x + y >= "
     "1e-315\nEnd\n",
     true},
    {"signed zeros",
     "Minimize\nobj: - 0 x + y - 0 w\nSubject To\nc1: x + y >= -0\nc2: x + w "
     "= -0\nBounds\n-0 <= x <= -0\n w <= -0\nEnd\n",
     true},
    {"names with digits, dots and underscores",
     "Minimize\nobj: x_1.a + X_1.a\nSubject To\nrow.2_b: x_1.a - X_1.a <= 0\n"
     "End\n",
     true},
    {"a comment",
     "\\ made by hand\nMinimize\nobj: x\nSubject To\nc: x >= 1\n"
     "End\n",
     false},
    {"an unnamed objective", "Minimize\nx\nSubject To\nc: x >= 1\nEnd\n",
     false},
    {"an unnamed row", "Minimize\nobj: x\nSubject To\nx >= 1\nEnd\n", false},
    {"an empty objective", "Minimize\nobj:\nSubject To\nc: x >= 1\nEnd\n",
     false},
    {"a constant in the objective",
     "Minimize\nobj: x + 3\nSubject To\nc: x >= 1\nEnd\n", false},
    {"a variable twice in a row",
     "Minimize\nobj: x\nSubject To\nc: x + x >= 1\nEnd\n", false},
    {"a zero coefficient in a row",
     "Minimize\nobj: x + y\nSubject To\nc: x + 0 y >= 1\nEnd\n", false},
    {"two rows of one name",
     "Minimize\nobj: x\nSubject To\nc: x >= 1\nc: x <= 2\nEnd\n", false},
    {"a row with no terms", "Minimize\nobj: x\nSubject To\nc: >= 1\nEnd\n",
     false},
    {"two rows on a line",
     "Minimize\nobj: x\nSubject To\nc: x >= 1 d: x <= 2\nEnd\n", false},
    {"two bounds on a line",
     "Minimize\nobj: x + y\nSubject To\nc: x + y >= 1\nBounds\nx <= 1 y <= 1\n"
     "End\n",
     false},
    {"no rows", "Minimize\nobj: x\nSubject To\nBounds\nx <= 1\nEnd\n", false},
    {"a row's colon on the next line",
     "Minimize\nobj: x\nSubject To\nc\n: x >= 1\nEnd\n", false},
    {"a relation spelt =<", "Minimize\nobj: x\nSubject To\nc: x =< 1\nEnd\n",
     false},
    {"a strict relation", "Minimize\nobj: x\nSubject To\nc: x < 1\nEnd\n",
     false},
    {"a negative upper bound alone",
     "Minimize\nobj: x\nSubject To\nc: x <= 1\nBounds\nx <= -1\nEnd\n", false},
    {"a second bound line for a variable",
     "Minimize\nobj: x\nSubject To\nc: x <= 1\nBounds\nx >= 0\nx <= 1\nEnd\n",
     false},
    {"infinite bounds",
     "Minimize\nobj: x\nSubject To\nc: x <= 1\nBounds\n-inf <= x <= 1\nEnd\n",
     false},
    {"an integer section",
     "Minimize\nobj: x\nSubject To\nc: x <= 1\nGenerals\nx\nEnd\n", false},
    {"a name that begins a keyword, in the first column (\"e\" is \"end\")",
     "Minimize\nobj: a + e\nSubject To\nr: a + e >= 1\nBounds\ne <= 4\nEnd\n",
     false},
    {"a keyword used as a name",
     "Minimize\nobj: free\nSubject To\nc: free <= 1\nEnd\n", false},
    {"a name that starts with a dot or has other characters",
     "Minimize\nobj: x[1]\nSubject To\nc: x[1] <= 1\nEnd\n", false},
    {"a number glued to a name",
     "Minimize\nobj: 2x\nSubject To\nc: 2x <= 1\n"
     "End\n",
     false},
    {"a number out of range",
     "Minimize\nobj: 1e999 x\nSubject To\nc: x <= 1\nEnd\n", false},
    {"a number that is 0 only once rounded",
     "Minimize\nobj: 1e-400 x\nSubject To\nc: x <= 1\nEnd\n", false},
    {"tabs and carriage returns",
     "Minimize\r\nobj: x\r\nSubject To\r\nc: x <= 1\r\nEnd\r\n", false},
    {"no line end after End", "Minimize\nobj: x\nSubject To\nc: x >= 1\nEnd",
     false},
    {"text after End", "Minimize\nobj: x\nSubject To\nc: x >= 1\nEnd\n\n",
     false},
    {"no End", "Minimize\nobj: x\nSubject To\nc: x >= 1\n", false},
    {"two blanks in Subject To",
     "Minimize\nobj: x\nSubject  To\nc: x >= 1\nEnd\n", false},
    {"Subject To over two lines",
     "Minimize\nobj: x\nSubject\n To\nc: x >= 1\nEnd\n", false},
    {"another spelling of Subject To", "Minimize\nobj: x\nst\nc: x >= 1\nEnd\n",
     false},
    // Row r2's first two terms are guessed from row r1 (the columns after
    // its terms'), and a third z from the term before.
    {"columns guessed from the row before and from the term before",
     "Minimize\nobj: x + y + z\nSubject To\nr1: y + x >= 1\nr2: z + y - x >= "
     "1\n"
     "End\n",
     true},
    {"a column twice in a row, the second time where it is guessed",
     "Minimize\nobj: x + y + z\nSubject To\nr1: y + x >= 1\nr2: z + y + z >= "
     "1\n"
     "End\n",
     false},
};

TEST(PlainLpReader, TakesThePlainFormAndLeavesTheRestToGlpk) {
  ScratchDir dir("lpread");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("case.lp");
    ASSERT_TRUE(writeFile(path, c.text));
    const lp_object::reading fast = lp_object::readFast(path);
    const lp_object::reading glpk = lp_object::readGlpk(path);
    EXPECT_EQ(c.plain, fast.accepted);
    if (fast.accepted) {
      ASSERT_TRUE(glpk.accepted);
      EXPECT_EQ(glpk.said, fast.said);
      EXPECT_EQ(glpk.dump, fast.dump);
    } else {
      EXPECT_TRUE(fast.said.empty());
    }
  }
}

// Many names of one length that differ only in a byte or two, past the
// first eight bytes and within them, so that the reader's table of names
// grows several times and its slots hold names of the same length: every
// name must still find its own column, and a row name given twice is
// still left to GLPK, which refuses it.
TEST(PlainLpReader, NamesThatDifferInOneByteStayApart) {
  ScratchDir dir("lpnames");
  const int kColumns = 3000;
  auto name = [](int j) {
    char buf[64];
    // "q" + 5 digits + a long tail, or the digits after the tail
    if (j % 2 == 0)
      snprintf(buf, sizeof buf, "q%05d_same_tail_of_names", j);
    else
      snprintf(buf, sizeof buf, "q_same_tail_of_name%05d", j);
    return std::string(buf);
  };
  std::string text = "Minimize\nobj:";
  for (int j = 0; j < kColumns; j++)
    text += " + " + std::to_string(j % 7 + 1) + " " + name(j);
  text += "\nSubject To\n";
  std::string rows;
  for (int i = 0; i + 2 < kColumns; i++)
    rows += "row_of_same_length_" + std::to_string(100000 + i) + ": + " +
            name(i) + " - " + name((i * 7 + 2) % kColumns) + " + 2 " +
            name((i * 13 + 1) % kColumns) + " <= " + std::to_string(i % 3) +
            "\n";
  const std::string path = dir.file("names.lp");
  ASSERT_TRUE(writeFile(path, text + rows + "End\n"));
  const lp_object::reading fast = lp_object::readFast(path);
  const lp_object::reading glpk = lp_object::readGlpk(path);
  ASSERT_TRUE(fast.accepted);
  ASSERT_TRUE(glpk.accepted);
  EXPECT_EQ(glpk.dump, fast.dump);
  // The first row once more at the end.
  const std::string twice = rows.substr(0, rows.find('\n') + 1);
  ASSERT_TRUE(writeFile(path, text + rows + twice + "End\n"));
  EXPECT_FALSE(lp_object::readFast(path).accepted);
}

// Rows longer than the reader's look-ahead over their names (it scans a
// few names before it looks them up): a variable given twice in a row,
// near and far apart, is still refused, and long rows of new and known
// columns get the columns in the order GLPK numbers them.
TEST(PlainLpReader, LongRowsKeepTheirColumnsInOrderAndRefuseRepeats) {
  struct LongRow {
    const char* what;
    std::vector<int> row;  // column numbers of the first row, in order
    bool plain;
  };
  auto run = [](int from, int to) {
    std::vector<int> v;
    for (int j = from; j < to; j++) v.push_back(j);
    return v;
  };
  std::vector<int> repeat_far = run(0, 40);
  repeat_far.push_back(3);
  std::vector<int> repeat_near = run(0, 16);
  repeat_near.push_back(15);
  std::vector<int> repeat_across = run(0, 15);
  repeat_across.push_back(40);
  repeat_across.push_back(40);
  std::vector<int> shuffled;
  for (int j = 0; j < 90; j++) shuffled.push_back(j * 37 % 90);
  const LongRow kRows[] = {
      {"a column 37 terms after its first use", repeat_far, false},
      {"a column twice in a row, at the look-ahead's end", repeat_near, false},
      {"a column twice, across the look-ahead's end", repeat_across, false},
      {"a row of 90 new columns in a scattered order", shuffled, true},
      {"a row of 200 columns, new and known", run(0, 200), true},
  };
  ScratchDir dir("lplong");
  for (const LongRow& c : kRows) {
    SCOPED_TRACE(c.what);
    // The objective names every other column of 0..99 first, so that the
    // first row mixes columns known and new.
    std::string text = "Minimize\nobj:";
    for (int j = 0; j < 100; j += 2)
      text += " + " + std::to_string(j + 1) + " x" + std::to_string(j);
    text += "\nSubject To\nfirst:";
    for (size_t k = 0; k < c.row.size(); k++)
      text +=
          (k % 3 ? " - " : " + ") + std::string("x") + std::to_string(c.row[k]);
    text += " <= 5\nsecond: + x1 + x0 >= 1\nEnd\n";
    const std::string path = dir.file("long.lp");
    ASSERT_TRUE(writeFile(path, text));
    const lp_object::reading fast = lp_object::readFast(path);
    EXPECT_EQ(c.plain, fast.accepted);
    if (!fast.accepted) continue;
    const lp_object::reading glpk = lp_object::readGlpk(path);
    ASSERT_TRUE(glpk.accepted);
    EXPECT_EQ(glpk.said, fast.said);
    EXPECT_EQ(glpk.dump, fast.dump);
  }
}

// A missing file, and a file named as compressed (GLPK would uncompress
// it), are GLPK's to read or to report; nor does the fast writer write a
// file that GLPK would compress.
TEST(PlainLpReader, MissingAndCompressedFilesAreLeftToGlpk) {
  ScratchDir dir("lpread");
  const std::string plain = "Minimize\nobj: x\nSubject To\nc: x >= 1\nEnd\n";
  ASSERT_TRUE(writeFile(dir.file("plain.lp"), plain));
  ASSERT_TRUE(writeFile(dir.file("plain.lp.gz"), plain));
  glp_prob* lp = glp_create_prob();
  std::string said;
  EXPECT_EQ(0, dw_read_plain_lp(lp, dir.file("none.lp").c_str(), &said));
  EXPECT_EQ(0, dw_read_plain_lp(lp, dir.file("plain.lp.gz").c_str(), &said));
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(0, glp_get_num_cols(lp));
  ASSERT_EQ(1, dw_read_plain_lp(lp, dir.file("plain.lp").c_str(), &said));
  said.clear();
  EXPECT_EQ(0, dw_write_plain_lp(lp, dir.file("out.lp.gz").c_str(), &said));
  EXPECT_FALSE(pathExists(dir.file("out.lp.gz")));
  EXPECT_EQ(1, dw_write_plain_lp(lp, dir.file("out.lp").c_str(), &said));
  glp_delete_prob(lp);
}

}  // namespace

namespace {

// Writes with both writers and expects the same bytes and report lines
// whenever the fast one writes; returns whether it did.
bool writesAsGlpk(glp_prob* lp, const ScratchDir& dir) {
  const lp_object::writing glpk = lp_object::writeGlpk(lp, dir.file("g.lp"));
  const lp_object::writing fast = lp_object::writeFast(lp, dir.file("f.lp"));
  if (!fast.written) {
    EXPECT_TRUE(fast.said.empty());
    return false;
  }
  EXPECT_TRUE(glpk.written);
  EXPECT_EQ(glpk.text, fast.text);
  std::string named = glpk.said;  // both name the file they write
  const size_t at = named.find("g.lp");
  if (at != std::string::npos) named.replace(at, 4, "f.lp");
  EXPECT_EQ(named, fast.said);
  return true;
}

TEST(PlainLpWriter, WritesEveryDataFileAsGlpkWritesIt) {
  ScratchDir dir("lpwrite");
  int written = 0;
  for (const std::string& path : dataFiles(TEST_DATA_DIR)) {
    SCOPED_TRACE(path);
    glp_prob* lp = glp_create_prob();
    glp_term_out(GLP_OFF);
    const bool read = glp_read_lp(lp, NULL, path.c_str()) == 0;
    glp_term_out(GLP_ON);
    if (read && writesAsGlpk(lp, dir)) written++;
    glp_delete_prob(lp);
  }
  EXPECT_GT(written, 20);
}

// A problem of every kind of row and column the plain form has, with its
// matrix entries set in no particular order (GLPK writes a row's entries
// in the order it keeps them, which is not the order of the columns).
glp_prob* mixedProblem(int extra_columns) {
  glp_prob* lp = glp_create_prob();
  glp_set_prob_name(lp, "mixed");
  glp_set_obj_dir(lp, GLP_MAX);
  const int n = 6 + extra_columns;
  glp_add_cols(lp, n);
  for (int j = 1; j <= n; j++) {
    glp_set_col_name(lp, j, ("column_" + std::to_string(j)).c_str());
    glp_set_obj_coef(lp, j, j % 3 == 0 ? 0.0 : (j % 2 ? 1.0 : -1.0) / j);
  }
  glp_set_obj_coef(lp, 0, -2.5);
  glp_set_col_bnds(lp, 1, GLP_DB, 0.0, 1.0);
  glp_set_col_kind(lp, 1, GLP_BV);
  glp_set_col_bnds(lp, 2, GLP_FR, 0.0, 0.0);
  glp_set_col_bnds(lp, 3, GLP_UP, 0.0, 1e20);
  glp_set_col_bnds(lp, 4, GLP_FX, -3.25, -3.25);
  glp_set_col_bnds(lp, 5, GLP_LO, -1.0 / 7.0, 0.0);
  glp_set_col_bnds(lp, 6, GLP_DB, -4.0, 9.0);
  glp_set_col_kind(lp, 6, GLP_IV);
  glp_add_rows(lp, 4);
  const int types[] = {GLP_UP, GLP_LO, GLP_FX, GLP_FX};
  std::vector<int> ind(n + 1);
  std::vector<double> val(n + 1);
  for (int i = 1; i <= 4; i++) {
    glp_set_row_name(lp, i, ("r." + std::to_string(i)).c_str());
    glp_set_row_bnds(lp, i, types[i - 1], -i * 1.5, -i * 1.5);
    if (i == 4) break; /* a row without entries, as a convexity row starts */
    int len = 0;
    for (int j = n; j >= 2; j -= i) {
      ind[++len] = j;
      val[len] = len % 2 ? 1.0 : -123456.789012345678 / j;
    }
    glp_set_mat_row(lp, i, len, ind.data(), val.data());
  }
  // Column 1 set last comes first in every row's list.
  int rows[] = {0, 1, 2, 3};
  double ones[] = {0, -1.0, 0.5, 2.0};
  glp_set_mat_col(lp, 1, 3, rows, ones);
  return lp;
}

TEST(PlainLpWriter, WritesEveryKindOfRowAndColumnAsGlpk) {
  ScratchDir dir("lpwrite");
  // Enough columns to wrap the objective and the rows, the right-hand
  // sides included, at every place of a line; and a row whose name alone
  // is longer than a line.
  for (int extra = 0; extra < 40; extra++) {
    SCOPED_TRACE(extra);
    glp_prob* lp = mixedProblem(extra);
    if (extra == 7) glp_set_row_name(lp, 2, std::string(80, 'n').c_str());
    if (extra == 8) glp_set_col_name(lp, 1, std::string(70, 'c').c_str());
    EXPECT_TRUE(writesAsGlpk(lp, dir));
    glp_delete_prob(lp);
  }
}

TEST(PlainLpWriter, LeavesOtherProblemsToGlpk) {
  ScratchDir dir("lpwrite");
  const std::vector<std::pair<const char*, void (*)(glp_prob*)>> changes = {
      {"a range row",
       [](glp_prob* lp) { glp_set_row_bnds(lp, 2, GLP_DB, 0, 1); }},
      {"a free row",
       [](glp_prob* lp) { glp_set_row_bnds(lp, 2, GLP_FR, 0, 0); }},
      {"an unnamed column",
       [](glp_prob* lp) { glp_set_col_name(lp, 2, NULL); }},
      {"a column name GLPK must change",
       [](glp_prob* lp) { glp_set_col_name(lp, 2, "x[1]"); }},
      {"an unnamed row", [](glp_prob* lp) { glp_set_row_name(lp, 1, NULL); }},
      {"no objective",
       [](glp_prob* lp) {
         for (int j = 1; j <= glp_get_num_cols(lp); j++)
           glp_set_obj_coef(lp, j, 0.0);
       }},
      {"no rows",
       [](glp_prob* lp) {
         int rows[] = {0, 1, 2, 3, 4};
         glp_del_rows(lp, 4, rows);
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.first);
    glp_prob* lp = mixedProblem(3);
    change.second(lp);
    EXPECT_FALSE(writesAsGlpk(lp, dir));
    glp_delete_prob(lp);
  }
}

}  // namespace
