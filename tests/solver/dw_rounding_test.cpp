// Post-processing in-process: a hand-made master whose convexity weights
// point at stored subproblem solutions.
#include "dw_rounding.h"

#include <glpk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dw_support.h"
#include "test_support.h"

namespace {

// One subproblem with the given column names, master iterations 0 and 1
// each stored a solution. master_lp holds an auxiliary column "sl_1" first
// and then "lambda_0_0" and "lambda_0_1" with the given weights, while D
// claims three linking rows: the weights lie before position D->rows, where
// they stand once Phase I has deleted its columns.
class PostProcessing : public ::testing::Test {
 protected:
  void build(const std::vector<std::string>& names,
             const std::vector<double>& x0, const std::vector<double>& x1,
             double w0) {
    const int n = static_cast<int>(names.size());
    fg_.num_clients = 1;
    fg_.max_phase1_iterations = 1;
    fg_.max_phase2_iterations = 1;
    init_signals(&fg_);
    init_pthread_data(&fg_);
    signals->current_iteration = 3;  // the final value: 2 iterations + stop
    fg_.x = static_cast<double***>(calloc(1, sizeof(double**)));
    fg_.x[0] = static_cast<double**>(calloc(4, sizeof(double*)));
    fg_.x[0][0] = vector(x0);
    fg_.x[0][1] = vector(x1);
    D = static_cast<D_matrix*>(calloc(1, sizeof(D_matrix)));
    D->rows = 3;
    D->rows_plus = 4;

    original_master_lp = glp_create_prob();
    glp_add_rows(original_master_lp, 3);  // free rows: never exceeded
    glp_add_cols(original_master_lp, n);
    sub_ = static_cast<subprob_struct*>(calloc(1, sizeof(subprob_struct)));
    sub_->lp = glp_create_prob();
    glp_add_cols(sub_->lp, n);
    sub_->col_translate = static_cast<int*>(calloc(n + 1, sizeof(int)));
    for (int j = 1; j <= n; j++) {
      glp_set_col_name(original_master_lp, j, names[j - 1].c_str());
      glp_set_col_name(sub_->lp, j, names[j - 1].c_str());
      sub_->col_translate[j] = j;
    }
    glp_create_index(original_master_lp);
    sub_->num_cols = n;
    sub_->num_cols_plus = n + 1;
    sub_->globals = &fg_;
    buildMaster(w0);
  }

  // The weights come from a solve, as after a master iteration: the
  // convexity row w0 + w1 = 1 with w0 fixed.
  void buildMaster(double w0) {
    master_lp = glp_create_prob();
    glp_add_rows(master_lp, 1);
    glp_set_row_bnds(master_lp, 1, GLP_FX, 1.0, 1.0);
    glp_add_cols(master_lp, 3);
    const char* names[] = {"sl_1", "lambda_0_0", "lambda_0_1"};
    for (int j = 1; j <= 3; j++) glp_set_col_name(master_lp, j, names[j - 1]);
    glp_set_col_bnds(master_lp, 1, GLP_FX, 0.0, 0.0);
    glp_set_col_bnds(master_lp, 2, GLP_FX, w0, w0);
    glp_set_col_bnds(master_lp, 3, GLP_DB, 0.0, 1.0);
    int ind[3] = {0, 1};
    double val[3] = {0, 1.0};
    glp_set_mat_col(master_lp, 2, 1, ind, val);
    glp_set_mat_col(master_lp, 3, 1, ind, val);
    glp_smcp smcp;
    glp_init_smcp(&smcp);
    smcp.msg_lev = GLP_MSG_OFF;
    ASSERT_EQ(0, glp_simplex(master_lp, &smcp));
  }

  static double* vector(const std::vector<double>& v) {
    double* p = static_cast<double*>(calloc(v.size() + 1, sizeof(double)));
    for (size_t j = 0; j < v.size(); j++) p[j + 1] = v[j];
    return p;
  }

  std::string path(const char* name) { return dir_.file(name); }

  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  void TearDown() override {
    free(fg_.x[0][0]);
    free(fg_.x[0][1]);
    EXPECT_EQ(nullptr, fg_.x[0][3]) << "scratch slot not released";
    free(fg_.x[0]);
    free(sub_->col_translate);
    glp_delete_prob(sub_->lp);
    free(sub_);
    release_globals(&fg_, nullptr);  // D, both masters, x, signals, locks
  }

  faux_globals fg_ = {};
  subprob_struct* sub_ = nullptr;
  ScratchDir dir_{"dw_rounding"};
};

TEST_F(PostProcessing, CombinesEveryWeightWhereverItsColumnStands) {
  build({"p(a,b)", "q9", "r(c,d)"}, {1, 0, 1}, {0, 1, 1}, 0.25);
  char out[64];
  snprintf(out, sizeof out, "%s", path("out").c_str());
  ASSERT_EQ(0, process_solution(sub_, out, 91));
  EXPECT_EQ("p(a,b)\t0.250000\nq9\t0.750000\nr(c,d)\t1.000000\n",
            readFile(out));
}

TEST_F(PostProcessing, UnopenableFileReportsMinusOne) {
  build({"p(a,b)"}, {1}, {0}, 1.0);
  char out[] = "/nonexistent-directory/relaxed_solution";
  int processed = 0;
  const std::string printed =
      captureStdout([&] { processed = process_solution(sub_, out, 91); });
  EXPECT_EQ(-1, processed);
  EXPECT_EQ(
      "Problem opening file: /nonexistent-directory/relaxed_solution\n"
      "Aggressively bailing...\n",
      printed);
}

// The classification edges: 0.5 rounds up, 0.4999 down, 0.999999 is a one,
// 0.000001 a zero without a zero line (that needs a value below it), and a
// name without two fields gets no line.
TEST_F(PostProcessing, RoundsAtTheEdgesAndWritesZeroLines) {
  build(
      {"a(1,2)", "b(3,4)", "c(5,6,7)", "d(7,8)", "e(9,10,11)", "f12", "g(13)"},
      {0.5, 0.4999, 0.999999, 0.000001, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, 1.0);
  const int zeros = pre_round_zeros, ones = pre_round_ones,
            fractional = pre_round_nonzeros;
  char zero_file[64];
  snprintf(zero_file, sizeof zero_file, "%s", path("zeros").c_str());
  int processed = -1;
  const std::string report =
      captureStdout([&] { processed = process_solution(sub_, zero_file, 92); });
  ASSERT_EQ(0, processed);
  EXPECT_EQ("3 4)\n9 10\n", readFile(zero_file));
  EXPECT_EQ(4, pre_round_zeros - zeros);  // d, e, f12, g(13)
  EXPECT_EQ(1, pre_round_ones - ones);    // c
  EXPECT_EQ(2, pre_round_nonzeros - fractional);
  EXPECT_NE(std::string::npos, report.find("There were 0 constraint(s)"))
      << report;
}

}  // namespace
