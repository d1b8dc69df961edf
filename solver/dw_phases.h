/* One column-generation iteration of the restricted master problem, in
 * Phase I (driving the auxiliary columns to zero) and in Phase II: serve one
 * offer of every worker, turn the improving ones into convexity-weight
 * columns and re-solve master_lp. Main then decides whether to go on, and
 * only then publishes the new duals and releases the workers, so that no
 * pass is priced that nobody will serve. */
#ifndef SOLVER_DW_PHASES_H
#define SOLVER_DW_PHASES_H

#include "dw_records.h"

/// Returns the number of columns added; 0 too when a worker reported a
/// failed set-up (worker_setup_failures is then non-zero).
int phase_1_iteration(subprob_struct* sub_data, faux_globals* fg, int first_run,
                      char** obj_names, double* obj_coefs, int* obj_count,
                      master_data* md);
/// Returns 0 when Phase II should stop (also after a failed worker set-up),
/// else the number of columns added, or -1 when none was added but the
/// master's simplex made progress.
int phase_2_iteration(subprob_struct* sub_data, faux_globals* fg,
                      master_data* md);

/// Return code of the master's simplex in the latest iteration.
extern int master_simplex_rc;
/// Runs the master's simplex, printing its statuses at verbosity 10;
/// returns glp_simplex's code.
int resolve_master(void);
/// 1 when the latest master solve (its return code rc) ended optimal;
/// otherwise says at level 0 what happened, naming the step ("after Phase
/// II iteration 3"), and returns 0: such a master is no answer.
int master_optimal(int rc, const char* step);

/// The best lower bound on the master LP proven so far in Phase II: the
/// objective behind a pass's duals plus, for every block, its reduced cost
/// when negative (-DBL_MAX before the first complete pass).
extern double lagrangian_bound;
/// Set when Phase II ended because no block had an improving column at the
/// master's own duals (every block's pricing proving it: a block priced by
/// a heuristic proves nothing), or because the master met lagrangian_bound:
/// the master's objective is then a proven bound (within
/// dw_bound_tolerance).
extern int phase2_converged;
/// 1 when the master objective lies within dw_bound_tolerance (relative)
/// of lagrangian_bound: no column can improve it further by more.
int bound_reached(void);

/// Set when a served offer came from a pricing stopped by the time limit.
extern int pricing_ran_out;

/// Main, between Phase II passes: publishes the duals the next pass prices
/// with (the master's, or smoothed towards the best-bound duals) and
/// releases the workers.
void release_phase2(subprob_struct* sub_data, faux_globals* fg,
                    master_data* md);

/// Main, after the workers are joined, when the master has one convexity
/// row per group of identical blocks (blocks_aggregated): gives every
/// block its own row again, and every column that served a group a copy
/// for each block of it, so that what follows (the integer re-solve,
/// branch and price, the completion) sees one block per row. Until the
/// master is solved again, master_column_weight gives its columns'
/// weights. Returns 0 (message printed) when the
/// solution store cannot hold the copies.
int expand_block_groups(faux_globals* fg);
/// The weight of master column j: its value in master_lp, or right after
/// expand_block_groups, until master_solved_again, its weight in the
/// grouped master shared equally by it and its copies (a feasible point of
/// the expanded master, with the grouped objective).
double master_column_weight(int j);
/// Says that master_lp's own values hold again (after a solve or a basis
/// set up for an answer).
void master_solved_again(void);
/// 1 between an expand_block_groups and master_solved_again.
int master_weights_unsolved(void);
/// Clears the slots of fg->x that expand_block_groups let point at another
/// block's stored solution, before the store is freed.
void forget_shared_slots(faux_globals* fg);

/// check_col_integrality, counting also the columns that serve a group of
/// blocks more than once (upper bound above 1) at a fractional value above
/// 1.
int fractional_weights(void);

/// Exposed for tests: 1 when the offer of s becomes a column.
int offer_accepted(const subprob_struct* s);

#endif /* SOLVER_DW_PHASES_H */
