/* tarnwell's entry point: settings, workers, the restricted master, the two
 * phases of column generation and the solution files, in that order. */
#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "dw_blockfiles.h"
#include "dw_branch.h"
#include "dw_compact.h"
#include "dw_completion.h"
#include "dw_constants.h"
#include "dw_phases.h"
#include "dw_rounding.h"
#include "dw_subprob.h"
#include "dw_support.h"

/* What main creates and releases; one per run. */
typedef struct main_state {
  faux_globals* globals;
  master_data* md; /* freed by free_globals */
  subprob_struct* sub_data;
  pthread_t* threads;
  int* ind;           /* [1..master file cols], scratch of prepare_D */
  double* val;        /* [1..master file cols] */
  char** phase1_vars; /* names of the y columns, [0..num_phase1_vars-1] */
  int num_phase1_vars;
  int need_phase_one;
  double relaxed_objective; /* of the relaxed master, perturbation removed */
  int out_of_time; /* the time limit stopped the column generation or the
                      integer re-solve */
  int completed;   /* master_lp holds an answer completed from its columns */
  long nodes;      /* of the branch and price, 1 when it did not run */
  int branched;    /* branch and price ran; its bound is the run's */
  int handed_over; /* the root stopped unconverged to leave time for the
                      search (early_search) */
  double branch_bound;
  time_t t0;  /* wall-clock start of the current timing span */
  clock_t c0; /* CPU-clock start of the current timing span */
} main_state;

/* globals->x: for each subproblem one slot per value that current_iteration
 * can take. Limits that ask for more than memory holds end the run in
 * dw_alloc. */
static void allocate_solution_store(faux_globals* fg) {
  const size_t slots =
      (size_t)fg->max_phase1_iterations + fg->max_phase2_iterations + 2;
  char what[dw_line_size];
  snprintf(what, sizeof what, "the solutions of %d + %d iterations",
           fg->max_phase1_iterations, fg->max_phase2_iterations);
  fg->x = (double***)dw_alloc(fg->num_clients, sizeof(double**), what);
  for (int s = 0; s < fg->num_clients; s++)
    fg->x[s] = (double**)dw_alloc(slots, sizeof(double*), what);
}

/* Fills the worker records; each worker owns its entry from its start. */
static void prepare_workers(main_state* st) {
  for (int s = 0; s < st->globals->num_clients; s++) {
    subprob_struct* sd = &st->sub_data[s];
    sd->infile_name =
        dw_strdup(st->globals->subproblem_names[s], "a subproblem file name");
    sd->r = DW_NO_DUAL_YET;
    sd->obj = DW_NO_DUAL_YET;
    sd->my_id = s;
    sd->command = DW_CMD_RUN;
    sd->local_iteration = 0;
    sd->phase_one = 0;
    sd->globals = st->globals;
    sd->md = st->md;
  }
}

/* Lets the workers read original_master_lp, D and md. */
static void release_workers(void) {
  pthread_mutex_lock(&master_lp_ready_mutex);
  signals->master_lp_ready = 1;
  pthread_cond_broadcast(&master_lp_ready_cv);
  pthread_mutex_unlock(&master_lp_ready_mutex);
}

/* Reads the master file and builds D, md, the name index and master_lp.
 * Returns 0 (message printed) when the master file cannot be used. */
static int build_master(main_state* st) {
  if (!read_master_file(st->globals->master_name)) return 0;
  init_master_simplex_params();
  const int m = glp_get_num_rows(original_master_lp);
  const int cols = glp_get_num_cols(original_master_lp);
  alloc_column_owners(cols);
  st->ind = (int*)dw_alloc(cols + 1, sizeof(int), "the master file's columns");
  st->val =
      (double*)dw_alloc(cols + 1, sizeof(double), "the master file's columns");
  prepare_D(m, st->ind, st->val);
  prepare_md(st->md);
  index_master_columns(st->globals->num_clients);
  release_workers();
  st->phase1_vars =
      (char**)dw_alloc(m, sizeof(char*), "the auxiliary column names");
  st->need_phase_one =
      build_master_lp(st->globals, st->phase1_vars, &st->num_phase1_vars);
  write_pre_master();
  return 1;
}

/* One worker thread per subproblem; they read and solve their own files
 * while main reads the master file. A thread that cannot be created ends
 * the process: the others may already be running. */
static void start_workers(main_state* st) {
  alloc_saved_col_names(st->globals->num_clients);
  alloc_capped_columns(st->globals->num_clients);
  alloc_block_groups(st->globals->num_clients);
  block_files_init(st->globals->num_clients, st->globals->share_blocks);
  for (int s = 0; s < st->globals->num_clients; s++) {
    int rc = pthread_create(&st->threads[s], &attr, subproblem_thread,
                            &st->sub_data[s]);
    if (rc != 0) {
      dw_printf(0, "ERROR; return code from pthread_create() is %d\n", rc);
      dw_printf(
          0, "The worker thread of subproblem %d could not be started: %s.\n",
          s, strerror(rc));
      fflush(stdout);
      exit(DW_EXIT_SYSTEM);
    }
  }
}

/* Joins every worker, then gives each record a problem object of main's
 * own with its column names (a worker's objects end with its thread). */
static void join_workers(main_state* st, int report) {
  if (report) dw_printf(5, "%-40s ", "Waiting for subthreads...");
  for (int s = 0; s < st->globals->num_clients; s++) {
    void* status = NULL;
    int rc = pthread_join(st->threads[s], &status);
    if (rc != 0) {
      dw_printf(0, "ERROR; thread %d return code from pthread_join() is %d\n",
                s, rc);
      dw_printf(0, "Going to continue waiting for all joins,");
      dw_printf(0, " but behavior now unpredictable.\n");
    }
    if (report)
      dw_printf(15, "### Completed join with thread %d status = %ld\n", s,
                (long)status);
  }
  if (report) dw_printf(5, "DONE!\n");
  adopt_subproblem_columns(st->sub_data, st->globals->num_clients);
}

static void set_phase_one(main_state* st, int value) {
  for (int s = 0; s < st->globals->num_clients; s++) {
    pthread_mutex_lock(&sub_data_mutex[s]);
    st->sub_data[s].phase_one = value;
    pthread_mutex_unlock(&sub_data_mutex[s]);
  }
}

static void write_step_file(const char* pattern, int k) {
  char name[dw_line_size];
  snprintf(name, sizeof name, pattern, k);
  if (write_lp_file(master_lp, name) != 0)
    dw_printf(0, "Problem writing %s.\n", name);
}

/* The Phase I bookkeeping of the columns' true costs. */
typedef struct phase1_costs {
  char** obj_names;
  double* obj_coefs;
  int obj_count;
} phase1_costs;

/* How a phase ended: with the master ready for what follows, with a worker
 * that failed its set-up, or with no answer (message printed). */
enum phase_outcome { PHASE_DONE, PHASE_SETUP_FAILED, PHASE_NO_ANSWER };

/* The time limit has run out, or a pricing of the last pass was stopped
 * by it. */
static int out_of_time(const faux_globals* fg) {
  return pricing_ran_out || dw_time_left(fg) <= 0.0;
}

/* Under --time-limit the root's column generation stops at this share of
 * the limit when it has not converged, and after a root that converged
 * the integer re-solve takes at most kResolveShareOfLeft of what is left:
 * on large roots the re-solve over the columns of a long column
 * generation seldom finds an answer, while the search's repair and dives
 * do (--no-early-search). */
static const double kRootShare = 0.6;
static const double kResolveShareOfLeft = 0.25;

/* Only a root with a proven bound and without path blocks hands over: the
 * search's nodes price path blocks by branch and bound, not by their
 * programs, so on a tracking window the search gets nowhere in the time
 * left (a 489-detection window stopped its column generation at 36 s of
 * 60 and ended there), and where blocks are priced by descent nothing
 * bounds it (a 7-camera window branched to 167 s of a 120 s limit and
 * gigabytes). */
static int root_time_spent(const faux_globals* fg) {
  return fg->early_search && fg->time_limit > 0.0 && fg->branching &&
         fg->enforce_sub_integrality && fg->integerize_flag &&
         lagrangian_bound != -DBL_MAX && !any_path_block() &&
         dw_seconds() >= kRootShare * fg->time_limit;
}

/* Phase I iterations until the auxiliary objective is zero, no column is
 * added or the limit is reached. The workers are released into the next
 * pass only when Phase I goes on: after its last iteration main first
 * switches to Phase II, so that every worker prices that pass alike. */
static phase_outcome run_phase1_loop(main_state* st, phase1_costs* pc) {
  faux_globals* fg = st->globals;
  char step[dw_line_size];
  if (fg->write_intermediate_opt_files)
    write_step_file("phase1_step_%d.cpxlp", 0);
  for (int k = 1; k <= fg->max_phase1_iterations; k++) {
    int rc = phase_1_iteration(st->sub_data, fg, k == 1, pc->obj_names,
                               pc->obj_coefs, &pc->obj_count, st->md);
    if (setup_failed()) return PHASE_SETUP_FAILED;
    snprintf(step, sizeof step, "after Phase I iteration %d", k);
    if (!master_optimal(master_simplex_rc, step)) return PHASE_NO_ANSWER;
    if (fg->write_intermediate_opt_files)
      write_step_file("phase1_step_%d.cpxlp", k);
    double obj = glp_get_obj_val(master_lp);
    if (obj > -dw_zero_tolerance && obj < dw_zero_tolerance) {
      dw_printf(5, "\n@@@@@@@ Minimized auxiliary problem. @@@@@@@\n");
      double moved =
          absorb_phase1_residue(st->phase1_vars, st->num_phase1_vars);
      dw_printf(10, "Rows moved by at most %g to drop the auxiliary columns.\n",
                moved);
      return PHASE_DONE;
    }
    if (out_of_time(fg)) {
      dw_printf(0,
                "The time limit of %g s ran out in Phase I iteration %d: no "
                "feasible master yet, so no answer is written.\n",
                fg->time_limit, k);
      return PHASE_NO_ANSWER;
    }
    if (rc == 0) {
      dw_printf(0, "No new columns added and did not reach zero.\n");
      dw_printf(0, "Problem is infeasible.\n");
      dw_printf(0, "Breaking from phase one.\n");
      dw_printf(0,
                "Phase I ended with the auxiliary objective at %g: no "
                "feasible solution, so no answer is written.\n",
                obj);
      return PHASE_NO_ANSWER;
    }
    if (k == fg->max_phase1_iterations) {
      dw_printf(0,
                "Phase I reached its limit of %d iterations with the "
                "auxiliary objective at %g: no feasible master yet, so no "
                "answer is written.\n",
                k, obj);
      return PHASE_NO_ANSWER;
    }
    publish_and_release(st->sub_data, fg, st->md);
  }
  return PHASE_NO_ANSWER; /* a limit of 0 iterations */
}

/* Deletes the "y_" columns, which only Phase I needs. */
static void delete_artificials(main_state* st) {
  std::vector<int> cols(1, 0);
  glp_create_index(master_lp);
  for (int i = 0; i < st->num_phase1_vars; i++) {
    int col = glp_find_col(master_lp, st->phase1_vars[i]);
    if (col != 0) cols.push_back(col);
    free(st->phase1_vars[i]);
    st->phase1_vars[i] = NULL;
  }
  if (cols.size() > 1)
    glp_del_cols(master_lp, (int)cols.size() - 1, cols.data());
}

/* Gives the Phase I columns their true costs and solves from a fresh
 * basis, with the objective constant back in place. Returns 0 (message
 * printed) when that master has no optimal solution. */
static int restore_costs(main_state* st, phase1_costs* pc) {
  dw_printf(5, "Trying to restore %d objective coeff's...\n", pc->obj_count);
  for (int i = 0; i < pc->obj_count; i++) {
    int col = glp_find_col(master_lp, pc->obj_names[i]);
    if (col == 0) {
      /* Printed whatever the verbosity. */
      printf("Didn't find a column I expected to find.\n");
      printf("Things are probably broken.\n");
      continue;
    }
    glp_set_obj_coef(master_lp, col, pc->obj_coefs[i]);
  }
  glp_adv_basis(master_lp, 0);
  int rc = glp_simplex(master_lp, simplex_control_params);
  dw_printf(5, "Recomputed basis and solved.  Simplex returned %d\n", rc);
  dw_printf(15, "THE SHIFT IS %3.2f\n", st->globals->shift);
  glp_set_obj_coef(master_lp, 0, st->globals->shift);
  return master_optimal(rc, "at the start of Phase II");
}

/* Phase I and the change to Phase II. */
static phase_outcome run_phase1(main_state* st) {
  const int n = st->globals->num_clients;
  /* Iteration limit times subproblems can pass the range of int. */
  const size_t room = (size_t)st->globals->max_phase1_iterations * n;
  glp_set_obj_coef(master_lp, 0, 0.0);
  set_phase_one(st, 1);
  dw_printf(5, "### Commencing Phase I for reduced master problem...\n");
  phase1_costs pc;
  pc.obj_names =
      (char**)dw_alloc(room, sizeof(char*), "the Phase I column names");
  pc.obj_coefs =
      (double*)dw_alloc(room, sizeof(double), "the Phase I column costs");
  pc.obj_count = 0;
  phase_outcome outcome = run_phase1_loop(st, &pc);
  if (outcome == PHASE_DONE) {
    dw_printf(5, "### Preparing for Phase II for reduced master problem...\n");
    set_phase_one(st, 0);
    delete_artificials(st);
    if (!restore_costs(st, &pc)) outcome = PHASE_NO_ANSWER;
  }
  for (int i = 0; i < pc.obj_count; i++) free(pc.obj_names[i]);
  free(pc.obj_names);
  free(pc.obj_coefs);
  if (outcome == PHASE_DONE) {
    dw_printf(5, "Phase II will start now.\n");
    release_phase2(st->sub_data, st->globals, st->md);
  }
  return outcome;
}

/* Phase II iterations until no column improves or the limit is reached.
 * As in Phase I, the workers are released only into a pass that will be
 * served. */
static phase_outcome run_phase2(main_state* st) {
  faux_globals* fg = st->globals;
  char step[dw_line_size];
  dw_printf(15, "There will be a maximum of %d DW iterations.\n",
            fg->max_phase2_iterations);
  for (int k = 0; k < fg->max_phase2_iterations; k++) {
    if (k % 100 == 0) {
      dw_printf(5, "\n###  Iteration %d of phase II ###\n", k);
      dw_printf(5, "master_lp has %d cols.\n", glp_get_num_cols(master_lp));
      dw_printf(5, "Master objective value = %.8e \n",
                dw_master_obj_val(master_lp));
    }
    if (fg->write_intermediate_opt_files)
      write_step_file("master_step_%d.cpxlp", k);
    int rc = phase_2_iteration(st->sub_data, fg, st->md);
    if (setup_failed()) return PHASE_SETUP_FAILED;
    snprintf(step, sizeof step, "after Phase II iteration %d", k);
    if (!master_optimal(master_simplex_rc, step)) return PHASE_NO_ANSWER;
    if (rc == 0) {
      dw_printf(5, "Didn't add any columns?  Let's break.\n");
      break;
    }
    if (bound_reached()) {
      dw_printf(5,
                "The master objective %.8e meets the proven bound %.8e: "
                "no column can improve it.\n",
                dw_master_obj_val(master_lp), lagrangian_bound);
      phase2_converged = 1;
      break;
    }
    if (out_of_time(fg)) {
      dw_printf(0,
                "The time limit of %g s ran out after %d Phase II "
                "iterations; the answer is the best over the columns found "
                "so far.\n",
                fg->time_limit, k + 1);
      st->out_of_time = 1;
      break;
    }
    if (root_time_spent(fg)) {
      dw_printf(5,
                "The root's column generation has not converged after %d "
                "Phase II iterations, %.3f s: branch and price takes over "
                "within the time limit.\n",
                k + 1, dw_seconds());
      st->handed_over = 1;
      break;
    }
    if (root_left_to_search(st->sub_data, fg)) {
      dw_printf(5, "The root goes to branch and price after %d passes.\n",
                k + 1);
      st->handed_over = 1;
      break;
    }
    dw_printf(15, "### Master added %d columns.\n", rc);
    if (k + 1 < fg->max_phase2_iterations)
      release_phase2(st->sub_data, fg, st->md);
  }
  return PHASE_DONE;
}

static phase_outcome run_phases(main_state* st) {
  if (st->need_phase_one) {
    phase_outcome outcome = run_phase1(st);
    if (outcome != PHASE_DONE) return outcome;
  } else {
    dw_printf(5, "No auxiliary variables introduced.  Straight to Phase II.\n");
  }
  return run_phase2(st);
}

static void restart_timing(main_state* st) {
  print_timing(st->t0, st->c0);
  st->t0 = time(NULL);
  st->c0 = clock();
}

/* The relaxed master without the perturbation, reported and saved.
 * Returns 0 (message printed) when that master has no optimal solution. */
static int finish_relaxation(main_state* st) {
  faux_globals* fg = st->globals;
  if (fg->perturb) {
    remove_perturbation();
    int rc = glp_simplex(master_lp, simplex_control_params);
    if (!master_optimal(rc, "once the perturbation was removed")) return 0;
    if (fractional_weights() > 0)
      dw_printf(5, "There are basic variables with non-integer values.\n");
    else
      dw_printf(5, "The basic variables are all integer.\n");
    dw_printf(5, "#########################################\n");
    dw_printf(5, "####  Master objective value = %e \n",
              glp_get_obj_val(master_lp));
    dw_printf(5, "#########################################\n");
  }
  st->relaxed_objective = glp_get_obj_val(master_lp);
  dw_printf(5, "Done with solving the relaxation...\n");
  if (fg->print_timing_data) restart_timing(st);
  if (fg->print_final_master) {
    dw_printf(5, "%-40s ", "Printing final master to done.cpxlp...");
    if (write_lp_file(master_lp, "done.cpxlp") != 0)
      dw_printf(0, "Problem writing done.cpxlp.\n");
    dw_printf(5, "DONE!\n");
  }
  return 1;
}

/* A failed run leaves no file that a reader could take for its answer,
 * not even one of an earlier run in the same directory. */
static void remove_answer_files(void) {
  for (const char* name :
       {"relaxed_solution", "zeros_rounded", "integerized_zeros"})
    unlink(name);
}

/* A worker could not take part: its own message has named the file. */
static int fail_setup(void) {
  const int status = worker_failure_status();
  if (status == DW_EXIT_NO_ANSWER)
    dw_printf(0,
              "A subproblem has no feasible solution; stopping without a "
              "solution.\n");
  else
    dw_printf(0,
              "A subproblem could not be set up; stopping without a "
              "solution.\n");
  remove_answer_files();
  return status;
}

/* Releases everything main created and ends GLPK's environment of the main
 * thread; status is returned for main to end with. */
static int end_run(main_state* st, int status, int verbose) {
  if (st->globals != NULL) forget_shared_slots(st->globals);
  for (int i = 0; st->phase1_vars != NULL && i < st->num_phase1_vars; i++)
    free(st->phase1_vars[i]);
  free(st->phase1_vars);
  if (verbose) {
    free_sub_data(st->sub_data, st->globals);
    free_globals(st->globals, st->md);
  } else {
    release_sub_data(st->sub_data, st->globals);
    release_globals(st->globals, st->md);
  }
  if (st->globals != NULL) free_block_groups(st->globals->num_clients);
  block_files_free();
  free_column_owners();
  free(st->globals);
  free(st->ind);
  free(st->val);
  free(st->threads);
  glp_free_env();
  return status;
}

/* The diagnostic listing starts at column m, the number of linking rows,
 * where the convexity weights begin while the auxiliary columns are all
 * there; the solution files do not depend on it (they scan by name). */
static void list_master_columns(void) {
  if (dw_verbosity < DW_LEVEL_ALL) return;
  int cols = glp_get_num_cols(master_lp);
  for (int j = D->rows; j <= cols; j++) {
    const char* name = glp_get_col_name(master_lp, j);
    printf("  %s: \t%3.2f\t(%3.2f)\n", name ? name : "",
           glp_get_col_prim(master_lp, j), glp_mip_col_val(master_lp, j));
  }
}

/* Opens "integerized_zeros" once as a test (this empties it); a run that
 * cannot write its answer ends with status 255. */
static void test_open_integerized(main_state* st) {
  FILE* f = fopen("integerized_zeros", "w");
  if (f == NULL) {
    /* Printed whatever the verbosity. */
    printf("Problem opening file: %s\n", "integerized_zeros");
    exit(end_run(st, DW_EXIT_SYSTEM, 0));
  }
  fclose(f);
}

/* Without --integer-time-limit, a re-solve that branch and price can
 * follow gets a quarter of the time the run has taken so far, and at
 * least the first many seconds: the search proves what the re-solve
 * leaves open, and the re-solve over a large pool of columns can take far
 * longer than the column generation. */
static const double kResolveBeforeBranching = 0.2;
static const double kResolveShare = 0.25;
/* A run that proves no bound (its blocks priced by the descent) gets the
 * same share, and at least kResolveWithoutBound seconds: nothing it finds
 * can be proven, and on a 7-camera window (a grouped master of 106,000
 * rows) the search took 50 s of a 64 s run for an answer 1% better than
 * the completion's. */
static const double kResolveWithoutBound = 2.0;

static int branching_may_follow(const main_state* st) {
  const faux_globals* fg = st->globals;
  return fg->branching && fg->enforce_sub_integrality &&
         (phase2_converged || st->handed_over);
}

/* The bound proven at the root: the relaxed master once converged, else
 * the best Lagrangian bound (of the perturbed master, so never above the
 * relaxed objective), -HUGE_VAL before there is one. */
static double root_bound(const main_state* st) {
  if (phase2_converged) return st->relaxed_objective;
  if (lagrangian_bound == -DBL_MAX) return -HUGE_VAL;
  return fmin(lagrangian_bound, st->relaxed_objective);
}

/* The milliseconds the integer re-solve may take: what --time-limit
 * leaves, or --integer-time-limit when that is less. *run_limit tells
 * whether the run's limit is the one that binds. */
static int integer_time_ms(const main_state* st, int* run_limit) {
  const faux_globals* fg = st->globals;
  const int left = dw_time_left_ms(fg);
  int own = INT_MAX;
  double limit = fg->integer_time_limit;
  if (limit <= 0.0 && branching_may_follow(st))
    limit = fmax(kResolveBeforeBranching, kResolveShare * dw_seconds());
  else if (limit <= 0.0 && root_bound(st) == -HUGE_VAL)
    limit = fmax(kResolveWithoutBound, kResolveShare * dw_seconds());
  if (fg->early_search && fg->time_limit > 0.0 && branching_may_follow(st))
    limit = fmin(limit > 0.0 ? limit : HUGE_VAL,
                 kResolveShareOfLeft * dw_time_left(fg));
  if (limit > 0.0)
    own = limit * 1000.0 >= (double)INT_MAX ? INT_MAX
                                            : (int)fmax(1.0, limit * 1000.0);
  *run_limit = left <= own;
  return *run_limit ? left : own;
}

/* Branch and bound over the convexity weights, its answer left in the
 * MIP values of master_lp. Returns 1 when it found an integer solution;
 * otherwise *why says how it ended and 0 is returned. */
static int resolve_master_integer(main_state* st, char* why, size_t why_size) {
  glp_iocp int_parm;
  glp_init_iocp(&int_parm);
  int_parm.mir_cuts = GLP_ON;
  int_parm.gmi_cuts = GLP_ON;
  int_parm.cov_cuts = GLP_ON;
  int_parm.bt_tech = GLP_BT_BFS;
  int_parm.br_tech = GLP_BR_PCH;
  int_parm.fp_heur = GLP_ON;
  int_parm.mip_gap = st->globals->mip_gap;
  int run_limit = 0;
  int_parm.tm_lim = integer_time_ms(st, &run_limit);
  int rc = glp_intopt(master_lp, &int_parm);
  int status = glp_mip_status(master_lp);
  /* Exit status 3 is for the run's limit; the re-solve's own one is a
   * setting of this step only. */
  if (rc == GLP_ETMLIM && run_limit) st->out_of_time = 1;
  /* Stopping at the gap, or at the time limit with an incumbent, still
   * leaves a usable integer solution. */
  if ((rc != 0 && rc != GLP_EMIPGAP && rc != GLP_ETMLIM) ||
      (status != GLP_OPT && status != GLP_FEAS)) {
    snprintf(why, why_size, "glp_intopt returned %d, MIP status %d", rc,
             status);
    return 0;
  }
  dw_printf(5, "Integer optimal solution: %3.1f\n", glp_mip_obj_val(master_lp));
  return 1;
}

/* Makes the master's simplex values equal to its MIP values. */
static void install_mip_values(void) {
  dw_printf(5, "Replacing LP relaxed solution with integer solution...\n");
  int cols = glp_get_num_cols(master_lp);
  for (int j = 1; j <= cols; j++) {
    double v = glp_mip_col_val(master_lp, j);
    glp_set_col_bnds(master_lp, j, GLP_FX, v, v);
  }
  dw_printf(5, "Setting basis...\n");
  glp_simplex(master_lp, simplex_control_params);
}

/* The weight columns at 1 in the master's MIP values, by name. */
static void note_mip_answer(branch_result* known) {
  known->answer.clear();
  const int cols = glp_get_num_cols(master_lp);
  for (int j = 1; j <= cols; j++) {
    const char* name = glp_get_col_name(master_lp, j);
    if (name != NULL && strncmp(name, "lambda_", 7) == 0 &&
        glp_mip_col_val(master_lp, j) > 0.5)
      known->answer.push_back(name);
  }
  known->objective = glp_mip_obj_val(master_lp);
}

/* Makes the master's simplex values those of the answer: its weight
 * columns fixed at 1, every other weight column at 0. Returns 0 (message
 * printed) when the master then has no optimal solution. */
static int install_answer(const branch_result& answer) {
  dw_printf(5, "Replacing LP relaxed solution with integer solution...\n");
  glp_create_index(master_lp);
  const int cols = glp_get_num_cols(master_lp);
  std::vector<char> one(cols + 1, 0);
  for (const std::string& name : answer.answer) {
    const int j = glp_find_col(master_lp, name.c_str());
    if (j != 0) one[j] = 1;
  }
  for (int j = 1; j <= cols; j++) {
    const char* name = glp_get_col_name(master_lp, j);
    if (name != NULL &&
        (strncmp(name, "lambda_", 7) == 0 || strncmp(name, "theta_", 6) == 0))
      glp_set_col_bnds(master_lp, j, GLP_FX, one[j], one[j]);
  }
  dw_printf(5, "Setting basis...\n");
  glp_adv_basis(master_lp, 0);
  return master_optimal(glp_simplex(master_lp, simplex_control_params),
                        "with the answer of branch and price");
}

/* Branch and price runs when it can prove more than the root: the root's
 * bound is proven, every block is priced with integer points, and the
 * re-solve's answer (found: one exists) leaves a gap. */
static int should_branch(const main_state* st, int found) {
  const faux_globals* fg = st->globals;
  if (!branching_may_follow(st) || st->out_of_time) return 0;
  if (!found) return 1;
  return !gap_closed(glp_mip_obj_val(master_lp), root_bound(st),
                     objective_is_integral(fg, st->md));
}

/* The search from the root with the re-solve's answer, when there is one.
 * Returns 1 when master_lp then holds an integer answer. */
static int branch_from_root(main_state* st, int found) {
  branch_result result;
  result.objective = 0.0;
  if (found) note_mip_answer(&result);
  dw_printf(5, "Branch and price from the bound %.12g%s.\n", root_bound(st),
            found ? " and the integer re-solve's answer" : "");
  if (!branch_and_price(st->sub_data, st->globals, root_bound(st), &result)) {
    if (!found) return 0;
    install_mip_values();
    return 1;
  }
  st->branched = 1;
  st->nodes = result.nodes;
  st->branch_bound = result.bound;
  if (result.out_of_time) st->out_of_time = 1;
  dw_printf(5, "Branch and price took %ld nodes; %.3f s since the start.\n",
            result.nodes, dw_seconds());
  if (result.answer.empty()) {
    if (result.infeasible)
      dw_printf(0,
                "Branch and price over %ld nodes proved that the problem "
                "has no integer solution.\n",
                result.nodes);
    else
      dw_printf(0,
                "The time limit of %g s ran out after %ld nodes of branch "
                "and price, before any integer answer was found.\n",
                st->globals->time_limit, result.nodes);
    return 0;
  }
  return install_answer(result);
}

/* The seconds the repair of a fractional answer may take (--no-repair:
 * none): what the time limit leaves, but at least kRepairLeast of the
 * limit and kRepairLeastSeconds, so that a search cut off by it still
 * ends with an integer answer; without a limit a tenth of the time so
 * far, at least 1 s. */
static const double kRepairLeast = 0.05;
static const double kRepairLeastSeconds = 0.2;

static double repair_seconds(const faux_globals* fg) {
  if (!fg->repair) return 0.0;
  if (fg->time_limit > 0.0)
    return fmax(dw_time_left(fg),
                fmax(kRepairLeast * fg->time_limit, kRepairLeastSeconds));
  return fmax(1.0, 0.1 * dw_seconds());
}

/* The master solved once its groups were expanded. The expansion moves
 * each column's convexity entry from the leader's row to its own block's,
 * so the grouped master's basis may now be singular (seen on a
 * 994-detection window stopped by its time limit); the master is then
 * solved from a basis built afresh. */
static int solve_expanded_master(void) {
  master_solved_again();
  const int rc = glp_simplex(master_lp, simplex_control_params);
  if (rc != GLP_EBADB && rc != GLP_ESING && rc != GLP_ECOND) return rc;
  dw_printf(5,
            "The expanded master's basis cannot be factorized (glp_simplex "
            "returned %d); solving it from a new basis.\n",
            rc);
  glp_adv_basis(master_lp, 0);
  return glp_simplex(master_lp, simplex_control_params);
}

/* Before the integer steps, which take one convexity row per block: the
 * master of a run that gave each group of identical blocks one row is
 * expanded and solved again. Its optimum is no worse than the one before,
 * whose answer files are already written. A master that cannot be
 * expanded, or then has no optimum, ends the run without an answer. */
static void expand_for_integer_steps(main_state* st) {
  if (!blocks_aggregated) return;
  if (expand_block_groups(st->globals) &&
      master_optimal(solve_expanded_master(),
                     "once every block had its own convexity row"))
    return;
  remove_answer_files();
  exit(end_run(st, DW_EXIT_NO_ANSWER, 0));
}

/* The same for the completion alone, which needs no solve: it starts from
 * the grouped answer given to the blocks (master_column_weight). On a
 * 994-detection window stopped by its time limit the solve took 30 s. */
static void expand_for_completion(main_state* st) {
  if (!blocks_aggregated) return;
  if (expand_block_groups(st->globals)) return;
  remove_answer_files();
  exit(end_run(st, DW_EXIT_NO_ANSWER, 0));
}

/* A completion that found nothing leaves the relaxed answer, which needs
 * the expanded master's own values. */
static void solve_if_expanded_unsolved(main_state* st) {
  if (!master_weights_unsolved()) return;
  if (master_optimal(solve_expanded_master(),
                     "once every block had its own convexity row"))
    return;
  remove_answer_files();
  exit(end_run(st, DW_EXIT_NO_ANSWER, 0));
}

/* When the integer re-solve found nothing, one column per block that
 * together satisfy every linking row still make an integer answer, or a
 * repair of the relaxed one; without either the relaxed answer stays, as
 * the message says. */
static void complete_or_keep_relaxed(main_state* st, const char* why) {
  double objective = 0.0;
  int repaired = 0;
  if (complete_master_answer(st->sub_data, st->globals,
                             repair_seconds(st->globals), &objective,
                             &repaired)) {
    st->completed = 1;
    if (repaired) {
      dw_printf(5,
                "The integer re-solve of the master found no integer "
                "solution (%s), nor did a choice of the master's columns; "
                "the relaxed answer is repaired over the subproblems' "
                "variables, with objective %.12g.\n",
                why, objective);
      return;
    }
    dw_printf(5,
              "The integer re-solve of the master found no integer solution "
              "(%s); the answer is completed greedily from the master's "
              "columns, one per block, with objective %.12g.\n",
              why, objective);
    return;
  }
  solve_if_expanded_unsolved(st);
  dw_printf(5,
            "The completion found no choice of one master column per block "
            "that satisfies every linking row.\n");
  dw_printf(0,
            "The integer re-solve of the master found no integer solution "
            "(%s); integerized_zeros holds the relaxed solution.\n",
            why);
}

/* Writes one answer file; a file that cannot be written whole ends the run
 * with status 255 and leaves no answer file (its own message names it). */
static void write_answer(main_state* st, char* name, int mode) {
  if (process_solution(st->sub_data, name, mode) == 0) return;
  remove_answer_files();
  exit(end_run(st, DW_EXIT_SYSTEM, 0));
}

/* "relaxed_solution", "zeros_rounded" on request, and "integerized_zeros":
 * from the integer re-solve when it is enabled and needed, else the relaxed
 * values once more. */
static void write_solution_files(main_state* st) {
  faux_globals* fg = st->globals;
  char relaxed[] = "relaxed_solution", rounded[] = "zeros_rounded",
       integerized[] = "integerized_zeros";
  list_master_columns();
  if (fg->print_relaxed_sol) {
    dw_printf(5, "%-40s ", "Printing relaxed solution to file...");
    write_answer(st, relaxed, DW_MODE_PRINT);
    dw_printf(5, "DONE!\n");
  }
  if (fg->rounding_flag) {
    dw_printf(5, "%-40s ", "Calculating rounded solution...");
    write_answer(st, rounded, DW_MODE_ROUND);
    if (fg->print_timing_data) restart_timing(st);
    dw_printf(5, "DONE!\n");
  }
  if (fg->integerize_flag &&
      (fractional_weights() > 0 || root_left_to_search(st->sub_data, fg))) {
    dw_printf(5,
              "Going to integerize by enforcing binary constraint on "
              "lambdas.\n");
    dw_printf(5, "Note that this isn't guaranteed to work well or at all.\n");
    /* Where no search can follow, the re-solve keeps one row per group of
     * identical blocks: over one row per block every permutation of the
     * members' columns is another answer, and branch and bound went over
     * them for 25 s of a 7-camera window's 29 s, where the grouped master
     * has the same answer in 0.1 s. The answer files give each whole unit
     * of a column's weight to one member. */
    const int grouped =
        blocks_aggregated && !branching_may_follow(st) && !st->handed_over;
    if (!grouped) expand_for_integer_steps(st);
    /* Without an integer solution or a completion the master keeps its
     * relaxed values, and the file below holds those; the step still ends
     * as usual. */
    char why[dw_line_size];
    /* Over the columns of a root stopped before it converged the re-solve
     * seldom finds an answer, and its cuts can take far longer than its
     * limit: the search starts at once, with a repair. */
    int found = 0;
    if (st->handed_over)
      snprintf(why, sizeof why,
               "not tried: the root's column generation was stopped for the "
               "search");
    else
      found = resolve_master_integer(st, why, sizeof why);
    /* A completion takes one row per block. */
    if (grouped && !found) expand_for_completion(st);
    int answered = found;
    if (should_branch(st, found))
      answered = branch_from_root(st, found);
    else if (found)
      install_mip_values();
    if (!answered) complete_or_keep_relaxed(st, why);
    test_open_integerized(st);
    write_answer(st, integerized, DW_MODE_PRINT);
    dw_printf(5, "Done with solving the integer optimization...\n");
    if (fg->print_timing_data) print_timing(st->t0, st->c0);
    return;
  }
  /* A root stopped for the search that its answer makes needless was
   * still cut short by the time limit. */
  if (st->handed_over) st->out_of_time = 1;
  test_open_integerized(st);
  write_answer(st, integerized, DW_MODE_PRINT);
}

/* The line that says what the answer is worth, for people and programs:
 * the objective of the answer written, the best lower bound the run has
 * proven (the relaxed master when Phase II converged, else the best
 * Lagrangian bound), their relative gap, and whether the answer is integer
 * in the master's weights (a completed answer is, by its construction). */
static void report_result(const main_state* st) {
  const double objective = glp_get_obj_val(master_lp);
  /* The Lagrangian bounds belong to the perturbed master: never above the
   * relaxed objective without the perturbation. */
  double bound = phase2_converged
                     ? st->relaxed_objective
                     : fmin(lagrangian_bound, st->relaxed_objective);
  /* The search's bound holds for integer answers; a fractional answer is
   * measured against the relaxation's. */
  const int integer = st->completed || fractional_weights() == 0;
  if (st->branched && st->branch_bound != HUGE_VAL && integer)
    bound = fmax(bound, st->branch_bound);
  /* Integer answers of an integral objective are at least the next
   * integer above the bound. */
  if (integer && bound != -DBL_MAX &&
      objective_is_integral(st->globals, st->md))
    bound = fmax(bound, ceil(bound - 1e-6));
  /* An integer re-solve that found nothing and no completion leave the
   * relaxed weights. */
  const char* kind = integer ? "integer" : "fractional";
  if (bound == -DBL_MAX) {
    dw_printf(0,
              "result objective %.12g bound -inf gap inf answer %s nodes "
              "%ld\n",
              objective, kind, st->nodes);
    return;
  }
  double gap = (objective - bound) / fmax(1.0, fabs(objective));
  if (gap < 0) gap = 0; /* the bound is exact up to rounding */
  dw_printf(0,
            "result objective %.12g bound %.12g gap %.3g answer %s nodes %ld\n",
            objective, bound, gap, kind, st->nodes);
}

int main(int argc, char** argv) {
  dw_fit_arenas_to_address_space();
  dw_map_large_blocks();
  main_state st;
  memset(&st, 0, sizeof st);
  st.nodes = 1;
  dw_start_clock();
  st.t0 = time(NULL);
  st.c0 = clock();
  st.globals = (faux_globals*)dw_alloc(1, sizeof(faux_globals), "the settings");
  st.md = (master_data*)dw_alloc(1, sizeof(master_data), "the master record");

  init_globals(st.globals);
  dw_catch_fatal_ends();
  const int parsed = process_cmdline(argc, argv, st.globals);
  if (parsed == 1 && dw_cmdline_refusal()[0] != '\0')
    dw_printf(0, "%s\n", dw_cmdline_refusal());
  if (parsed == 1)
    dw_printf(0, "Something wrong with command line, exiting.\n");
  if (parsed != 0)
    return end_run(&st, parsed == 1 ? DW_EXIT_INPUT : DW_EXIT_OK, 0);
  fflush(stdout);

  const int n = st.globals->num_clients;
  st.sub_data = (subprob_struct*)dw_alloc(n, sizeof(subprob_struct),
                                          "the worker records");
  st.threads = (pthread_t*)dw_alloc(n, sizeof(pthread_t), "the worker threads");
  allocate_solution_store(st.globals);
  init_signals(st.globals);
  init_pthread_data(st.globals);

  if (!open_terminal_output()) {
    fprintf(stderr, "PROBLEM OPENING TERMINAL OUTFILE. BAILING.\n");
    return end_run(&st, DW_EXIT_INPUT, 0);
  }
  attach_terminal_hook();

  prepare_workers(&st);
  start_workers(&st);

  if (!build_master(&st)) {
    abandon_workers();
    join_workers(&st, 0);
    return end_run(&st, DW_EXIT_INPUT, 0);
  }
  const phase_outcome outcome = run_phases(&st);
  dw_compact_forget();
  stop_workers(st.sub_data, n);
  if (outcome == PHASE_SETUP_FAILED) {
    join_workers(&st, 0);
    return end_run(&st, fail_setup(), 0);
  }
  if (outcome == PHASE_NO_ANSWER || !finish_relaxation(&st)) {
    join_workers(&st, 0);
    remove_answer_files();
    return end_run(&st, DW_EXIT_NO_ANSWER, 0);
  }
  join_workers(&st, 1);
  write_solution_files(&st);
  report_result(&st);
  const int status = end_run(
      &st, st.out_of_time ? (int)DW_EXIT_TIME_LIMIT : (int)DW_EXIT_OK, 1);
  dw_printf(5,
            "Master made it to the end. Exiting gracefully, dignity intact.\n");
  return status;
}
