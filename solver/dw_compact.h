/* The restricted master's simplex over the rows that its columns tie
 * together. A tracking window's master has one linking row per block
 * variable, and the columns found so far touch a fifth of them; every
 * other row holds only its own slack, basic and at its right-hand side,
 * yet costs the simplex a share of every iteration. */
#ifndef SOLVER_DW_COMPACT_H
#define SOLVER_DW_COMPACT_H

#include <glpk.h>

/* Below this many rows the simplex runs on lp itself: computing lp's
 * values from the basis (glp_warm_up) then costs more than the smaller
 * problem saves. On the 4-camera fixture windows the smaller problem paid
 * from about 10,000 rows on (a third faster per solve at 23,000 rows) and
 * cost up to a tenth more per window below. */
enum { dw_compact_min_rows = 10000 };

/// glp_simplex(lp, params) with the rows left out that no column of two or
/// more nonzeros touches and whose own columns are already optimal in lp's
/// basis (an equation row with one basic column within its bounds and
/// every other column of the row at a bound its cost keeps it at): such a
/// row's dual is its basic column's cost over its coefficient whatever the
/// rest does. The rest is solved as a problem of its own from lp's basis;
/// its basis goes back into lp, whose primal and dual values are then
/// computed from it (glp_warm_up), and lp's iteration count grows by the
/// solve's. Returns glp_simplex's code; when that is not 0, or the smaller
/// problem does not end optimal, lp is solved by glp_simplex itself, as it
/// is when it has fewer than min_rows rows or none can be left out.
/// The problem solved in lp's place is kept from one call to the next
/// while lp only gains columns (its other changes are not seen:
/// dw_compact_forget must come first after them). lazy: lp's basis and
/// values are left behind the optimum (computing them took most of a
/// call on a large master); dw_master_row_dual, dw_master_obj_val and
/// dw_master_status_source give the optimum's, and lp's own are valid
/// again after dw_compact_sync or dw_compact_forget.
int dw_simplex_compact(glp_prob* lp, const glp_smcp* params,
                       int min_rows = dw_compact_min_rows, bool lazy = false);
/// Brings lp's basis and values up to the latest solve's optimum.
void dw_compact_sync(void);
/// Frees what dw_simplex_compact keeps, after dw_compact_sync.
void dw_compact_forget(void);
/// lp's row dual i, its objective value, and the problem whose statuses
/// (glp_get_status and the like) are lp's, at the latest solve's optimum
/// also while lp's own values lag behind it.
double dw_master_row_dual(glp_prob* lp, int i);
double dw_master_obj_val(glp_prob* lp);
glp_prob* dw_master_status_source(glp_prob* lp);

/// Exposed for tests: rows[1..num_rows] of lp get 1 for a row that
/// dw_simplex_compact keeps at GLPK's default tolerances, 0 for one it
/// leaves out; returns the number kept.
int dw_compact_rows(glp_prob* lp, int* rows);
/// Exposed for tests: the rows of the problem that the latest
/// dw_simplex_compact solved in lp's place; 0 when it solved lp itself.
int dw_compact_kept_rows(void);

#endif /* SOLVER_DW_COMPACT_H */
