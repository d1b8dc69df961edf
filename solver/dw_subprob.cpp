#include "dw_subprob.h"

#include <float.h>
#include <glpk.h>
#include <math.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "dw_blas.h"
#include "dw_blockfiles.h"
#include "dw_compact.h"
#include "dw_constants.h"
#include "dw_knapsack.h"
#include "dw_pathdp.h"
#include "dw_support.h"

int worker_setup_failures = 0;
std::vector<double>* block_keys = NULL;
int* column_owner = NULL;
std::vector<int>* capped_columns = NULL;
int* block_leader = NULL;
int blocks_aggregated = 0;
/* block_rank[s]: how many members of the group of s have a smaller number
 * (0 at the leader). */
static int* block_rank = NULL;
/* The exit status that the failed workers ask for: DW_EXIT_INPUT, or
 * DW_EXIT_NO_ANSWER when a subproblem has no feasible solution at all;
 * service_queue_mutex. */
static int failure_status = DW_EXIT_INPUT;
char*** saved_col_names = NULL;
int run_abandoned = 0;

/* A worker's private vectors, allocated at set-up, kept for the whole run so
 * that no pricing step allocates. */
typedef struct worker_scratch {
  glp_iocp bnb_params;
  double* solution;   /* [1..num_cols], becomes current_solution */
  double* zero_costs; /* [0..num_cols], the Phase I costs */
  double* d;          /* [0..num_cols], priced costs */
  double* y;          /* max(D->rows, num_cols) entries */
  int* col_ind;       /* [1..md->rows], one master column */
  double* col_val;
  path_block* paths; /* the block's dynamic program; NULL: branch and bound */
  knapsack_block* knapsack; /* or its knapsack program, when not a path */
  int paths_known; /* the block was looked at for either (block_paths) */
  double* path_x;  /* [1..num_cols], the latest point of either program */
  int path_solved; /* the latest solve step was one of the programs' */
  /* By how much the latest exact pricing's optimum priced below the
   * group's largest convexity dual (descend_first) */
  double exact_margin;
} worker_scratch;

/* The latest pricing solution of a group's leader, for its members. */
typedef struct shared_pricing {
  pthread_mutex_t mutex;
  pthread_cond_t cv;
  long long pass; /* pass of the solution below; -1 before the first */
  int phase_one;  /* the costs it was priced with */
  std::vector<double> solution; /* [1..num_cols] */
  double obj;
  int status;
  int priced_early;
  /* The other integer solutions its branch and bound found on the way, best
   * first, with their pricing objectives. */
  std::vector<std::vector<double>> runners_up;
  std::vector<double> runner_up_obj;
  int members; /* the group's size */
  /* The pass in which the group's last member priced at the master's own
   * duals, and its pricing value there; written by that member. */
  long long own_pass;
  double own_obj;
  double obj_bound;
  /* The largest convexity dual among the members for the pass being
   * priced: a column that does not price below it helps no member.
   * Written by main before each release. */
  double member_r;
} shared_pricing;

static shared_pricing* shared = NULL; /* [0..n-1], used at the leaders */

/* The blocks that price for themselves or for a group (n before the
 * grouping); written by main before a release, read by the workers. */
static int pricing_leaders = 1;

/* A pass priced at smoothed duals judges its columns at the master's own,
 * and the path that is best there is often none of those that the smoothed
 * prices give. The last member of a group of path blocks seldom gets a
 * disjoint path that still improves (on a tracking window, the persons
 * that the scene lacks have nothing left to take), and then offers a copy
 * of the optimum, which gives the master nothing. So in such a pass it
 * prices at the master's own duals while its leader prices, and offers
 * that path in place of the copy. own_duals: those duals, [1..D->rows]
 * for the linking rows and [D->rows + 1 + s] for the convexity row of
 * subproblem s, empty in every other pass; written by main before a
 * release, read by the workers. */
static std::vector<double> own_duals;

/* A pass in which a path block that the exact program prices tries the
 * descent first (set_descent_first); written by main before a release,
 * read by the workers. */
static int descent_first = 0;
/* Set by a worker that recognises a path block; see any_path_block. */
static std::atomic<int> path_blocks_seen(0);

/* A worker's state for its branch and bound callback. solutions: the
 * integer solutions that a leader's search finds on its way to the optimum,
 * in the order found (the best last); the leader of a group of k blocks
 * keeps the latest k, which its members can offer. */
typedef struct search_watch {
  int wanted;
  std::vector<std::vector<double>> solutions; /* [1..num_cols] each */
  std::vector<double> obj;
  /* A proven lower bound on the search's optimum, kept only when a time
   * limit may stop the search (finding the best open node takes a scan). */
  int track_bound;
  double bound;
  int degree_branching; /* the search branches with branch_on_degree */
} search_watch;

static thread_local search_watch watch;

/* Leaves the points of an exact pricer as branch and bound's search would:
 * the runners-up, worst first, then the optimum last. */
static void keep_points(const std::vector<std::vector<double>>& chain,
                        const std::vector<double>& chain_obj,
                        const std::vector<double>& optimum, double obj) {
  for (int k = (int)chain.size() - 1; k >= 0; k--) {
    watch.solutions.push_back(chain[k]);
    watch.obj.push_back(chain_obj[k]);
  }
  watch.solutions.push_back(optimum);
  watch.obj.push_back(obj);
}

/* The best bound of the open nodes: what the block's pricing optimum is
 * known to be at least, should the search be stopped before its end. */
static void note_bound(glp_tree* tree, search_watch* p) {
  const int best = glp_ios_best_node(tree);
  if (best != 0) p->bound = std::max(p->bound, glp_ios_node_bound(tree, best));
}

/* Branching on the fractional variable that is in the most rows: fixing a
 * variable that many rows tie to others settles most of the problem (on a
 * tracking window, a detection settles the products built on it, which
 * then follow without branching); among equals, the most fractional. The
 * degrees of the worker's problem are counted once. */
static thread_local std::vector<int> column_rows;

static void branch_on_degree(glp_tree* tree) {
  glp_prob* lp = glp_ios_get_prob(tree);
  const int n = glp_get_num_cols(lp);
  if ((int)column_rows.size() != n + 1) {
    column_rows.assign(n + 1, 0);
    for (int j = 1; j <= n; j++)
      column_rows[j] = glp_get_mat_col(lp, j, NULL, NULL);
  }
  int best = 0;
  double best_frac = 0.0;
  for (int j = 1; j <= n; j++) {
    if (!glp_ios_can_branch(tree, j)) continue;
    const double v = glp_get_col_prim(lp, j);
    const double frac = std::min(v - floor(v), ceil(v) - v);
    if (best == 0 || column_rows[j] > column_rows[best] ||
        (column_rows[j] == column_rows[best] && frac > best_frac)) {
      best = j;
      best_frac = frac;
    }
  }
  if (best != 0) glp_ios_branch_upon(tree, best, GLP_NO_BRNCH);
}

/* Keeps the new incumbent, and only the latest p->wanted of them. */
static void keep_incumbent(glp_tree* tree, search_watch* p) {
  glp_prob* lp = glp_ios_get_prob(tree);
  const int n = glp_get_num_cols(lp);
  std::vector<double> x(n + 1, 0.0);
  for (int j = 1; j <= n; j++) x[j] = glp_mip_col_val(lp, j);
  p->solutions.push_back(std::move(x));
  p->obj.push_back(glp_mip_obj_val(lp));
  if ((int)p->solutions.size() > p->wanted) {
    p->solutions.erase(p->solutions.begin());
    p->obj.erase(p->obj.begin());
  }
}

/* The worker's branch and bound callback: its own branching, the bound
 * of the open nodes, and the integer solutions on the way. */
static void watch_search(glp_tree* tree, void* info) {
  search_watch* p = (search_watch*)info;
  switch (glp_ios_reason(tree)) {
    case GLP_IBRANCH:
      if (p->degree_branching) branch_on_degree(tree);
      break;
    case GLP_ISELECT:
      if (p->track_bound) note_bound(tree, p);
      break;
    case GLP_IBINGO:
      if (p->wanted > 1) keep_incumbent(tree, p);
      break;
    default:
      break;
  }
}

/* The CPUs this process may run on (taskset), counted once. */
static int usable_cpus(void) {
  static const int cpus = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
  }();
  return cpus;
}

/* A path block's point at the given costs: the exact program's optimum,
 * or, on a block too large for it, the descent's point. Returns as
 * path_block_solve does. */
static int price_paths(const path_block* pb, const double* cost, double* x,
                       double* obj, double seconds) {
  return path_block_exact(pb) ? path_block_solve(pb, cost, x, obj, seconds)
                              : path_block_descend(pb, cost, x, obj, seconds);
}

/* For the members of a leader's group: copies of its column give the
 * master nothing new, and the persons of a window take disjoint paths, so
 * the k-th member's column is the best one (by_descent: a good one) that
 * uses no node of the optimum or of the k - 1 columns before it. They are
 * kept where a search's incumbents go (worst first, the optimum last), so
 * that the members offer them as they offer runner-ups. */
static void find_disjoint_paths(const faux_globals* fg, worker_scratch* ws,
                                std::vector<double>* cost, double obj, int me,
                                int by_descent) {
  const int members = shared[me].members;
  pthread_mutex_lock(&shared[me].mutex);
  const double member_r = shared[me].member_r;
  pthread_mutex_unlock(&shared[me].mutex);
  const int n = (int)cost->size() - 1;
  std::vector<double> x(ws->path_x, ws->path_x + n + 1);
  x[0] = 0.0;
  const std::vector<double> optimum = x;
  std::vector<std::vector<double>> chain;
  std::vector<double> chain_obj;
  for (int k = 1; k < members; k++) {
    path_block_ban(ws->paths, x.data(), cost->data());
    double o = 0.0;
    /* A path that improves for no member ends the chain, so the exact
     * program looks only below the largest convexity dual. */
    const int rc = by_descent || !path_block_exact(ws->paths)
                       ? path_block_descend(ws->paths, cost->data(), x.data(),
                                            &o, dw_time_left(fg))
                       : path_block_solve_below(ws->paths, cost->data(),
                                                x.data(), &o, dw_time_left(fg),
                                                member_r - dw_zero_tolerance);
    if (rc != 1) break;
    if (std::none_of(x.begin() + 1, x.end(), [](double v) { return v > 0.5; }))
      break; /* only the empty path is left */
    /* Each path is at best as good as the one before it (for the
     * descent's points, most likely so), so once one improves for no
     * member, none after it will. */
    if (member_r - o <= dw_zero_tolerance) break;
    chain.push_back(x);
    chain_obj.push_back(o);
  }
  keep_points(chain, chain_obj, optimum, obj);
}

/* The largest convexity dual of the group that s leads (its own r when it
 * prices alone): a column that prices below it improves for some block. */
static double group_r(const subprob_struct* data) {
  const int me = data->my_id;
  if (shared == NULL || block_leader[me] != me || shared[me].members < 2)
    return data->r;
  pthread_mutex_lock(&shared[me].mutex);
  const double r = std::max(data->r, shared[me].member_r);
  pthread_mutex_unlock(&shared[me].mutex);
  return r;
}

/* In a pass that main lets start by descent: the descent's point as the
 * pass's pricing when it prices below the group's largest convexity dual
 * by at least as much as the latest exact optimum did (its members then
 * take disjoint paths by descent too); 0 otherwise, and the exact program
 * prices. On a tracking window a descent costs a small part of an exact
 * sweep, but its paths are worse columns: taking every descent path that
 * improves at all took more passes than it saved, and only those that
 * keep up with the exact program pay. Near the optimum the descent seldom
 * does, and those passes are exact and give the bound. A point so found
 * proves nothing (obj_bound -DBL_MAX). */
static int descend_first(subprob_struct* data, worker_scratch* ws,
                         std::vector<double>* cost) {
  if (!descent_first || data->phase_one || !path_block_exact(ws->paths))
    return 0;
  double obj = 0.0;
  if (path_block_descend(ws->paths, cost->data(), ws->path_x, &obj,
                         dw_time_left(data->globals)) != 1 ||
      group_r(data) - obj <= std::max(dw_zero_tolerance, ws->exact_margin))
    return 0;
  ws->path_solved = 1;
  watch.solutions.clear();
  watch.obj.clear();
  data->obj = obj;
  data->obj_bound = -DBL_MAX;
  dw_printf(DW_LEVEL_VERBOSE,
            "Thread %d: prices by descent this pass (%.6g below the "
            "convexity dual).\n",
            data->my_id, group_r(data) - obj);
  const int me = data->my_id;
  if (shared != NULL && block_leader[me] == me && shared[me].members > 1)
    find_disjoint_paths(data->globals, ws, cost, obj, me, 1);
  return 1;
}

/* A path block's solve step, exact and in one sweep over its layers; 0
 * should the point found disagree with the program's value (a fault),
 * after which the block is priced by branch and bound for good. A sweep
 * that the time limit stops leaves no column and no bound. A block priced
 * by the descent gives a column but no bound (obj_bound -DBL_MAX), and so
 * no pass that prices it proves the master optimal. */
static int solve_by_paths(subprob_struct* data, worker_scratch* ws) {
  const int n = glp_get_num_cols(data->lp);
  std::vector<double> cost(n + 1);
  for (int j = 0; j <= n; j++) cost[j] = glp_get_obj_coef(data->lp, j);
  if (descend_first(data, ws, &cost)) return 1;
  double obj = 0.0;
  /* The CPUs that the other leaders leave free may share the sweeps; the
   * members of a group wait for their leader meanwhile. */
  path_block_set_threads(ws->paths,
                         usable_cpus() / std::max(1, pricing_leaders),
                         DW_PATH_THREADED_WORK);
  const int rc = price_paths(ws->paths, cost.data(), ws->path_x, &obj,
                             dw_time_left(data->globals));
  if (rc == 0) {
    dw_printf(0,
              "Thread %d: the dynamic program's point does not have its "
              "value; branch and bound prices this subproblem from now on.\n",
              data->my_id);
    path_block_free(ws->paths);
    ws->paths = NULL;
    return 0;
  }
  ws->path_solved = 1;
  watch.solutions.clear();
  watch.obj.clear();
  if (rc < 0) {
    data->priced_early = DW_PRICED_NONE;
    data->obj_bound = -DBL_MAX;
    return 1;
  }
  data->obj = obj;
  data->obj_bound = path_block_exact(ws->paths) ? obj : -DBL_MAX;
  ws->exact_margin = group_r(data) - obj;
  const int me = data->my_id;
  if (shared != NULL && block_leader[me] == me && shared[me].members > 1)
    find_disjoint_paths(data->globals, ws, &cost, obj, me, 0);
  return 1;
}

/* Tells whether the block is a knapsack block, once it is known to be no
 * path block (not_path says why). */
static void recognise_knapsack(subprob_struct* data, worker_scratch* ws,
                               const std::string& not_path) {
  std::string why = "--no-knapsack-pricing was given";
  if (data->globals->knapsack_pricing)
    ws->knapsack =
        knapsack_block_recognise(data->lp, DW_KNAPSACK_MAX_WORK, &why);
  if (ws->knapsack == NULL) {
    dw_printf(DW_LEVEL_VERBOSE,
              "Thread %d: prices by branch and bound: %s; %s.\n", data->my_id,
              not_path.c_str(), why.c_str());
    return;
  }
  ws->path_x = (double*)dw_alloc(glp_get_num_cols(data->lp) + 1, sizeof(double),
                                 "the knapsack pricing's point");
  dw_printf(DW_LEVEL_VERBOSE,
            "Thread %d: prices by dynamic programming over its knapsack row "
            "(%.3g cells a solve).\n",
            data->my_id, knapsack_block_work(ws->knapsack));
}

/* Tells whether the block is a path block. Only integer pricing can use
 * the program: its optimum is integral. */
static void recognise_paths(subprob_struct* data, worker_scratch* ws) {
  std::string why = "--no-path-pricing was given";
  bool out_of_memory = false;
  if (data->globals->path_pricing)
    ws->paths =
        path_block_recognise(data->lp, data->globals->path_max_work,
                             DW_PATH_MAX_BYTES, &why, true, &out_of_memory);
  if (out_of_memory)
    dw_printf(0, "Thread %d: priced by branch and bound: %s.\n", data->my_id,
              why.c_str());
  if (ws->paths != NULL && !path_block_exact(ws->paths)) {
    /* Branch and bound finds no column at all on such a block in any time
     * that a run has; a good path, without a bound, is worth far more. */
    dw_printf(0,
              "Thread %d: too large for exact path pricing (%s); priced by "
              "descent over its cameras, which proves no bound.\n",
              data->my_id, why.c_str());
  }
  if (ws->paths == NULL) {
    recognise_knapsack(data, ws, why);
    return;
  }
  path_blocks_seen.store(1);
  ws->path_x = (double*)dw_alloc(glp_get_num_cols(data->lp) + 1, sizeof(double),
                                 "the path pricing's point");
  path_block_set_descent(ws->paths, data->globals->descent_rounds,
                         data->globals->descent_orders, 0);
  if (path_block_exact(ws->paths))
    dw_printf(DW_LEVEL_VERBOSE,
              "Thread %d: prices by dynamic programming (%.3g steps a "
              "solve).\n",
              data->my_id, path_block_work(ws->paths));
}

/* The block's dynamic program, made when the block is first priced: a
 * member of a group of identical blocks that never prices on its own needs
 * none, and making one took about as long as reading the block's file. */
static path_block* block_paths(subprob_struct* data, worker_scratch* ws) {
  if (!ws->paths_known && data->globals->enforce_sub_integrality &&
      block_file_complete(data->my_id, data->infile_name, data->lp))
    recognise_paths(data, ws);
  ws->paths_known = 1;
  return ws->paths;
}

/* The bounds of the worker's columns, [1..n], as the knapsack program
 * takes them. */
static void column_bounds(glp_prob* lp, std::vector<double>* lo,
                          std::vector<double>* up) {
  const int n = glp_get_num_cols(lp);
  lo->assign(n + 1, 0.0);
  up->assign(n + 1, 0.0);
  for (int j = 1; j <= n; j++) {
    (*lo)[j] = glp_get_col_lb(lp, j);
    (*up)[j] =
        glp_get_col_type(lp, j) == GLP_FX ? (*lo)[j] : glp_get_col_ub(lp, j);
  }
}

/* For the members of a leader's group of knapsack blocks, as for path
 * blocks: the k-th member's column is the best one that takes no item of
 * the optimum or of the k - 1 columns before it (the master's rows most
 * often let an item go to one block only), kept where a search's
 * incumbents go, worst first and the optimum last. */
static void find_disjoint_knapsacks(worker_scratch* ws,
                                    const std::vector<double>& cost,
                                    std::vector<double> lo,
                                    std::vector<double> up, double obj,
                                    int me) {
  const int members = shared[me].members;
  pthread_mutex_lock(&shared[me].mutex);
  const double member_r = shared[me].member_r;
  pthread_mutex_unlock(&shared[me].mutex);
  const int n = (int)cost.size() - 1;
  std::vector<double> x(ws->path_x, ws->path_x + n + 1);
  x[0] = 0.0;
  const std::vector<double> optimum = x;
  std::vector<std::vector<double>> chain;
  std::vector<double> chain_obj;
  for (int k = 1; k < members; k++) {
    int banned = 0;
    for (int j = 1; j <= n; j++)
      if (x[j] > 0.5 && lo[j] < 0.5) {
        up[j] = 0.0;
        banned++;
      }
    double o = 0.0;
    if (banned == 0 ||
        knapsack_block_solve(ws->knapsack, cost.data(), lo.data(), up.data(),
                             x.data(), &o) != 1)
      break;
    /* Each point costs at least as much as the one before it. */
    if (member_r - o <= dw_zero_tolerance) break;
    chain.push_back(x);
    chain_obj.push_back(o);
  }
  keep_points(chain, chain_obj, optimum, obj);
}

/* A knapsack block's solve step, exact, at the worker's current bounds; 0
 * when the program cannot give the point (no point meets the row: branch
 * and bound then says so; or a point that disagrees with the program's
 * value, a fault, after which branch and bound prices the block for
 * good). */
static int solve_by_knapsack(subprob_struct* data, worker_scratch* ws) {
  const int n = glp_get_num_cols(data->lp);
  std::vector<double> cost(n + 1), lo, up;
  for (int j = 0; j <= n; j++) cost[j] = glp_get_obj_coef(data->lp, j);
  column_bounds(data->lp, &lo, &up);
  double obj = 0.0;
  const int rc = knapsack_block_solve(ws->knapsack, cost.data(), lo.data(),
                                      up.data(), ws->path_x, &obj);
  if (rc < 0) {
    dw_printf(0,
              "Thread %d: the knapsack program's point does not have its "
              "value; branch and bound prices this subproblem from now on.\n",
              data->my_id);
    knapsack_block_free(ws->knapsack);
    ws->knapsack = NULL;
  }
  if (rc != 1) return 0;
  ws->path_solved = 1;
  watch.solutions.clear();
  watch.obj.clear();
  data->obj = obj;
  data->obj_bound = obj;
  const int me = data->my_id;
  if (shared != NULL && block_leader[me] == me && shared[me].members > 1)
    find_disjoint_knapsacks(ws, cost, lo, up, obj, me);
  return 1;
}

/* The latest solve step's point into sol[1..my_col - 1]. */
static void take_solution(subprob_struct* data, const worker_scratch* ws,
                          double* sol, int my_col) {
  if (ws->path_solved)
    std::copy(ws->path_x + 1, ws->path_x + my_col, sol + 1);
  else
    organize_solution(data, sol, my_col);
}

/* The solve step: simplex from the last basis, then (when the subproblems
 * must give integer solutions) branch and bound with the columns made
 * integer for this call only. Returns the simplex return code. */
static int solve_subproblem(subprob_struct* data, worker_scratch* ws) {
  glp_prob* lp = data->lp;
  const faux_globals* fg = data->globals;
  data->priced_early = 0;
  ws->path_solved = 0;
  if (dw_time_left(fg) <= 0.0) {
    data->priced_early = DW_PRICED_NONE;
    return GLP_ETMLIM;
  }
  if (block_paths(data, ws) != NULL && solve_by_paths(data, ws)) return 0;
  if (ws->knapsack != NULL && solve_by_knapsack(data, ws)) return 0;
  /* A block read without its rows gets them when it first solves. */
  if (!block_file_complete(data->my_id, data->infile_name, lp)) {
    data->priced_early = DW_PRICED_NONE;
    return GLP_EFAIL;
  }
  data->simplex_control_params->tm_lim = dw_time_left_ms(fg);
  int rc = glp_simplex(lp, data->simplex_control_params);
  data->obj = glp_get_obj_val(lp);
  data->obj_bound = data->obj;
  if (rc == GLP_ETMLIM) {
    data->priced_early = DW_PRICED_NONE;
    return rc;
  }
  if (fg->enforce_sub_integrality) {
    int n = glp_get_num_cols(lp);
    for (int j = 1; j <= n; j++) glp_set_col_kind(lp, j, GLP_IV);
    ws->bnb_params.tm_lim = dw_time_left_ms(fg);
    watch.solutions.clear();
    watch.obj.clear();
    watch.wanted = shared != NULL && block_leader[data->my_id] == data->my_id
                       ? shared[data->my_id].members
                       : 0;
    /* The relaxation's optimum bounds the search from the start. */
    watch.bound =
        glp_get_status(lp) == GLP_OPT ? glp_get_obj_val(lp) : -DBL_MAX;
    watch.track_bound = fg->time_limit > 0.0;
    watch.degree_branching = fg->degree_branching;
    ws->bnb_params.cb_func =
        watch.wanted > 1 || watch.track_bound || watch.degree_branching
            ? watch_search
            : NULL;
    ws->bnb_params.cb_info = &watch;
    int mip_rc = glp_intopt(lp, &ws->bnb_params);
    int status = glp_mip_status(lp);
    for (int j = 1; j <= n; j++) glp_set_col_kind(lp, j, GLP_CV);
    data->obj = glp_mip_obj_val(lp);
    /* A search that ended by itself proved its incumbent optimal. */
    data->obj_bound = mip_rc == 0 && status == GLP_OPT
                          ? data->obj
                          : std::min(watch.bound, data->obj);
    /* Out of time, the best solution found so far is still a column; but
     * without one there is nothing to offer, and no proof either way. */
    if (mip_rc == GLP_ETMLIM)
      data->priced_early = status == GLP_FEAS || status == GLP_OPT
                               ? DW_PRICED_EARLY
                               : DW_PRICED_NONE;
  }
  return rc;
}

/* 1 when the latest solve step found a solution; a subproblem without one
 * at its first solve has no feasible point, so no run can have an answer. */
static int has_solution(subprob_struct* data) {
  int status = glp_get_status(data->lp);
  if (status == GLP_NOFEAS || status == GLP_INFEAS || status == GLP_UNDEF)
    return 0;
  if (data->globals->enforce_sub_integrality && status != GLP_UNBND) {
    int mip = glp_mip_status(data->lp);
    return mip == GLP_OPT || mip == GLP_FEAS;
  }
  return 1;
}

/* 1 when 0 lies within the bounds of a variable or row of that type. */
static int zero_within(int type, double lb, double ub) {
  const int has_lb = type == GLP_LO || type == GLP_DB || type == GLP_FX;
  const int has_ub = type == GLP_UP || type == GLP_DB || type == GLP_FX;
  return !(has_lb && lb > 0.0) && !(has_ub && ub < 0.0);
}

/* 1 when x = 0 satisfies every bound and row of lp. */
static int zero_is_feasible(glp_prob* lp) {
  for (int j = 1; j <= glp_get_num_cols(lp); j++)
    if (!zero_within(glp_get_col_type(lp, j), glp_get_col_lb(lp, j),
                     glp_get_col_ub(lp, j)))
      return 0;
  for (int i = 1; i <= glp_get_num_rows(lp); i++)
    if (!zero_within(glp_get_row_type(lp, i), glp_get_row_lb(lp, i),
                     glp_get_row_ub(lp, i)))
      return 0;
  return 1;
}

/* Reads the worker's LP file, at the same time as the others read theirs.
 * Returns 0 (message printed) when GLPK rejects the file. */
static int read_subproblem(subprob_struct* data) {
  data->lp = glp_create_prob();
  int rc = read_block_file(data->my_id, data->infile_name, data->lp);
  if (rc != 0) {
    dw_printf(0, "Problem reading subproblem file: %s\n", data->infile_name);
    return 0;
  }
  int n = glp_get_num_cols(data->lp);
  for (int j = 1; j <= n; j++) {
    if (glp_get_col_type(data->lp, j) == GLP_LO) {
      glp_set_col_bnds(data->lp, j, GLP_DB, glp_get_col_lb(data->lp, j),
                       DW_LOWER_ONLY_UB);
      capped_columns[data->my_id].push_back(j);
    }
  }
  return 1;
}

/* Returns 0 when main gave the run up instead of releasing the workers. */
static int wait_for_master(void) {
  pthread_mutex_lock(&master_lp_ready_mutex);
  while (signals->master_lp_ready == 0 && !run_abandoned)
    pthread_cond_wait(&master_lp_ready_cv, &master_lp_ready_mutex);
  int go_on = !run_abandoned;
  pthread_mutex_unlock(&master_lp_ready_mutex);
  return go_on;
}

/* Allocates the record's vectors (freed by main) and the worker's scratch
 * (freed by save_names_and_leave). */
static void alloc_vectors(subprob_struct* data, worker_scratch* ws) {
  int n = data->num_cols, np = data->num_cols_plus;
  int clients = data->globals->num_clients;
  int y_len = D->rows > n ? D->rows : n;
  const std::string text = std::string("the vectors of ") + data->infile_name;
  const char* what = text.c_str();
  data->c = (double*)dw_alloc(np, sizeof(double), what);
  data->col_translate = (int*)dw_alloc(np, sizeof(int), what);
  data->ind = (int*)dw_alloc(clients + D->rows_plus, sizeof(int), what);
  data->val = (double*)dw_alloc(clients + D->rows_plus, sizeof(double), what);
  data->double_vector = (double*)dw_alloc(np + clients, sizeof(double), what);
  data->condensed_x = (double*)dw_alloc(np, sizeof(double), what);
  ws->solution = (double*)dw_alloc(np, sizeof(double), what);
  ws->zero_costs = (double*)dw_alloc(np, sizeof(double), what);
  ws->d = (double*)dw_alloc(np, sizeof(double), what);
  ws->y = (double*)dw_alloc(y_len > 0 ? y_len : 1, sizeof(double), what);
  ws->col_ind = (int*)dw_alloc(data->md->rows + 1, sizeof(int), what);
  ws->col_val = (double*)dw_alloc(data->md->rows + 1, sizeof(double), what);
}

static void report_missing_column(subprob_struct* data, int j,
                                  const char* name) {
  dw_printf(0, "YOW, %d %s (%s)\n", j, name, data->infile_name);
  dw_printf(0, "PROBLEM: Column %d (%s) from file %s ", j, name,
            data->infile_name);
  dw_printf(0, "NOT found in the master problem.\n");
  dw_printf(0, "Edit your input files to fix this.\n");
  dw_printf(0, "There will likely be a crash now.\n");
}

/* Appends the linking coefficients of master column k as the entries of
 * subproblem column j; the arrays have room for them. */
static void append_block(subprob_struct* data, worker_scratch* ws, int j,
                         int k) {
  int n = glp_get_mat_col(original_master_lp, k, ws->col_ind, ws->col_val);
  for (int e = 1; e <= n; e++) {
    data->D_row_coords[data->D_nnz] = ws->col_ind[e] - 1;
    data->D_col_coords[data->D_nnz] = j - 1;
    data->D_vals[data->D_nnz] = ws->col_val[e];
    data->D_nnz++;
  }
}

/* Claims the master columns of block s for it, all at once under
 * master_mutex, so that of two blocks with the same columns the one that
 * comes second finds all of them taken. Returns how many another block
 * holds; *first_shared and *other name the first of them and its block. */
static int claim_columns(subprob_struct* data, std::string* first_shared,
                         int* other) {
  int shared = 0;
  pthread_mutex_lock(&master_mutex);
  for (int j = 1; j <= data->num_cols; j++) {
    const int k = data->col_translate[j];
    if (k == 0) continue;
    if (column_owner[k] >= 0) {
      if (shared++ == 0) {
        *first_shared = glp_get_col_name(data->lp, j);
        *other = column_owner[k];
      }
      continue;
    }
    column_owner[k] = data->my_id;
  }
  pthread_mutex_unlock(&master_mutex);
  return shared;
}

/* Room for the linking coefficients of the mapped columns, made once: a
 * block of 67,000 columns grew its arrays column by column. */
static void alloc_block_entries(subprob_struct* data) {
  int len = 0;
  for (int j = 1; j <= data->num_cols; j++)
    len +=
        glp_get_mat_col(original_master_lp, data->col_translate[j], NULL, NULL);
  if (len == 0) return;
  const char* what = "a subproblem's linking coefficients";
  data->D_vals = (double*)dw_realloc(data->D_vals, len, sizeof(double), what);
  data->D_row_coords =
      (int*)dw_realloc(data->D_row_coords, len, sizeof(int), what);
  data->D_col_coords =
      (int*)dw_realloc(data->D_col_coords, len, sizeof(int), what);
}

/* Maps every subproblem column to the master-file column of the same name
 * and copies its cost and linking coefficients. Every missing column is
 * reported before the result 0 ends the worker. The workers only read
 * original_master_lp, so they look their columns up at the same time. */
static int translate_columns(subprob_struct* data, worker_scratch* ws) {
  int ok = 1;
  for (int j = 1; j <= data->num_cols; j++) {
    const char* name = glp_get_col_name(data->lp, j);
    int k = name ? find_master_column(name) : 0;
    dw_printf(DW_LEVEL_ALL,
              "  %d:  %s (index = %d) in my problem maps to column %d in "
              "original.  col_translate[%d] = %d\n.",
              data->my_id, name ? name : "", j, k, j, k);
    data->col_translate[j] = k;
    if (k == 0) {
      report_missing_column(data, j, name ? name : "");
      ok = 0;
    }
  }
  std::string first_shared;
  int other = -1;
  /* A variable in two blocks would get two values, one from each. */
  const int shared = claim_columns(data, &first_shared, &other);
  if (shared > 0) {
    dw_printf(0,
              "Column %s is in %s and in %s (%d of the columns of %s are "
              "already in another subproblem): every variable belongs to one "
              "subproblem only.\n",
              first_shared.c_str(),
              other == data->my_id ? data->infile_name
                                   : data->globals->subproblem_names[other],
              data->infile_name, shared, data->infile_name);
    return 0;
  }
  if (!ok) return 0;
  for (int j = 1; j <= data->num_cols; j++)
    data->c[j] = glp_get_obj_coef(original_master_lp, data->col_translate[j]);
  alloc_block_entries(data);
  for (int j = 1; j <= data->num_cols; j++)
    append_block(data, ws, j, data->col_translate[j]);
  return 1;
}

/* The steps of set-up after the master file is known; 0 when the worker
 * cannot take part in the run. */
static int set_up(subprob_struct* data, worker_scratch* ws) {
  data->num_cols = glp_get_num_cols(data->lp);
  data->num_cols_plus = data->num_cols + 1;
  data->D_nnz = 0;
  data->r = DW_NO_DUAL_YET;
  alloc_vectors(data, ws);
  data->current_solution = ws->solution;
  data->obj_constant = glp_get_obj_coef(data->lp, 0);
  data->unbounded = glp_get_status(data->lp);
  const int mapped = translate_columns(data, ws);
  master_columns_found();
  if (!mapped) return 0;
  dw_printf(15, "Thread %d: There are %d cols.\n", data->my_id, data->num_cols);
  return 1;
}

/* A worker that cannot take part still posts one offer, marked as failed,
 * so that the master, which may already be waiting for it, learns of it. */
static void post_failure(subprob_struct* data, int status) {
  faux_globals* fg = data->globals;
  pthread_mutex_lock(&service_queue_mutex);
  worker_setup_failures++;
  if (status != DW_EXIT_INPUT) failure_status = status;
  fg->service_queue[fg->tail_service_queue] = data->my_id;
  fg->tail_service_queue = (fg->tail_service_queue + 1) % fg->num_clients;
  sem_post(&customers);
  pthread_mutex_unlock(&service_queue_mutex);
}

/* ------------------------------------------------------------------------ */
/* One pricing for a group of identical blocks                               */
/* ------------------------------------------------------------------------ */

/* Everything that decides a block's pricing problem, column by column in
 * file order: its rows with their bounds and coefficients, its columns'
 * bounds, the objective constant, the master costs and the linking
 * coefficients. Two blocks with equal keys face the same pricing problem
 * under the same prices, whatever their variables are called. */
static void make_block_key(subprob_struct* data, std::vector<double>* key) {
  glp_prob* lp = data->lp;
  const int rows = glp_get_num_rows(lp), n = data->num_cols;
  std::vector<int> ind(n + 1);
  std::vector<double> val(n + 1);
  key->clear();
  /* Blocks of one file class have the same rows: the class (negative,
   * unlike a count of rows) stands for them. */
  const int klass = block_file_class(data->my_id);
  key->push_back(klass >= 0 ? -1.0 - klass : rows);
  key->push_back(n);
  key->push_back(glp_get_obj_coef(lp, 0));
  for (int i = 1; klass < 0 && i <= rows; i++) {
    key->push_back(glp_get_row_type(lp, i));
    key->push_back(glp_get_row_lb(lp, i));
    key->push_back(glp_get_row_ub(lp, i));
    int len = glp_get_mat_row(lp, i, ind.data(), val.data());
    key->push_back(len);
    for (int e = 1; e <= len; e++) {
      key->push_back(ind[e]);
      key->push_back(val[e]);
    }
  }
  for (int j = 1; j <= n; j++) {
    key->push_back(glp_get_col_type(lp, j));
    key->push_back(glp_get_col_lb(lp, j));
    key->push_back(glp_get_col_ub(lp, j));
    key->push_back(data->c[j]);
  }
  key->push_back(data->D_nnz);
  for (int e = 0; e < data->D_nnz; e++) {
    key->push_back(data->D_row_coords[e]);
    key->push_back(data->D_col_coords[e]);
    key->push_back(data->D_vals[e]);
  }
}

void group_identical_blocks(int n) {
  std::vector<int> order(n);
  for (int s = 0; s < n; s++) order[s] = s;
  std::sort(order.begin(), order.end(), [](int a, int b) {
    if (block_keys[a] != block_keys[b]) return block_keys[a] < block_keys[b];
    return a < b;
  });
  for (int k = 0; k < n; k++) {
    const int s = order[k];
    const int same = k > 0 && block_keys[order[k - 1]] == block_keys[s];
    block_leader[s] = same ? block_leader[order[k - 1]] : s;
    block_rank[s] = same ? block_rank[order[k - 1]] + 1 : 0;
  }
  int groups = 0;
  for (int s = 0; s < n; s++) {
    if (block_leader[s] == s) groups++;
    shared[block_leader[s]].members = block_rank[s] + 1;
  }
  pricing_leaders = groups;
  dw_printf(10, "%d subproblems, %d distinct pricing problems.\n", n, groups);
  /* A key holds a block's costs and linking entries, and all its rows
   * when GLPK's reader read it, and nothing reads it once the groups are
   * known. */
  for (int s = 0; s < n; s++) std::vector<double>().swap(block_keys[s]);
}

int convexity_row(int s) {
  return D->rows + 1 + (blocks_aggregated ? block_leader[s] : s);
}

void alloc_column_owners(int master_cols) {
  column_owner = (int*)dw_alloc(master_cols + 1, sizeof(int),
                                "the owners of the master's columns");
  for (int k = 0; k <= master_cols; k++) column_owner[k] = -1;
}

void alloc_capped_columns(int n) { capped_columns = new std::vector<int>[n]; }

void free_column_owners(void) {
  free(column_owner);
  column_owner = NULL;
  delete[] capped_columns;
  capped_columns = NULL;
}

void alloc_block_groups(int n) {
  block_keys = new std::vector<double>[n];
  block_leader = (int*)dw_alloc(n, sizeof(int), "the block groups");
  block_rank = (int*)dw_alloc(n, sizeof(int), "the block groups");
  shared = new shared_pricing[n];
  pricing_leaders = n;
  blocks_aggregated = 0;
  for (int s = 0; s < n; s++) {
    block_leader[s] = s;
    block_rank[s] = 0;
    pthread_mutex_init(&shared[s].mutex, NULL);
    pthread_cond_init(&shared[s].cv, NULL);
    shared[s].pass = -1;
    shared[s].members = 1;
    shared[s].member_r = HUGE_VAL;
    shared[s].own_pass = -1;
  }
}

void free_block_groups(int n) {
  for (int s = 0; shared != NULL && s < n; s++) {
    pthread_mutex_destroy(&shared[s].mutex);
    pthread_cond_destroy(&shared[s].cv);
  }
  delete[] shared;
  shared = NULL;
  delete[] block_keys;
  block_keys = NULL;
  free(block_leader);
  block_leader = NULL;
  free(block_rank);
  block_rank = NULL;
}

/* A leader hands its solution of this pass to its group. */
static void publish_pricing(subprob_struct* data, const double* solution) {
  shared_pricing* sp = &shared[data->my_id];
  pthread_mutex_lock(&sp->mutex);
  sp->solution.assign(solution, solution + data->num_cols_plus);
  sp->obj = data->obj;
  sp->obj_bound = data->obj_bound;
  sp->status = data->unbounded;
  sp->priced_early = data->priced_early;
  sp->phase_one = data->phase_one;
  sp->runners_up.clear();
  sp->runner_up_obj.clear();
  /* The search's last incumbent is the optimum itself. */
  for (int k = (int)watch.solutions.size() - 2; k >= 0; k--) {
    sp->runners_up.push_back(watch.solutions[k]);
    sp->runner_up_obj.push_back(watch.obj[k]);
  }
  sp->pass = data->local_iteration;
  pthread_mutex_unlock(&sp->mutex);
  pthread_cond_broadcast(&sp->cv);
}

/* A member takes its leader's solution of this pass; 0 when the leader
 * priced it with other costs (the member then solves on its own). own: the
 * member's path at the master's own duals, which it offers when no path of
 * its leader's improves for it, or NULL. */
static int take_pricing(subprob_struct* data, double* solution,
                        const double* own) {
  shared_pricing* sp = &shared[block_leader[data->my_id]];
  pthread_mutex_lock(&sp->mutex);
  while (sp->pass != data->local_iteration)
    pthread_cond_wait(&sp->cv, &sp->mutex);
  int same = sp->phase_one == data->phase_one;
  if (same) {
    std::copy(sp->solution.begin(), sp->solution.end(), solution);
    data->obj = sp->obj;
    data->obj_bound = sp->obj_bound;
    data->unbounded = sp->status;
    data->priced_early = sp->priced_early;
    /* Copies of one column give the master nothing new, so the k-th member
     * offers the k-th runner-up instead when that still prices below its
     * own convexity dual. data->obj stays the group's optimum: the bound
     * and the test for an improving column are about the block, not about
     * the column it offers. */
    const int k = block_rank[data->my_id] - 1;
    if (k < (int)sp->runners_up.size() &&
        data->r - sp->runner_up_obj[k] > dw_zero_tolerance) {
      std::copy(sp->runners_up[k].begin(), sp->runners_up[k].end(), solution);
      dw_printf(DW_LEVEL_VERBOSE,
                "Thread %d: offers runner-up %d of thread %d.\n", data->my_id,
                k + 1, block_leader[data->my_id]);
    } else if (own != NULL) {
      std::copy(own + 1, own + data->num_cols_plus, solution + 1);
      dw_printf(DW_LEVEL_VERBOSE,
                "Thread %d: offers its path at the master's own duals.\n",
                data->my_id);
    }
  }
  pthread_mutex_unlock(&sp->mutex);
  return same;
}

/* The costs c - D'pi of the block's columns at the linking rows' duals
 * pi ([1..D->rows]) into d[1..num_cols]. */
static void priced_costs(subprob_struct* data, worker_scratch* ws,
                         const double* duals, const double* c, double* d) {
  const int n = data->num_cols;
  dw_dcoogemv(n, D->rows, data->D_vals, data->D_col_coords, data->D_row_coords,
              data->D_nnz, duals + 1, ws->y);
  dw_dcopy(data->num_cols_plus, c, d);
  dw_dcopy(n, ws->y, data->double_vector + 1);
  dw_daxpy(data->num_cols_plus, -1.0, data->double_vector, d);
}

/* In a pass that starts by descent, the last member's path at the
 * master's own duals by descent, when that improves there (r, the
 * member's convexity dual there): 1, and the pass has no bound at those
 * duals. Otherwise 0, and the exact program prices. */
static int own_path_by_descent(subprob_struct* data, worker_scratch* ws,
                               const std::vector<double>& cost) {
  if (!descent_first || !path_block_exact(ws->paths)) return 0;
  const double r = own_duals[convexity_row(data->my_id)];
  double obj = 0.0;
  return path_block_descend(ws->paths, cost.data(), ws->path_x, &obj,
                            dw_time_left(data->globals)) == 1 &&
         r - obj > dw_zero_tolerance;
}

/* The last member of a group of path blocks, in a pass priced at smoothed
 * duals: its best path at the master's own duals into ws->path_x, in one
 * thread (the leader's sweeps come first). 0 in every other case, or when
 * the sweep did not end with a path of the program's value (the member
 * then offers what its leader's pricing gives it). */
static int price_at_own_duals(subprob_struct* data, worker_scratch* ws) {
  if (own_duals.empty() || data->phase_one ||
      block_rank[data->my_id] + 1 !=
          shared[block_leader[data->my_id]].members ||
      block_paths(data, ws) == NULL)
    return 0;
  std::vector<double> cost(data->num_cols_plus);
  priced_costs(data, ws, own_duals.data(), data->c, cost.data());
  cost[0] = glp_get_obj_coef(data->lp, 0); /* as the leader's sweep has it */
  if (own_path_by_descent(data, ws, cost)) return 1;
  path_block_set_threads(ws->paths, 1, DW_PATH_THREADED_WORK);
  double obj = 0.0;
  if (price_paths(ws->paths, cost.data(), ws->path_x, &obj,
                  dw_time_left(data->globals)) != 1)
    return 0;
  /* The descent's value bounds nothing: the pass then has no bound at the
   * master's own duals (own_dual_values). */
  if (!path_block_exact(ws->paths)) return 1;
  shared_pricing* sp = &shared[block_leader[data->my_id]];
  pthread_mutex_lock(&sp->mutex);
  sp->own_pass = data->local_iteration;
  sp->own_obj = obj;
  pthread_mutex_unlock(&sp->mutex);
  return 1;
}

int own_dual_values(int n, std::vector<double>* value) {
  value->assign(n, 0.0);
  for (int s = 0; s < n; s++) {
    shared_pricing* sp = &shared[block_leader[s]];
    pthread_mutex_lock(&sp->mutex);
    const int known = sp->own_pass == signals->current_iteration;
    (*value)[s] = sp->own_obj;
    pthread_mutex_unlock(&sp->mutex);
    if (!known) return 0;
  }
  return 1;
}

/* One pricing step: costs c - D'pi (or -D'pi in Phase I), solve, offer.
 * A member of a group of identical blocks takes its leader's solution
 * instead of solving. Runs holding the worker's sub_data_mutex. */
static void price_and_offer(subprob_struct* data, worker_scratch* ws) {
  int n = data->num_cols, np = data->num_cols_plus;
  const int leader = block_leader[data->my_id];
  if (leader != data->my_id) {
    const int own = price_at_own_duals(data, ws);
    if (take_pricing(data, ws->solution, own ? ws->path_x : NULL)) {
      dw_printf(15, "Thread %d: took the solution of thread %d.\n", data->my_id,
                leader);
      prepare_column(ws->solution, ws->y, data);
      return;
    }
  }
  priced_costs(data, ws, data->md->row_duals,
               data->phase_one == 1 ? ws->zero_costs : data->c, ws->d);
  for (int j = 1; j <= n; j++) glp_set_obj_coef(data->lp, j, ws->d[j]);
  dw_printf(15, " %d: Going to solve...\n", data->my_id);
  int rc = solve_subproblem(data, ws);
  dw_printf(15,
            "Thread %d: Finished solve.  Simplex returns %d. glp_status = "
            "%d\n",
            data->my_id, rc, glp_get_status(data->lp));
  data->unbounded = ws->path_solved ? GLP_OPT : glp_get_status(data->lp);
  if (data->unbounded == GLP_UNBND) {
    printf(
        "This version of tarnwell does not support unbounded "
        "subproblems.\n");
    (void)glp_get_unbnd_ray(data->lp);
  }
  dw_printf(15, "Thread %d: Going to try getting my solution together.\n",
            data->my_id);
  dw_printf(15, "Thread %d: There are %d cols.\n", data->my_id, n);
  take_solution(data, ws, ws->solution, np);
  if (leader == data->my_id) publish_pricing(data, ws->solution);
  dw_printf(15, "Thread %d: my_obj = %3.1f\n", data->my_id, data->obj);
  prepare_column(ws->solution, ws->y, data);
}

/* Hands the column names over to main and ends the worker's use of GLPK:
 * the environment, and every problem object created in it, ends here. */
static void save_names_and_leave(subprob_struct* data, worker_scratch* ws) {
  int n = data->lp ? glp_get_num_cols(data->lp) : 0;
  char** names = (char**)dw_alloc(n + 1, sizeof(char*), "the column names");
  for (int j = 1; j <= n; j++) {
    const char* name = glp_get_col_name(data->lp, j);
    names[j] = dw_strdup(name ? name : "", "a column name");
  }
  saved_col_names[data->my_id] = names;
  data->num_cols = n;
  data->num_cols_plus = data->num_cols + 1;
  if (data->lp) glp_delete_prob(data->lp);
  data->lp = NULL;
  data->current_solution = NULL;
  free(data->simplex_control_params);
  data->simplex_control_params = NULL;
  free(ws->solution);
  free(ws->zero_costs);
  free(ws->d);
  free(ws->y);
  free(ws->col_ind);
  free(ws->col_val);
  free(ws->path_x);
  path_block_free(ws->paths);
  knapsack_block_free(ws->knapsack);
  glp_free_env();
}

static void init_params(subprob_struct* data, worker_scratch* ws) {
  data->simplex_control_params = (glp_smcp*)dw_alloc(
      1, sizeof(glp_smcp), "a subproblem's simplex parameters");
  glp_init_smcp(data->simplex_control_params);
  data->simplex_control_params->presolve = GLP_OFF;
  data->simplex_control_params->msg_lev = GLP_MSG_ERR;
  glp_init_iocp(&ws->bnb_params);
  ws->bnb_params.fp_heur = data->globals->pricing_pump ? GLP_ON : GLP_OFF;
  ws->bnb_params.msg_lev = GLP_MSG_ERR;
}

void* subproblem_thread(void* arg) {
  subprob_struct* data = (subprob_struct*)arg;
  worker_scratch ws;
  memset(&ws, 0, sizeof ws);
  attach_terminal_hook();
  init_params(data, &ws);
  int ok = read_subproblem(data);
  int status = DW_EXIT_INPUT;
  const int zero_start = ok && data->globals->zero_start &&
                         zero_is_feasible(data->lp) &&
                         block_rows_admit_zero(data->my_id);
  if (ok && zero_start) {
    /* The block's empty solution (a person who is not in the window) is a
     * column at no cost that every master can use; no solve is needed for
     * it, and the first real pricing starts from the master's prices. */
    data->obj = glp_get_obj_coef(data->lp, 0);
    data->obj_bound = data->obj;
  } else if (ok) {
    solve_subproblem(data, &ws);
    if (data->priced_early == DW_PRICED_NONE) {
      dw_printf(0, "Subproblem %s: no solution found within the time limit.\n",
                data->infile_name);
      ok = 0;
      status = DW_EXIT_NO_ANSWER;
    } else if (!ws.path_solved && !has_solution(data)) {
      dw_printf(0, "Subproblem %s has no feasible solution.\n",
                data->infile_name);
      ok = 0;
      status = DW_EXIT_NO_ANSWER;
    }
  }
  if (ok) {
    if (!wait_for_master()) {
      save_names_and_leave(data, &ws);
      return NULL;
    }
    ok = set_up(data, &ws);
  }
  if (!ok) {
    post_failure(data, status);
    save_names_and_leave(data, &ws);
    return NULL;
  }
  if (data->globals->share_blocks)
    make_block_key(data, &block_keys[data->my_id]);
  if (zero_start)
    std::fill(ws.solution, ws.solution + data->num_cols_plus, 0.0);
  else
    take_solution(data, &ws, ws.solution, data->num_cols_plus);
  dw_printf(15, "Thread %d: my_obj = %3.1f\n", data->my_id, data->obj);
  prepare_column(ws.solution, ws.y, data);
  int stop = signal_availability(data);
  /* The two limits may each be as large as an int holds. */
  const long long passes = (long long)data->globals->max_phase1_iterations +
                           data->globals->max_phase2_iterations - 1;
  for (long long pass = 0; !stop && pass < passes; pass++) {
    pthread_mutex_lock(&sub_data_mutex[data->my_id]);
    price_and_offer(data, &ws);
    pthread_mutex_unlock(&sub_data_mutex[data->my_id]);
    stop = signal_availability(data);
  }
  dw_printf(15, "Thread %d: Exiting.\n", data->my_id);
  save_names_and_leave(data, &ws);
  return NULL;
}

int signal_availability(subprob_struct* my_data) {
  faux_globals* fg = my_data->globals;
  pthread_mutex_lock(&service_queue_mutex);
  fg->service_queue[fg->tail_service_queue] = my_data->my_id;
  fg->tail_service_queue = (fg->tail_service_queue + 1) % fg->num_clients;
  sem_post(&customers);
  pthread_mutex_unlock(&service_queue_mutex);

  pthread_mutex_lock(&next_iteration_mutex);
  while (my_data->local_iteration == signals->current_iteration)
    pthread_cond_wait(&next_iteration_cv, &next_iteration_mutex);
  pthread_mutex_unlock(&next_iteration_mutex);

  int stop = 0;
  pthread_mutex_lock(&sub_data_mutex[my_data->my_id]);
  if (my_data->command == DW_CMD_STOP) {
    dw_printf(15, "%d: Rec'd 'stop' signal.  Bailing right now.  Bye.\n",
              my_data->my_id);
    stop = 1;
  }
  pthread_mutex_unlock(&sub_data_mutex[my_data->my_id]);
  my_data->local_iteration++;
  return stop;
}

void organize_solution(subprob_struct* data, double* sol, int my_col) {
  int integer = data->globals->enforce_sub_integrality;
  for (int j = 1; j < my_col; j++)
    sol[j] =
        integer ? glp_mip_col_val(data->lp, j) : glp_get_col_prim(data->lp, j);
}

static void dump_solution(subprob_struct* data) {
  pthread_mutex_lock(&glpk_mutex);
  dw_printf(15, "%d: in prepare_column()\n", data->my_id);
  for (int j = 1; j <= data->num_cols; j++)
    dw_printf(15, " %d:   %s: \t%3.2f\n", data->my_id,
              glp_get_col_name(data->lp, j), glp_get_col_prim(data->lp, j));
  pthread_mutex_unlock(&glpk_mutex);
}

static void dump_offer(double* solution, double* y, subprob_struct* data) {
  for (int r = 0; r < D->rows; r++)
    printf("Thread %d: y[%d] = %3.1f\n", data->my_id, r, y[r]);
  printf("Thread %d: my_data->r = xx, objective = xx\n", data->my_id);
  for (int j = 1; j <= data->num_cols; j++)
    printf("data->c[%d] = %3.1f, my_solution[%d] = %3.1f (%s)\n", j, data->c[j],
           j, solution[j], glp_get_col_name(data->lp, j));
}

void prepare_column(double* solution, double* y, subprob_struct* data) {
  if (dw_verbosity >= DW_LEVEL_ALL) dump_solution(data);
  dw_dcoogemv(D->rows, data->num_cols, data->D_vals, data->D_row_coords,
              data->D_col_coords, data->D_nnz, solution + 1, y);
  int count = 0;
  for (int row = 1; row <= D->rows; row++) {
    double v = y[row - 1];
    if (v == 0.0) continue; /* a NaN is kept: it is not 0 */
    count++;
    data->val[count] = v;
    data->ind[count] = row;
    dw_printf(DW_LEVEL_ALL, "Thread %d: val[%d] = %f, ind[%d] = %d\n",
              data->my_id, count, v, count, row);
  }
  data->len = count;
  if (dw_verbosity >= DW_LEVEL_ALL) dump_offer(solution, y, data);
  data->new_obj_coeff = dw_ddot(data->num_cols, data->c + 1, solution + 1);
  dw_printf(15, "Thread %d: my_data->new_obj_coeff = %3.2f\n", data->my_id,
            data->new_obj_coeff);
}

int next_offer(faux_globals* fg) {
  sem_wait(&customers);
  pthread_mutex_lock(&service_queue_mutex);
  int index = fg->service_queue[fg->head_service_queue];
  fg->head_service_queue = (fg->head_service_queue + 1) % fg->num_clients;
  int failed = worker_setup_failures;
  pthread_mutex_unlock(&service_queue_mutex);
  if (failed) return -1;
  dw_printf(15, "######## Master servicing thread %d.\n", index);
  return index;
}

/* Each leader learns the largest convexity dual r[m] of its members. */
static void note_member_duals(int n, const double* r) {
  std::vector<double> best(n, -HUGE_VAL);
  for (int m = 0; m < n; m++)
    if (block_leader[m] != m)
      best[block_leader[m]] = std::max(best[block_leader[m]], r[m]);
  for (int s = 0; s < n; s++) {
    if (block_leader[s] != s) continue;
    pthread_mutex_lock(&shared[s].mutex);
    shared[s].member_r = best[s];
    pthread_mutex_unlock(&shared[s].mutex);
  }
}

void set_descent_first(int on) { descent_first = on; }

int any_path_block(void) { return path_blocks_seen.load(); }

void publish_and_release(subprob_struct* sub_data, faux_globals* fg,
                         master_data* md) {
  descent_first = 0;
  std::vector<double> duals(D->rows + fg->num_clients + 1, 0.0);
  for (int i = 1; i < (int)duals.size(); i++)
    duals[i] = dw_master_row_dual(master_lp, i);
  publish_duals_and_release(sub_data, fg, md, duals.data(), NULL);
}

void publish_duals_and_release(subprob_struct* sub_data, faux_globals* fg,
                               master_data* md, const double* duals,
                               const double* own) {
  for (int i = 1; i <= D->rows; i++) md->row_duals[i] = duals[i];
  if (own)
    own_duals.assign(own, own + D->rows + fg->num_clients + 1);
  else
    own_duals.clear();
  std::vector<double> r(fg->num_clients);
  for (int i = 0; i < fg->num_clients; i++) {
    r[i] = duals[convexity_row(i)];
    pthread_mutex_lock(&sub_data_mutex[i]);
    sub_data[i].r = r[i];
    pthread_mutex_unlock(&sub_data_mutex[i]);
  }
  if (shared != NULL) note_member_duals(fg->num_clients, r.data());
  pthread_mutex_lock(&next_iteration_mutex);
  signals->current_iteration++;
  pthread_mutex_unlock(&next_iteration_mutex);
  pthread_cond_broadcast(&next_iteration_cv);
}

void stop_workers(subprob_struct* sub_data, int n) {
  for (int i = 0; i < n; i++) {
    pthread_mutex_lock(&sub_data_mutex[i]);
    sub_data[i].command = DW_CMD_STOP;
    pthread_mutex_unlock(&sub_data_mutex[i]);
  }
  pthread_mutex_lock(&next_iteration_mutex);
  signals->current_iteration++;
  pthread_mutex_unlock(&next_iteration_mutex);
  pthread_cond_broadcast(&next_iteration_cv);
}

int worker_failure_status(void) {
  pthread_mutex_lock(&service_queue_mutex);
  int status = failure_status;
  pthread_mutex_unlock(&service_queue_mutex);
  return status;
}

int setup_failed(void) {
  pthread_mutex_lock(&service_queue_mutex);
  int failed = worker_setup_failures != 0;
  pthread_mutex_unlock(&service_queue_mutex);
  return failed;
}

void abandon_workers(void) {
  pthread_mutex_lock(&master_lp_ready_mutex);
  run_abandoned = 1;
  pthread_cond_broadcast(&master_lp_ready_cv);
  pthread_mutex_unlock(&master_lp_ready_mutex);
}

void alloc_saved_col_names(int n) {
  saved_col_names =
      (char***)dw_alloc(n, sizeof(char**), "the saved column names");
}

void adopt_subproblem_columns(subprob_struct* sub_data, int n) {
  for (int s = 0; s < n; s++) {
    subprob_struct* data = &sub_data[s];
    char** names = saved_col_names[s];
    data->lp = glp_create_prob();
    if (data->num_cols > 0) glp_add_cols(data->lp, data->num_cols);
    for (int j = 1; j <= data->num_cols; j++) {
      if (names && names[j] && names[j][0] != '\0')
        glp_set_col_name(data->lp, j, names[j]);
      if (names) free(names[j]);
    }
    free(names);
  }
  free(saved_col_names);
  saved_col_names = NULL;
}
