/* Command line, guide file, output levels, master construction and the
 * creation and release of the solver's shared objects. */
#ifndef SOLVER_DW_SUPPORT_H
#define SOLVER_DW_SUPPORT_H

#include <glpk.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdio.h>
#include <time.h>

#include "dw_records.h"

/* Output level; written once at the end of a successful process_cmdline,
 * read by every thread (no lock: it no longer changes). */
extern int dw_verbosity;

/* Problem objects, created and freed by the main thread. original_master_lp
 * is read by the workers under master_mutex at set-up; master_lp only by the
 * main thread. D is built before the workers are released. */
extern glp_prob* original_master_lp;
extern glp_prob* master_lp;
extern D_matrix* D;
/* Simplex parameters of every master solve; allocated by init_globals. */
extern glp_smcp* simplex_control_params;

/* Created by init_signals / init_pthread_data before any worker exists. */
extern signal_data* signals;
extern pthread_mutex_t* sub_data_mutex; /* [0..n-1] */
extern pthread_mutex_t master_lp_ready_mutex;
extern pthread_mutex_t service_queue_mutex;
extern pthread_mutex_t next_iteration_mutex;
extern pthread_mutex_t master_mutex;
extern pthread_mutex_t glpk_mutex;
extern pthread_mutex_t fputs_mutex;
extern pthread_mutex_t reduced_cost_mutex;
extern pthread_cond_t master_lp_ready_cv;
extern pthread_cond_t next_iteration_cv;
extern sem_t customers;
extern pthread_attr_t attr;

/* Prints like printf when dw_verbosity >= importance_level. */
void dw_printf(int importance_level, const char* format_string, ...);

/* Settings and command line. process_cmdline returns 0 = run, 1 = error
 * (message printed), 2 = help or version printed. */
void init_globals(faux_globals* fg);
int process_cmdline(int argc, char** argv, faux_globals* fg);
void print_usage(int argc, char** argv);

/* GLPK's terminal hook: writes s to the stream info under fputs_mutex. */
int hook(void* info, const char* s);
/* Opens "out_terminal" once for the process; returns 0 on failure. */
int open_terminal_output(void);
/* Routes the calling thread's GLPK terminal output into "out_terminal".
 * GLPK keeps one environment per thread, so every thread that calls GLPK
 * calls this before its first GLPK call (and glp_free_env before it ends). */
void attach_terminal_hook(void);

/* Shared objects; see the globals above. */
void init_signals(faux_globals* fg);
void init_pthread_data(faux_globals* fg);

/* Master construction from original_master_lp. */
void prepare_D(int num_rows, int* ind, double* val);
void prepare_md(master_data* md);
/* Undoes the per-row shift of the linking rows' right-hand sides. */
void remove_perturbation(void);

/* Diagnostics. */
void write_basis(int iteration);
int check_col_integrality(void);
void print_timing(time_t start_time, clock_t start_clock);
void buffer_overflow(const char* str, int len); /* exits with status 1 */
int parse_zero_var(double value, int index, glp_prob* lp, FILE* zero_file);

/* Release at the end of the run, after every thread has been joined. */
void free_sub_data(subprob_struct* sub_data, faux_globals* fg);
void free_globals(faux_globals* fg, master_data* md);

#endif /* SOLVER_DW_SUPPORT_H */
