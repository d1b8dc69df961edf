/* Branch and price after the root: when the master's integer re-solve
 * leaves a gap to the proven bound, the search branches on the blocks'
 * own variables (x_j of a block held at most floor or at least ceil of
 * its value), generates columns at every node, shares every column among
 * the nodes, and takes integer answers from the nodes and from integer
 * re-solves of the master's columns. It runs on main's thread once the
 * workers are joined, with its own pricing problem per block: the
 * knapsack program where the block is one, else branch and bound. */
#ifndef SOLVER_DW_BRANCH_H
#define SOLVER_DW_BRANCH_H

#include <string>
#include <vector>

#include "dw_records.h"

/* What the search ends with. */
struct branch_result {
  /// Names of the master columns at 1 in the best integer answer known
  /// (one weight column per block); empty when none is known.
  std::vector<std::string> answer;
  double objective;  ///< its objective, the objective constant included
  double bound;      ///< proven lower bound on every integer answer
  long nodes;        ///< nodes whose master was solved, the root included
  int out_of_time;   ///< --time-limit stopped the search
  int infeasible;    ///< proven: the problem has no integer answer
};

/// Searches from master_lp as the root's column generation left it
/// (optimal, perturbation removed) with root_bound proven and, in
/// *result, the answer known so far (answer empty when there is none).
/// Adds columns to master_lp (named and stored like the phases' own) and
/// leaves its rows and the bounds of its columns as they were, without a
/// valid basis. Returns 0 (message printed) when the search could not be
/// set up: *result is then unchanged.
int branch_and_price(subprob_struct* sub_data, faux_globals* fg,
                     double root_bound, branch_result* result);

/// 1 when the root's column generation is left to branch_and_price: every
/// block is a knapsack row that its program prices, branching follows and
/// --no-root-search was not given. Decided on the first call (which reads
/// the block files again), the same on every later one.
int root_left_to_search(subprob_struct* sub_data, faux_globals* fg);

/// 1 when objective is proven optimal by bound: within the gap that
/// counts as closed (relative 1e-6 of max(1, |objective|)), or, when
/// every answer's objective is an integer, below the next integer above
/// the bound.
int gap_closed(double objective, double bound, int integral);

/// 1 when every integer answer has an integer objective: the objective
/// constant and every cost of the master file are integers (the blocks'
/// variables are integer in the pricing).
int objective_is_integral(const faux_globals* fg, const master_data* md);

#endif /* SOLVER_DW_BRANCH_H */
