/* tarnwell's entry point: settings, workers, the restricted master, the two
 * phases of column generation and the solution files, in that order. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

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
  time_t t0;  /* wall-clock start of the current timing span */
  clock_t c0; /* CPU-clock start of the current timing span */
} main_state;

/* globals->x: for each subproblem one slot per value that current_iteration
 * can take. Returns 0 when the limits ask for more than memory holds. */
static int allocate_solution_store(faux_globals* fg) {
  const size_t slots =
      (size_t)fg->max_phase1_iterations + fg->max_phase2_iterations + 2;
  fg->x = (double***)calloc(fg->num_clients, sizeof(double**));
  for (int s = 0; fg->x != NULL && s < fg->num_clients; s++) {
    fg->x[s] = (double**)calloc(slots, sizeof(double*));
    if (fg->x[s] == NULL) return 0;
  }
  return fg->x != NULL;
}

/* Fills the worker records; each worker owns its entry from its start. */
static void prepare_workers(main_state* st) {
  for (int s = 0; s < st->globals->num_clients; s++) {
    subprob_struct* sd = &st->sub_data[s];
    sd->infile_name = strdup(st->globals->subproblem_names[s]);
    sd->r = 1000000.0;
    sd->obj = 1000000.0;
    sd->my_id = s;
    sd->command = 3;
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
  st->ind = (int*)calloc(cols + 1, sizeof(int));
  st->val = (double*)calloc(cols + 1, sizeof(double));
  prepare_D(m, st->ind, st->val);
  prepare_md(st->md);
  glp_create_index(original_master_lp); /* workers find columns by name */
  release_workers();
  st->phase1_vars = (char**)calloc(m, sizeof(char*));
  st->need_phase_one =
      build_master_lp(st->globals, st->phase1_vars, &st->num_phase1_vars);
  write_pre_master();
  return 1;
}

/* Releases everything main created and ends GLPK's environment of the main
 * thread; status is returned for main to end with. */
static int end_run(main_state* st, int status, int verbose) {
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
  free(st->globals);
  free(st->ind);
  free(st->val);
  free(st->threads);
  glp_free_env();
  return status;
}

int main(int argc, char** argv) {
  main_state st;
  memset(&st, 0, sizeof st);
  st.t0 = time(NULL);
  st.c0 = clock();
  st.globals = (faux_globals*)calloc(1, sizeof(faux_globals));
  st.md = (master_data*)calloc(1, sizeof(master_data));

  init_globals(st.globals);
  const int parsed = process_cmdline(argc, argv, st.globals);
  if (parsed == 1)
    dw_printf(0, "Something wrong with command line, exiting.\n");
  if (parsed != 0) return end_run(&st, parsed == 1 ? 1 : 0, 0);
  fflush(stdout);

  const int n = st.globals->num_clients;
  st.sub_data = (subprob_struct*)calloc(n, sizeof(subprob_struct));
  st.threads = (pthread_t*)calloc(n, sizeof(pthread_t));
  if (!allocate_solution_store(st.globals)) {
    dw_printf(0,
              "Not enough memory for %d + %d iterations of %d subproblems.\n",
              st.globals->max_phase1_iterations,
              st.globals->max_phase2_iterations, n);
    return end_run(&st, 1, 0);
  }
  init_signals(st.globals);
  init_pthread_data(st.globals);

  if (!open_terminal_output()) {
    fprintf(stderr, "PROBLEM OPENING TERMINAL OUTFILE. BAILING.\n");
    return end_run(&st, 1, 0);
  }
  attach_terminal_hook();

  prepare_workers(&st);
  /* The worker threads start here: one subproblem_thread per entry of
   * st.sub_data, created with attr into st.threads. They read their own
   * files while the master file is read below. */

  if (!build_master(&st)) return end_run(&st, 1, 0);

  /* Phase I (when st.need_phase_one), Phase II, the shutdown and join of the
   * workers, the removal of the perturbation and the solution files follow
   * here, once the decomposition engine is in place. */

  return end_run(&st, 0, 1);
}
