/* The subproblem workers and their hand-over protocol with the master: the
 * worker thread with its pricing step, the worker's announce-and-wait step,
 * and the master's side of the protocol (taking the next offer, publishing
 * duals and releasing the next iteration, the stop sequence). */
#ifndef SOLVER_DW_SUBPROB_H
#define SOLVER_DW_SUBPROB_H

#include <vector>

#include "dw_records.h"

/* Number of workers whose set-up failed (unreadable file, a column that the
 * master file lacks). Written by such a worker just before it
 * posts its last offer, read by the master when it takes an offer and by main
 * after the workers are joined; service_queue_mutex. */
extern int worker_setup_failures;

/* A worker's problem object lives in the worker's own GLPK environment, which
 * ends with the thread. So each worker leaves the names of its columns here
 * ([s][1..num_cols] of worker s, entry 0 unused) as it ends, and main turns
 * them back into a problem object after the join. Created and freed by main
 * (alloc_saved_col_names, adopt_subproblem_columns); entry s written by worker
 * s alone, read by main after joining it; no mutex. */
extern char*** saved_col_names;

/* Set by main when the run ends before the workers were released (the master
 * file could not be used); the workers then leave without reading it.
 * master_lp_ready_mutex. */
extern int run_abandoned;

/* Identical blocks: worker s leaves the key of its pricing problem in
 * block_keys[s] before it posts its first offer (empty when sharing is
 * off); main groups the blocks while serving the first offers, before the
 * first release, and block_leader[s] is then the smallest worker whose
 * block equals that of s. A member takes its leader's pricing solution of
 * each pass instead of solving the same problem again. Both arrays are
 * created and freed by main (alloc_block_groups, free_block_groups); the
 * release orders main's writes before the workers' reads. */
extern std::vector<double>* block_keys;
extern int* block_leader;
void alloc_block_groups(int n);
void free_block_groups(int n);
/// Main, once every worker has posted its first offer.
void group_identical_blocks(int n);

/* Set by main when it gives each group of identical blocks one convexity
 * row in the master (that of the group's leader, whose right-hand side is
 * the group's size; the members' own rows are then free and empty), before
 * the first release; cleared when the master is expanded back to one row
 * per block. Read by the workers after a release and by main. */
extern int blocks_aggregated;
/// The master row that holds the convexity entry of block s's columns,
/// D->rows + 1 + s, or that of its leader when blocks_aggregated.
int convexity_row(int s);

/* column_owner[k]: the worker whose subproblem holds master-file column k,
 * -1 while none does ([1..master cols]); written by the workers while they
 * claim their columns, under master_mutex. capped_columns[s]: the columns
 * of worker s that had only a lower bound and got the upper bound
 * DW_LOWER_ONLY_UB; written by worker s alone, read by main after the join.
 * Main allocates both before any worker starts and frees them at the end. */
extern int* column_owner;
extern std::vector<int>* capped_columns;
void alloc_column_owners(int master_cols); /* before the release */
void alloc_capped_columns(int n);          /* before the workers start */
void free_column_owners(void);

/// Thread entry of worker arg (a subprob_struct*); ends with a null result.
void* subproblem_thread(void* arg);
/// Posts the worker's offer and waits for the next release; 1 = stop.
int signal_availability(subprob_struct* my_data);
/// sol[1..my_col-1] = the latest solution (integer one when enforced).
void organize_solution(subprob_struct* data, double* sol, int my_col);
/// Builds the offer (ind, val, len, new_obj_coeff) from solution[1..].
void prepare_column(double* solution, double* y, subprob_struct* data);

/// Master: waits for the next offer; returns its worker's id, or -1 when a
/// worker has reported a failed set-up (the run cannot go on).
int next_offer(faux_globals* fg);
/// Main, before a release: whether in the coming pass each path block that
/// the exact program prices tries descent over its cameras first, and is
/// priced exactly only when the descent's path improves less than the
/// latest exact optimum did (0 by default; publish_and_release sets 0).
void set_descent_first(int on);
/// Whether a worker has found its block to be a path block (set as blocks
/// are first priced; read by main between passes).
int any_path_block(void);
/// Master: copies the duals of master_lp's linking and convexity rows to md
/// and every worker, then releases the next iteration.
void publish_and_release(subprob_struct* sub_data, faux_globals* fg,
                         master_data* md);
/// Master: the same with given duals, [1..D->rows] for the linking rows and
/// [D->rows + 1 + s] for the convexity row of subproblem s (each block
/// prices with that of convexity_row). own: when the
/// duals are smoothed, the master's own ones in the same layout, at which
/// the last member of each group of identical path blocks prices too (NULL:
/// nobody does).
void publish_duals_and_release(subprob_struct* sub_data, faux_globals* fg,
                               master_data* md, const double* duals,
                               const double* own);
/// Main, once every offer of a pass priced at smoothed duals is in: the
/// pricing value at the master's own duals of the block of each subproblem
/// ([0..n-1]), as the last member of its group found it; 0 when some block
/// has none (it prices alone, or that pricing did not end).
int own_dual_values(int n, std::vector<double>* value);
/// Main: the stop command to every worker, then one more release.
void stop_workers(subprob_struct* sub_data, int n);

/// Main, after a failed set-up: the exit status the failure asks for.
int worker_failure_status(void);
/// Main: 1 when some worker reported a failed set-up.
int setup_failed(void);
/// Main, instead of the release, when the master cannot be built: lets the
/// workers that wait for it leave.
void abandon_workers(void);

/// Main, before the first worker starts: n empty entries.
void alloc_saved_col_names(int n);
/// Main, after every worker has been joined: gives each record a problem
/// object of main's own that holds its column names, frees the saved names.
void adopt_subproblem_columns(subprob_struct* sub_data, int n);

#endif /* SOLVER_DW_SUBPROB_H */
