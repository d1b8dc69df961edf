/* Completion of a fractional master answer to an integer one: one of the
 * master's columns per block, chosen greedily so that every linking row of
 * the master file holds, then improved by exchanging a block's column for a
 * cheaper one of its own that still fits. Used when the integer re-solve of
 * the master ends without an integer solution. */
#ifndef SOLVER_DW_COMPLETION_H
#define SOLVER_DW_COMPLETION_H

#include <vector>

#include "dw_records.h"

/// Builds the completion from master_lp's columns and, when one exists,
/// fixes master_lp's weights to it with a basis that holds them, so that
/// the answer files and the closing line read it from the master. When no
/// choice of columns completes, the master's answer is repaired instead
/// (repair_master_answer, within repair_seconds; 0 for none), its blocks'
/// points added to master_lp as columns. Returns 1 with *objective (the
/// objective constant included) and *repaired (1 for a repaired answer)
/// when master_lp holds the completion, 0 when none was found (master_lp
/// left as it was, but for the columns of a repair that did not fit).
int complete_master_answer(const subprob_struct* sub_data, faux_globals* fg,
                           double repair_seconds, double* objective,
                           int* repaired);

/// The repair of a fractional answer: the problem over the blocks' own
/// variables (the master file's linking rows and every block's rows, each
/// variable integer) with every variable that guide ([1..master file
/// cols]) holds at an integer value fixed there, solved as a MIP for at
/// most seconds; when the fixings leave no answer, again with the other
/// variables of the linking rows of the fractional ones free as well, and
/// then with none fixed, within what is left. Returns 1 with one point per
/// block in *points ([s][1..num_cols] of block s) and *objective (the
/// objective constant included), 0 when no round found an answer in time
/// or a block file could not be read again.
int repair_master_answer(const subprob_struct* sub_data, const faux_globals* fg,
                         const std::vector<double>& guide, double seconds,
                         std::vector<std::vector<double>>* points,
                         double* objective);

/// Room in fg->x for a column in slot t and the scratch slot after it,
/// growing every block's slots when t reaches their end; 0 when they
/// cannot grow.
int reserve_column_slot(faux_globals* fg, int t);

/// Adds block s's point ([1..sd->num_cols]) as the weight column
/// lambda_<s>_<t> of master_lp, binary, with the point's linking-row entries,
/// its convexity entry and its cost, and keeps a copy of the point in
/// fg->x[s][t] for the post-processing. Returns the column's index, 0 when
/// the slots cannot grow.
int add_point_column(const subprob_struct* sd, faux_globals* fg, int s, int t,
                     const double* point);

/// A search near an integer answer (points: [s][1..num_cols] of block s,
/// *objective its value, the objective constant included), two blocks at
/// a time: every variable of the other blocks fixed at the answer's value,
/// the problem over the pair's own variables solved as a MIP; a better
/// answer replaces the one searched around, and the pairs are gone through
/// again until none improves or seconds have passed. Returns 1 with the
/// better answer in *points and *objective, 0 when none was found.
int improve_by_block_pairs(const subprob_struct* sub_data,
                           const faux_globals* fg, double seconds,
                           std::vector<std::vector<double>>* points,
                           double* objective);

// Exposed for tests

/// How repair_by_fixing found its answer: the round whose fixings held it.
enum repair_round {
  DW_REPAIR_NONE,      ///< no answer
  DW_REPAIR_INTEGRAL,  ///< every integral value of the guide fixed
  DW_REPAIR_ROWS,      ///< the linking rows of fractional values freed too
  DW_REPAIR_FREE       ///< nothing fixed
};

/// The rounds of repair_master_answer on lp, a MIP whose rows
/// 1..linking_rows are the linking rows (the rest the blocks' own);
/// guide[1..cols] holds the fractional answer. The bounds of lp are put
/// back as they were. x[1..cols] gets the answer.
repair_round repair_by_fixing(glp_prob* lp, int linking_rows,
                              const std::vector<double>& guide, double seconds,
                              std::vector<double>* x, double* objective);

/// The search of improve_by_block_pairs on lp, a MIP whose column j belongs
/// to block block_of[j] (-1: to none; such columns stay fixed as well):
/// answer[1..cols] is an integer answer of value *objective. Returns 1 with
/// a better answer in *answer and *objective, 0 when no pair improves it
/// in the time given. The bounds of lp are put back as they were.
int improve_by_pairs(glp_prob* lp, const std::vector<int>& block_of, int blocks,
                     double seconds, std::vector<double>* answer,
                     double* objective);

/* One column of the master as the completion sees it. */
struct completion_column {
  int block;                   ///< 0-based subproblem
  double weight;               ///< in the relaxed master answer
  double cost;                 ///< objective coefficient of the column
  std::vector<int> rows;       ///< 0-based linking rows it has entries in
  std::vector<double> values;  ///< its entries, matching rows
};

/* The linking rows as lo <= activity <= up, 0-based; -HUGE_VAL / HUGE_VAL
 * where a row has no such bound. */
struct completion_rows {
  std::vector<double> lo;
  std::vector<double> up;
};

/// The order in which the greedy completion gives the blocks their columns.
enum completion_order {
  DW_ORDER_BY_WEIGHT,  ///< heaviest column weight of the block first
  DW_ORDER_BY_COST     ///< cheapest column of the block first
};

/// One column index (into columns) per block: each block in turn takes its
/// cheapest column that makes no linking row's violation larger. Returns an
/// empty vector when a block has no such column or a row is violated at
/// the end.
std::vector<int> complete_greedily(
    const std::vector<completion_column>& columns, int blocks,
    const completion_rows& rows, completion_order order);

/// Replaces a block's column in *chosen by a cheaper one of the same block
/// that keeps every row satisfied, block after block until none improves.
/// Returns the number of replacements made.
int improve_completion(const std::vector<completion_column>& columns,
                       const completion_rows& rows, std::vector<int>* chosen);

/// Largest amount by which the columns in chosen exceed a row's bounds
/// (0 when every row holds).
double completion_violation(const std::vector<completion_column>& columns,
                            const completion_rows& rows,
                            const std::vector<int>& chosen);

#endif /* SOLVER_DW_COMPLETION_H */
