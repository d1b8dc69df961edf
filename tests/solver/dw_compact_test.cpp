// The master's simplex over the rows that its columns tie together: which
// rows it leaves out, and that the basis it gives back is the optimum of
// the whole problem as the master gains columns.
#include "dw_compact.h"

#include <glpk.h>
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

/* Adds a column with the given bounds, cost and entries (rows 1-based). */
int add_col(glp_prob* lp, int type, double lb, double ub, double cost,
            const std::vector<int>& rows, const std::vector<double>& vals) {
  const int j = glp_add_cols(lp, 1);
  glp_set_col_bnds(lp, j, type, lb, ub);
  glp_set_obj_coef(lp, j, cost);
  std::vector<int> ind(1, 0);
  std::vector<double> val(1, 0.0);
  ind.insert(ind.end(), rows.begin(), rows.end());
  val.insert(val.end(), vals.begin(), vals.end());
  glp_set_mat_col(lp, j, (int)rows.size(), ind.data(), val.data());
  return j;
}

TEST(CompactRows, LeavesOutOnlyEquationsThatTheirOwnColumnsSettle) {
  glp_prob* lp = glp_create_prob();
  glp_add_rows(lp, 7);
  const double rhs[] = {0, 1, 1, 2, 1, -1, 1, 1};
  for (int i = 1; i <= 7; i++) glp_set_row_bnds(lp, i, GLP_FX, rhs[i], rhs[i]);
  glp_set_row_bnds(lp, 6, GLP_UP, 0.0, 1.0);
  /* A slack per row, basic; the row itself non-basic. */
  for (int i = 1; i <= 6; i++) {
    const int su = add_col(lp, GLP_LO, 0.0, 0.0, 0.0, {i}, {1.0});
    glp_set_col_stat(lp, su, GLP_BS);
    glp_set_row_stat(lp, i, GLP_NS);
  }
  glp_set_row_stat(lp, 6, GLP_NU);
  add_col(lp, GLP_DB, 0.0, 1.0, -3.0, {1, 2, 7}, {1.0, 1.0, 1.0});
  add_col(lp, GLP_DB, 0.0, 1.0, -1.0, {1, 7}, {1.0, 1.0});
  const int alone = add_col(lp, GLP_DB, 0.0, 1.0, 0.0, {7}, {1.0});
  glp_set_col_stat(lp, alone, GLP_BS);
  glp_set_row_stat(lp, 7, GLP_NS);
  /* Row 4's second column pays to enter: its row is not settled. */
  add_col(lp, GLP_DB, 0.0, 1.0, -1.0, {4}, {1.0});
  const struct {
    int row;
    int kept;
    const char* why;
  } kCases[] = {
      {1, 1, "touched by two columns of several entries"},
      {2, 1, "touched by one column of several entries"},
      {3, 0, "its slack alone, basic at the right-hand side"},
      {4, 1, "a column of its own with a negative reduced cost"},
      {5, 1, "its basic slack would be negative"},
      {6, 1, "not an equation"},
      {7, 1, "touched; also holds a column of its own"},
  };
  std::vector<int> keep(8, -1);
  EXPECT_EQ(6, dw_compact_rows(lp, keep.data()));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.kept, keep[c.row]);
  }
  glp_delete_prob(lp);
}

/* A master of the tracking form: one equation row per block variable with
 * its slack, a convexity row per block, and weight columns that touch a few
 * linking rows of the first ones only. */
struct master_like {
  glp_prob* lp;
  std::mt19937 rng{7};
  int linking = 300, blocks = 4;

  master_like() : lp(glp_create_prob()) {
    glp_add_rows(lp, linking + blocks);
    for (int i = 1; i <= linking; i++) {
      const double b = 1.0 + i * 1e-8;
      glp_set_row_bnds(lp, i, GLP_FX, b, b);
      add_col(lp, GLP_LO, 0.0, 0.0, 0.0, {i}, {1.0});
    }
    for (int s = 0; s < blocks; s++) {
      glp_set_row_bnds(lp, linking + 1 + s, GLP_FX, 1.0, 1.0);
      add_col(lp, GLP_DB, 0.0, 1.0, 0.0, {linking + 1 + s}, {1.0});
    }
    glp_adv_basis(lp, 0);
  }
  ~master_like() { glp_delete_prob(lp); }

  /* count weight columns over the first `reach` linking rows. */
  void add_columns(int count, int reach) {
    std::uniform_int_distribution<int> row(1, reach), len(2, 6),
        block(0, blocks - 1);
    std::uniform_real_distribution<double> cost(-5.0, 0.0);
    for (int k = 0; k < count; k++) {
      std::vector<int> rows;
      std::vector<double> vals;
      const int n = len(rng);
      for (int e = 0; e < n; e++) {
        const int r = row(rng);
        bool seen = false;
        for (int q : rows) seen = seen || q == r;
        if (seen) continue;
        rows.push_back(r);
        vals.push_back(1.0);
      }
      rows.push_back(linking + 1 + block(rng));
      vals.push_back(1.0);
      add_col(lp, GLP_DB, 0.0, 1.0, cost(rng), rows, vals);
    }
  }
};

/* The largest violation of lp's optimality by its current values: row
 * activities against their bounds and reduced costs against the columns'
 * statuses. */
double optimality_violation(glp_prob* lp) {
  double worst = 0.0;
  const int m = glp_get_num_rows(lp), n = glp_get_num_cols(lp);
  std::vector<double> activity(m + 1, 0.0);
  std::vector<int> ind(m + 1);
  std::vector<double> val(m + 1);
  for (int j = 1; j <= n; j++) {
    const int len = glp_get_mat_col(lp, j, ind.data(), val.data());
    double d = glp_get_obj_coef(lp, j);
    for (int e = 1; e <= len; e++) {
      activity[ind[e]] += val[e] * glp_get_col_prim(lp, j);
      d -= val[e] * glp_get_row_dual(lp, ind[e]);
    }
    const double x = glp_get_col_prim(lp, j);
    worst = fmax(worst, glp_get_col_lb(lp, j) - x);
    if (glp_get_col_type(lp, j) == GLP_DB)
      worst = fmax(worst, x - glp_get_col_ub(lp, j));
    switch (glp_get_col_stat(lp, j)) {
      case GLP_BS:
        worst = fmax(worst, fabs(d));
        break;
      case GLP_NL:
        worst = fmax(worst, -d);
        break;
      case GLP_NU:
        worst = fmax(worst, d);
        break;
    }
  }
  for (int i = 1; i <= m; i++)
    worst = fmax(worst, fabs(activity[i] - glp_get_row_lb(lp, i)));
  return worst;
}

/* Columns arrive in rounds: so many new columns over the first reach
 * linking rows. */
const struct {
  int columns, reach;
  const char* what;
} kRounds[] = {
    {20, 40, "first columns over the first 40 rows"},
    {10, 40, "more over the same rows: the kept problem grows"},
    {10, 120, "columns that bring left-out rows in"},
    {0, 0, "nothing new: solved again from its optimum"},
    {15, 300, "columns over every row"},
};

TEST(SimplexCompact, GivesTheWholeProblemsOptimumAsColumnsArrive) {
  master_like m;
  glp_smcp params;
  glp_init_smcp(&params);
  params.msg_lev = GLP_MSG_OFF;
  params.tol_bnd = 1e-10;
  int reach = 0; /* rows that some column may touch so far */
  for (const auto& r : kRounds) {
    SCOPED_TRACE(r.what);
    m.add_columns(r.columns, r.reach);
    reach = std::max(reach, r.reach);
    glp_prob* whole = glp_create_prob();
    glp_copy_prob(whole, m.lp, GLP_OFF);
    ASSERT_EQ(0, glp_simplex(whole, &params));
    const int before = glp_get_it_cnt(m.lp);
    ASSERT_EQ(0, dw_simplex_compact(m.lp, &params, 0));
    EXPECT_EQ(GLP_OPT, glp_get_status(m.lp));
    EXPECT_NEAR(glp_get_obj_val(whole), glp_get_obj_val(m.lp), 1e-9);
    EXPECT_LT(optimality_violation(m.lp), 1e-9);
    /* Solved in the smaller problem, not by falling back to the whole. */
    EXPECT_GT(dw_compact_kept_rows(), 0);
    if (reach < m.linking) {
      EXPECT_LE(dw_compact_kept_rows(), reach + m.blocks);
    }
    if (r.columns > 0) {
      EXPECT_GT(glp_get_it_cnt(m.lp), before);
    }
    glp_delete_prob(whole);
  }
  dw_compact_forget();
}

/* The Lagrangian value of duals pi ([1..rows]) for lp's problem: pi b plus
 * each column's least reduced cost times a value within its bounds; it
 * equals the optimum only when pi is an optimal dual. Columns without an
 * upper bound must not price below 0 (*unbounded counts those that do). */
double lagrangian_value(glp_prob* lp, const std::vector<double>& pi,
                        int* unbounded) {
  const int m = glp_get_num_rows(lp), n = glp_get_num_cols(lp);
  double value = glp_get_obj_coef(lp, 0);
  for (int i = 1; i <= m; i++) value += pi[i] * glp_get_row_lb(lp, i);
  std::vector<int> ind(m + 1);
  std::vector<double> val(m + 1);
  *unbounded = 0;
  for (int j = 1; j <= n; j++) {
    const int len = glp_get_mat_col(lp, j, ind.data(), val.data());
    double d = glp_get_obj_coef(lp, j);
    for (int e = 1; e <= len; e++) d -= val[e] * pi[ind[e]];
    if (glp_get_col_type(lp, j) == GLP_DB)
      value += d < 0 ? d * glp_get_col_ub(lp, j) : d * glp_get_col_lb(lp, j);
    else if (d < -1e-9)
      (*unbounded)++;
  }
  return value;
}

/* With lp's values left behind (lazy), the duals and the objective that
 * the accessors give are the optimum's of the whole problem, solve after
 * solve as columns arrive, and so is lp itself once brought up to date. */
TEST(SimplexCompact, LazySolveGivesTheOptimumWithoutLpsOwnValues) {
  master_like m;
  /* Slacks with a cost give the rows left out duals and an objective share
   * of their own (column i is the slack of row i). */
  for (int i = 151; i <= m.linking; i++) glp_set_obj_coef(m.lp, i, 0.25);
  glp_smcp params;
  glp_init_smcp(&params);
  params.msg_lev = GLP_MSG_OFF;
  params.tol_bnd = 1e-10;
  const int rows = m.linking + m.blocks;
  for (const auto& r : kRounds) {
    SCOPED_TRACE(r.what);
    m.add_columns(r.columns, r.reach);
    glp_prob* whole = glp_create_prob();
    glp_copy_prob(whole, m.lp, GLP_OFF);
    ASSERT_EQ(0, glp_simplex(whole, &params));
    ASSERT_EQ(0, dw_simplex_compact(m.lp, &params, 0, true));
    EXPECT_GT(dw_compact_kept_rows(), 0);
    EXPECT_EQ(GLP_OPT, glp_get_status(dw_master_status_source(m.lp)));
    EXPECT_NEAR(glp_get_obj_val(whole), dw_master_obj_val(m.lp), 1e-9);
    std::vector<double> pi(rows + 1, 0.0);
    for (int i = 1; i <= rows; i++) pi[i] = dw_master_row_dual(m.lp, i);
    int unbounded = 0;
    EXPECT_NEAR(glp_get_obj_val(whole), lagrangian_value(m.lp, pi, &unbounded),
                1e-7);
    EXPECT_EQ(0, unbounded);
    glp_delete_prob(whole);
  }
  const double z = dw_master_obj_val(m.lp);
  dw_compact_sync();
  EXPECT_EQ(m.lp, dw_master_status_source(m.lp));
  EXPECT_EQ(GLP_OPT, glp_get_status(m.lp));
  EXPECT_NEAR(z, glp_get_obj_val(m.lp), 1e-9);
  EXPECT_LT(optimality_violation(m.lp), 1e-9);
  dw_compact_forget();
}

TEST(SimplexCompact, SolvesSmallProblemsAsTheyAre) {
  master_like m;
  m.add_columns(20, 40);
  glp_smcp params;
  glp_init_smcp(&params);
  params.msg_lev = GLP_MSG_OFF;
  glp_prob* whole = glp_create_prob();
  glp_copy_prob(whole, m.lp, GLP_OFF);
  ASSERT_EQ(0, glp_simplex(whole, &params));
  ASSERT_EQ(0, dw_simplex_compact(m.lp, &params));
  /* Fewer rows than dw_compact_min_rows: the same iterations as GLPK's own
   * solve from the same basis. */
  EXPECT_EQ(glp_get_it_cnt(whole), glp_get_it_cnt(m.lp));
  EXPECT_EQ(0, dw_compact_kept_rows());
  EXPECT_NEAR(glp_get_obj_val(whole), glp_get_obj_val(m.lp), 1e-12);
  glp_delete_prob(whole);
  dw_compact_forget();
}

}  // namespace
