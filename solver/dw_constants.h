/* Fixed values of the decomposition engine and the post-processing (the
 * tolerances they share with the front end are in dw_support.h). */
#ifndef SOLVER_DW_CONSTANTS_H
#define SOLVER_DW_CONSTANTS_H

/* Convexity dual of a worker before the master has published any: large, so
 * that every first offer is taken. */
static const double DW_NO_DUAL_YET = 1000000.0;
/* Upper bound given to subproblem columns that have only a lower bound, so
 * that no pricing problem is unbounded. */
static const double DW_LOWER_ONLY_UB = 3000.0;

/* Values of subprob_struct.command. */
enum { DW_CMD_STOP = 2, DW_CMD_RUN = 3 };
/* Modes of process_solution. */
enum { DW_MODE_PRINT = 91, DW_MODE_ROUND = 92 };

#endif /* SOLVER_DW_CONSTANTS_H */
