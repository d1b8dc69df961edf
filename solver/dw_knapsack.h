/* Exact pricing of knapsack blocks by dynamic programming over the row's
 * activity: a block whose only row is lo <= w'x <= up over binary columns
 * with non-negative integer weights. Branch and bound finds the same
 * optimum, more slowly. */
#ifndef DW_KNAPSACK_H
#define DW_KNAPSACK_H

#include <glpk.h>

#include <string>
#include <vector>

struct knapsack_block;

/// The block's structure when lp has exactly one row, every column has
/// bounds within [0, 1] with integer ends (0..1, or fixed at 0 or at 1),
/// every coefficient of the row is a non-negative integer, and one solve
/// takes at most max_work table cells; otherwise NULL, with the reason in
/// *why. The bounds of lp are those of the block; a solve may narrow them.
knapsack_block* knapsack_block_recognise(glp_prob* lp, double max_work,
                                         std::string* why);

/// Minimises cost[0] + cost[1..n]'x over the block, with column j held
/// within [lo[j], up[j]] (each 0 or 1, lo <= up; NULL for the block's own
/// bounds). x[1..n] gets the optimal binary point and *obj its objective.
/// Returns 1 when done, 0 when no point satisfies the row within those
/// bounds, -1 should the replayed point disagree with the program's value
/// or break the row (a fault: the caller then solves the block otherwise).
int knapsack_block_solve(const knapsack_block* kb, const double* cost,
                         const double* lo, const double* up, double* x,
                         double* obj);

/// As knapsack_block_solve, and besides the optimum (first) up to k - 1
/// more points, the best of each other activity of the row, best first:
/// distinct points, each optimal among those of its activity. Returns as
/// knapsack_block_solve; points and obj hold the points on 1.
int knapsack_block_solve_many(const knapsack_block* kb, const double* cost,
                              const double* lo, const double* up, int k,
                              std::vector<std::vector<double>>* points,
                              std::vector<double>* obj);

/// Columns of the block, n.
int knapsack_block_columns(const knapsack_block* kb);

/// Table cells of one solve at the block's own bounds.
double knapsack_block_work(const knapsack_block* kb);

void knapsack_block_free(knapsack_block* kb);

#endif
