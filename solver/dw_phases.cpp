#include "dw_phases.h"

#include <float.h>
#include <glpk.h>
#include <math.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "dw_compact.h"
#include "dw_completion.h"
#include "dw_constants.h"
#include "dw_rounding.h"
#include "dw_subprob.h"
#include "dw_support.h"

/* Calls so far and the largest cumulative simplex iteration count of
 * master_lp seen after a call, one pair per phase, for the whole run. */
static int phase1_iteration_count = 0;
static int phase1_simplex_iterations = 0;
static int phase2_iteration_count = 0;
static int phase2_simplex_iterations = 0;

int master_simplex_rc = 0;
double lagrangian_bound = -DBL_MAX;
int phase2_converged = 0;
int pricing_ran_out = 0;

/* Phase II prices each pass at a point of dual space: the master's own
 * duals, or, with dual smoothing, a mix of them and the duals that gave the
 * best Lagrangian bound so far (its centre), which keeps the prices from
 * jumping between the vertices of a degenerate master. A column is then
 * judged by its reduced cost at the master's duals; a pass that finds none
 * there is repeated at the master's own duals before Phase II may end, so
 * the end test is the plain one, unless a bound already proves the
 * master's objective. [1..D->rows + num_clients] each. */
static std::vector<double> master_duals; /* of the solve behind the pass */
static std::vector<double> priced_duals; /* what the workers priced with */
/* The duals of the best bound that the passes' own pricing gave, and that
 * bound. The bound at the master's own duals that the last member of a
 * group finds in a smoothed pass (note_own_dual_bound) counts towards
 * lagrangian_bound but does not move the centre: moving it there made the
 * smoothing take more passes on tracking windows. */
static std::vector<double> centre;
static double centre_bound = -DBL_MAX;
static int priced_smoothed = 0; /* priced_duals differ from master_duals */
static int exact_next = 0;      /* the last smoothed pass found no column */
/* The pass being priced lets path blocks try descent before the exact
 * program (set_descent_first). Such a pass proves nothing, so when it ends
 * without a column, or with columns that do not move the master, the next
 * pass is priced exactly: Phase II ends only on an exact pass or a bound. */
static int priced_descent_first = 0;
static int exact_pricing_next = 0;
/* A run cut by its time limit needs a bound to say how far its answer may
 * be from the optimum, and a large window's descent can go on finding
 * columns until the limit: under a limit, a pass is priced exactly once a
 * tenth of the limit has passed since the last exact one. Without a limit
 * nothing is cut, and descent passes go on as long as they pay. */
static double last_exact_pass = 0.0; /* dw_seconds() when it was priced */
static const double kExactPassShareOfLimit = 0.1;

static int exact_pass_due(const faux_globals* fg) {
  return fg->time_limit > 0.0 && dw_seconds() - last_exact_pass >
                                     kExactPassShareOfLimit * fg->time_limit;
}

/* The Lagrangian bound needs every linking row to be an equation of
 * master_lp (a slack column makes it one); free and double-bounded rows
 * are left as they are, and then no bound is computed. */
static int rows_are_equations(void) {
  for (int j = 1; j <= D->rows; j++)
    if (glp_get_row_type(master_lp, j) != GLP_FX) return 0;
  return 1;
}

void release_phase2(subprob_struct* sub_data, faux_globals* fg,
                    master_data* md) {
  const int rows = D->rows + fg->num_clients;
  master_duals.assign(rows + 1, 0.0);
  for (int i = 1; i <= rows; i++)
    master_duals[i] = dw_master_row_dual(master_lp, i);
  const double a = fg->dual_smoothing;
  priced_smoothed = a > 0.0 && !exact_next && !centre.empty();
  priced_duals = master_duals;
  if (priced_smoothed)
    for (int i = 1; i <= rows; i++)
      priced_duals[i] = a * centre[i] + (1.0 - a) * master_duals[i];
  exact_next = 0;
  priced_descent_first =
      !fg->exact_every_pass && !exact_pricing_next && !exact_pass_due(fg);
  if (!priced_descent_first) last_exact_pass = dw_seconds();
  exact_pricing_next = 0;
  set_descent_first(priced_descent_first);
  publish_duals_and_release(
      sub_data, fg, md, priced_duals.data(),
      priced_smoothed && fg->own_dual_column ? master_duals.data() : NULL);
}

/* Reduced cost of the offer of s at the master's own duals. */
static double master_reduced_cost(const subprob_struct* s) {
  double rc = s->new_obj_coeff - master_duals[convexity_row(s->my_id)];
  for (int k = 1; k <= s->len; k++) rc -= master_duals[s->ind[k]] * s->val[k];
  return rc;
}

/* What a pass contributes to the Lagrangian bound: the sum of the blocks'
 * pricing objectives, and whether the pass can give a bound at all. */
typedef struct pass_bound {
  double pricing_sum;
  int valid;
  /* Every block's pricing proved its optimum: a block priced by a
   * heuristic (obj_bound -DBL_MAX) may have an improving column that it
   * did not find, so a pass without any column then proves nothing. */
  int proven;
} pass_bound;

int offer_accepted(const subprob_struct* s) {
  return s->r - s->obj > dw_zero_tolerance || s->unbounded == GLP_UNBND;
}

static void print_offer(const subprob_struct* s) {
  dw_printf(15, "I think r = %3.6f and obj = %3.6f and unbounded = %s\n", s->r,
            s->obj,
            s->unbounded == GLP_UNBND ? "GLP_UNBOUND" : "not GLP_UNBND");
}

/* The subproblem solution behind a new column; post-processing maps the
 * column's weight back through it. */
static double* copy_solution(const subprob_struct* s) {
  double* copy = (double*)dw_alloc(s->num_cols_plus, sizeof(double),
                                   "a column's subproblem solution");
  /* A copy of a megabyte or more is mapped zeroed (dw_map_large_blocks):
   * writing only its nonzeros leaves the pages that hold none unused, and
   * a path's few hundred ones leave most of them so. */
  const double* x = s->current_solution;
  for (int j = 1; j <= s->num_cols; j++)
    if (x[j] != 0.0 || signbit(x[j])) copy[j] = x[j];
  return copy;
}

/* Adds one column for the offer of s with its bounds and kind; returns its
 * index. An unbounded offer becomes a ray column without a convexity entry. */
static int add_offer_column(const subprob_struct* s) {
  int col = glp_add_cols(master_lp, 1);
  if (s->unbounded == GLP_UNBND) {
    /* Printed whatever the verbosity. */
    printf("Unbounded subproblems are not supported.\n");
    glp_set_col_bnds(master_lp, col, GLP_LO, 0.0, 0.0);
    glp_set_col_kind(master_lp, col, GLP_CV);
  } else {
    glp_set_col_bnds(master_lp, col, GLP_DB, 0.0, 1.0);
    glp_set_col_kind(master_lp, col, GLP_IV);
  }
  return col;
}

/* The counter is read under its mutex here, as the workers read it. */
static void format_column_name(char* buf, const subprob_struct* s) {
  pthread_mutex_lock(&next_iteration_mutex);
  snprintf(buf, dw_line_size, "%s_%d_%d",
           s->unbounded == GLP_UNBND ? "theta" : "lambda", s->my_id,
           signals->current_iteration);
  pthread_mutex_unlock(&next_iteration_mutex);
}

/* Appends the convexity entry of a bounded offer to the worker's own
 * ind/val, so that the column reads straight from them. */
static void append_convexity_entry(subprob_struct* s) {
  if (s->unbounded == GLP_UNBND) return;
  s->len++;
  s->ind[s->len] = convexity_row(s->my_id);
  s->val[s->len] = 1.0;
}

/* Re-solves master_lp and prints the statuses at verbosity 10. lazy: a
 * large master's own values may be left behind its optimum (see
 * dw_simplex_compact); a Phase II pass reads only the duals and the
 * objective, and main brings them up to date after the phase. */
static int solve_master(bool lazy) {
  int rc = dw_simplex_compact(master_lp, simplex_control_params,
                              dw_compact_min_rows, lazy);
  glp_prob* values = dw_master_status_source(master_lp);
  dw_printf(10, "The simplex return code was %d.\n", rc);
  dw_printf(10, "glp_get_status()    returns %d.\n", glp_get_status(values));
  dw_printf(10, "glp_get_prim_stat() returns %d.\n", glp_get_prim_stat(values));
  dw_printf(10, "glp_get_dual_stat() returns %d.\n", glp_get_dual_stat(values));
  return rc;
}

int resolve_master(void) { return solve_master(false); }

static void report_infeasible(void) {
  if (glp_get_status(dw_master_status_source(master_lp)) == GLP_INFEAS)
    dw_printf(0, "Master is infeasible.\n");
}

/* What a Phase I service keeps besides the column: the column's true cost
 * for the change to Phase II and, on the first call, the rows' activities. */
typedef struct phase1_book {
  char** obj_names;
  double* obj_coefs;
  int* obj_count;
  double* y_acc; /* [1..D->rows] on the first call, else NULL */
} phase1_book;

/* The columns that a pass has added to the convexity row of a group, to
 * tell a member's offer that repeats one of them (its entries without the
 * convexity one, and its cost). */
typedef struct pass_column {
  int col;
  int row;
  double cost;
  std::vector<int> ind;
  std::vector<double> val;
} pass_column;

/* With one convexity row per group, a member that offers a column that
 * its group already got in this pass (the empty path of every member at
 * the start, a copy of the leader's optimum when no disjoint path is
 * left) adds nothing but room: the column already there may then be
 * taken once more, up to one time per offer. Returns 1 when s repeats a
 * column of pass; that column's upper bound has then grown by 1. */
static int repeats_pass_column(const subprob_struct* s,
                               std::vector<pass_column>* pass) {
  if (!blocks_aggregated || s->unbounded == GLP_UNBND) return 0;
  const int row = convexity_row(s->my_id);
  for (const pass_column& c : *pass) {
    if (c.row != row || c.cost != s->new_obj_coeff ||
        (int)c.ind.size() != s->len ||
        !std::equal(c.ind.begin(), c.ind.end(), s->ind + 1) ||
        !std::equal(c.val.begin(), c.val.end(), s->val + 1))
      continue;
    glp_set_col_bnds(master_lp, c.col, GLP_DB, 0.0,
                     glp_get_col_ub(master_lp, c.col) + 1.0);
    dw_printf(15, "Thread %d repeats column %d of this pass.\n", s->my_id,
              c.col);
    return 1;
  }
  return 0;
}

static void note_pass_column(const subprob_struct* s, int col,
                             std::vector<pass_column>* pass) {
  if (!blocks_aggregated || s->unbounded == GLP_UNBND) return;
  pass_column c;
  c.col = col;
  c.row = convexity_row(s->my_id);
  c.cost = s->new_obj_coeff;
  c.ind.assign(s->ind + 1, s->ind + 1 + s->len);
  c.val.assign(s->val + 1, s->val + 1 + s->len);
  pass->push_back(std::move(c));
}

/* Serves the offer of s, holding its worker's mutex; p1 is NULL in Phase
 * II. Returns 1 when the offer became a column or made room in one of the
 * pass (pass: the columns added so far in this pass). The phases differ
 * only in the column's cost (0 in Phase I, where the true cost is kept
 * aside) and in Phase I's bookkeeping. */
static int serve_offer(subprob_struct* s, faux_globals* fg, phase1_book* p1,
                       std::vector<pass_column>* pass) {
  int t = signals->current_iteration;
  print_offer(s);
  const int accepted = s->priced_early == DW_PRICED_NONE ? 0
                       : priced_smoothed && !p1 && s->unbounded != GLP_UNBND
                           ? master_reduced_cost(s) < -dw_zero_tolerance
                           : offer_accepted(s);
  if (!accepted) {
    fg->x[s->my_id][t] = NULL;
    return 0;
  }
  if (repeats_pass_column(s, pass)) {
    fg->x[s->my_id][t] = NULL;
    return 1;
  }
  int col = add_offer_column(s);
  note_pass_column(s, col, pass);
  char local[dw_line_size];
  char* name = p1 ? (char*)dw_alloc(dw_line_size, 1, "a column name") : local;
  format_column_name(name, s);
  glp_set_col_name(master_lp, col, name);
  dw_printf(15, "Master is adding a column called %s.\n", name);
  if (p1) {
    dw_printf(15, "Obj coeff is %f.\n", s->new_obj_coeff);
    p1->obj_names[*p1->obj_count] = name;
    p1->obj_coefs[*p1->obj_count] = s->new_obj_coeff;
    (*p1->obj_count)++;
    if (s->unbounded == GLP_UNBND) {
      /* Printed whatever the verbosity. */
      printf("Unbounded subproblem %d is not going to be handled correctly.\n",
             s->my_id);
      fflush(stdout);
    }
  }
  append_convexity_entry(s);
  glp_set_mat_col(master_lp, col, s->len, s->ind, s->val);
  glp_set_obj_coef(master_lp, col, p1 ? 0.0 : s->new_obj_coeff);
  if (p1 && p1->y_acc)
    for (int k = 1; k <= s->len - 1; k++) p1->y_acc[s->ind[k]] += s->val[k];
  fg->x[s->my_id][t] = copy_solution(s);
  return 1;
}

/* One convexity row per group of identical blocks: the leader's, whose
 * right-hand side becomes the group's size, while the members' rows are
 * left free and empty. The blocks' columns are then not tied to one block:
 * a master of k identical blocks otherwise has k! equal optima, one per
 * way of giving its paths to the blocks, and its simplex and its pricing
 * wander among them. Nothing changes when no group has two blocks. */
static void aggregate_convexity_rows(int n) {
  std::vector<int> size(n, 0);
  for (int s = 0; s < n; s++) size[block_leader[s]]++;
  if (*std::max_element(size.begin(), size.end()) < 2) return;
  for (int s = 0; s < n; s++) {
    const int row = D->rows + 1 + s;
    if (block_leader[s] != s)
      glp_set_row_bnds(master_lp, row, GLP_FR, 0.0, 0.0);
    else
      glp_set_row_bnds(master_lp, row, GLP_FX, size[s], size[s]);
  }
  blocks_aggregated = 1;
  dw_printf(10, "The master has one convexity row per group of blocks.\n");
}

/* Waits for the offer of every worker, then serves them in block order, so
 * that the columns and their order in the master do not depend on which
 * thread finished its pricing first. Returns the number of columns added,
 * or -1 when a worker reported a failed set-up. */
static int serve_offers(subprob_struct* sub_data, faux_globals* fg,
                        phase1_book* p1, pass_bound* pb) {
  std::vector<char> posted(fg->num_clients, 0);
  for (int k = 0; k < fg->num_clients; k++) {
    int index = next_offer(fg);
    if (index < 0) return -1;
    posted[index] = 1;
  }
  /* Every worker has made its block's key before its first offer. */
  static int grouped = 0;
  if (!grouped && fg->share_blocks) {
    group_identical_blocks(fg->num_clients);
    if (fg->aggregate_blocks) aggregate_convexity_rows(fg->num_clients);
  }
  grouped = 1;
  std::vector<pass_column> pass;
  int added = 0;
  for (int index = 0; index < fg->num_clients; index++) {
    if (!posted[index]) continue;
    pthread_mutex_lock(&sub_data_mutex[index]);
    if (sub_data[index].priced_early) pricing_ran_out = 1;
    if (pb) {
      const subprob_struct* o = &sub_data[index];
      /* A pricing stopped early still proves its bound. */
      if (o->r >= DW_NO_DUAL_YET || o->phase_one || o->unbounded == GLP_UNBND ||
          o->priced_early == DW_PRICED_NONE || o->obj_bound == -DBL_MAX)
        pb->valid = 0;
      if (o->obj_bound == -DBL_MAX) pb->proven = 0;
      pb->pricing_sum += o->obj_bound - o->obj_constant;
    }
    added += serve_offer(&sub_data[index], fg, p1, &pass);
    pthread_mutex_unlock(&sub_data_mutex[index]);
    if (p1) dw_printf(15, "######## Master done servicing thread %d.\n", index);
  }
  return added;
}

/* Turns the artificial of every row that the first columns already
 * over-fill into a surplus column. */
static void fix_up_artificials(master_data* md, const double* y_acc) {
  char name[dw_line_size];
  int ind[2];
  double val[2];
  glp_create_index(master_lp);
  for (int row = 1; row <= md->rows; row++) {
    if (!(glp_get_row_lb(master_lp, row) < y_acc[row])) continue;
    snprintf(name, sizeof name, "y_%d", row);
    int col = glp_find_col(master_lp, name);
    if (col == 0) continue;
    ind[1] = row;
    val[1] = -1.0;
    glp_set_mat_col(master_lp, col, 1, ind, val);
  }
}

/* The first Phase I solve starts from a basis that is feasible wherever it
 * can be: each block's first column fills its convexity row, and what that
 * leaves of each linking row's right-hand side is taken up by an auxiliary
 * column of that sign. From the library's standard basis, where every row
 * is basic, the simplex first pivots the auxiliary columns in one at a
 * time, one iteration per linking row: most of the time of a small run. A
 * basis that cannot be factorised gives way to the standard one. */
static void start_phase1_basis(void) {
  const int m = D->rows;
  const int rows = glp_get_num_rows(master_lp);
  const int cols = glp_get_num_cols(master_lp);
  std::vector<int> ind(rows + 1);
  std::vector<double> val(rows + 1);
  std::vector<double> residue(m + 1, 0.0);
  for (int r = 1; r <= m; r++) residue[r] = glp_get_row_lb(master_lp, r);
  std::vector<int> filled(rows + 1, 0); /* the basic column of a row */
  std::vector<int> plus(m + 1, 0), minus(m + 1, 0);
  for (int j = 1; j <= cols; j++) {
    const int len = glp_get_mat_col(master_lp, j, ind.data(), val.data());
    if (len == 1 && ind[1] <= m) {
      (val[1] > 0 ? plus : minus)[ind[1]] = j;
      continue;
    }
    int convexity = 0;
    for (int k = 1; k <= len; k++)
      if (ind[k] > m) convexity = ind[k];
    if (convexity == 0 || filled[convexity] != 0) continue;
    /* At the row's value (1, or a group's size), or at its upper bound
     * when that is less. */
    filled[convexity] = j;
    const double at = fmin(glp_get_row_lb(master_lp, convexity),
                           glp_get_col_ub(master_lp, j));
    for (int k = 1; k <= len; k++)
      if (ind[k] <= m) residue[ind[k]] -= val[k] * at;
  }
  for (int r = 1; r <= m; r++) {
    if (glp_get_row_type(master_lp, r) != GLP_FX) continue;
    const int fits = residue[r] >= 0.0 ? plus[r] : minus[r];
    filled[r] = fits != 0 ? fits : plus[r] != 0 ? plus[r] : minus[r];
  }
  for (int r = 1; r <= rows; r++) {
    if (filled[r] == 0 || glp_get_row_type(master_lp, r) != GLP_FX) continue;
    glp_set_row_stat(master_lp, r, GLP_NS);
    glp_set_col_stat(master_lp, filled[r], GLP_BS);
  }
  if (glp_factorize(master_lp) != 0) glp_std_basis(master_lp);
}

/* Tells whether the re-solve moved; simplex_iterations keeps the largest
 * cumulative count seen. */
static int simplex_progress(int* simplex_iterations) {
  int it = glp_get_it_cnt(master_lp);
  if (it <= *simplex_iterations) return 0;
  *simplex_iterations = it;
  dw_printf(10, "There have been %d simplex iterations thus far.\n", it);
  return 1;
}

static void list_row_duals(void) {
  if (dw_verbosity < DW_LEVEL_ALL) return;
  int rows = glp_get_num_rows(master_lp);
  for (int i = 1; i <= rows; i++)
    dw_printf(DW_LEVEL_ALL, "Row %d has dual value %3.1f\n", i,
              glp_get_row_dual(master_lp, i));
}

int phase_1_iteration(subprob_struct* sub_data, faux_globals* fg, int first_run,
                      char** obj_names, double* obj_coefs, int* obj_count,
                      master_data* md) {
  std::vector<double> y_acc;
  if (first_run == 1) y_acc.assign(D->rows + 1, 0.0);
  phase1_book p1 = {obj_names, obj_coefs, obj_count,
                    first_run == 1 ? y_acc.data() : NULL};
  dw_printf(15, "######## In master_phase_one().\n");
  int added = serve_offers(sub_data, fg, &p1, NULL);
  if (added < 0) return 0;
  if (first_run == 1) {
    fix_up_artificials(md, y_acc.data());
    start_phase1_basis();
  }
  master_simplex_rc = resolve_master();
  phase1_iteration_count++;
  if (!simplex_progress(&phase1_simplex_iterations) && first_run == 0)
    dw_printf(5,
              "There weren't any simplex iterations.  I seriously "
              "doubt any further progress.\n");
  glp_create_index(master_lp);
  if (fg->write_bases) write_basis(phase1_iteration_count + 1000);
  report_infeasible();
  list_row_duals();
  dw_printf(15, "######## Leaving phase_1_iteration().\n");
  return added;
}

/* The result of a Phase II call from the simplex progress and the number
 * of columns added; proven: every block's pricing proved its optimum. */
static int progress_result(int added, int proven) {
  if (simplex_progress(&phase2_simplex_iterations)) {
    if (added > 0) return added;
    dw_printf(5, "No columns added, but simplex made progress.\n");
    return -1;
  }
  if (added > 0 && phase2_iteration_count == 1) return 1;
  if (added > 0 && !proven && priced_descent_first) {
    dw_printf(10,
              "The descent's columns did not move the master; the next pass "
              "prices path blocks exactly.\n");
    exact_pricing_next = 1;
    return -1;
  }
  if (added > 0) {
    dw_printf(5,
              "There was no simplex progress made despite columns being "
              "added. Finishing now.\n");
    return 0;
  }
  if (!proven) {
    dw_printf(5,
              "No column found improves; a block priced without proof may "
              "still have one, so the master is not proven optimal.\n");
    return 0;
  }
  dw_printf(5, "I think we've converged on an optimum.\n");
  phase2_converged = 1;
  return 0;
}

/* L(pi) = shift + pi b + the blocks' pricing minima at pi, less their
 * files' constants (pricing_sum). */
static double lagrangian_value(const double* duals, double pricing_sum) {
  double bound = glp_get_obj_coef(master_lp, 0) + pricing_sum;
  for (int j = 1; j <= D->rows; j++)
    bound += duals[j] * glp_get_row_ub(master_lp, j);
  return bound;
}

/* When the last member of every group priced at the master's own duals
 * as well, the pass gives the bound at those duals too: at the end of
 * Phase II the one that meets the master's objective, which would
 * otherwise take a pass of its own at those duals. */
static void note_own_dual_bound(const subprob_struct* sub_data,
                                const faux_globals* fg) {
  std::vector<double> value;
  if (!own_dual_values(fg->num_clients, &value)) return;
  double pricing_sum = 0.0;
  for (int s = 0; s < fg->num_clients; s++)
    pricing_sum += value[s] - sub_data[s].obj_constant;
  const double bound = lagrangian_value(master_duals.data(), pricing_sum);
  if (bound > lagrangian_bound) {
    lagrangian_bound = bound;
    dw_printf(10, "Lagrangian bound %.8e at the master's own duals.\n",
              lagrangian_bound);
  }
}

int phase_2_iteration(subprob_struct* sub_data, faux_globals* fg,
                      master_data* md) {
  (void)md;
  /* Phase I's end moved right-hand sides and costs. */
  if (phase2_iteration_count == 0) dw_compact_forget();
  dw_printf(15, "######## In master_iteration().\n");
  pass_bound pb = {0.0, !master_duals.empty() && rows_are_equations(), 1};
  int added = serve_offers(sub_data, fg, NULL, &pb);
  if (added < 0) return 0;
  if (pb.valid) {
    const double bound = lagrangian_value(priced_duals.data(), pb.pricing_sum);
    if (bound > centre_bound) {
      centre_bound = bound;
      centre = priced_duals;
    }
    if (bound > lagrangian_bound) {
      lagrangian_bound = bound;
      dw_printf(10, "Lagrangian bound %.8e.\n", lagrangian_bound);
    }
  }
  if (pb.valid && priced_smoothed) note_own_dual_bound(sub_data, fg);
  if (pricing_ran_out) {
    /* Some block was not priced to the end: the pass proves nothing, and
     * main stops on the time limit after this solve. */
    master_simplex_rc = solve_master(true);
    phase2_iteration_count++;
    glp_create_index(master_lp);
    report_infeasible();
    return -1;
  }
  if (priced_smoothed && added == 0) {
    /* Nothing improves at the smoothed prices: that proves nothing about
     * the master's own, so the next pass prices at those, unless the bound
     * at those duals has already ended Phase II. */
    if (!bound_reached())
      dw_printf(10,
                "No column at the smoothed duals; the next pass prices at "
                "the master's own.\n");
    exact_next = 1;
    phase2_iteration_count++;
    return -1;
  }
  if (priced_descent_first && !pb.proven && added == 0) {
    dw_printf(10,
              "No column from the descent; the next pass prices path blocks "
              "exactly.\n");
    exact_pricing_next = 1;
    phase2_iteration_count++;
    return -1;
  }
  master_simplex_rc = solve_master(true);
  phase2_iteration_count++;
  int result = progress_result(added, pb.proven);
  if (dw_verbosity >= DW_LEVEL_ALL || fg->write_bases) dw_compact_sync();
  if (dw_verbosity >= DW_LEVEL_ALL && check_col_integrality() != 0) {
    dw_printf(15, "There are basic variables with non-integer values.\n");
    dw_printf(15, "But I'm not doing anything about it.\n");
  } else {
    dw_printf(15, "The basic variables are all integer.\n");
  }
  glp_create_index(master_lp);
  if (fg->write_bases) write_basis(phase2_iteration_count);
  report_infeasible();
  dw_printf(15, "######## Leaving phase_2_iteration().\n");
  return result;
}

static const char* status_text(int status) {
  switch (status) {
    case GLP_OPT:
      return "optimal";
    case GLP_FEAS:
      return "feasible, not proven optimal";
    case GLP_INFEAS:
      return "infeasible";
    case GLP_NOFEAS:
      return "no feasible solution";
    case GLP_UNBND:
      return "unbounded";
    default:
      return "undefined";
  }
}

int bound_reached(void) {
  if (lagrangian_bound == -DBL_MAX) return 0;
  const double z = dw_master_obj_val(master_lp);
  return z - lagrangian_bound <= dw_bound_tolerance * fmax(1.0, fabs(z));
}

int master_optimal(int rc, const char* step) {
  int status = glp_get_status(dw_master_status_source(master_lp));
  if (rc == 0 && status == GLP_OPT) return 1;
  dw_printf(0,
            "The master LP has no optimal solution %s (glp_simplex returned "
            "%d, status %d: %s); stopping without an answer.\n",
            step, rc, status, status_text(status));
  return 0;
}

/* The slots of fg->x that expand_block_groups made point at another
 * block's stored solution, (block, slot); they own nothing. */
static std::vector<std::pair<int, int>> shared_slots;

/* Reads "lambda_<block>_<slot>" in full. */
static int weight_column_name(const char* name, int* s, int* t) {
  int end = 0;
  return name != NULL && sscanf(name, "lambda_%d_%d%n", s, t, &end) == 2 &&
         name[end] == '\0';
}

/* The weights of the master's columns since the last expansion, until the
 * master is solved again ([0] unused; empty when the master's own values
 * hold): the grouped master's answer given to the blocks as the answer
 * files give it, each whole unit of a column's weight to one block, in
 * block order, and what is left shared equally by the blocks still
 * without a column. That point of the expanded master is feasible and as
 * good as the grouped one, and known without a solve. */
static std::vector<double> unsolved_weights;

/* A column that served a group, with its weight there and its column for
 * each block of the group after the expansion (by block; 0 elsewhere). */
struct served_column {
  double weight;
  std::vector<int> col_of;
};

/* Column j, a column that serves its group, for block s alone; then one
 * copy of it for each other block b of the group, named lambda_b_<slot>
 * with one new slot for all copies, whose stored solution is that of j.
 * Their columns go to served->col_of. */
static int copy_for_group(faux_globals* fg, int j, int s, int t, int* slot,
                          served_column* served, std::vector<int>* ind,
                          std::vector<double>* val) {
  const int m = D->rows, n = fg->num_clients;
  served->col_of.assign(n, 0);
  served->col_of[s] = j;
  const int len = glp_get_mat_col(master_lp, j, ind->data(), val->data());
  for (int k = 1; k <= len; k++)
    if ((*ind)[k] == convexity_row(s)) (*ind)[k] = m + 1 + s;
  glp_set_mat_col(master_lp, j, len, ind->data(), val->data());
  glp_set_col_bnds(master_lp, j, GLP_DB, 0.0, 1.0);
  if (!reserve_column_slot(fg, *slot)) return 0;
  char name[dw_line_size];
  for (int b = 0; b < n; b++) {
    if (b == s || block_leader[b] != block_leader[s]) continue;
    for (int k = 1; k <= len; k++)
      if ((*ind)[k] > m) (*ind)[k] = m + 1 + b;
    const int col = glp_add_cols(master_lp, 1);
    snprintf(name, sizeof name, "lambda_%d_%d", b, *slot);
    glp_set_col_name(master_lp, col, name);
    glp_set_col_bnds(master_lp, col, GLP_DB, 0.0, 1.0);
    glp_set_col_kind(master_lp, col, glp_get_col_kind(master_lp, j));
    glp_set_obj_coef(master_lp, col, glp_get_obj_coef(master_lp, j));
    glp_set_mat_col(master_lp, col, len, ind->data(), val->data());
    served->col_of[b] = col;
    fg->x[b][*slot] = fg->x[s][t];
    shared_slots.push_back(std::make_pair(b, *slot));
  }
  (*slot)++;
  return 1;
}

/* unsolved_weights from the grouped weights of the columns that served a
 * group (by group, in column order), by share_group_units; every other
 * column keeps its value. */
static void share_served_weights(
    const std::vector<std::vector<served_column>>& served) {
  const int n = (int)served.size();
  unsolved_weights.resize(glp_get_num_cols(master_lp) + 1, 0.0);
  for (int g = 0; g < n; g++) {
    if (served[g].empty()) continue;
    std::vector<int> members;
    for (int b = 0; b < n; b++)
      if (block_leader[b] == g) members.push_back(b);
    std::vector<double> values;
    for (const served_column& c : served[g]) {
      values.push_back(c.weight);
      for (int b : members) unsolved_weights[c.col_of[b]] = 0.0;
    }
    for (const unit_share& u : share_group_units(values, members.size()))
      unsolved_weights[served[g][u.column].col_of[members[u.member]]] +=
          u.weight;
  }
}

int expand_block_groups(faux_globals* fg) {
  if (!blocks_aggregated) return 1;
  const int m = D->rows, n = fg->num_clients;
  const int cols = glp_get_num_cols(master_lp);
  std::vector<int> size(n, 0);
  for (int s = 0; s < n; s++) size[block_leader[s]]++;
  std::vector<int> ind(m + n + 1);
  std::vector<double> val(m + n + 1);
  /* Slots from the final counter value on are free: the workers are
   * joined. */
  int slot = signals->current_iteration;
  int ok = 1;
  unsolved_weights.assign(cols + 1, 0.0);
  for (int j = 1; j <= cols; j++)
    unsolved_weights[j] = glp_get_col_prim(master_lp, j);
  std::vector<std::vector<served_column>> served(n);
  for (int j = 1; ok && j <= cols; j++) {
    int s = 0, t = 0;
    if (!weight_column_name(glp_get_col_name(master_lp, j), &s, &t) || s < 0 ||
        s >= n || size[block_leader[s]] < 2 || fg->x[s][t] == NULL)
      continue;
    served[block_leader[s]].push_back({unsolved_weights[j], {}});
    ok = copy_for_group(fg, j, s, t, &slot, &served[block_leader[s]].back(),
                        &ind, &val);
  }
  for (int s = 0; s < n; s++)
    glp_set_row_bnds(master_lp, m + 1 + s, GLP_FX, 1.0, 1.0);
  signals->current_iteration = slot;
  blocks_aggregated = 0;
  dw_compact_forget();
  if (!ok) {
    unsolved_weights.clear();
    dw_printf(0, "The master's columns could not be given to every block.\n");
    return 0;
  }
  share_served_weights(served);
  dw_printf(5, "The master now has one convexity row per block, %d columns.\n",
            glp_get_num_cols(master_lp));
  return 1;
}

double master_column_weight(int j) {
  if (unsolved_weights.empty()) return glp_get_col_prim(master_lp, j);
  return j < (int)unsolved_weights.size() ? unsolved_weights[j] : 0.0;
}

void master_solved_again(void) { unsolved_weights.clear(); }

int master_weights_unsolved(void) { return !unsolved_weights.empty(); }

void forget_shared_slots(faux_globals* fg) {
  for (const auto& bs : shared_slots)
    if (fg->x != NULL && fg->x[bs.first] != NULL)
      fg->x[bs.first][bs.second] = NULL;
  shared_slots.clear();
}

int fractional_weights(void) {
  int fractional = check_col_integrality();
  const int cols = glp_get_num_cols(master_lp);
  for (int j = 1; j <= cols; j++) {
    if (glp_get_col_type(master_lp, j) != GLP_DB ||
        glp_get_col_ub(master_lp, j) <= 1.0)
      continue;
    const double v = glp_get_col_prim(master_lp, j);
    const double f = v - floor(v);
    if (v > 1.0 && f >= dw_zero_tolerance && f <= dw_one_tolerance)
      fractional++;
  }
  return fractional;
}
