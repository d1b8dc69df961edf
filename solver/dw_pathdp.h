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
/// with the reason in *why. With keep_large, a block of the form that is
/// only too large is kept for path_block_descend alone (path_block_exact
/// then returns 0), the size it would take in *why. When memory for the
/// tables cannot be had, NULL with *out_of_memory set (if given).
path_block* path_block_recognise(glp_prob* lp, double max_work,
                                 double max_bytes, std::string* why,
                                 bool keep_large = false,
                                 bool* out_of_memory = nullptr);

/// 1 when path_block_solve may price the block, 0 when only
/// path_block_descend may.
int path_block_exact(const path_block* pb);

/// Minimises cost[0] + cost[1..n]'x over the block: x[1..n] gets the
/// optimal binary point and *obj its objective. Returns 1 when done; -1
/// when more than the given seconds have passed (checked after each
/// layer; HUGE_VAL for no limit); 0 when no point has a finite cost, or
/// should the replayed point disagree with the program's value (a fault;
/// the caller then solves the block otherwise).
int path_block_solve(const path_block* pb, const double* cost, double* x,
                     double* obj, double seconds);

/// path_block_solve for a caller that wants the optimum only when it lies
/// below ceiling: then the same point and value as path_block_solve, and
/// 1; otherwise 2, x and *obj then holding no optimum. The sweeps drop
/// every way that cannot end below the ceiling, which near the end of
/// column generation is most of them. -1 and 0 as for path_block_solve.
int path_block_solve_below(const path_block* pb, const double* cost, double* x,
                           double* obj, double seconds, double ceiling);

/// A good binary point of the block, with no proof that it is the best:
/// block coordinate descent over the cameras, each camera's best path in
/// turn with the others fixed, until none improves. x and *obj as for
/// path_block_solve. Returns 1 when done (a descent that the seconds stop
/// gives the point it has reached); -1 when no time was left at the
/// start; 0 should the replayed point disagree with the descent's value
/// (a fault). Works on every recognised block.
int path_block_descend(const path_block* pb, const double* cost, double* x,
                       double* obj, double seconds);

/// How path_block_descend searches: at most rounds sweeps over the
/// cameras from each start; the starts are every camera empty, swept from
/// each of the first orders cameras on (1: the first camera only), and,
/// with warm, also the point that the latest descent found (by default
/// 50, every camera, and none).
void path_block_set_descent(path_block* pb, int rounds, int orders, int warm);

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
