/* Command line, guide file, output levels, master construction and the
 * creation and release of the solver's shared objects. */
#ifndef SOLVER_DW_SUPPORT_H
#define SOLVER_DW_SUPPORT_H

#include <glpk.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdio.h>
#include <time.h>

#include "dw_constants.h"
#include "dw_records.h"

/* Size of every name and guide-file line buffer: a line holds at most
 * dw_line_size - 1 bytes with its line end. */
enum { dw_line_size = 200 };

/* Version of tarnwell, printed by "-v". */
#define TARNWELL_VERSION "1.0"

/* Output level; written once at the end of a successful process_cmdline,
 * read by every thread (no lock: it no longer changes). */
extern int dw_verbosity;

/* Problem objects, created and freed by the main thread. original_master_lp
 * no longer changes once the workers are released, and they read it at
 * set-up at the same time; master_lp only by the main thread. D is built
 * before the workers are released. */
extern glp_prob* original_master_lp;
extern glp_prob* master_lp;
extern D_matrix* D;
/* Simplex parameters of every master solve; allocated by init_globals,
 * initialised by init_master_simplex_params, read by the main thread only. */
extern glp_smcp* simplex_control_params;

/* "out_terminal", opened by open_terminal_output on the main thread before
 * any worker starts; written by hook under fputs_mutex; never closed. */
extern FILE* terminal_output;

/* Created by init_signals; fields guarded as dw_records.h says. */
extern signal_data* signals;
/* [0..n-1], created by init_pthread_data: entry i guards the exchange fields
 * of worker i's record (worker i, the master while serving i, main). */
extern pthread_mutex_t* sub_data_mutex;
/* The single mutexes and condition variables are statically initialised
 * (default attributes) and valid for the whole process. */
/* signals->master_lp_ready: main sets it, workers wait on the cv. */
extern pthread_mutex_t master_lp_ready_mutex;
/* service_queue and its head/tail: workers enqueue, the master dequeues. */
extern pthread_mutex_t service_queue_mutex;
/* signals->current_iteration: the master advances it, workers wait. */
extern pthread_mutex_t next_iteration_mutex;
/* column_owner while a worker claims its columns (the workers read
 * original_master_lp without it). */
extern pthread_mutex_t master_mutex;
/* pre_master.cpxlp, the worker's solution dump and solution output. */
extern pthread_mutex_t glpk_mutex;
/* terminal_output, taken by hook inside any other lock (innermost). */
extern pthread_mutex_t fputs_mutex;
/* Kept with the others; no operation takes it. */
extern pthread_mutex_t reduced_cost_mutex;
extern pthread_cond_t master_lp_ready_cv; /* with master_lp_ready_mutex */
extern pthread_cond_t next_iteration_cv;  /* with next_iteration_mutex */
/* Queued offers: posted by workers under service_queue_mutex, waited on by
 * the master. Created by init_pthread_data, destroyed by free_globals. */
extern sem_t customers;
/* Worker thread attributes: joinable, 20,000,000-byte stack. Created by
 * init_pthread_data, destroyed by free_globals. */
extern pthread_attr_t attr;

/* Prints like printf when dw_verbosity >= importance_level. */
void dw_printf(int importance_level, const char* format_string, ...);
/* Seconds since the run started (a monotonic clock; main starts it). */
void dw_start_clock(void);
double dw_seconds(void);
/* Seconds left of fg->time_limit; HUGE_VAL without a limit. */
double dw_time_left(const faux_globals* fg);
/* The time left as a GLPK time limit in milliseconds: INT_MAX without a
 * limit, and at least 1 once it has run out, so that a solve stops at
 * once. */
int dw_time_left_ms(const faux_globals* fg);

/* calloc that never returns NULL: when the memory is not there it reports
 * what it was for and ends the run with DW_EXIT_INPUT. */
void* dw_alloc(size_t count, size_t size, const char* what);
/* realloc of p to count entries of size bytes that never returns NULL: on
 * failure it prints realloc's own two lines, then reports and ends the run
 * as dw_alloc does. New entries are not cleared. */
void* dw_realloc(void* p, size_t count, size_t size, const char* what);
/* strdup that never returns NULL (reports and ends as dw_alloc); the copy
 * is released with free(). */
char* dw_strdup(const char* text, const char* what);

/* Makes an allocation of the C++ library that nothing catches end the run
 * with the out-of-memory report and DW_EXIT_INPUT instead of an abort; an
 * exit, and SIGINT, SIGTERM, SIGHUP and SIGQUIT (which then end the process
 * as they would), remove the file named by dw_set_temporary_file. Main
 * calls it first. */
void dw_catch_fatal_ends(void);
/* Under a limit on the address space, fewer malloc arenas, whose
 * reservations would otherwise take it; main calls it first. */
void dw_fit_arenas_to_address_space(void);
/* Blocks of at least dw_mmap_threshold bytes are mapped on their own and
 * go back to the system when freed: the files that the workers parse at
 * the start (tens of MB each on a tracking window) otherwise stayed in
 * each worker's malloc arena, twice the memory that the run needs later.
 * Main calls it first. */
enum { dw_mmap_threshold = 1 << 20 };
void dw_map_large_blocks(void);
/* Names the file being written under a temporary name (NULL: none), so
 * that a fatal end removes it; its copy holds at most PATH_MAX bytes. */
void dw_set_temporary_file(const char* name);

/* Settings and command line. process_cmdline returns 0 = run, 1 = error
 * (message printed), 2 = help or version printed. */
void init_globals(faux_globals* fg);
int process_cmdline(int argc, char** argv, faux_globals* fg);
/* After process_cmdline returned 1 with the usage text printed: one line
 * naming the option or value refused and why; else "". */
const char* dw_cmdline_refusal(void);
void print_usage(int argc, char** argv);

/* GLPK's terminal hook: writes s to the stream info under fputs_mutex. */
int hook(void* info, const char* s);
/* Opens "out_terminal" once for the process; returns 0 on failure. */
int open_terminal_output(void);
/* Routes the calling thread's GLPK terminal output into "out_terminal".
 * GLPK keeps one environment per thread, so every thread that calls GLPK
 * calls this before its first GLPK call (and glp_free_env before it ends). */
void attach_terminal_hook(void);
/* glp_read_lp for main and the workers, which read their files at the same
 * time; the reader's messages reach out_terminal in one piece. */
int read_lp_file(glp_prob* lp, const char* file_name);
/* glp_write_lp, with its return value and messages, and the same file. */
int write_lp_file(glp_prob* lp, const char* file_name);

/* Shared objects; see the globals above. */
void init_signals(faux_globals* fg);
void init_pthread_data(faux_globals* fg);

/* Master construction from original_master_lp. */
/* Reads the master file into original_master_lp; returns 0
 * (message printed, original_master_lp NULL) when the reader rejects it or
 * it has no rows. */
int read_master_file(const char* file_name);
/* Before the release: lets find_master_column serve that many workers,
 * each calling master_columns_found once it has found its columns. */
void index_master_columns(int workers);
/* The column of original_master_lp named name, 0 when there is none; for
 * the workers at set-up, all at the same time. */
int find_master_column(const char* name);
/* The last worker's call frees the names kept for find_master_column. */
void master_columns_found(void);
/* Frees them whatever the count (main, when the master is given up or at
 * the end). */
void release_master_names(void);
/* Initialises simplex_control_params for the master solves. */
void init_master_simplex_params(void);
/* ind/val: scratch of (master file columns + 1) entries. */
void prepare_D(int num_rows, int* ind, double* val);
void prepare_md(master_data* md);
/* Builds master_lp from original_master_lp and D: the linking rows, one
 * convexity row per subproblem, the auxiliary columns, the perturbation (when
 * fg->perturb is set) and the objective constant. phase1_vars needs room for
 * D->rows names; it receives the y column names (200-byte buffers, owned by
 * the caller) and *num_phase1_vars their count. Returns need_phase_one. */
int build_master_lp(const faux_globals* fg, char** phase1_vars,
                    int* num_phase1_vars);
/* Writes master_lp to "pre_master.cpxlp" under glpk_mutex (when it has a
 * column) and prints its size. */
void write_pre_master(void);
/* Undoes the per-row shift of the linking rows' right-hand sides. */
void remove_perturbation(void);
/* At the end of Phase I, when the auxiliary objective is within the zero
 * tolerance: moves the right-hand side of every row whose auxiliary column
 * (names[0..count-1]) is still above 0 to what the other columns give it,
 * so that deleting the auxiliaries leaves a basis that is feasible within
 * the master's bound tolerance. What remains is the part of the
 * perturbation that no column can follow (on an equation that every column
 * meets exactly, all of it). remove_perturbation restores the rows'
 * original values. Returns the largest value moved. */
double absorb_phase1_residue(char* const* names, int count);

/* Diagnostics. */
void write_basis(int iteration);
int check_col_integrality(void);
void print_timing(time_t start_time, clock_t start_clock);
void buffer_overflow(const char* str, int len); /* exits with status 1 */
int parse_zero_var(double value, int index, glp_prob* lp, FILE* zero_file);

/* Release at the end of the run, after every thread has been joined. */
/* free_sub_data frees the array, entry s's data and entry s of fg->x; it
 * tolerates fields that are still NULL. It deletes sub_data[s].lp, which
 * must then belong to the calling thread's GLPK environment: GLPK aborts
 * when one thread frees another thread's object, and glp_free_env in a
 * worker frees that worker's objects with it (set lp to NULL then). */
void free_sub_data(subprob_struct* sub_data, faux_globals* fg);
/* free_sub_data without its progress lines, for runs that end early. */
void release_sub_data(subprob_struct* sub_data, faux_globals* fg);
/* free_globals also frees md itself and simplex_control_params (leaving it
 * NULL); both tolerate objects that were never created. */
void free_globals(faux_globals* fg, master_data* md);
/* free_globals without its progress lines, for runs that end early. */
void release_globals(faux_globals* fg, master_data* md);

#endif /* SOLVER_DW_SUPPORT_H */
