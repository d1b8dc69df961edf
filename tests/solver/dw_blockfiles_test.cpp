// Tests of the reading of block files that share their rows: which files
// count as having the same rows, which blocks then keep their columns
// only, and that such a block, once completed, is the problem that GLPK
// reads from its file with the costs and bounds it was given meanwhile.
#include "dw_blockfiles.h"

#include <glpk.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "dw_lpfile.h"
#include "lp_object.h"
#include "test_support.h"

namespace {

// A small block: two rows over three columns, with a bound section.
std::string block(const char* x, const char* y, const char* z,
                  const char* rows) {
  // All three columns appear in the objective, z with cost 0, so that x, y and z become columns 1,
  // 2 and 3 whatever order the rows name them in. The bound section leaves y out, which keeps the
  // format's default of 0 and no upper limit.
  return std::string("Minimize\nobj: + 2 ") + x + " - " + y + " + 0 " + z +
         "\nSubject To\n" + rows + "Bounds\n0 <= " + x + " <= 1\n" + z +
         " >= 1\nEnd\n";
}

// Writes r1 as x + y <= first_rhs and r2 as coef z - y >= 0. The defaults give the base rows, so a
// case can change a single number: "2" alters the right-hand side of r1, and "1", "4" alters only
// the coefficient of z.
std::string rowsOf(const char* x, const char* y, const char* z,
                   const char* first_rhs = "1", const char* coef = "3") {
  return std::string("r1: + ") + x + " + " + y + " <= " + first_rhs +
         "\nr2: + " + coef + " " + z + " - " + y + " >= 0\n";
}

// Rows are compared by column position, not by name. In the case with columns first named in
// another order, the objective starts with b2, which makes it column 1; r2 then has its -1 in
// column 1, where the base has it in column 2, and the rows differ although their text looks
// alike.
TEST(PlainLpRows, SameRowsIgnoreNamesCostsAndBoundsOnly) {
  const std::string base =
      block("a1", "a2", "a3", rowsOf("a1", "a2", "a3").c_str());
  const struct {
    const char* what;
    std::string other;
    bool same;
  } kCases[] = {
      {"other names of rows and columns",
       block("b1", "b2", "b3", "s1: + b1 + b2 <= 1\ns2: + 3 b3 - b2 >= 0\n"),
       true},
      {"other costs and bounds",
       "Minimize\nobj: + 7 b1 + b2 + b3\nSubject To\n" +
           rowsOf("b1", "b2", "b3") + "Bounds\nb3 >= 2\nEnd\n",
       true},
      {"a row's terms in another order",
       block("b1", "b2", "b3", "r1: + b1 + b2 <= 1\nr2: - b2 + 3 b3 >= 0\n"),
       true},
      {"another right-hand side",
       block("b1", "b2", "b3", rowsOf("b1", "b2", "b3", "2").c_str()), false},
      {"another coefficient",
       block("b1", "b2", "b3", rowsOf("b1", "b2", "b3", "1", "4").c_str()),
       false},
      {"another relation",
       block("b1", "b2", "b3", "r1: + b1 + b2 >= 1\nr2: + 3 b3 - b2 >= 0\n"),
       false},
      {"columns first named in another order",
       block("b2", "b1", "b3", rowsOf("b1", "b2", "b3").c_str()), false},
      {"a row fewer", block("b1", "b2", "b3", "r1: + b1 + b2 <= 1\n"), false},
  };
  ScratchDir dir("rows");
  ASSERT_TRUE(writeFile(dir.file("base.lp"), base));
  std::string said;
  // Parsed once and compared with every case, so it has to stay alive until the loop is over.
  dw_plain_file* a = dw_parse_plain_lp(dir.file("base.lp").c_str(), &said);
  ASSERT_NE(nullptr, a);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeFile(dir.file("other.lp"), c.other));
    dw_plain_file* b = dw_parse_plain_lp(dir.file("other.lp").c_str(), &said);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(c.same, dw_same_rows(a, b));
    // Asked both ways round, since having the same rows must not depend on which file comes first.
    EXPECT_EQ(c.same, dw_same_rows(b, a));
    dw_free_plain_lp(b);
  }
  dw_free_plain_lp(a);
}

// A file taken for the pattern's by other names must read, columns only,
// as GLPK reads it; anything that changes the problem is not taken.
TEST(PlainLpRenamed, OnlyTheSameTextByConsistentNamesIsTaken) {
  const std::string base =
      block("a1", "a2", "a3", rowsOf("a1", "a2", "a3").c_str());
  // Stricter than the comparison of rows above: a changed cost is refused here, because the
  // columns are taken over from the pattern together with their costs and bounds. The names must
  // also map one to one, so both one name for two columns and two names for one column are
  // refused. The last case cuts the four characters of "End" and its newline.
  const struct {
    const char* what;
    std::string other;
    bool taken;
  } kCases[] = {
      {"other names of every length",
       block("b1", "bb22", "b_3",
             "s1: + b1 + bb22 <= 1\ns2: + 3 b_3 - bb22 >= 0\n"),
       true},
      {"the same names", base, true},
      {"another coefficient",
       block("b1", "b2", "b3", rowsOf("b1", "b2", "b3", "1", "4").c_str()),
       false},
      {"another right-hand side",
       block("b1", "b2", "b3", rowsOf("b1", "b2", "b3", "2").c_str()), false},
      {"another cost",
       "Minimize\nobj: + 3 b1 - b2 + 0 b3\nSubject To\n" +
           rowsOf("b1", "b2", "b3") + "Bounds\n0 <= b1 <= 1\nb3 >= 1\nEnd\n",
       false},
      {"one name for two columns",
       block("b1", "b1", "b3", rowsOf("b1", "b1", "b3").c_str()), false},
      {"two names for one column",
       block("b1", "b2", "b3", rowsOf("b1", "b2", "b4").c_str()), false},
      {"one name for two rows",
       block("b1", "b2", "b3", "s: + b1 + b2 <= 1\ns: + 3 b3 - b2 >= 0\n"),
       false},
      {"a word of the format for a name",
       block("b1", "st", "b3", rowsOf("b1", "st", "b3").c_str()), false},
      {"a name that is read as a number",
       block("b1", "2e", "b3", rowsOf("b1", "2e", "b3").c_str()), false},
      {"a line more", base + "\n", false},
      {"a line less", base.substr(0, base.size() - 4), false},
  };
  ScratchDir dir("renamed");
  ASSERT_TRUE(writeFile(dir.file("base.lp"), base));
  // The text buffer is handed to the pattern parser by pointer and filled again from the case's
  // file before each later use, so nothing here relies on what the parser leaves in it.
  std::string said, text;
  ASSERT_TRUE(dw_read_lp_text(dir.file("base.lp").c_str(), &text));
  dw_plain_file* a =
      dw_parse_plain_pattern(dir.file("base.lp").c_str(), &text, &said);
  ASSERT_NE(nullptr, a);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("other.lp");
    ASSERT_TRUE(writeFile(path, c.other));
    // A new object for each case, since a refusal is checked by the object still having no
    // columns.
    glp_prob* lp = glp_create_prob();
    std::string mine;
    ASSERT_TRUE(dw_read_lp_text(path.c_str(), &text));
    EXPECT_EQ(c.taken ? 1 : 0,
              dw_read_renamed_columns(lp, a, text, path.c_str(), &mine));
    if (c.taken) {
      // The messages must match too: what the short cut reports has to be what GLPK says when it
      // reads the same file.
      const lp_object::reading theirs = lp_object::readGlpk(path);
      EXPECT_EQ(theirs.said, mine);
      glp_prob* glpk = glp_create_prob();
      ASSERT_EQ(0, glp_read_lp(glpk, nullptr, path.c_str()));
      // GLPK counts from 1 and ignores element 0, so this deletes rows 1 and 2. The columns stay,
      // with their costs and bounds, which is all that the renamed reading fills in.
      const int rows[] = {0, 1, 2};
      glp_del_rows(glpk, 2, rows);
      EXPECT_EQ(lp_object::dump(glpk), lp_object::dump(lp));
      glp_delete_prob(glpk);
    } else {
      // A refusal must leave no trace, neither columns nor messages, so that the caller can still
      // read the file in another way.
      EXPECT_EQ(0, glp_get_num_cols(lp));
      EXPECT_EQ("", mine);
    }
    glp_delete_prob(lp);
  }
  dw_free_plain_lp(a);
}

// With every column at 0 each row's activity is 0, so a row admits zero when 0 meets its relation:
// 0 <= 1 holds, while 0 <= -1, 0 >= 1 and 0 = 2 do not. The last case has a good row before the
// bad one, so checking the first row alone would not do.
TEST(PlainLpRows, ZeroHoldsOnlyWhenEveryRowAdmitsIt) {
  const struct {
    const char* rows;
    bool zero;
  } kCases[] = {
      {"r: + x + y <= 1\n", true},
      {"r: + x + y <= -1\n", false},
      {"r: + x + y >= 1\n", false},
      {"r: + x - y >= 0\nq: + x = 0\n", true},
      {"r: + x - y >= 0\nq: + x = 2\n", false},
  };
  ScratchDir dir("zero");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rows);
    ASSERT_TRUE(writeFile(dir.file("z.lp"), std::string("Minimize\nobj: x + y\n"
                                                        "Subject To\n") +
                                                c.rows + "End\n"));
    std::string said;
    dw_plain_file* f = dw_parse_plain_lp(dir.file("z.lp").c_str(), &said);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(c.zero, dw_plain_rows_admit_zero(f));
    dw_free_plain_lp(f);
  }
}

// What one worker saw of its block.
struct Seen {
  // The starting values are ones that no check expects, so a worker that stored nothing is
  // noticed. The class starts at -2 because -1 is a real answer, the one for a block without a
  // class.
  int klass = -2;
  int thin = -1;
  int rc = -1;
  int rows = -1;
  std::string columns;   // the thin object, rows aside
  std::string complete;  // after block_file_complete, costs and bounds set
  std::string complete_rc;
};

// The argument of one thread. Each worker writes only to its own Seen, so no lock is needed, but
// the vector that holds them must not grow while threads run.
struct Worker {
  int s;
  std::string file;
  Seen* seen;
};

// Runs one block's life in a thread: read, record, change, complete, record again. It checks
// nothing itself; the test compares the records after the join.
void* readBlock(void* arg) {
  Worker* w = (Worker*)arg;
  glp_prob* lp = glp_create_prob();
  w->seen->rc = read_block_file(w->s, w->file.c_str(), lp);
  w->seen->klass = block_file_class(w->s);
  w->seen->thin = block_file_thin(w->s);
  w->seen->rows = glp_get_num_rows(lp);
  // Recorded before the changes below, so that it shows the columns exactly as they were read.
  w->seen->columns = lp_object::dump(lp);
  // What pricing does before a block first solves: new costs, and the
  // bound that caps a column with a lower bound only.
  glp_set_obj_coef(lp, 1, -5.0);
  glp_set_col_bnds(lp, 3, GLP_DB, 1.0, 3000.0);
  // Called for blocks read whole as well; the test expects 1 from both kinds. The new cost and
  // bound must survive the completion.
  w->seen->complete_rc =
      std::to_string(block_file_complete(w->s, w->file.c_str(), lp));
  w->seen->complete = lp_object::dump(lp);
  glp_delete_prob(lp);
  // Comes last, as it releases GLPK's memory, problem objects included. The results are kept as
  // plain strings and numbers and outlive it.
  glp_free_env();
  return nullptr;
}

// GLPK's reading of path with the changes that readBlock makes.
std::string glpkWithChanges(const std::string& path) {
  // The cost and the bound here must stay equal to those in readBlock, or the comparison of
  // completed blocks fails for no fault of the reader.
  glp_prob* lp = glp_create_prob();
  EXPECT_EQ(0, glp_read_lp(lp, nullptr, path.c_str()));
  glp_set_obj_coef(lp, 1, -5.0);
  glp_set_col_bnds(lp, 3, GLP_DB, 1.0, 3000.0);
  const std::string d = lp_object::dump(lp);
  glp_delete_prob(lp);
  return d;
}

TEST(BlockFiles, BlocksWithTheRowsOfAnEarlierBlockKeepTheirColumnsOnly) {
  // Blocks 0, 1 and 3 have the same rows; block 2 has others; block 4's
  // file has a comment, which only GLPK's reader takes.
  ScratchDir dir("blocks");
  const std::vector<std::string> texts = {
      block("a1", "a2", "a3", rowsOf("a1", "a2", "a3").c_str()),
      block("b1", "b2", "b3", rowsOf("b1", "b2", "b3").c_str()),
      block("c1", "c2", "c3", rowsOf("c1", "c2", "c3", "2").c_str()),
      "Minimize\nobj: + 4 d1 - d2 + 0 d3\nSubject To\n" +
          rowsOf("d1", "d2", "d3") + "End\n",
      "\\ a comment\n" +
          block("e1", "e2", "e3", rowsOf("e1", "e2", "e3").c_str()),
  };
  const int kThin[] = {0, 1, 0, 1, 0};
  // A class is the number of the first block with the same rows. Blocks 0, 1 and 3 give 0,
  // although block 3 has other costs and no bounds; block 2, whose r1 ends in 2, is its own class.
  // Block 0 has class 0 but is not thin, since it is the one that keeps the rows.
  const int kClass[] = {0, 0, 2, 0, -1};
  const int n = (int)texts.size();
  // Sized in full before any thread starts, because the workers hold pointers to the elements.
  std::vector<Seen> seen(n);
  std::vector<Worker> workers(n);
  std::vector<pthread_t> threads(n);
  // Must come before the first worker reads; the second argument turns the sharing of rows on.
  block_files_init(n, 1);
  for (int s = 0; s < n; s++) {
    workers[s] = {s, dir.file("subP_" + std::to_string(s) + ".cplex"),
                  &seen[s]};
    // All files are written before any thread is started, as the workers begin with the last
    // block.
    ASSERT_TRUE(writeFile(workers[s].file, texts[s]));
  }
  // The later blocks start first: the classes must not depend on it.
  for (int s = n - 1; s >= 0; s--)
    ASSERT_EQ(0, pthread_create(&threads[s], nullptr, readBlock, &workers[s]));
  for (int s = 0; s < n; s++) pthread_join(threads[s], nullptr);
  for (int s = 0; s < n; s++) {
    SCOPED_TRACE("block " + std::to_string(s));
    EXPECT_EQ(0, seen[s].rc);
    EXPECT_EQ(kClass[s], seen[s].klass);
    EXPECT_EQ(kThin[s], seen[s].thin);
    // A thin block has no rows until it is completed; a block read whole has both from the start.
    EXPECT_EQ(kThin[s] ? 0 : 2, seen[s].rows);
    if (kThin[s]) {
      // The columns as GLPK reads them, without the matrix.
      glp_prob* lp = glp_create_prob();
      ASSERT_EQ(0, glp_read_lp(lp, nullptr, workers[s].file.c_str()));
      const int rows[] = {0, 1, 2};
      glp_del_rows(lp, 2, rows);
      EXPECT_EQ(lp_object::dump(lp), seen[s].columns);
      glp_delete_prob(lp);
    }
    EXPECT_EQ("1", seen[s].complete_rc);
    // Holds for thin and whole blocks alike: once completed, how a block was read can no longer be
    // told from its problem.
    EXPECT_EQ(glpkWithChanges(workers[s].file), seen[s].complete);
  }
  block_files_free();
}

TEST(BlockFiles, WithoutSharingEveryBlockIsReadWhole) {
  ScratchDir dir("whole");
  const int n = 2;
  std::vector<Seen> seen(n);
  std::vector<Worker> workers(n);
  std::vector<pthread_t> threads(n);
  // The same text goes into both files, so with sharing on block 1 would keep its columns only, as
  // in the test above; 0 turns that off.
  block_files_init(n, 0);
  for (int s = 0; s < n; s++) {
    workers[s] = {s, dir.file("subP_" + std::to_string(s) + ".cplex"),
                  &seen[s]};
    ASSERT_TRUE(
        writeFile(workers[s].file,
                  block("a1", "a2", "a3", rowsOf("a1", "a2", "a3").c_str())));
    ASSERT_EQ(0, pthread_create(&threads[s], nullptr, readBlock, &workers[s]));
  }
  for (int s = 0; s < n; s++) pthread_join(threads[s], nullptr);
  for (int s = 0; s < n; s++) {
    EXPECT_EQ(0, seen[s].thin);
    EXPECT_EQ(2, seen[s].rows);
  }
  // Ends what block_files_init began, after every worker has been joined.
  block_files_free();
}

}  // namespace
