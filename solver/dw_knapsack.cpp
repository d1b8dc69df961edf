#include "dw_knapsack.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

/* Weights and row ends beyond this are refused: the activity is counted in
 * integers, and a table that wide is far beyond any work limit anyway. */
static const double kLargestWeight = 1e12;

struct knapsack_block {
  int n;
  std::vector<long long> weight; /* [1..n] */
  std::vector<double> lo, up;    /* [1..n], the block's own bounds */
  long long row_lo;              /* activity at least this (may be <= 0) */
  long long row_up;              /* activity at most this */
  double work;
};

/* A bound of 0 or 1. */
static bool binary_end(double v) { return v == 0.0 || v == 1.0; }

/* Tells why column j cannot be a knapsack item, or "" when it can be. */
static std::string column_refusal(glp_prob* lp, int j) {
  const int type = glp_get_col_type(lp, j);
  const double lb = glp_get_col_lb(lp, j), ub = glp_get_col_ub(lp, j);
  if ((type == GLP_DB || type == GLP_FX) && binary_end(lb) && binary_end(ub) &&
      lb <= ub)
    return "";
  const char* name = glp_get_col_name(lp, j);
  return std::string("column ") + (name ? name : "?") +
         " is not bounded to 0..1";
}

/* The row's ends as integers of activity; false (with *why) when the row
 * cannot be met by any point, which the caller's solver should report. */
static bool row_ends(glp_prob* lp, long long total, knapsack_block* kb,
                     std::string* why) {
  const int type = glp_get_row_type(lp, 1);
  double lb = -HUGE_VAL, ub = HUGE_VAL;
  if (type == GLP_LO || type == GLP_DB || type == GLP_FX)
    lb = glp_get_row_lb(lp, 1);
  if (type == GLP_UP || type == GLP_DB || type == GLP_FX)
    ub = glp_get_row_ub(lp, 1);
  if (lb > kLargestWeight || ub < -kLargestWeight) {
    *why = "the row's bounds are out of range";
    return false;
  }
  /* The activity is an integer, so a fractional end rounds inwards. */
  kb->row_lo = lb == -HUGE_VAL ? 0 : (long long)ceil(lb - 1e-9);
  kb->row_up = ub == HUGE_VAL ? total : (long long)floor(ub + 1e-9);
  kb->row_up = std::min(kb->row_up, total);
  if (kb->row_up < 0) {
    *why = "no point meets the row";
    return false;
  }
  return true;
}

knapsack_block* knapsack_block_recognise(glp_prob* lp, double max_work,
                                         std::string* why) {
  if (glp_get_num_rows(lp) != 1) {
    *why = "not exactly one row";
    return NULL;
  }
  const int n = glp_get_num_cols(lp);
  knapsack_block* kb = new knapsack_block;
  kb->n = n;
  kb->weight.assign(n + 1, 0);
  kb->lo.assign(n + 1, 0.0);
  kb->up.assign(n + 1, 0.0);
  for (int j = 1; j <= n; j++) {
    *why = column_refusal(lp, j);
    if (!why->empty()) {
      delete kb;
      return NULL;
    }
    kb->lo[j] = glp_get_col_lb(lp, j);
    kb->up[j] =
        glp_get_col_type(lp, j) == GLP_FX ? kb->lo[j] : glp_get_col_ub(lp, j);
  }
  std::vector<int> ind(n + 1);
  std::vector<double> val(n + 1);
  const int len = glp_get_mat_row(lp, 1, ind.data(), val.data());
  long long total = 0;
  for (int e = 1; e <= len; e++) {
    if (!(val[e] >= 0.0 && val[e] == floor(val[e]) &&
          val[e] <= kLargestWeight)) {
      *why = "a coefficient of the row is not a non-negative integer";
      delete kb;
      return NULL;
    }
    kb->weight[ind[e]] = (long long)val[e];
    total += (long long)val[e];
    if ((double)total > kLargestWeight) {
      *why = "the weights add up to more than can be counted";
      delete kb;
      return NULL;
    }
  }
  if (!row_ends(lp, total, kb, why)) {
    delete kb;
    return NULL;
  }
  kb->work = (double)n * (double)(kb->row_up + 1);
  if (kb->work > max_work) {
    *why = "a table of " + std::to_string(kb->work) + " cells is too large";
    delete kb;
    return NULL;
  }
  *why = "";
  return kb;
}

int knapsack_block_columns(const knapsack_block* kb) { return kb->n; }

double knapsack_block_work(const knapsack_block* kb) { return kb->work; }

void knapsack_block_free(knapsack_block* kb) { delete kb; }

/* The items that the table decides, with the activity range left to them
 * once the fixed items are in. */
struct knapsack_plan {
  std::vector<int> items; /* columns decided by the table, in order */
  long long lo, up;       /* activity of those items, at least / at most */
  double fixed_cost;      /* cost[0] and the items fixed at 1 */
};

/* Fills x with the fixed items and those of weight 0 (taken when they
 * lower the cost), lists the items the table decides; false when the
 * fixed items alone break the row, or the rest cannot reach it. */
static bool make_plan(const knapsack_block* kb, const double* cost,
                      const double* lo, const double* up, double* x,
                      knapsack_plan* plan) {
  long long fixed_weight = 0, free_weight = 0;
  plan->fixed_cost = cost[0];
  for (int j = 1; j <= kb->n; j++) {
    x[j] = 0.0;
    const double l = lo ? lo[j] : kb->lo[j], u = up ? up[j] : kb->up[j];
    if (l > 0.5) {
      x[j] = 1.0;
      fixed_weight += kb->weight[j];
      plan->fixed_cost += cost[j];
    } else if (u > 0.5) {
      if (kb->weight[j] == 0) {
        if (cost[j] < 0.0) {
          x[j] = 1.0;
          plan->fixed_cost += cost[j];
        }
      } else {
        plan->items.push_back(j);
        free_weight += kb->weight[j];
      }
    }
  }
  plan->lo = std::max(0LL, kb->row_lo - fixed_weight);
  plan->up = std::min(kb->row_up - fixed_weight, free_weight);
  if (plan->up < plan->lo) return false;
  /* Without a lower end to reach, an item that costs nothing or more never
   * helps, and heavier items than the room never fit. */
  std::vector<int> kept;
  for (int j : plan->items)
    if (kb->weight[j] <= plan->up && (plan->lo > 0 || cost[j] < 0.0))
      kept.push_back(j);
  plan->items.swap(kept);
  return true;
}

/* Activity and objective of x, and whether it respects the row and the
 * bounds. */
static bool replay(const knapsack_block* kb, const double* cost,
                   const double* lo, const double* up, const double* x,
                   double* obj) {
  long long activity = 0;
  double value = cost[0];
  for (int j = 1; j <= kb->n; j++) {
    const double l = lo ? lo[j] : kb->lo[j], u = up ? up[j] : kb->up[j];
    if (x[j] < l || x[j] > u) return false;
    if (x[j] > 0.5) {
      activity += kb->weight[j];
      value += cost[j];
    }
  }
  *obj = value;
  return activity >= kb->row_lo && activity <= kb->row_up;
}

/* The point of activity at, from the table, into x (whose fixed items
 * make_plan set); -1 when the table does not lead back to activity 0. */
static int trace_back(const knapsack_block* kb, const knapsack_plan& plan,
                      const std::vector<uint64_t>& took, size_t words,
                      long long at, double* x) {
  for (size_t k = plan.items.size(); k-- > 0;) {
    if (took[k * words + at / 64] >> (at % 64) & 1) {
      x[plan.items[k]] = 1.0;
      at -= kb->weight[plan.items[k]];
    }
  }
  return at == 0 ? 1 : -1;
}

/* The replay of x against the program's value; -1 on a disagreement. */
static int check_point(const knapsack_block* kb, const double* cost,
                       const double* lo, const double* up, const double* x,
                       double value, double* obj) {
  double replayed = 0.0;
  if (!replay(kb, cost, lo, up, x, &replayed)) return -1;
  double scale = fabs(cost[0]);
  for (int j = 1; j <= kb->n; j++) scale += fabs(cost[j]);
  if (fabs(replayed - value) > 1e-9 * (1.0 + scale)) return -1;
  *obj = replayed;
  return 1;
}

int knapsack_block_solve_many(const knapsack_block* kb, const double* cost,
                              const double* lo, const double* up, int k,
                              std::vector<std::vector<double>>* points,
                              std::vector<double>* obj) {
  points->clear();
  obj->clear();
  std::vector<double> base(kb->n + 1, 0.0);
  knapsack_plan plan;
  if (!make_plan(kb, cost, lo, up, base.data(), &plan)) return 0;
  const long long width = plan.up + 1;
  const size_t words = (size_t)(width + 63) / 64;
  /* best[a]: the least cost of the items so far with activity exactly a;
   * took[k]: whether item k is in the best choice for an activity. */
  std::vector<double> best(width, HUGE_VAL);
  std::vector<uint64_t> took(plan.items.size() * words, 0);
  best[0] = 0.0;
  for (size_t i = 0; i < plan.items.size(); i++) {
    const int j = plan.items[i];
    const long long w = kb->weight[j];
    uint64_t* row = &took[i * words];
    for (long long a = plan.up; a >= w; a--) {
      const double with = best[a - w] + cost[j];
      if (with < best[a]) {
        best[a] = with;
        row[a / 64] |= (uint64_t)1 << (a % 64);
      }
    }
  }
  std::vector<long long> reached;
  for (long long a = plan.lo; a <= plan.up; a++)
    if (best[a] < HUGE_VAL) reached.push_back(a);
  if (reached.empty()) return 0;
  /* Best first; among equal costs the smaller activity. */
  const size_t wanted = std::min(reached.size(), (size_t)std::max(1, k));
  std::partial_sort(reached.begin(), reached.begin() + wanted, reached.end(),
                    [&best](long long a, long long b) {
                      return best[a] < best[b] || (best[a] == best[b] && a < b);
                    });
  for (size_t r = 0; r < wanted; r++) {
    std::vector<double> x = base;
    double o = 0.0;
    if (trace_back(kb, plan, took, words, reached[r], x.data()) < 0 ||
        check_point(kb, cost, lo, up, x.data(),
                    plan.fixed_cost + best[reached[r]], &o) < 0)
      return -1;
    points->push_back(std::move(x));
    obj->push_back(o);
  }
  return 1;
}

int knapsack_block_solve(const knapsack_block* kb, const double* cost,
                         const double* lo, const double* up, double* x,
                         double* obj) {
  std::vector<std::vector<double>> points;
  std::vector<double> values;
  const int rc =
      knapsack_block_solve_many(kb, cost, lo, up, 1, &points, &values);
  if (rc != 1) {
    /* x holds no point then; zeros keep it defined. */
    if (rc == 0)
      for (int j = 1; j <= kb->n; j++) x[j] = 0.0;
    return rc;
  }
  std::copy(points[0].begin() + 1, points[0].end(), x + 1);
  *obj = values[0];
  return 1;
}
