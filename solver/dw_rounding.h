/* Post-processing of the master's solution: the convexity weights mapped back
 * to subproblem variables and written to the solution files, one thread per
 * subproblem, and the optional rounding with its report. */
#ifndef SOLVER_DW_ROUNDING_H
#define SOLVER_DW_ROUNDING_H

#include <stddef.h>

#include <vector>

#include "dw_records.h"

/* Counts of the rounding threads over the whole run (never reset). The
 * threads add to them, main reads them after the joins. pre_round_*:
 * glpk_mutex; post_round_*: master_lp_ready_mutex. */
extern int pre_round_zeros;
extern int pre_round_ones;
extern int pre_round_nonzeros;
extern int post_round_zeros;
extern int post_round_ones;

/// One share of the weights of a group's columns: the member's position in
/// the group, the column's position in the list, and the weight it gets.
struct unit_share {
  size_t member;
  size_t column;
  double weight;
};
/// How a group of `members` identical blocks divides the weights of the
/// columns that serve it (in column order), as the answer files give it:
/// each whole unit of a column's weight to one member, in member order, at
/// most 1 each; what is left over, fractions summing to the members still
/// without a column, shared equally among those.
std::vector<unit_share> share_group_units(const std::vector<double>& weights,
                                          size_t members);

/// Writes out_file_name: the values (mode 91) or the zero lines after
/// rounding (mode 92). 0 when done, -1 when the file cannot be opened.
int process_solution(subprob_struct* sub_data, char* out_file_name, int mode);
/// Mode 91 thread; arg is the subproblem's int_thread_data.
void* solution_printing_thread(void* arg);
/// Mode 92 thread; arg is the subproblem's int_thread_data.
void* rounding_thread(void* arg);
/// Writes the zero lines of one subproblem; the caller holds glpk_mutex.
void print_zeros_simple(int_thread_data* my_data);
/// Prints the linking rows that xx (indexed like original_master_lp's
/// columns) exceeds and its objective value.
void check_broken_constraints(double* xx);

#endif /* SOLVER_DW_ROUNDING_H */
