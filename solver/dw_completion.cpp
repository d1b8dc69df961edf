#include "dw_completion.h"

#include <glpk.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <numeric>

#include "dw_constants.h"
#include "dw_phases.h"
#include "dw_support.h"

/* ------------------------------------------------------------------------ */
/* The completion over plain columns                                        */
/* ------------------------------------------------------------------------ */

/* How far activity a lies outside [lo, up]. */
static double row_violation(double a, double lo, double up) {
  if (a > up) return a - up;
  if (a < lo) return lo - a;
  return 0.0;
}

/* Adding column c to the activities leaves no row further from its bounds
 * than it is. A row of the form sum <= rhs with rhs >= 0 is never broken
 * this way once it holds, and a lower bound that the empty start misses may
 * be approached by the blocks that follow. */
static bool fits(const completion_column& c, const completion_rows& rows,
                 const std::vector<double>& activity) {
  for (size_t e = 0; e < c.rows.size(); e++) {
    const int r = c.rows[e];
    const double now = row_violation(activity[r], rows.lo[r], rows.up[r]);
    const double then =
        row_violation(activity[r] + c.values[e], rows.lo[r], rows.up[r]);
    if (then > now + dw_zero_tolerance) return false;
  }
  return true;
}

static void add_to(const completion_column& c, double sign,
                   std::vector<double>* activity) {
  for (size_t e = 0; e < c.rows.size(); e++)
    (*activity)[c.rows[e]] += sign * c.values[e];
}

/* Per block, its column indices from the cheapest; among equal costs the
 * heavier first, so that ties follow the relaxed answer. */
static std::vector<std::vector<int>> columns_by_block(
    const std::vector<completion_column>& columns, int blocks) {
  std::vector<std::vector<int>> by_block(blocks);
  for (int i = 0; i < (int)columns.size(); i++)
    if (columns[i].block >= 0 && columns[i].block < blocks)
      by_block[columns[i].block].push_back(i);
  for (auto& list : by_block)
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
      if (columns[a].cost != columns[b].cost)
        return columns[a].cost < columns[b].cost;
      return columns[a].weight > columns[b].weight;
    });
  return by_block;
}

/* The blocks in the order of the completion; a block without columns
 * comes last (it makes the completion fail anyway). */
static std::vector<int> block_order(
    const std::vector<completion_column>& columns,
    const std::vector<std::vector<int>>& by_block, completion_order order) {
  const int blocks = (int)by_block.size();
  std::vector<double> key(blocks, HUGE_VAL);
  for (int s = 0; s < blocks; s++)
    for (int i : by_block[s])
      key[s] = std::min(key[s], order == DW_ORDER_BY_WEIGHT ? -columns[i].weight
                                                            : columns[i].cost);
  std::vector<int> sequence(blocks);
  std::iota(sequence.begin(), sequence.end(), 0);
  std::stable_sort(sequence.begin(), sequence.end(),
                   [&](int a, int b) { return key[a] < key[b]; });
  return sequence;
}

std::vector<int> complete_greedily(
    const std::vector<completion_column>& columns, int blocks,
    const completion_rows& rows, completion_order order) {
  const std::vector<std::vector<int>> by_block =
      columns_by_block(columns, blocks);
  std::vector<double> activity(rows.lo.size(), 0.0);
  std::vector<int> chosen(blocks, -1);
  for (int s : block_order(columns, by_block, order)) {
    for (int i : by_block[s]) {
      if (!fits(columns[i], rows, activity)) continue;
      chosen[s] = i;
      add_to(columns[i], 1.0, &activity);
      break;
    }
    if (chosen[s] < 0) return std::vector<int>();
  }
  if (completion_violation(columns, rows, chosen) > dw_zero_tolerance)
    return std::vector<int>();
  return chosen;
}

/* Exchanging column out for column in keeps every row that either touches
 * within its bounds; the other rows do not change. The activities are put
 * back exactly as they were. */
static bool exchange_fits(const completion_column& out,
                          const completion_column& in,
                          const completion_rows& rows,
                          std::vector<double>* activity) {
  std::vector<double> saved_out, saved_in;
  for (int r : out.rows) saved_out.push_back((*activity)[r]);
  add_to(out, -1.0, activity);
  for (int r : in.rows) saved_in.push_back((*activity)[r]);
  add_to(in, 1.0, activity);
  bool ok = true;
  for (const completion_column* c : {&out, &in})
    for (size_t e = 0; ok && e < c->rows.size(); e++) {
      const int r = c->rows[e];
      ok = row_violation((*activity)[r], rows.lo[r], rows.up[r]) <=
           dw_zero_tolerance;
    }
  for (size_t e = in.rows.size(); e-- > 0;)
    (*activity)[in.rows[e]] = saved_in[e];
  for (size_t e = out.rows.size(); e-- > 0;)
    (*activity)[out.rows[e]] = saved_out[e];
  return ok;
}

int improve_completion(const std::vector<completion_column>& columns,
                       const completion_rows& rows, std::vector<int>* chosen) {
  const int blocks = (int)chosen->size();
  const std::vector<std::vector<int>> by_block =
      columns_by_block(columns, blocks);
  std::vector<double> activity(rows.lo.size(), 0.0);
  for (int i : *chosen) add_to(columns[i], 1.0, &activity);
  int exchanges = 0;
  /* Every exchange lowers the objective, so the passes end; the bound on
   * them keeps a long chain of tiny gains from taking long. */
  for (int pass = 0, changed = 1; changed && pass < blocks + 1; pass++) {
    changed = 0;
    for (int s = 0; s < blocks; s++) {
      const completion_column& now = columns[(*chosen)[s]];
      for (int i : by_block[s]) {
        if (columns[i].cost >= now.cost - dw_zero_tolerance) break;
        if (!exchange_fits(now, columns[i], rows, &activity)) continue;
        add_to(now, -1.0, &activity);
        add_to(columns[i], 1.0, &activity);
        (*chosen)[s] = i;
        exchanges++;
        changed = 1;
        break;
      }
    }
  }
  return exchanges;
}

double completion_violation(const std::vector<completion_column>& columns,
                            const completion_rows& rows,
                            const std::vector<int>& chosen) {
  std::vector<double> activity(rows.lo.size(), 0.0);
  for (int i : chosen) add_to(columns[i], 1.0, &activity);
  double worst = 0.0;
  for (size_t r = 0; r < activity.size(); r++)
    worst = std::max(worst, row_violation(activity[r], rows.lo[r], rows.up[r]));
  return worst;
}

/* ------------------------------------------------------------------------ */
/* The master's columns and the master's answer                             */
/* ------------------------------------------------------------------------ */

/* Reads "lambda_<subproblem>_<iteration>" in full; 0 for any other name
 * (the ray columns "theta_..." among them). */
static int parse_weight_name(const char* name, int* subprob, int* iteration) {
  int end = 0;
  if (name == NULL ||
      sscanf(name, "lambda_%d_%d%n", subprob, iteration, &end) != 2)
    return 0;
  return name[end] == '\0';
}

/* The stored subproblem solution behind master column j, or NULL. */
static const double* solution_of(const faux_globals* fg, int j, int* block) {
  int s = 0, it = 0;
  if (!parse_weight_name(glp_get_col_name(master_lp, j), &s, &it)) return NULL;
  const long long slots =
      (long long)fg->max_phase1_iterations + fg->max_phase2_iterations + 2;
  if (s < 0 || s >= fg->num_clients || it < 0 || it >= slots) return NULL;
  *block = s;
  return fg->x[s][it];
}

/* The column of the master file's problem that the block solution x makes:
 * its entries in the linking rows of original_master_lp and its cost there,
 * so that the completion is checked against the problem as read. */
static completion_column column_from_solution(const subprob_struct* sd,
                                              const double* x, int block,
                                              std::vector<double>* scratch,
                                              std::vector<int>* ind,
                                              std::vector<double>* val) {
  completion_column c;
  c.block = block;
  c.cost = 0.0;
  for (int j = 1; j <= sd->num_cols; j++) {
    if (x[j] == 0.0) continue;
    const int k = sd->col_translate[j];
    c.cost += glp_get_obj_coef(original_master_lp, k) * x[j];
    const int n =
        glp_get_mat_col(original_master_lp, k, ind->data(), val->data());
    for (int e = 1; e <= n; e++) {
      const int r = (*ind)[e] - 1;
      if ((*scratch)[r] == 0.0) c.rows.push_back(r);
      (*scratch)[r] += (*val)[e] * x[j];
      /* An entry that cancels to exactly 0 stays listed once. */
      if ((*scratch)[r] == 0.0) (*scratch)[r] = -0.0;
    }
  }
  for (int r : c.rows) {
    c.values.push_back((*scratch)[r]);
    (*scratch)[r] = 0.0;
  }
  return c;
}

/* Every weight column of master_lp with a stored solution; master_col[i]
 * is the master column of columns[i]. */
static void gather_columns(const subprob_struct* sub_data,
                           const faux_globals* fg,
                           std::vector<completion_column>* columns,
                           std::vector<int>* master_col) {
  const int m = glp_get_num_rows(original_master_lp);
  std::vector<double> scratch(m, 0.0);
  std::vector<int> ind(m + 1);
  std::vector<double> val(m + 1);
  const int cols = glp_get_num_cols(master_lp);
  for (int j = 1; j <= cols; j++) {
    int s = 0;
    const double* x = solution_of(fg, j, &s);
    if (x == NULL) continue;
    columns->push_back(
        column_from_solution(&sub_data[s], x, s, &scratch, &ind, &val));
    columns->back().weight = master_column_weight(j);
    master_col->push_back(j);
  }
}

static completion_rows linking_rows(void) {
  const int m = glp_get_num_rows(original_master_lp);
  completion_rows rows;
  rows.lo.assign(m, -HUGE_VAL);
  rows.up.assign(m, HUGE_VAL);
  for (int r = 1; r <= m; r++) {
    const int type = glp_get_row_type(original_master_lp, r);
    if (type == GLP_LO || type == GLP_DB || type == GLP_FX)
      rows.lo[r - 1] = glp_get_row_lb(original_master_lp, r);
    if (type == GLP_UP || type == GLP_DB || type == GLP_FX)
      rows.up[r - 1] = glp_get_row_ub(original_master_lp, r);
  }
  return rows;
}

static double objective_of(const std::vector<completion_column>& columns,
                           const std::vector<int>& chosen) {
  double total = 0.0;
  for (int i : chosen) total += columns[i].cost;
  return total;
}

/* The best completion over both block orders, each improved by exchanges;
 * empty when neither order completes. */
static std::vector<int> best_completion(
    const std::vector<completion_column>& columns, int blocks,
    const completion_rows& rows) {
  std::vector<int> best;
  const struct {
    completion_order order;
    const char* name;
  } kOrders[] = {{DW_ORDER_BY_WEIGHT, "heaviest weight"},
                 {DW_ORDER_BY_COST, "cheapest column"}};
  for (const auto& o : kOrders) {
    std::vector<int> chosen = complete_greedily(columns, blocks, rows, o.order);
    if (chosen.empty()) {
      dw_printf(10, "Blocks by %s: no completion.\n", o.name);
      continue;
    }
    const double greedy = objective_of(columns, chosen);
    const int exchanges = improve_completion(columns, rows, &chosen);
    const double improved = objective_of(columns, chosen);
    dw_printf(10,
              "Blocks by %s: completion of objective %.12g, %.12g after %d "
              "exchanges.\n",
              o.name, greedy, improved, exchanges);
    if (best.empty() || improved < objective_of(columns, best)) best = chosen;
  }
  return best;
}

/* The status of row r when its own column is basic instead. */
static int nonbasic_row_stat(int r) {
  switch (glp_get_row_type(master_lp, r)) {
    case GLP_FX:
      return GLP_NS;
    case GLP_UP:
      return GLP_NU;
    case GLP_FR:
      return GLP_NF;
    default:
      return GLP_NL;
  }
}

/* What fix_master changes in master_lp, to put back when it fails. */
struct master_snapshot {
  std::vector<int> col_type, col_stat, row_stat;
  std::vector<double> col_lb, col_ub;
};

static master_snapshot take_snapshot(void) {
  master_snapshot snap;
  const int rows = glp_get_num_rows(master_lp);
  const int cols = glp_get_num_cols(master_lp);
  for (int r = 1; r <= rows; r++)
    snap.row_stat.push_back(glp_get_row_stat(master_lp, r));
  for (int j = 1; j <= cols; j++) {
    snap.col_type.push_back(glp_get_col_type(master_lp, j));
    snap.col_lb.push_back(glp_get_col_lb(master_lp, j));
    snap.col_ub.push_back(glp_get_col_ub(master_lp, j));
    snap.col_stat.push_back(glp_get_col_stat(master_lp, j));
  }
  return snap;
}

static void restore_snapshot(const master_snapshot& snap) {
  for (int r = 1; r <= (int)snap.row_stat.size(); r++)
    glp_set_row_stat(master_lp, r, snap.row_stat[r - 1]);
  for (int j = 1; j <= (int)snap.col_type.size(); j++) {
    glp_set_col_bnds(master_lp, j, snap.col_type[j - 1], snap.col_lb[j - 1],
                     snap.col_ub[j - 1]);
    glp_set_col_stat(master_lp, j, snap.col_stat[j - 1]);
  }
  glp_warm_up(master_lp);
}

/* Fixes the weights (1 for a chosen column, 0 for every other weight or
 * ray column) and gives master_lp the basis of the rows' own columns and
 * auxiliary variables, under which the fixed weights are its values: no
 * simplex iteration is needed, and none could move them. Every row has
 * exactly one basic variable, its own column or its auxiliary one, so the
 * basis is a signed identity. */
static int fix_master(const std::vector<int>& weight_one) {
  const int rows = glp_get_num_rows(master_lp);
  const int cols = glp_get_num_cols(master_lp);
  std::vector<char> taken(rows + 1, 0), one(cols + 1, 0);
  for (int j : weight_one) one[j] = 1;
  for (int r = 1; r <= rows; r++) glp_set_row_stat(master_lp, r, GLP_BS);
  int ind[2];
  double val[2];
  for (int j = 1; j <= cols; j++) {
    const char* name = glp_get_col_name(master_lp, j);
    const int weight = name != NULL && (strncmp(name, "lambda_", 7) == 0 ||
                                        strncmp(name, "theta_", 6) == 0);
    const int len = weight ? 0 : glp_get_mat_col(master_lp, j, NULL, NULL);
    if (weight) {
      glp_set_col_bnds(master_lp, j, GLP_FX, one[j], one[j]);
      glp_set_col_stat(master_lp, j, GLP_NS);
    } else if (len == 1 && glp_get_mat_col(master_lp, j, ind, val) == 1 &&
               !taken[ind[1]]) {
      taken[ind[1]] = 1;
      glp_set_col_stat(master_lp, j, GLP_BS);
      glp_set_row_stat(master_lp, ind[1], nonbasic_row_stat(ind[1]));
    } else {
      glp_set_col_stat(master_lp, j, GLP_NL);
    }
  }
  return glp_warm_up(master_lp) == 0;
}

/* ------------------------------------------------------------------------ */
/* The repair over the blocks' own variables                                */
/* ------------------------------------------------------------------------ */

/* A guide value this close to an integer counts as integral. */
static const double kRepairIntegral = 1e-6;

/* glp_intopt on lp as it is bounded, for at most seconds; 1 with x and
 * *objective when it found an integer answer. */
static int solve_repair(glp_prob* lp, double seconds, std::vector<double>* x,
                        double* objective) {
  if (seconds <= 0.0) return 0;
  glp_iocp ip;
  glp_init_iocp(&ip);
  ip.msg_lev = GLP_MSG_OFF;
  ip.presolve = GLP_ON;
  ip.fp_heur = GLP_ON;
  ip.mip_gap = 0.0;
  ip.tm_lim = (int)std::min(1e9, std::max(1.0, seconds * 1000.0));
  const int rc = glp_intopt(lp, &ip);
  const int status = glp_mip_status(lp);
  if ((rc != 0 && rc != GLP_ETMLIM) ||
      (status != GLP_OPT && status != GLP_FEAS))
    return 0;
  const int cols = glp_get_num_cols(lp);
  x->assign(cols + 1, 0.0);
  for (int j = 1; j <= cols; j++) (*x)[j] = glp_mip_col_val(lp, j);
  *objective = glp_mip_obj_val(lp);
  return 1;
}

static int is_integral(double v) {
  return fabs(v - floor(v + 0.5)) <= kRepairIntegral;
}

/* The columns a round leaves free: none fixed in the last round; in the
 * first those whose guide value is fractional; in the second also every
 * column of a linking row that holds a fractional one. */
static std::vector<char> free_columns(glp_prob* lp, int linking_rows,
                                      const std::vector<double>& guide,
                                      repair_round round) {
  const int cols = glp_get_num_cols(lp);
  std::vector<char> free_col(cols + 1, round == DW_REPAIR_FREE);
  if (round == DW_REPAIR_FREE) return free_col;
  for (int j = 1; j <= cols; j++) free_col[j] = !is_integral(guide[j]);
  if (round == DW_REPAIR_INTEGRAL) return free_col;
  std::vector<int> ind(cols + 1);
  std::vector<double> val(cols + 1);
  std::vector<char> widened = free_col;
  for (int r = 1; r <= linking_rows; r++) {
    const int len = glp_get_mat_row(lp, r, ind.data(), val.data());
    int fractional = 0;
    for (int e = 1; e <= len && !fractional; e++) fractional = free_col[ind[e]];
    if (!fractional) continue;
    for (int e = 1; e <= len; e++) widened[ind[e]] = 1;
  }
  return widened;
}

/* The column bounds of lp as they were, so that fixings can be undone. */
class column_bounds {
 public:
  explicit column_bounds(glp_prob* lp)
      : type_(glp_get_num_cols(lp) + 1), lb_(type_.size()), ub_(type_.size()) {
    for (size_t j = 1; j < type_.size(); j++) {
      type_[j] = glp_get_col_type(lp, (int)j);
      lb_[j] = glp_get_col_lb(lp, (int)j);
      ub_[j] = glp_get_col_ub(lp, (int)j);
    }
  }
  void restore(glp_prob* lp, int j) const {
    glp_set_col_bnds(lp, j, type_[j], lb_[j], ub_[j]);
  }
  void restore(glp_prob* lp) const {
    for (size_t j = 1; j < type_.size(); j++) restore(lp, (int)j);
  }
  /* Fixes column j at the integer nearest v; where that lies outside its
   * bounds, the column keeps them. */
  void fix(glp_prob* lp, int j, double v) const {
    v = floor(v + 0.5);
    if ((type_[j] != GLP_FR && type_[j] != GLP_UP && v < lb_[j]) ||
        (type_[j] != GLP_FR && type_[j] != GLP_LO && v > ub_[j]))
      restore(lp, j);
    else
      glp_set_col_bnds(lp, j, GLP_FX, v, v);
  }

 private:
  std::vector<int> type_;
  std::vector<double> lb_, ub_;
};

repair_round repair_by_fixing(glp_prob* lp, int linking_rows,
                              const std::vector<double>& guide, double seconds,
                              std::vector<double>* x, double* objective) {
  const int cols = glp_get_num_cols(lp);
  const column_bounds bounds(lp);
  const double start = dw_seconds();
  repair_round found = DW_REPAIR_NONE;
  std::vector<char> last;
  /* The first rounds get a share of the time, so that a neighbourhood
   * that holds no answer leaves time for the wider ones. */
  const struct {
    repair_round round;
    double share;
  } kRounds[] = {
      {DW_REPAIR_INTEGRAL, 0.4}, {DW_REPAIR_ROWS, 0.6}, {DW_REPAIR_FREE, 1.0}};
  for (const auto& r : kRounds) {
    const std::vector<char> free_col =
        free_columns(lp, linking_rows, guide, r.round);
    if (free_col == last) continue;
    last = free_col;
    for (int j = 1; j <= cols; j++) {
      if (free_col[j])
        bounds.restore(lp, j);
      else
        bounds.fix(lp, j, guide[j]);
    }
    const double left = seconds - (dw_seconds() - start);
    if (solve_repair(lp, left * r.share, x, objective)) {
      found = r.round;
      break;
    }
  }
  bounds.restore(lp);
  return found;
}

/* The problem over the blocks' own variables: original_master_lp's
 * columns and linking rows, each block's rows after them, and the
 * blocks' bounds and integrality on the columns; NULL (message printed)
 * when a block file cannot be read again. */
static glp_prob* compact_problem(const subprob_struct* sub_data,
                                 const faux_globals* fg) {
  glp_prob* lp = glp_create_prob();
  glp_copy_prob(lp, original_master_lp, GLP_OFF);
  const int cols = glp_get_num_cols(lp);
  std::vector<int> ind(cols + 1);
  std::vector<double> val(cols + 1);
  for (int s = 0; s < fg->num_clients; s++) {
    const subprob_struct* sd = &sub_data[s];
    glp_prob* b = glp_create_prob();
    if (read_lp_file(b, sd->infile_name) != 0 ||
        glp_get_num_cols(b) != sd->num_cols) {
      dw_printf(0, "The repair of the answer: %s cannot be read again.\n",
                sd->infile_name);
      glp_delete_prob(b);
      glp_delete_prob(lp);
      return NULL;
    }
    for (int j = 1; j <= sd->num_cols; j++) {
      const int k = sd->col_translate[j];
      const int type = glp_get_col_type(b, j);
      const double lo = glp_get_col_lb(b, j);
      if (type == GLP_LO)
        glp_set_col_bnds(lp, k, GLP_DB, lo, fmax(lo + 1.0, DW_LOWER_ONLY_UB));
      else
        glp_set_col_bnds(lp, k, type, lo, glp_get_col_ub(b, j));
      if (fg->enforce_sub_integrality) glp_set_col_kind(lp, k, GLP_IV);
    }
    const int rows = glp_get_num_rows(b);
    for (int i = 1; i <= rows; i++) {
      const int r = glp_add_rows(lp, 1);
      glp_set_row_bnds(lp, r, glp_get_row_type(b, i), glp_get_row_lb(b, i),
                       glp_get_row_ub(b, i));
      const int len = glp_get_mat_row(b, i, ind.data(), val.data());
      for (int e = 1; e <= len; e++) ind[e] = sd->col_translate[ind[e]];
      glp_set_mat_row(lp, r, len, ind.data(), val.data());
    }
    glp_delete_prob(b);
  }
  return lp;
}

int repair_master_answer(const subprob_struct* sub_data, const faux_globals* fg,
                         const std::vector<double>& guide, double seconds,
                         std::vector<std::vector<double>>* points,
                         double* objective) {
  if (!fg->enforce_sub_integrality || seconds <= 0.0) return 0;
  glp_prob* lp = compact_problem(sub_data, fg);
  if (lp == NULL) return 0;
  std::vector<double> x;
  double value = 0.0;
  const repair_round round = repair_by_fixing(
      lp, glp_get_num_rows(original_master_lp), guide, seconds, &x, &value);
  glp_delete_prob(lp);
  dw_printf(
      5, "The repair of the answer %s, %.3f s.\n",
      round == DW_REPAIR_NONE       ? "found none"
      : round == DW_REPAIR_INTEGRAL ? "found one with the integral values fixed"
      : round == DW_REPAIR_ROWS     ? "found one with the fractional rows free"
                                    : "found one with nothing fixed",
      dw_seconds());
  if (round == DW_REPAIR_NONE) return 0;
  points->assign(fg->num_clients, std::vector<double>());
  for (int s = 0; s < fg->num_clients; s++) {
    const subprob_struct* sd = &sub_data[s];
    (*points)[s].assign(sd->num_cols + 1, 0.0);
    for (int j = 1; j <= sd->num_cols; j++)
      (*points)[s][j] = floor(x[sd->col_translate[j]] + 0.5);
  }
  *objective = fg->shift + value;
  return 1;
}

/* The guide of the repair: each variable of the master file at its value
 * in master_lp's answer, every weight column's point times its weight. */
static std::vector<double> master_guide(const subprob_struct* sub_data,
                                        const faux_globals* fg) {
  std::vector<double> guide(glp_get_num_cols(original_master_lp) + 1, 0.0);
  const int cols = glp_get_num_cols(master_lp);
  for (int j = 1; j <= cols; j++) {
    int s = 0;
    const double* x = solution_of(fg, j, &s);
    const double w = master_column_weight(j);
    if (x == NULL || w == 0.0) continue;
    for (int v = 1; v <= sub_data[s].num_cols; v++)
      guide[sub_data[s].col_translate[v]] += w * x[v];
  }
  return guide;
}

int reserve_column_slot(faux_globals* fg, int t) {
  const long long have =
      (long long)fg->max_phase1_iterations + fg->max_phase2_iterations + 2;
  if (t + 1 < have) return 1;
  const long long grow = std::max(have, 1024LL);
  if (fg->max_phase2_iterations > INT_MAX - grow) return 0;
  for (int b = 0; b < fg->num_clients; b++) {
    fg->x[b] = (double**)dw_realloc(fg->x[b], have + grow, sizeof(double*),
                                    "the columns' subproblem solutions");
    for (long long k = have; k < have + grow; k++) fg->x[b][k] = NULL;
  }
  fg->max_phase2_iterations += (int)grow;
  return 1;
}

int add_point_column(const subprob_struct* sd, faux_globals* fg, int s, int t,
                     const double* point) {
  if (!reserve_column_slot(fg, t)) return 0;
  double* copy = (double*)dw_alloc(sd->num_cols_plus, sizeof(double),
                                   "a column's subproblem solution");
  memcpy(copy + 1, point + 1, sd->num_cols * sizeof(double));
  fg->x[s][t] = copy;
  const int m = D->rows;
  std::vector<double> row(m + 1, 0.0);
  for (int e = 0; e < sd->D_nnz; e++)
    row[sd->D_row_coords[e] + 1] +=
        sd->D_vals[e] * point[sd->D_col_coords[e] + 1];
  std::vector<int> ind(1, 0);
  std::vector<double> val(1, 0.0);
  for (int r = 1; r <= m; r++)
    if (row[r] != 0.0) {
      ind.push_back(r);
      val.push_back(row[r]);
    }
  ind.push_back(m + 1 + s);
  val.push_back(1.0);
  double cost = 0.0;
  for (int j = 1; j <= sd->num_cols; j++) cost += sd->c[j] * point[j];
  const int col = glp_add_cols(master_lp, 1);
  char name[dw_line_size];
  snprintf(name, sizeof name, "lambda_%d_%d", s, t);
  glp_set_col_name(master_lp, col, name);
  glp_set_col_bnds(master_lp, col, GLP_DB, 0.0, 1.0);
  glp_set_col_kind(master_lp, col, GLP_IV);
  glp_set_mat_col(master_lp, col, (int)ind.size() - 1, ind.data(), val.data());
  glp_set_obj_coef(master_lp, col, cost);
  return col;
}

int improve_by_pairs(glp_prob* lp, const std::vector<int>& block_of, int blocks,
                     double seconds, std::vector<double>* answer,
                     double* objective) {
  const int cols = glp_get_num_cols(lp);
  if (blocks < 2 || seconds <= 0.0) return 0;
  const column_bounds bounds(lp);
  const double end = dw_seconds() + seconds;
  /* Each pair's problem is small; the share only keeps one that is not
   * from taking the time of the others. */
  const double share = seconds / std::min(blocks * (blocks - 1) / 2, 16);
  int improved = 0;
  std::vector<double> x;
  for (int sweep_improved = 1; sweep_improved && dw_seconds() < end;) {
    sweep_improved = 0;
    for (int a = 0; a < blocks && dw_seconds() < end; a++)
      for (int b = a + 1; b < blocks && dw_seconds() < end; b++) {
        for (int j = 1; j <= cols; j++) {
          if (block_of[j] == a || block_of[j] == b)
            bounds.restore(lp, j);
          else
            bounds.fix(lp, j, (*answer)[j]);
        }
        double value = 0.0;
        if (!solve_repair(lp, std::min(end - dw_seconds(), share), &x,
                          &value) ||
            value >= *objective - 1e-9)
          continue;
        for (int j = 1; j <= cols; j++) (*answer)[j] = floor(x[j] + 0.5);
        *objective = value;
        improved = sweep_improved = 1;
      }
  }
  bounds.restore(lp);
  return improved;
}

int improve_by_block_pairs(const subprob_struct* sub_data,
                           const faux_globals* fg, double seconds,
                           std::vector<std::vector<double>>* points,
                           double* objective) {
  const int n = fg->num_clients;
  if (n < 2 || (int)points->size() != n || seconds <= 0.0) return 0;
  glp_prob* lp = compact_problem(sub_data, fg);
  if (lp == NULL) return 0;
  const int cols = glp_get_num_cols(lp);
  std::vector<int> block_of(cols + 1, -1);
  std::vector<double> answer(cols + 1, 0.0);
  for (int s = 0; s < n; s++)
    for (int v = 1; v <= sub_data[s].num_cols; v++) {
      block_of[sub_data[s].col_translate[v]] = s;
      answer[sub_data[s].col_translate[v]] = (*points)[s][v];
    }
  double value = *objective - fg->shift;
  const int improved =
      improve_by_pairs(lp, block_of, n, seconds, &answer, &value);
  glp_delete_prob(lp);
  if (!improved) return 0;
  for (int s = 0; s < n; s++)
    for (int v = 1; v <= sub_data[s].num_cols; v++)
      (*points)[s][v] = answer[sub_data[s].col_translate[v]];
  *objective = fg->shift + value;
  return 1;
}

/* The repaired answer as master columns, one per block, the completion's
 * way; empty when there is no repair. *columns and *master_col are
 * gathered again to hold the new columns. */
static std::vector<int> repaired_completion(
    const subprob_struct* sub_data, faux_globals* fg, double seconds,
    std::vector<completion_column>* columns, std::vector<int>* master_col) {
  std::vector<std::vector<double>> points;
  double objective = 0.0;
  if (!repair_master_answer(sub_data, fg, master_guide(sub_data, fg), seconds,
                            &points, &objective))
    return std::vector<int>();
  std::vector<int> added;
  for (int s = 0; s < fg->num_clients; s++) {
    const int col = add_point_column(
        &sub_data[s], fg, s, signals->current_iteration, points[s].data());
    if (col == 0) return std::vector<int>();
    signals->current_iteration++;
    added.push_back(col);
  }
  glp_create_index(master_lp);
  columns->clear();
  master_col->clear();
  gather_columns(sub_data, fg, columns, master_col);
  std::vector<int> chosen;
  for (int col : added)
    for (size_t i = 0; i < master_col->size(); i++)
      if ((*master_col)[i] == col) chosen.push_back((int)i);
  if ((int)chosen.size() != fg->num_clients ||
      completion_violation(*columns, linking_rows(), chosen) >
          dw_zero_tolerance)
    return std::vector<int>();
  return chosen;
}

int complete_master_answer(const subprob_struct* sub_data, faux_globals* fg,
                           double repair_seconds, double* objective,
                           int* repaired) {
  std::vector<completion_column> columns;
  std::vector<int> master_col;
  gather_columns(sub_data, fg, &columns, &master_col);
  const completion_rows rows = linking_rows();
  std::vector<int> chosen = best_completion(columns, fg->num_clients, rows);
  *repaired = chosen.empty();
  if (chosen.empty())
    chosen = repaired_completion(sub_data, fg, repair_seconds, &columns,
                                 &master_col);
  if (chosen.empty()) return 0;
  std::vector<int> weight_one;
  for (int i : chosen) weight_one.push_back(master_col[i]);
  const master_snapshot snap = take_snapshot();
  if (!fix_master(weight_one)) {
    dw_printf(0,
              "The basis of the completed answer could not be set up; the "
              "answer stays the relaxed one.\n");
    restore_snapshot(snap);
    return 0;
  }
  master_solved_again();
  *objective = fg->shift + objective_of(columns, chosen);
  return 1;
}
