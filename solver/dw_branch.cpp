#include "dw_branch.h"

#include <float.h>
#include <glpk.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <queue>
#include <set>

#include "dw_completion.h"
#include "dw_constants.h"
#include "dw_knapsack.h"
#include "dw_phases.h"
#include "dw_subprob.h"
#include "dw_support.h"

/* A gap this small (relative to max(1, |objective|)) counts as closed. */
static const double kClosedGap = 1e-6;
/* A block's variable counts as integral this close to an integer. */
static const double kIntegral = 1e-6;
/* The artificial columns' cost starts at the sum of the master file's
 * absolute costs times this, and grows by kGrowth while a converged node
 * still uses them, up to kLargestFactor: a node that uses them at that
 * cost is taken to have no answer. */
static const double kGrowth = 100.0;
static const double kLargestFactor = 1e4;

int gap_closed(double objective, double bound, int integral) {
  if (integral && ceil(bound - 1e-6) >= objective - 1e-6) return 1;
  return objective - bound <= kClosedGap * fmax(1.0, fabs(objective));
}

int objective_is_integral(const faux_globals* fg, const master_data* md) {
  if (!fg->enforce_sub_integrality || fg->shift != floor(fg->shift)) return 0;
  for (int j = 1; j <= md->cols; j++)
    if (md->c[j] != floor(md->c[j])) return 0;
  return 1;
}

/* Set by root_left_to_search: every block is a knapsack block priced by
 * its program (the nodes then smooth their duals), and the root's column
 * generation is this search's to finish. Tracking windows, whose blocks
 * are paths, keep the search as it was. */
static int knapsack_only = 0;
static int root_in_search = 0;

/* 1 when every block file reads as a knapsack row within the work cap. */
static int every_block_knapsack(const subprob_struct* sub_data, int blocks) {
  for (int s = 0; s < blocks; s++) {
    glp_prob* lp = glp_create_prob();
    std::string why;
    knapsack_block* kb = NULL;
    if (read_lp_file(lp, sub_data[s].infile_name) == 0)
      kb = knapsack_block_recognise(lp, DW_KNAPSACK_MAX_WORK, &why);
    glp_delete_prob(lp);
    if (kb == NULL) return 0;
    knapsack_block_free(kb);
  }
  return 1;
}

int root_left_to_search(subprob_struct* sub_data, faux_globals* fg) {
  static int decided = -1;
  if (decided < 0) {
    knapsack_only = fg->knapsack_pricing && !any_path_block() &&
                    every_block_knapsack(sub_data, fg->num_clients);
    decided = knapsack_only && fg->root_search && fg->branching &&
              fg->enforce_sub_integrality && fg->integerize_flag;
  }
  root_in_search = decided;
  return decided;
}

namespace {

/* A block's variable held within [lo, up] at a node. */
struct branch_fix {
  int block;
  int var; /* 1-based column of the block */
  double lo, up;
};

struct bp_node {
  std::vector<branch_fix> fixes;
  double bound; /* proven lower bound of the node's answers */
  int depth;
  long id;
  /* The linking duals [1..m] of the best bound of the node's parent, where
   * its smoothing starts (empty: at the master's own). The bound there can
   * only be higher at the child, whose points are among the parent's. */
  std::vector<double> centre;
};

/* Best bound first; among equal bounds the deepest (the search dives
 * where nothing tells the nodes apart), then the oldest. */
struct node_order {
  bool operator()(const bp_node* a, const bp_node* b) const {
    if (a->bound != b->bound) return a->bound > b->bound;
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->id > b->id;
  }
};

/* Main's own pricing problem of one block. */
struct bp_block {
  glp_prob* lp = NULL; /* the block's file, read again by main */
  knapsack_block* knapsack = NULL;
  int n = 0;
  std::vector<int> type; /* [1..n], the block's own column bounds */
  std::vector<double> lo, up;
};

/* What the search keeps between nodes. */
struct bp_state {
  subprob_struct* sub_data;
  faux_globals* fg;
  int m;      /* linking rows */
  int blocks; /* n */
  int integral;
  std::vector<bp_block> block;
  /* [1..master cols]: the block of a weight column and the block solution
   * behind it, -1 / NULL for every other column. */
  std::vector<int> col_block;
  std::vector<const double*> col_x;
  /* [0..n-1]: the points of the block's columns, so that none is added
   * twice (at the artificial columns' large costs the duals can make a
   * column that the master has look improving by a rounding error). */
  std::vector<std::set<std::vector<double>>> points;
  std::vector<int> artificials; /* master columns */
  /* The root's basis ([1..rows], [1..root_cols]), which the relaxed answer
   * is rebuilt from when the search ends without an answer. */
  int root_cols;
  std::vector<int> root_row_stat, root_col_stat;
  double artificial_cost;
  double base_cost;
  int next_slot; /* of fg->x, for the next column */
  double incumbent;
  std::vector<int> incumbent_cols;
  long nodes;
  int out_of_time;
  /* The dive from a root whose column generation was stopped before it
   * converged: its steps end after kQuickDivePasses passes with the
   * master's answer as it stands. */
  int quick_dive;
  /* dw_seconds() at which the column generation of a root left to this
   * search (root_in_search) stops for a repair and a dive, as main stops
   * its own under a time limit; 0 when none is due. */
  double root_cut_at;
  glp_smcp smcp;
};

/* ---------------------------------------------------------------------- */
/* Set-up                                                                  */
/* ---------------------------------------------------------------------- */

/* Reads "lambda_<block>_<slot>" in full. */
static int weight_column(const char* name, int* block, int* slot) {
  int end = 0;
  if (name == NULL || sscanf(name, "lambda_%d_%d%n", block, slot, &end) != 2)
    return 0;
  return name[end] == '\0';
}

static long long slots(const faux_globals* fg) {
  return (long long)fg->max_phase1_iterations + fg->max_phase2_iterations + 2;
}

/* Notes every column of master_lp from index first on. */
static void index_columns(bp_state* st, int first) {
  const int cols = glp_get_num_cols(master_lp);
  st->col_block.resize(cols + 1, -1);
  st->col_x.resize(cols + 1, NULL);
  for (int j = first; j <= cols; j++) {
    int s = 0, t = 0;
    st->col_block[j] = -1;
    st->col_x[j] = NULL;
    if (!weight_column(glp_get_col_name(master_lp, j), &s, &t)) continue;
    if (s < 0 || s >= st->blocks || t < 0 || t >= slots(st->fg) ||
        st->fg->x[s][t] == NULL)
      continue;
    st->col_block[j] = s;
    st->col_x[j] = st->fg->x[s][t];
    const int n = st->sub_data[s].num_cols;
    st->points[s].insert(
        std::vector<double>(st->col_x[j] + 1, st->col_x[j] + n + 1));
  }
}

/* Reads block s's file again into main's own problem object, with the
 * workers' cap on columns that have only a lower bound; 0 (message
 * printed) when it cannot be read. */
static int load_block(bp_state* st, int s) {
  bp_block* b = &st->block[s];
  b->lp = glp_create_prob();
  if (read_lp_file(b->lp, st->sub_data[s].infile_name) != 0 ||
      glp_get_num_cols(b->lp) != st->sub_data[s].num_cols) {
    dw_printf(0, "Branch and price: %s cannot be read again.\n",
              st->sub_data[s].infile_name);
    return 0;
  }
  b->n = glp_get_num_cols(b->lp);
  b->type.assign(b->n + 1, GLP_FR);
  b->lo.assign(b->n + 1, 0.0);
  b->up.assign(b->n + 1, 0.0);
  for (int j = 1; j <= b->n; j++) {
    if (glp_get_col_type(b->lp, j) == GLP_LO)
      glp_set_col_bnds(b->lp, j, GLP_DB, glp_get_col_lb(b->lp, j),
                       DW_LOWER_ONLY_UB);
    b->type[j] = glp_get_col_type(b->lp, j);
    b->lo[j] = glp_get_col_lb(b->lp, j);
    b->up[j] = b->type[j] == GLP_FX ? b->lo[j] : glp_get_col_ub(b->lp, j);
  }
  std::string why;
  if (st->fg->knapsack_pricing)
    b->knapsack = knapsack_block_recognise(b->lp, DW_KNAPSACK_MAX_WORK, &why);
  return 1;
}

/* One artificial column per direction of every row, at the cost that
 * makes any use of them dearer than any answer: every node's master then
 * has a solution, and one that still needs them has no answer. */
static void add_artificials(bp_state* st) {
  const int rows = glp_get_num_rows(master_lp);
  char name[dw_line_size];
  for (int r = 1; r <= rows; r++) {
    for (int sign = -1; sign <= 1; sign += 2) {
      const int col = glp_add_cols(master_lp, 1);
      int ind[2] = {0, r};
      double val[2] = {0.0, (double)sign};
      snprintf(name, sizeof name, "bp_artificial_%d_%s", r,
               sign > 0 ? "up" : "down");
      glp_set_col_name(master_lp, col, name);
      glp_set_mat_col(master_lp, col, 1, ind, val);
      glp_set_col_bnds(master_lp, col, GLP_LO, 0.0, 0.0);
      glp_set_obj_coef(master_lp, col, st->artificial_cost);
      st->artificials.push_back(col);
    }
  }
}

static void set_artificial_cost(bp_state* st, double cost) {
  st->artificial_cost = cost;
  for (int col : st->artificials) glp_set_obj_coef(master_lp, col, cost);
}

static void remove_artificials(bp_state* st) {
  std::vector<int> cols(1, 0);
  cols.insert(cols.end(), st->artificials.begin(), st->artificials.end());
  if (cols.size() > 1)
    glp_del_cols(master_lp, (int)cols.size() - 1, cols.data());
  st->artificials.clear();
}

/* ---------------------------------------------------------------------- */
/* Pricing                                                                 */
/* ---------------------------------------------------------------------- */

/* The node's bounds of block s's variables into lo, up ([1..n]). */
static void node_bounds(const bp_state* st, int s,
                        const std::vector<branch_fix>& fixes,
                        std::vector<double>* lo, std::vector<double>* up) {
  const bp_block* b = &st->block[s];
  *lo = b->lo;
  *up = b->up;
  for (const branch_fix& f : fixes) {
    if (f.block != s) continue;
    (*lo)[f.var] = std::max((*lo)[f.var], f.lo);
    (*up)[f.var] = std::min((*up)[f.var], f.up);
  }
}

/* Branch and bound on main's copy of the block at costs d ([0..n]).
 * Returns 1 with x and *value, 0 when the block has no point within the
 * bounds, -1 when the time limit stopped it. */
static int price_by_search(bp_state* st, int s, const std::vector<double>& d,
                           const std::vector<double>& lo,
                           const std::vector<double>& up, double* x,
                           double* value) {
  bp_block* b = &st->block[s];
  glp_prob* lp = b->lp;
  for (int j = 0; j <= b->n; j++) glp_set_obj_coef(lp, j, d[j]);
  for (int j = 1; j <= b->n; j++) {
    int type = b->type[j];
    if (lo[j] != b->lo[j] || up[j] != b->up[j])
      type = lo[j] == up[j] ? GLP_FX : GLP_DB;
    if (lo[j] > up[j]) return 0;
    glp_set_col_bnds(lp, j, type, lo[j], up[j]);
  }
  glp_smcp sp;
  glp_init_smcp(&sp);
  sp.msg_lev = GLP_MSG_OFF;
  sp.tm_lim = dw_time_left_ms(st->fg);
  const int rc = glp_simplex(lp, &sp);
  if (rc == GLP_ETMLIM) return -1;
  if (glp_get_status(lp) == GLP_NOFEAS) return 0;
  if (rc != 0 || glp_get_status(lp) != GLP_OPT) {
    /* Retried from the standard basis, once. */
    glp_std_basis(lp);
    if (glp_simplex(lp, &sp) != 0) return -1;
    if (glp_get_status(lp) == GLP_NOFEAS) return 0;
    if (glp_get_status(lp) != GLP_OPT) return -1;
  }
  for (int j = 1; j <= b->n; j++) glp_set_col_kind(lp, j, GLP_IV);
  glp_iocp ip;
  glp_init_iocp(&ip);
  ip.msg_lev = GLP_MSG_OFF;
  ip.tm_lim = dw_time_left_ms(st->fg);
  const int mip = glp_intopt(lp, &ip);
  const int status = glp_mip_status(lp);
  for (int j = 1; j <= b->n; j++) glp_set_col_kind(lp, j, GLP_CV);
  if (mip == 0 && status == GLP_NOFEAS) return 0;
  if (mip != 0 || status != GLP_OPT) return -1;
  for (int j = 1; j <= b->n; j++) x[j] = glp_mip_col_val(lp, j);
  *value = glp_mip_obj_val(lp);
  return 1;
}

/* The best points of block s at the linking duals pi ([1..m]) within the
 * node's bounds, best first: *points ([1..n] each) and *values, value =
 * (c - D'pi)'x. A knapsack block gives up to kColumnsPerBlock of them (the
 * best of the row's other activities too), every other block its
 * optimum. Returns as price_by_search. */
static const int kColumnsPerBlock = 5;

static int price_block(bp_state* st, int s, const std::vector<double>& pi,
                       const std::vector<branch_fix>& fixes,
                       std::vector<std::vector<double>>* points,
                       std::vector<double>* values) {
  const subprob_struct* sd = &st->sub_data[s];
  bp_block* b = &st->block[s];
  std::vector<double> d(b->n + 1, 0.0);
  for (int j = 1; j <= b->n; j++) d[j] = sd->c[j];
  for (int e = 0; e < sd->D_nnz; e++)
    d[sd->D_col_coords[e] + 1] -= pi[sd->D_row_coords[e] + 1] * sd->D_vals[e];
  std::vector<double> lo, up;
  node_bounds(st, s, fixes, &lo, &up);
  if (b->knapsack != NULL) {
    const int rc =
        knapsack_block_solve_many(b->knapsack, d.data(), lo.data(), up.data(),
                                  kColumnsPerBlock, points, values);
    if (rc >= 0) return rc;
    dw_printf(0,
              "Branch and price: the knapsack program's point of %s does "
              "not have its value; branch and bound prices it from now on.\n",
              sd->infile_name);
    knapsack_block_free(b->knapsack);
    b->knapsack = NULL;
  }
  points->assign(1, std::vector<double>(b->n + 1, 0.0));
  values->assign(1, 0.0);
  return price_by_search(st, s, d, lo, up, (*points)[0].data(), &(*values)[0]);
}

/* Adds block s's point x as a weight column of master_lp. */
static int add_column(bp_state* st, int s, const double* x) {
  const int t = st->next_slot;
  const int col = add_point_column(&st->sub_data[s], st->fg, s, t, x);
  if (col == 0) return 0;
  st->next_slot++;
  st->col_block.push_back(s);
  st->col_x.push_back(st->fg->x[s][t]);
  return 1;
}

/* ---------------------------------------------------------------------- */
/* Nodes                                                                   */
/* ---------------------------------------------------------------------- */

/* 1 when weight column j may be used at a node with these fixes. */
static int column_allowed(const bp_state* st, int j,
                          const std::vector<branch_fix>& fixes) {
  const int s = st->col_block[j];
  for (const branch_fix& f : fixes) {
    if (f.block != s) continue;
    const double v = st->col_x[j][f.var];
    if (v < f.lo - kIntegral || v > f.up + kIntegral) return 0;
  }
  return 1;
}

static void apply_node(bp_state* st, const std::vector<branch_fix>& fixes) {
  const int cols = glp_get_num_cols(master_lp);
  for (int j = 1; j <= cols; j++) {
    if (st->col_block[j] < 0) continue;
    if (column_allowed(st, j, fixes))
      glp_set_col_bnds(master_lp, j, GLP_DB, 0.0, 1.0);
    else
      glp_set_col_bnds(master_lp, j, GLP_FX, 0.0, 0.0);
  }
}

/* first: the node's first solve, after its bounds changed, which leaves
 * the basis dual feasible (the dual simplex starts from there); after new
 * columns the basis stays primal feasible instead. */
static int solve_master(bp_state* st, int first) {
  st->smcp.tm_lim = dw_time_left_ms(st->fg);
  st->smcp.meth = first ? GLP_DUALP : GLP_PRIMAL;
  int rc = glp_simplex(master_lp, &st->smcp);
  if (rc != 0 && rc != GLP_ETMLIM) {
    glp_adv_basis(master_lp, 0);
    rc = glp_simplex(master_lp, &st->smcp);
  }
  return rc == 0 && glp_get_status(master_lp) == GLP_OPT;
}

static double artificial_use(const bp_state* st) {
  double use = 0.0;
  for (int col : st->artificials) use += glp_get_col_prim(master_lp, col);
  return use;
}

/* Column generation passes that one step of a dive may take; a quick
 * dive's steps fix variables after fewer, since its root may be far from
 * converged and every step narrows what the next one prices. */
static const int kDivePasses = 60;
static const int kQuickDivePasses = 20;

/* How a node's column generation ended; NODE_CUT: the root's, left to
 * this search, reached its share of the time limit (root_cut_at). */
enum node_end { NODE_SOLVED, NODE_PRUNED, NODE_EMPTY, NODE_STOPPED, NODE_CUT };

/* Smoothing of the duals between a node's passes: a pass prices at
 * kSmoothing times the duals of the node's best Lagrangian bound so far
 * (its centre) plus 1 - kSmoothing times the master's own. The master's
 * duals jump between the vertices of a degenerate master, and a knapsack
 * block's optimum at such a vertex is seldom the column the master needs;
 * nearer the centre the prices move less, the bound climbs steadily and a
 * node takes a fraction of the passes (--no-node-smoothing). A column
 * counts by its reduced cost at the master's own duals; a smoothed pass
 * that finds none prices again at those, so a node still ends only on a
 * pass at the master's duals without a column, or on its bound. A child's
 * first pass prices at its parent's centre, the root's at the relaxation's
 * duals (relaxation_duals). Only where every block is a knapsack row
 * (knapsack_only): the passes of a tracking window's search stay as they
 * were. */
static const double kSmoothing = 0.9;

struct dual_centre {
  std::vector<double> pi; /* [1..m], empty before the first bound */
  double bound = -DBL_MAX;
};

/* The right-hand side b of every linking row, [1..m], when each is an
 * equation or a one-sided row: L(pi) = pi'b + the blocks' minima at pi
 * then bounds every answer at duals of the master's signs, which a convex
 * combination of two such keeps. Empty otherwise (no smoothing). */
static std::vector<double> linking_rhs(int m) {
  std::vector<double> b(m + 1, 0.0);
  for (int r = 1; r <= m; r++) {
    const int type = glp_get_row_type(master_lp, r);
    if (type == GLP_FX || type == GLP_LO)
      b[r] = glp_get_row_lb(master_lp, r);
    else if (type == GLP_UP)
      b[r] = glp_get_row_ub(master_lp, r);
    else
      return std::vector<double>();
  }
  return b;
}

/* Reduced cost of block s's point x at the linking duals pi and the
 * block's convexity dual mu. */
static double reduced_cost(const bp_state* st, int s,
                           const std::vector<double>& pi, double mu,
                           const std::vector<double>& x) {
  const subprob_struct* sd = &st->sub_data[s];
  double rc = -mu;
  for (int j = 1; j <= sd->num_cols; j++) rc += sd->c[j] * x[j];
  for (int e = 0; e < sd->D_nnz; e++)
    rc -= pi[sd->D_row_coords[e] + 1] * sd->D_vals[e] *
          x[sd->D_col_coords[e] + 1];
  return rc;
}

/* Prices every block at pi and adds, per block, its points whose reduced
 * cost at the master's duals (pi_out, mu) is negative. (*minima)[s] gets
 * block s's minimum at pi. Returns the columns added, -1 when
 * a block has no point at this node, -2 when the time limit stopped a
 * pricing. */
static int price_and_add(bp_state* st, const std::vector<branch_fix>& fixes,
                         const std::vector<double>& pi,
                         const std::vector<double>& pi_out,
                         const std::vector<double>& mu,
                         std::vector<double>* minima) {
  std::vector<std::vector<double>> points;
  std::vector<double> values;
  const int smoothed = &pi != &pi_out;
  int added = 0;
  minima->assign(st->blocks, 0.0);
  for (int s = 0; s < st->blocks; s++) {
    const int rc = price_block(st, s, pi, fixes, &points, &values);
    if (rc == 0) return -1;
    if (rc < 0) return -2;
    (*minima)[s] = values[0];
    const double tolerance = dw_zero_tolerance * fmax(1.0, fabs(mu[s]));
    for (size_t k = 0; k < points.size(); k++) {
      const std::vector<double>& x = points[k];
      const double rc_out =
          smoothed ? reduced_cost(st, s, pi_out, mu[s], x) : values[k] - mu[s];
      /* At the master's duals the points come best first. */
      if (rc_out >= -tolerance) {
        if (smoothed) continue;
        break;
      }
      if (!st->points[s]
               .insert(std::vector<double>(x.begin() + 1, x.end()))
               .second)
        continue;
      if (!add_column(st, s, x.data())) return -2;
      added++;
    }
  }
  return added;
}

/* L(pi) from the blocks' minima at pi. */
static double lagrangian_at(const std::vector<double>& pi,
                            const std::vector<double>& b,
                            const std::vector<double>& minima) {
  double bound = glp_get_obj_coef(master_lp, 0);
  for (double v : minima) bound += v;
  for (size_t r = 1; r < b.size(); r++) bound += pi[r] * b[r];
  return bound;
}

/* A better bound moves the centre to the duals that gave it. */
static void move_centre(dual_centre* centre, const std::vector<double>& pi,
                        double bound) {
  if (bound <= centre->bound) return;
  centre->bound = bound;
  centre->pi = pi;
}

/* One pricing pass: at the smoothed duals when the node has a centre, and
 * at the master's own when that finds no column or there is none. *bound
 * gets the best Lagrangian bound of the pass. Returns as price_and_add. */
static int pricing_pass(bp_state* st, const std::vector<branch_fix>& fixes,
                        dual_centre* centre, double* bound) {
  std::vector<double> pi(st->m + 1, 0.0), mu(st->blocks, 0.0);
  for (int r = 1; r <= st->m; r++) pi[r] = glp_get_row_dual(master_lp, r);
  for (int s = 0; s < st->blocks; s++)
    mu[s] = glp_get_row_dual(master_lp, st->m + 1 + s);
  const std::vector<double> b = st->fg->node_smoothing && knapsack_only
                                    ? linking_rhs(st->m)
                                    : std::vector<double>();
  std::vector<double> minima;
  *bound = -DBL_MAX;
  if (!b.empty() && !centre->pi.empty()) {
    /* A centre without its bound yet (relaxation_duals) is priced as it
     * is. */
    const double a = centre->bound == -DBL_MAX ? 1.0 : kSmoothing;
    std::vector<double> mixed(st->m + 1, 0.0);
    for (int r = 1; r <= st->m; r++)
      mixed[r] = a * centre->pi[r] + (1.0 - a) * pi[r];
    const int added = price_and_add(st, fixes, mixed, pi, mu, &minima);
    if (added < 0) return added;
    *bound = lagrangian_at(mixed, b, minima);
    move_centre(centre, mixed, *bound);
    if (added > 0) return added;
  }
  const int added = price_and_add(st, fixes, pi, pi, mu, &minima);
  if (added < 0) return added;
  /* L at the master's duals: z plus the blocks' negative reduced costs. */
  double at_master = glp_get_obj_val(master_lp);
  for (int s = 0; s < st->blocks; s++)
    if (minima[s] - mu[s] < 0.0) at_master += minima[s] - mu[s];
  if (!b.empty()) {
    at_master = std::max(at_master, lagrangian_at(pi, b, minima));
    move_centre(centre, pi, at_master);
  }
  *bound = std::max(*bound, at_master);
  return added;
}

/* Adds to lp the columns of master_lp that are neither weight columns nor
 * artificial (columns of the master's own, which no block prices), with
 * their costs, bounds and linking entries, so that the relaxation's duals
 * price them as master_lp does: L(pi) is a bound only at duals that leave
 * no such column improving. 0 when one of them has an entry outside the
 * linking rows. */
static int add_master_columns(const bp_state* st, glp_prob* lp,
                              std::vector<int>* ia, std::vector<int>* ja,
                              std::vector<double>* ar) {
  const int cols = glp_get_num_cols(master_lp);
  std::vector<char> artificial(cols + 1, 0);
  for (int col : st->artificials) artificial[col] = 1;
  std::vector<int> ind(glp_get_num_rows(master_lp) + 1);
  std::vector<double> val(ind.size());
  for (int j = 1; j <= cols; j++) {
    if (st->col_block[j] >= 0 || artificial[j]) continue;
    const int len = glp_get_mat_col(master_lp, j, ind.data(), val.data());
    const int col = glp_add_cols(lp, 1);
    glp_set_obj_coef(lp, col, glp_get_obj_coef(master_lp, j));
    glp_set_col_bnds(lp, col, glp_get_col_type(master_lp, j),
                     glp_get_col_lb(master_lp, j),
                     glp_get_col_ub(master_lp, j));
    for (int k = 1; k <= len; k++) {
      if (ind[k] > st->m) return 0;
      ia->push_back(ind[k]);
      ja->push_back(col);
      ar->push_back(val[k]);
    }
  }
  return 1;
}

/* The duals of the linking rows [1..m] in the linear relaxation of the
 * whole problem (the blocks' variables and rows, the linking rows at
 * master_lp's right-hand sides and signs, with its own columns), empty
 * when that has no optimal solution. On knapsack blocks they lie near the
 * Lagrangian optimum: the root's first pass prices there, and its passes
 * smooth towards them until a better bound moves the centre
 * (--no-relaxation-start). */
static std::vector<double> relaxation_duals(
    const bp_state* st, const std::vector<branch_fix>& fixes) {
  glp_prob* lp = glp_create_prob();
  glp_add_rows(lp, st->m);
  for (int r = 1; r <= st->m; r++)
    glp_set_row_bnds(lp, r, glp_get_row_type(master_lp, r),
                     glp_get_row_lb(master_lp, r),
                     glp_get_row_ub(master_lp, r));
  std::vector<int> ia(1, 0), ja(1, 0);
  std::vector<double> ar(1, 0.0);
  if (!add_master_columns(st, lp, &ia, &ja, &ar)) {
    glp_delete_prob(lp);
    return std::vector<double>();
  }
  int offset = glp_get_num_cols(lp);
  for (int s = 0; s < st->blocks; s++) {
    const subprob_struct* sd = &st->sub_data[s];
    const bp_block* b = &st->block[s];
    std::vector<double> lo, up;
    node_bounds(st, s, fixes, &lo, &up);
    glp_add_cols(lp, b->n);
    for (int j = 1; j <= b->n; j++) {
      glp_set_obj_coef(lp, offset + j, sd->c[j]);
      if (lo[j] > up[j]) up[j] = lo[j]; /* priced as empty anyway */
      glp_set_col_bnds(lp, offset + j, lo[j] == up[j] ? GLP_FX : GLP_DB, lo[j],
                       up[j]);
    }
    for (int e = 0; e < sd->D_nnz; e++) {
      ia.push_back(sd->D_row_coords[e] + 1);
      ja.push_back(offset + sd->D_col_coords[e] + 1);
      ar.push_back(sd->D_vals[e]);
    }
    const int rows = glp_get_num_rows(b->lp);
    const int first = glp_add_rows(lp, rows);
    std::vector<int> ind(b->n + 1);
    std::vector<double> val(b->n + 1);
    for (int i = 1; i <= rows; i++) {
      glp_set_row_bnds(lp, first + i - 1, glp_get_row_type(b->lp, i),
                       glp_get_row_lb(b->lp, i), glp_get_row_ub(b->lp, i));
      const int len = glp_get_mat_row(b->lp, i, ind.data(), val.data());
      for (int k = 1; k <= len; k++) {
        ia.push_back(first + i - 1);
        ja.push_back(offset + ind[k]);
        ar.push_back(val[k]);
      }
    }
    offset += b->n;
  }
  glp_load_matrix(lp, (int)ia.size() - 1, ia.data(), ja.data(), ar.data());
  glp_smcp sp;
  glp_init_smcp(&sp);
  sp.msg_lev = GLP_MSG_OFF;
  sp.tm_lim = dw_time_left_ms(st->fg);
  std::vector<double> pi;
  if (glp_simplex(lp, &sp) == 0 && glp_get_status(lp) == GLP_OPT) {
    pi.assign(st->m + 1, 0.0);
    for (int r = 1; r <= st->m; r++) pi[r] = glp_get_row_dual(lp, r);
  }
  glp_delete_prob(lp);
  return pi;
}

/* Column generation at a node until no column improves, the bound prunes
 * it or the time runs out; node->bound becomes the best bound found.
 * in_tree: a node of the search tree, whose bound is what counts (a dive
 * needs the master's optimum instead, to choose its fixings). */
static node_end solve_node(bp_state* st, bp_node* node, int in_tree) {
  apply_node(st, node->fixes);
  set_artificial_cost(st, st->base_cost);
  dual_centre centre;
  if (in_tree && node->fixes.empty() && root_in_search &&
      st->fg->node_smoothing && st->fg->relaxation_start)
    centre.pi = relaxation_duals(st, node->fixes);
  else
    centre.pi = node->centre;
  for (int pass = 0;; pass++) {
    if (dw_time_left(st->fg) <= 0.0) return NODE_STOPPED;
    if (in_tree && st->root_cut_at > 0.0 && dw_seconds() >= st->root_cut_at)
      return NODE_CUT;
    /* A dive that stalls in a degenerate master is given up; a quick
     * dive goes on from the master's answer when it needs no artificial
     * column. */
    if (!in_tree && pass >= (st->quick_dive ? kQuickDivePasses : kDivePasses))
      return st->quick_dive && solve_master(st, 0) &&
                     artificial_use(st) <= dw_zero_tolerance
                 ? NODE_SOLVED
                 : NODE_EMPTY;
    if (!solve_master(st, pass == 0)) {
      if (dw_time_left(st->fg) <= 0.0) return NODE_STOPPED;
      dw_printf(0,
                "Branch and price: the master of node %ld has no optimal "
                "solution (status %d); the node is given up.\n",
                node->id, glp_get_status(master_lp));
      return NODE_EMPTY;
    }
    double bound = -DBL_MAX;
    const int added = pricing_pass(st, node->fixes, &centre, &bound);
    dw_printf(DW_LEVEL_ALL,
              "Branch and price: node %ld, depth %d: master %.12g, bound "
              "%.12g, %d columns added, %.3f s.\n",
              node->id, node->depth, glp_get_obj_val(master_lp), bound, added,
              dw_seconds());
    if (added == -1) return NODE_EMPTY;
    if (added == -2) return NODE_STOPPED;
    node->centre = centre.pi;
    node->bound = std::max(node->bound, bound);
    if (!st->incumbent_cols.empty() &&
        gap_closed(st->incumbent, node->bound, st->integral))
      return NODE_PRUNED;
    /* With integer objectives, once the bound's ceiling is the master's,
     * more columns cannot raise the node's bound: the master's answer as
     * it is serves to branch on. */
    const double z = glp_get_obj_val(master_lp);
    if (added > 0 && !(in_tree && st->integral &&
                       ceil(node->bound - 1e-6) >= ceil(z - 1e-6) &&
                       artificial_use(st) <= dw_zero_tolerance))
      continue;
    if (artificial_use(st) <= dw_zero_tolerance) {
      node->bound = std::max(node->bound, glp_get_obj_val(master_lp));
      return NODE_SOLVED;
    }
    /* A dive gives up where its fixings leave no answer at first sight. */
    if (!in_tree || st->artificial_cost >= st->base_cost * kLargestFactor)
      return NODE_EMPTY;
    set_artificial_cost(st, st->artificial_cost * kGrowth);
  }
}

/* The weight columns with a positive value, per block. */
static std::vector<std::vector<int>> used_columns(const bp_state* st) {
  std::vector<std::vector<int>> used(st->blocks);
  const int cols = glp_get_num_cols(master_lp);
  for (int j = 1; j <= cols; j++)
    if (st->col_block[j] >= 0 &&
        glp_get_col_prim(master_lp, j) > dw_zero_tolerance)
      used[st->col_block[j]].push_back(j);
  return used;
}

/* The values x_1 .. x_n of a block's variables in the master's answer:
 * each used column's point weighted by its value. */
static std::vector<double> variable_sums(const bp_state* st,
                                         const std::vector<int>& used, int n) {
  std::vector<double> sum(n + 1, 0.0);
  for (int j : used) {
    const double w = glp_get_col_prim(master_lp, j);
    for (int v = 1; v <= n; v++) sum[v] += w * st->col_x[j][v];
  }
  return sum;
}

/* The variable to branch on at a solved node: the block variable whose
 * value x_j, summed over the block's columns, is the most fractional (in a
 * dive: the nearest to its ceiling), held at most floor(x_j) in one child
 * and at least ceil(x_j) in the other.
 * When every such sum is integral but a block's columns still differ (a
 * variable with more than two values), one where they differ, split at
 * its smallest value among them. Returns 0 when the node's answer is
 * integral: one point per block. */
static int choose_branch(const bp_state* st, int diving, branch_fix* down,
                         branch_fix* up) {
  const std::vector<std::vector<int>> used = used_columns(st);
  double best = 0.0;
  int found = 0;
  for (int s = 0; s < st->blocks; s++) {
    const int n = st->block[s].n;
    const std::vector<double> sum = variable_sums(st, used[s], n);
    for (int v = 1; v <= n; v++) {
      const double f = sum[v] - floor(sum[v]);
      if (std::min(f, 1.0 - f) <= kIntegral) continue;
      /* A dive goes up on the variable nearest to its ceiling. */
      const double frac = diving ? f : std::min(f, 1.0 - f);
      if (frac <= best) continue;
      best = frac;
      found = 1;
      *down = {s, v, -HUGE_VAL, floor(sum[v])};
      *up = {s, v, ceil(sum[v]), HUGE_VAL};
    }
  }
  if (found) return 1;
  for (int s = 0; s < st->blocks; s++) {
    for (size_t k = 1; k < used[s].size(); k++) {
      const double* a = st->col_x[used[s][0]];
      const double* b = st->col_x[used[s][k]];
      for (int v = 1; v <= st->block[s].n; v++) {
        if (fabs(a[v] - b[v]) <= kIntegral) continue;
        double low = HUGE_VAL;
        for (int j : used[s]) low = std::min(low, st->col_x[j][v]);
        low = floor(low + kIntegral);
        *down = {s, v, -HUGE_VAL, low};
        *up = {s, v, low + 1.0, HUGE_VAL};
        return 1;
      }
    }
  }
  return 0;
}

/* The node's integral answer, one column per block, as the incumbent when
 * it is better. */
static void take_node_answer(bp_state* st) {
  const std::vector<std::vector<int>> used = used_columns(st);
  std::vector<int> chosen;
  double objective = glp_get_obj_coef(master_lp, 0);
  for (int s = 0; s < st->blocks; s++) {
    if (used[s].empty()) return;
    int best = used[s][0];
    for (int j : used[s])
      if (glp_get_col_prim(master_lp, j) > glp_get_col_prim(master_lp, best))
        best = j;
    chosen.push_back(best);
    objective += glp_get_obj_coef(master_lp, best);
  }
  if (!st->incumbent_cols.empty() && objective >= st->incumbent) return;
  st->incumbent = objective;
  st->incumbent_cols = chosen;
  dw_printf(5, "Branch and price: node answer %.12g after %ld nodes.\n",
            objective, st->nodes);
}

/* The integer re-solve of the master over every column found so far, the
 * artificial ones held at 0, for at most the given seconds; a better
 * answer becomes the incumbent. */
static void resolve_columns(bp_state* st, double seconds) {
  const int cols = glp_get_num_cols(master_lp);
  std::vector<int> type(cols + 1);
  std::vector<double> lb(cols + 1), ub(cols + 1);
  for (int j = 1; j <= cols; j++) {
    type[j] = glp_get_col_type(master_lp, j);
    lb[j] = glp_get_col_lb(master_lp, j);
    ub[j] = glp_get_col_ub(master_lp, j);
    if (st->col_block[j] >= 0) glp_set_col_bnds(master_lp, j, GLP_DB, 0, 1);
  }
  for (int col : st->artificials)
    glp_set_col_bnds(master_lp, col, GLP_FX, 0, 0);
  /* The relaxation first, under the time limit, as the search needs it. */
  glp_iocp ip;
  glp_init_iocp(&ip);
  ip.msg_lev = GLP_MSG_OFF;
  ip.mip_gap = 0.0;
  if (!solve_master(st, 1)) {
    for (int j = 1; j <= cols; j++)
      glp_set_col_bnds(master_lp, j, type[j], lb[j], ub[j]);
    return;
  }
  ip.tm_lim =
      (int)std::max(1.0, std::min(seconds, dw_time_left(st->fg)) * 1000.0);
  const int rc = glp_intopt(master_lp, &ip);
  const int status = glp_mip_status(master_lp);
  if ((rc == 0 || rc == GLP_ETMLIM) &&
      (status == GLP_OPT || status == GLP_FEAS)) {
    const double objective = glp_mip_obj_val(master_lp);
    if (st->incumbent_cols.empty() || objective < st->incumbent - 1e-9) {
      std::vector<int> chosen;
      for (int j = 1; j <= cols; j++)
        if (st->col_block[j] >= 0 && glp_mip_col_val(master_lp, j) > 0.5)
          chosen.push_back(j);
      if ((int)chosen.size() == st->blocks) {
        st->incumbent = objective;
        st->incumbent_cols = chosen;
        dw_printf(5,
                  "Branch and price: integer re-solve of %d columns gives "
                  "%.12g after %ld nodes.\n",
                  cols, objective, st->nodes);
      }
    }
  }
  for (int j = 1; j <= cols; j++)
    glp_set_col_bnds(master_lp, j, type[j], lb[j], ub[j]);
}

static void free_blocks(bp_state* st) {
  for (bp_block& b : st->block) {
    if (b.lp) glp_delete_prob(b.lp);
    knapsack_block_free(b.knapsack);
  }
}

static void restore_root(bp_state* st) {
  const int rows = glp_get_num_rows(master_lp);
  const int cols = glp_get_num_cols(master_lp);
  for (int r = 1; r <= rows; r++)
    glp_set_row_stat(master_lp, r, st->root_row_stat[r]);
  for (int j = 1; j <= cols; j++) {
    if (j > st->root_cols) {
      glp_set_col_bnds(master_lp, j, GLP_FX, 0.0, 0.0);
      glp_set_col_stat(master_lp, j, GLP_NS);
    } else {
      glp_set_col_stat(master_lp, j, st->root_col_stat[j]);
    }
  }
  if (glp_warm_up(master_lp) != 0 || !solve_master(st, 0)) {
    glp_adv_basis(master_lp, 0);
    solve_master(st, 0);
  }
}

/* Incumbent columns by name; the weight columns back at 0..1, the
 * artificial columns gone and the root's master solved again, so that
 * master_lp holds the relaxed answer once more. */
static void finish(bp_state* st, double bound, branch_result* result) {
  result->answer.clear();
  for (int j : st->incumbent_cols)
    result->answer.push_back(glp_get_col_name(master_lp, j));
  result->objective = st->incumbent;
  result->bound =
      st->incumbent_cols.empty() ? bound : std::min(bound, st->incumbent);
  result->nodes = st->nodes;
  result->out_of_time = st->out_of_time;
  result->infeasible = st->incumbent_cols.empty() && !st->out_of_time;
  apply_node(st, {});
  remove_artificials(st);
  glp_create_index(master_lp);
  /* Without an answer the relaxed one is written: the root's optimum,
   * from the root's basis with the search's columns held at 0. */
  if (st->incumbent_cols.empty()) restore_root(st);
  signals->current_iteration = st->next_slot;
  free_blocks(st);
}

/* The incumbent given by main, by column name. */
static void take_known_answer(bp_state* st, const branch_result* known) {
  glp_create_index(master_lp);
  std::vector<int> cols;
  for (const std::string& name : known->answer) {
    const int j = glp_find_col(master_lp, name.c_str());
    if (j == 0 || st->col_block[j] < 0) return;
    cols.push_back(j);
  }
  if ((int)cols.size() != st->blocks) return;
  st->incumbent_cols = cols;
  st->incumbent = known->objective;
}

static int set_up(bp_state* st, subprob_struct* sub_data, faux_globals* fg,
                  const branch_result* known) {
  st->sub_data = sub_data;
  st->fg = fg;
  st->m = D->rows;
  st->blocks = fg->num_clients;
  st->integral = objective_is_integral(fg, sub_data[0].md);
  st->block.resize(st->blocks);
  st->points.resize(st->blocks);
  st->nodes = 0;
  st->out_of_time = 0;
  st->quick_dive = 0;
  st->root_cut_at = 0.0;
  st->next_slot = signals->current_iteration;
  glp_init_smcp(&st->smcp);
  st->smcp.msg_lev = GLP_MSG_OFF;
  st->smcp.presolve = GLP_OFF;
  for (int s = 0; s < st->blocks; s++)
    if (!load_block(st, s)) {
      free_blocks(st);
      return 0;
    }
  double total = 0.0;
  for (int j = 1; j <= sub_data[0].md->cols; j++)
    total += fabs(sub_data[0].md->c[j]);
  st->base_cost = 1.0 + total;
  st->artificial_cost = st->base_cost;
  index_columns(st, 1);
  take_known_answer(st, known);
  st->root_cols = glp_get_num_cols(master_lp);
  const int rows = glp_get_num_rows(master_lp);
  st->root_row_stat.assign(rows + 1, 0);
  st->root_col_stat.assign(st->root_cols + 1, 0);
  for (int r = 1; r <= rows; r++)
    st->root_row_stat[r] = glp_get_row_stat(master_lp, r);
  for (int j = 1; j <= st->root_cols; j++)
    st->root_col_stat[j] = glp_get_col_stat(master_lp, j);
  add_artificials(st);
  index_columns(st,
                glp_get_num_cols(master_lp) - (int)st->artificials.size() + 1);
  return 1;
}

/* Nodes 1, 2, 4, 8, ... and every 64th get an integer re-solve of the
 * columns: often at first, when each one adds many columns, and then at a
 * steady rate. */
static int resolve_due(long nodes) {
  return (nodes & (nodes - 1)) == 0 || nodes % 64 == 0;
}

/* The block variables of the master's answer, summed over each block's
 * columns, that are fractional: (block, variable, value). */
struct fractional_var {
  int block, var;
  double value;
};

static std::vector<fractional_var> fractional_vars(const bp_state* st) {
  const std::vector<std::vector<int>> used = used_columns(st);
  std::vector<fractional_var> out;
  for (int s = 0; s < st->blocks; s++) {
    const int n = st->block[s].n;
    const std::vector<double> sum = variable_sums(st, used[s], n);
    for (int v = 1; v <= n; v++) {
      const double f = sum[v] - floor(sum[v]);
      if (std::min(f, 1.0 - f) > kIntegral) out.push_back({s, v, sum[v]});
    }
  }
  return out;
}

/* A search for an answer below a node, outside the tree: column generation
 * with every fractional variable above kDiveFix held at its ceiling (the
 * one nearest to its ceiling when none is), again and again, until the
 * answer is integral or there is none. Its columns join the pool; the
 * tree's nodes and bounds stay as they were. */
static const double kDiveFix = 0.6;
static const int kDiveSteps = 100;

static void dive_for_answer(bp_state* st, const bp_node& from) {
  bp_node node = {from.fixes, from.bound, from.depth, 0, from.centre};
  for (int step = 0; step < kDiveSteps; step++) {
    const node_end end = solve_node(st, &node, 0);
    if (end != NODE_SOLVED) return;
    const std::vector<fractional_var> frac = fractional_vars(st);
    if (frac.empty()) {
      branch_fix down, up;
      if (!choose_branch(st, 0, &down, &up)) take_node_answer(st);
      return;
    }
    const fractional_var* nearest = &frac[0];
    int fixed = 0;
    for (const fractional_var& f : frac) {
      if (f.value - floor(f.value) > nearest->value - floor(nearest->value))
        nearest = &f;
      if (f.value - floor(f.value) >= kDiveFix) {
        node.fixes.push_back({f.block, f.var, ceil(f.value), HUGE_VAL});
        fixed++;
      }
    }
    if (fixed == 0)
      node.fixes.push_back(
          {nearest->block, nearest->var, ceil(nearest->value), HUGE_VAL});
  }
}

/* The block variables of the master's answer as it stands, by master
 * file column: the guide of a repair. */
static std::vector<double> master_guide(const bp_state* st) {
  std::vector<double> guide(glp_get_num_cols(original_master_lp) + 1, 0.0);
  const std::vector<std::vector<int>> used = used_columns(st);
  for (int s = 0; s < st->blocks; s++) {
    const subprob_struct* sd = &st->sub_data[s];
    for (int j : used[s]) {
      const double w = glp_get_col_prim(master_lp, j);
      for (int v = 1; v <= sd->num_cols; v++)
        guide[sd->col_translate[v]] += w * st->col_x[j][v];
    }
  }
  return guide;
}

/* The answer of one point per block as the incumbent when it is better;
 * its points join the pool as columns. 0 when it is not taken. */
static int install_answer(bp_state* st,
                          const std::vector<std::vector<double>>& points,
                          double objective) {
  if (!st->incumbent_cols.empty() && objective >= st->incumbent - 1e-9)
    return 0;
  std::vector<int> chosen;
  for (int s = 0; s < st->blocks; s++) {
    if (!add_column(st, s, points[s].data())) return 0;
    chosen.push_back(glp_get_num_cols(master_lp));
    st->points[s].insert(
        std::vector<double>(points[s].begin() + 1, points[s].end()));
  }
  st->incumbent = objective;
  st->incumbent_cols = chosen;
  return 1;
}

/* The repair of a fractional answer (repair_master_answer) as the
 * incumbent when it is better. */
static void repair_for_answer(bp_state* st, const std::vector<double>& guide,
                              double seconds) {
  if (!st->fg->repair || guide.empty()) return;
  std::vector<std::vector<double>> points;
  double objective = 0.0;
  if (!repair_master_answer(st->sub_data, st->fg, guide, seconds, &points,
                            &objective) ||
      !install_answer(st, points, objective))
    return;
  dw_printf(5, "Branch and price: repaired answer %.12g after %ld nodes.\n",
            objective, st->nodes);
}

/* Searches near the incumbent two blocks at a time
 * (improve_by_block_pairs); a better answer becomes the incumbent. Not
 * where blocks are paths: their problem over the blocks' own variables is
 * the whole tracking window, far too large for a MIP of two of them. */
static void search_near_incumbent(bp_state* st, double seconds) {
  if (!st->fg->repair || any_path_block() ||
      (int)st->incumbent_cols.size() != st->blocks)
    return;
  std::vector<std::vector<double>> points(st->blocks);
  for (int j : st->incumbent_cols) {
    const int s = st->col_block[j];
    if (s < 0 || !points[s].empty()) return;
    points[s].assign(st->col_x[j], st->col_x[j] + st->sub_data[s].num_cols + 1);
    points[s][0] = 0.0;
  }
  double objective = st->incumbent;
  if (!improve_by_block_pairs(st->sub_data, st->fg, seconds, &points,
                              &objective))
    return;
  if (!install_answer(st, points, objective)) return;
  dw_printf(5, "Branch and price: a search near the answer found %.12g.\n",
            objective);
}

/* Under a time limit, a root stopped before it converged is repaired
 * first, and a converged one after its dive, each within this share of
 * the limit; a search that has no answer when this share is left
 * repairs the root's answer. */
static const double kRepairReserve = 0.1;
/* The repair of a root solved here, without a time limit. */
static const double kRepairSecondsUnlimited = 1.0;
/* The share of the time limit that a root left to this search may take
 * before it is repaired and dived from, as main's own root. */
static const double kRootShare = 0.6;

/* The integer re-solve's seconds: a hundredth of the time limit, at least
 * kLeastResolve; once a root solved here has an answer, kLeastResolve: on
 * knapsack problems the repair and the nodes find the answers, and a
 * re-solve that runs to its limit only delays them. */
static const double kLeastResolve = 0.1;

static double resolve_seconds(const bp_state& st, const faux_globals* fg) {
  if (root_in_search && !st.incumbent_cols.empty()) return kLeastResolve;
  return std::max(kLeastResolve, 0.01 * fg->time_limit);
}

/* Whether the node picked by its bound starts a dive: a chain of nodes,
 * each the up child of the one before, down to a node with an integer
 * answer or none; the down children wait with the open nodes. Without an
 * answer every pick dives, as a search for one; with one, every 8th pick,
 * to find better ones where the bound alone would not look. */
static int dive_due(const bp_state& st, long picks) {
  return st.incumbent_cols.empty() || picks % 8 == 0;
}

}  // namespace

int branch_and_price(subprob_struct* sub_data, faux_globals* fg,
                     double root_bound, branch_result* result) {
  bp_state st;
  root_left_to_search(sub_data, fg); /* decides knapsack_only */
  if (!set_up(&st, sub_data, fg, result)) return 0;
  std::priority_queue<bp_node*, std::vector<bp_node*>, node_order> open;
  long next_id = 1;
  long picks = 0; /* nodes taken from the open ones by their bound */
  open.push(new bp_node{{}, root_bound, 0, next_id++, {}});
  bp_node* dive = NULL; /* the next node of a dive, taken before the rest */
  double stopped_bound = HUGE_VAL; /* of a node the time limit cut short */
  /* A root stopped before it converged first dives for an answer: its
   * own column generation may take the rest of the time. */
  std::vector<double> root_guide = master_guide(&st);
  int repaired = 0; /* the late repair, when little time is left */
  /* The repair of a root solved here gave an answer: the root's dive is
   * left out, as the nodes search from that answer anyway. */
  int repaired_root = 0;
  /* The incumbent last searched around (search_near_incumbent). */
  double searched_near = HUGE_VAL;
  if (root_in_search && !phase2_converged && fg->early_search &&
      fg->time_limit > 0.0)
    st.root_cut_at = kRootShare * fg->time_limit;
  if (!phase2_converged && !root_in_search && st.incumbent_cols.empty()) {
    if (fg->time_limit > 0.0)
      repair_for_answer(&st, root_guide, kRepairReserve * fg->time_limit);
    st.quick_dive = 1;
    dive_for_answer(&st, bp_node{{}, root_bound, 0, 0, {}});
    st.quick_dive = 0;
    dw_printf(5, "Branch and price: the dive from the root ends, %.3f s.\n",
              dw_seconds());
  }
  while (dive != NULL || !open.empty()) {
    bp_node* node = dive;
    if (node == NULL) node = open.top();
    if (!st.incumbent_cols.empty() &&
        gap_closed(st.incumbent, node->bound, st.integral)) {
      if (node == dive)
        dive = NULL;
      else
        open.pop();
      delete node;
      continue;
    }
    if (dw_time_left(fg) <= 0.0) {
      st.out_of_time = 1;
      break;
    }
    /* Under a time limit every new answer is searched around once (to
     * the end, as the search goes on from each better one): on problems
     * the bound closes slowly, the nodes alone improve little in the time
     * given. */
    if (!st.incumbent_cols.empty() && st.incumbent < searched_near &&
        fg->time_limit > 0.0 &&
        dw_time_left(fg) > 2 * kRepairReserve * fg->time_limit) {
      search_near_incumbent(&st, kRepairReserve * fg->time_limit);
      searched_near = st.incumbent;
      continue;
    }
    if (st.incumbent_cols.empty() && !repaired && fg->time_limit > 0.0 &&
        dw_time_left(fg) <= kRepairReserve * fg->time_limit) {
      repair_for_answer(&st, root_guide, dw_time_left(fg));
      repaired = 1;
      continue;
    }
    const int diving = node == dive || dive_due(st, picks);
    if (node == dive)
      dive = NULL;
    else {
      open.pop();
      picks++;
    }
    st.nodes++;
    const node_end end = solve_node(&st, node, 1);
    st.root_cut_at = 0.0; /* only the root's first solve is cut */
    if (end == NODE_SOLVED && st.nodes == 1) root_guide = master_guide(&st);
    if (end == NODE_CUT) {
      /* As after a root that main stopped: a repair and a quick dive for
       * an answer, then the root's column generation goes on. */
      root_guide = master_guide(&st);
      if (st.incumbent_cols.empty())
        repair_for_answer(&st, root_guide, kRepairReserve * fg->time_limit);
      st.quick_dive = 1;
      dive_for_answer(&st, *node);
      st.quick_dive = 0;
      open.push(node);
      continue;
    }
    /* A root solved here is repaired before its dive, with or without a
     * time limit: a knapsack root's repair takes milliseconds, and its
     * answer prunes the dive's steps and the nodes. */
    if (end == NODE_SOLVED && st.nodes == 1 && root_in_search &&
        st.incumbent_cols.empty()) {
      repair_for_answer(&st, root_guide,
                        fg->time_limit > 0.0 ? kRepairReserve * fg->time_limit
                                             : kRepairSecondsUnlimited);
      repaired_root = !st.incumbent_cols.empty();
    }
    if (end == NODE_STOPPED) {
      st.out_of_time = 1;
      stopped_bound = node->bound;
      delete node;
      break;
    }
    branch_fix down, up;
    if (end == NODE_SOLVED) {
      if (!choose_branch(&st, diving, &down, &up)) {
        take_node_answer(&st);
      } else {
        bp_node* children[2];
        for (int k = 0; k < 2; k++) {
          children[k] = new bp_node{node->fixes, node->bound, node->depth + 1,
                                    next_id++, node->centre};
          children[k]->fixes.push_back(k == 0 ? down : up);
        }
        open.push(children[0]);
        if (diving)
          dive = children[1];
        else
          open.push(children[1]);
      }
    }
    /* The root, and every 32nd pick, search for a better answer. */
    if (end == NODE_SOLVED && node != NULL &&
        ((st.nodes == 1 && !(root_in_search && repaired_root)) ||
         picks % 32 == 0))
      dive_for_answer(&st, *node);
    /* Under a time limit a root that the dive left without an answer is
     * repaired at once: an answer early prunes the search. */
    if (end == NODE_SOLVED && st.nodes == 1 && st.incumbent_cols.empty() &&
        fg->time_limit > 0.0)
      repair_for_answer(&st, root_guide, kRepairReserve * fg->time_limit);
    if (st.nodes > 1 && resolve_due(st.nodes) && end != NODE_EMPTY)
      resolve_columns(&st, resolve_seconds(st, fg));
    delete node;
  }
  if (dive != NULL) open.push(dive);
  double bound = stopped_bound;
  while (!open.empty()) {
    bound = std::min(bound, open.top()->bound);
    delete open.top();
    open.pop();
  }
  if (!st.out_of_time && bound == HUGE_VAL) bound = st.incumbent;
  finish(&st, bound, result);
  return 1;
}
