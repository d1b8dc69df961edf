/* Exact pricing by dynamic programming for blocks that are paths through
 * time: one optional path per "camera" through a DAG of nodes, plus binary
 * products of nodes (and of such products) written as linear rows, and
 * conflict rows. Branch and bound finds the same optimum, much slower. */
#ifndef DW_PATHDP_H
#define DW_PATHDP_H

#include <glpk.h>

#include <string>

struct path_block;

/// The block's structure when lp has exactly the form above, its layers
/// (the frames) can be told from its rows, and one solve costs at most
/// max_work state transitions and max_bytes of tables; otherwise NULL,
/// with the reason in *why.
path_block* path_block_recognise(glp_prob* lp, double max_work,
                                 double max_bytes, std::string* why);

/// Minimises cost[0] + cost[1..n]'x over the block: x[1..n] gets the
/// optimal binary point and *obj its objective. Returns 1 when done; -1
/// when more than the given seconds have passed (checked after each
/// layer; HUGE_VAL for no limit); 0 when no point has a finite cost, or
/// should the replayed point disagree with the program's value (a fault;
/// the caller then solves the block otherwise).
int path_block_solve(const path_block* pb, const double* cost, double* x,
                     double* obj, double seconds);

/// Makes every node that the point x uses unusable (infinite cost), so
/// that the next solve finds the best point disjoint from it.
void path_block_ban(const path_block* pb, const double* x, double* cost);

/// State transitions of one solve, as counted by path_block_recognise.
double path_block_work(const path_block* pb);

/// How many threads may share the sweep of a layer with at least
/// min_work transitions (1 by default); the answer is the same, bit for
/// bit, for any number.
void path_block_set_threads(path_block* pb, int threads, double min_work);

void path_block_free(path_block* pb);

#endif
