// The knapsack program against GLPK's branch and bound, which is the
// oracle: the same optimum (or the same lack of a point) on random
// knapsacks of every row type, with ties, items of weight 0, rooms of 0,
// items heavier than the room and columns fixed by their bounds; a point
// that meets the row and the bounds; and blocks of other shapes refused.
#include "dw_knapsack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// One random knapsack of a table row, built as a GLPK problem.
struct Knapsack {
  glp_prob* lp = glp_create_prob();
  std::vector<double> weight, cost, lo, up; /* [1..n] */
  ~Knapsack() { glp_delete_prob(lp); }
};

struct KnapsackCase {
  const char* name;
  int n;
  int row_type;      // GLP_UP, GLP_DB, GLP_FX or GLP_LO
  int max_weight;    // weights drawn from 0..max_weight
  double room;       // row upper end as a share of the total weight
  double floor;      // row lower end as a share (GLP_DB, GLP_LO)
  int cost_values;   // costs drawn from -cost_values..cost_values (ties)
  double fix_share;  // share of the columns fixed at 0 or 1
};

void build(const KnapsackCase& c, std::mt19937* rng, Knapsack* k) {
  std::uniform_int_distribution<int> w(0, c.max_weight);
  std::uniform_int_distribution<int> v(-c.cost_values, c.cost_values);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int n = c.n;
  k->weight.assign(n + 1, 0.0);
  k->cost.assign(n + 1, 0.0);
  k->lo.assign(n + 1, 0.0);
  k->up.assign(n + 1, 1.0);
  glp_add_rows(k->lp, 1);
  glp_add_cols(k->lp, n);
  double total = 0.0;
  std::vector<int> ind(n + 1);
  for (int j = 1; j <= n; j++) {
    ind[j] = j;
    k->weight[j] = w(*rng);
    total += k->weight[j];
    k->cost[j] = v(*rng);
    glp_set_obj_coef(k->lp, j, k->cost[j]);
    if (u(*rng) < c.fix_share) {
      const double at = u(*rng) < 0.5 ? 0.0 : 1.0;
      k->lo[j] = k->up[j] = at;
      glp_set_col_bnds(k->lp, j, GLP_FX, at, at);
    } else {
      glp_set_col_bnds(k->lp, j, GLP_DB, 0.0, 1.0);
    }
  }
  k->cost[0] = 2.5;
  glp_set_obj_coef(k->lp, 0, k->cost[0]);
  glp_set_mat_row(k->lp, 1, n, ind.data(), k->weight.data());
  const double up = std::floor(c.room * total);
  const double lo = std::floor(c.floor * total);
  glp_set_row_bnds(k->lp, 1, c.row_type, c.row_type == GLP_FX ? up : lo, up);
}

// The oracle: 1 with *optimum, or 0 when the knapsack has no point.
int branchAndBound(glp_prob* lp, double* optimum) {
  const int n = glp_get_num_cols(lp);
  // Integer kind keeps the bounds, and so the fixings.
  for (int j = 1; j <= n; j++) glp_set_col_kind(lp, j, GLP_IV);
  glp_iocp ip;
  glp_init_iocp(&ip);
  ip.msg_lev = GLP_MSG_OFF;
  ip.presolve = GLP_ON;
  const int rc = glp_intopt(lp, &ip);
  const int status = glp_mip_status(lp);
  EXPECT_TRUE(rc == 0 || rc == GLP_ENOPFS) << "glp_intopt returned " << rc;
  *optimum = glp_mip_obj_val(lp);
  return status == GLP_OPT ? 1 : 0;
}

TEST(KnapsackBlock, OptimumEqualsBranchAndBound) {
  const KnapsackCase kCases[] = {
      // name             n  row     maxw room  floor costs fix
      {"at_most", 12, GLP_UP, 20, 0.5, 0.0, 30, 0.0},
      {"ties", 14, GLP_UP, 6, 0.4, 0.0, 2, 0.0},
      {"zero_weights", 12, GLP_UP, 3, 0.3, 0.0, 10, 0.0},
      {"room_zero", 10, GLP_UP, 9, 0.0, 0.0, 10, 0.0},
      {"heavy_items", 10, GLP_UP, 60, 0.08, 0.0, 20, 0.0},
      {"fixed_columns", 14, GLP_UP, 15, 0.45, 0.0, 20, 0.3},
      {"between", 12, GLP_DB, 20, 0.6, 0.4, 30, 0.0},
      {"between_fixed", 12, GLP_DB, 20, 0.55, 0.45, 30, 0.3},
      {"exactly", 10, GLP_FX, 8, 0.5, 0.0, 15, 0.0},
      {"at_least", 10, GLP_LO, 12, 1.0, 0.7, 15, 0.2},
      {"all_positive_costs", 12, GLP_DB, 10, 0.5, 0.3, 0, 0.0},
  };
  int infeasible_seen = 0;
  for (const KnapsackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 40; trial++) {
      SCOPED_TRACE("trial " + std::to_string(trial));
      Knapsack k;
      build(c, &rng, &k);
      std::string why;
      knapsack_block* kb = knapsack_block_recognise(k.lp, 1e7, &why);
      ASSERT_NE(nullptr, kb) << why;
      std::vector<double> x(c.n + 1, -1.0);
      double obj = 0.0;
      // Half the trials pass the bounds, half let the block use its own.
      const bool given = trial % 2 == 0;
      const int rc =
          knapsack_block_solve(kb, k.cost.data(), given ? k.lo.data() : nullptr,
                               given ? k.up.data() : nullptr, x.data(), &obj);
      double optimum = 0.0;
      const int oracle = branchAndBound(k.lp, &optimum);
      knapsack_block_free(kb);
      ASSERT_EQ(oracle, rc);
      if (rc == 0) {
        infeasible_seen++;
        continue;
      }
      EXPECT_NEAR(optimum, obj, 1e-9);
      double activity = 0.0, value = k.cost[0];
      for (int j = 1; j <= c.n; j++) {
        ASSERT_TRUE(x[j] == 0.0 || x[j] == 1.0) << j;
        EXPECT_GE(x[j], k.lo[j]);
        EXPECT_LE(x[j], k.up[j]);
        activity += k.weight[j] * x[j];
        value += k.cost[j] * x[j];
      }
      EXPECT_NEAR(obj, value, 1e-9);
      EXPECT_GE(activity, glp_get_row_type(k.lp, 1) == GLP_UP
                              ? 0.0
                              : glp_get_row_lb(k.lp, 1));
      if (glp_get_row_type(k.lp, 1) != GLP_LO) {
        EXPECT_LE(activity, glp_get_row_ub(k.lp, 1));
      }
    }
  }
  // The fixed rows and the narrow ranges make some knapsacks empty.
  EXPECT_GT(infeasible_seen, 0);
}

// Narrower bounds than the block's own: fixing a column at 1 that the
// optimum leaves out, or at 0 one that it takes, changes the answer as
// branch and bound on the same bounds says.
TEST(KnapsackBlock, BoundsGivenToTheSolveAreHonoured) {
  std::mt19937 rng(99);
  const KnapsackCase c = {"free", 12, GLP_UP, 20, 0.5, 0.0, 30, 0.0};
  for (int trial = 0; trial < 30; trial++) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Knapsack k;
    build(c, &rng, &k);
    std::string why;
    knapsack_block* kb = knapsack_block_recognise(k.lp, 1e7, &why);
    ASSERT_NE(nullptr, kb) << why;
    std::vector<double> x(c.n + 1), y(c.n + 1);
    double obj = 0.0, fixed_obj = 0.0;
    ASSERT_EQ(1, knapsack_block_solve(kb, k.cost.data(), nullptr, nullptr,
                                      x.data(), &obj));
    const int j = 1 + trial % c.n;
    std::vector<double> lo = k.lo, up = k.up;
    lo[j] = up[j] = x[j] > 0.5 ? 0.0 : 1.0;
    const int rc = knapsack_block_solve(kb, k.cost.data(), lo.data(), up.data(),
                                        y.data(), &fixed_obj);
    knapsack_block_free(kb);
    glp_set_col_bnds(k.lp, j, GLP_FX, lo[j], lo[j]);
    double optimum = 0.0;
    const int oracle = branchAndBound(k.lp, &optimum);
    ASSERT_EQ(oracle, rc);
    if (rc == 1) {
      EXPECT_EQ(lo[j], y[j]);
      EXPECT_NEAR(optimum, fixed_obj, 1e-9);
      EXPECT_GE(fixed_obj, obj - 1e-9);
    }
  }
}

// Several points at once: the first is the optimum, each point meets the
// row and the bounds and has the value given, no two are equal, and the
// values do not decrease.
TEST(KnapsackBlock, SeveralPointsBestFirst) {
  std::mt19937 rng(7);
  const KnapsackCase c = {"many", 12, GLP_DB, 10, 0.7, 0.2, 20, 0.2};
  for (int trial = 0; trial < 30; trial++) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Knapsack k;
    build(c, &rng, &k);
    std::string why;
    knapsack_block* kb = knapsack_block_recognise(k.lp, 1e7, &why);
    ASSERT_NE(nullptr, kb) << why;
    std::vector<std::vector<double>> points;
    std::vector<double> values;
    const int rc = knapsack_block_solve_many(kb, k.cost.data(), nullptr,
                                             nullptr, 6, &points, &values);
    knapsack_block_free(kb);
    double optimum = 0.0;
    ASSERT_EQ(branchAndBound(k.lp, &optimum), rc);
    if (rc == 0) continue;
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(points.size(), values.size());
    EXPECT_LE(points.size(), 6u);
    EXPECT_NEAR(optimum, values[0], 1e-9);
    for (size_t p = 0; p < points.size(); p++) {
      double activity = 0.0, value = k.cost[0];
      for (int j = 1; j <= c.n; j++) {
        ASSERT_TRUE(points[p][j] == 0.0 || points[p][j] == 1.0);
        EXPECT_GE(points[p][j], k.lo[j]);
        EXPECT_LE(points[p][j], k.up[j]);
        activity += k.weight[j] * points[p][j];
        value += k.cost[j] * points[p][j];
      }
      EXPECT_NEAR(values[p], value, 1e-9);
      EXPECT_GE(activity, glp_get_row_lb(k.lp, 1));
      EXPECT_LE(activity, glp_get_row_ub(k.lp, 1));
      if (p > 0) {
        EXPECT_GE(values[p], values[p - 1] - 1e-12);
      }
      for (size_t q = 0; q < p; q++) EXPECT_NE(points[q], points[p]);
    }
  }
}

TEST(KnapsackBlock, RefusesOtherShapes) {
  const struct {
    const char* name;
    const char* why;  // part of the reason given
    void (*make)(glp_prob* lp);
  } kCases[] = {
      {"two_rows", "not exactly one row",
       [](glp_prob* lp) { glp_add_rows(lp, 1); }},
      {"no_rows", "not exactly one row",
       [](glp_prob* lp) {
         glp_del_rows(lp, 1, std::vector<int>{0, 1}.data());
       }},
      {"negative_weight", "non-negative integer",
       [](glp_prob* lp) {
         int ind[] = {0, 1, 2};
         double val[] = {0, 3, -1};
         glp_set_mat_row(lp, 1, 2, ind, val);
       }},
      {"fractional_weight", "non-negative integer",
       [](glp_prob* lp) {
         int ind[] = {0, 1, 2};
         double val[] = {0, 3, 1.5};
         glp_set_mat_row(lp, 1, 2, ind, val);
       }},
      {"general_integer", "not bounded to 0..1",
       [](glp_prob* lp) { glp_set_col_bnds(lp, 2, GLP_DB, 0.0, 2.0); }},
      {"lower_only", "not bounded to 0..1",
       [](glp_prob* lp) { glp_set_col_bnds(lp, 1, GLP_LO, 0.0, 0.0); }},
      {"half_bound", "not bounded to 0..1",
       [](glp_prob* lp) { glp_set_col_bnds(lp, 1, GLP_DB, 0.0, 0.5); }},
      {"no_room", "no point meets the row",
       [](glp_prob* lp) { glp_set_row_bnds(lp, 1, GLP_UP, 0.0, -1.0); }},
      {"too_large", "too large",
       [](glp_prob* lp) { glp_set_row_bnds(lp, 1, GLP_LO, 0.0, 0.0); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    glp_prob* lp = glp_create_prob();
    glp_add_rows(lp, 1);
    glp_add_cols(lp, 2);
    int ind[] = {0, 1, 2};
    double val[] = {0, 3, 400};
    glp_set_mat_row(lp, 1, 2, ind, val);
    glp_set_row_bnds(lp, 1, GLP_UP, 0.0, 5.0);
    for (int j = 1; j <= 2; j++) glp_set_col_bnds(lp, j, GLP_DB, 0.0, 1.0);
    std::string why;
    // The untouched block is a knapsack: the change alone refuses it.
    knapsack_block* plain = knapsack_block_recognise(lp, 100.0, &why);
    EXPECT_NE(nullptr, plain) << why;
    knapsack_block_free(plain);
    c.make(lp);
    knapsack_block* kb = knapsack_block_recognise(lp, 100.0, &why);
    EXPECT_EQ(nullptr, kb);
    EXPECT_NE(std::string::npos, why.find(c.why)) << why;
    knapsack_block_free(kb);
    glp_delete_prob(lp);
  }
}

}  // namespace
