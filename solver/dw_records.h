/* The records that the solver's units share: settings and run state, the
 * master-side data, the linking rows, the per-subproblem worker record, the
 * iteration signals and the post-processing records. Vectors indexed by rows
 * or columns follow GLPK's 1-based numbering (entry 0 unused) unless a field
 * says otherwise. */
#ifndef SOLVER_DW_RECORDS_H
#define SOLVER_DW_RECORDS_H

#include <glpk.h>
#include <pthread.h>
#include <stdio.h>

/* Settings and run state; one per run, filled by init_globals and
 * process_cmdline, read-only after the parse except for the fields whose
 * comment names another writer. */
typedef struct faux_globals {
  double shift;    /* objective constant, last line of the guide file */
  double mip_gap;  /* relative gap of the integerization solve */
  int num_clients; /* subproblems n = worker threads */
  int integerize_flag;
  int rounding_flag;
  int enforce_sub_integrality;
  int pricing_pump;      /* feasibility pump in the pricing branch and bound */
  int share_blocks;      /* one pricing for each group of identical blocks */
  int aggregate_blocks;  /* with share_blocks: one convexity row for each
                            group of identical blocks in the master */
  int zero_start;        /* first offer x = 0 where that is feasible */
  int degree_branching;  /* pricing branches on the variable in most rows */
  int path_pricing;      /* path blocks priced by dynamic programming */
  int knapsack_pricing;  /* knapsack blocks priced by dynamic programming */
  int branching;         /* branch and price when the root is not proven */
  int early_search;      /* under time_limit, the root and the integer
                            re-solve leave time for branch and price */
  int repair;            /* a fractional answer that nothing completed is
                            repaired over the blocks' variables */
  int root_search;       /* a root of knapsack blocks only is solved by
                            branch and price's own column generation */
  int node_smoothing;    /* branch and price prices at smoothed duals */
  int relaxation_start;  /* a root left to branch and price smooths from
                            the whole problem's linear relaxation */
  int own_dual_column;   /* in smoothed passes the last member of a group
                            also prices at the master's own duals */
  int exact_every_pass;  /* path blocks priced exactly in every Phase II
                            pass, with no descent first */
  double dual_smoothing; /* weight of the best-bound duals in Phase II */
  double path_max_work;  /* steps of one exact path pricing at most */
  int descent_orders;    /* starts of a descent over cameras: each of the
                            first this many cameras first in turn */
  int descent_rounds;    /* sweeps over the cameras from a start at most */
  double time_limit;     /* seconds for the whole run; 0 = none */
  double integer_time_limit; /* seconds for the integer re-solve of the
                                master, within time_limit; 0 = none */
  int verbosity; /* copied into dw_verbosity after a successful parse */
  int print_timing_data;
  int print_final_master;
  int print_relaxed_sol;
  int perturb;
  int max_phase1_iterations;
  int max_phase2_iterations;
  int head_service_queue; /* next ring slot to serve; service_queue_mutex */
  int tail_service_queue; /* next free ring slot; service_queue_mutex */
  int write_bases;
  int write_intermediate_opt_files;
  int get_monolithic_file;
  int* service_queue;      /* ring of num_clients worker ids */
  char** subproblem_names; /* [0..n-1], 200-byte buffers */
  char* master_name;       /* 200-byte buffer */
  char* monolithic_name;   /* 200-byte buffer, NULL when skipped */
  double* final_x;         /* [1..master file cols], post-processing */
  double* relaxed_x;       /* [1..master file cols], post-processing */
  /* x[s][k]: copy of subproblem s's solution ([1..num_cols]) behind the
   * column that master iteration k took from s, or NULL. */
  double*** x;
} faux_globals;

/* Master-side data; filled by prepare_md, row_duals rewritten by the master
 * before each release of the workers. */
typedef struct master_data {
  int cols;          /* columns of the master file: every variable */
  int rows;          /* linking rows, m */
  double* row_duals; /* [1..rows], entry 0 unused */
  double* c;         /* [1..cols], objective coefficients */
} master_data;

/* The linking rows of the master file in row-compressed form. */
typedef struct D_matrix {
  double* values; /* nonzeros, row after row */
  int* columns;   /* column of each value, 0-based */
  int* pointerB;  /* [0..rows-1]: first entry of row r */
  int* pointerE;  /* [0..rows-1]: one past the last entry of row r */
  int rows;       /* m, the number of linking rows */
  int cols;       /* columns of the master file */
  int rows_plus;  /* m + 1 */
} D_matrix;

/* Iteration signals; one process-wide record, reached through `signals`. */
typedef struct signal_data {
  int master_lp_ready;      /* master_lp_ready_mutex, master_lp_ready_cv */
  int next_iteration_ready; /* set to 0, never read */
  int current_iteration;    /* next_iteration_mutex, next_iteration_cv */
} signal_data;

/* One worker's record. Other threads touch its exchange fields only while
 * holding sub_data_mutex[my_id]. */
typedef struct subprob_struct {
  char* infile_name;
  int my_id;
  /* The worker's problem while it runs; GLPK objects belong to the thread
   * that made them, so after the join main puts here a names-only object of
   * its own (see saved_col_names). */
  glp_prob* lp;
  glp_smcp* simplex_control_params;
  int* col_translate; /* [1..num_cols]: master-file column of the same name */
  pthread_mutex_t translate_ready_mutex; /* unused */
  pthread_mutex_t objective_mutex;       /* unused */
  int translate_ready;                   /* unused */
  int local_iteration;
  int phase_one;
  int* ind;    /* [1..len] master rows of the offered column */
  double* val; /* [1..len] coefficients matching ind */
  int len;
  double* double_vector;
  int command; /* 2 = stop */
  double** D;  /* unused */
  double* c;   /* [1..num_cols] master-file costs of the columns */
  double* D_vals;
  int* D_row_coords; /* 0-based master row */
  int* D_col_coords; /* 0-based subproblem column */
  int D_nnz;
  double* condensed_x;
  double* current_solution; /* [1..num_cols] */
  int num_cols;
  int num_cols_plus;
  double r;   /* dual of the convexity row; 1000000 before the first solve */
  double obj; /* objective of the latest pricing solve */
  /* A proven lower bound on the latest pricing's optimum: obj itself when
   * the solve ended optimal, the branch and bound's bound when it was
   * stopped before. */
  double obj_bound;
  double new_obj_coeff;
  double obj_constant; /* constant term of the subproblem file's objective */
  /* The latest solve ran out of time: DW_PRICED_EARLY with a solution
   * (a valid column, but no proof that none is better), DW_PRICED_NONE
   * without one (nothing to offer); 0 for a finished solve. */
  int priced_early;
  int unbounded; /* GLPK status of the latest LP solve */
  faux_globals* globals;
  master_data* md;
} subprob_struct;

/* One nonzero convexity weight, in a per-subproblem list. */
typedef struct solution_info {
  int subprob;
  int iteration;
  double value;
  struct solution_info* next;
} sol_info;

/* Argument of a post-processing thread. */
typedef struct int_thread_data {
  sol_info* si;
  int num_si;
  int id;
  FILE* zero_file;
  subprob_struct sub_data; /* copy taken when the thread is created */
} int_thread_data;

#endif /* SOLVER_DW_RECORDS_H */
