/* Tolerances and fixed values that the decomposition engine and the
 * post-processing share, so that the pricing test, the acceptance test and
 * the classification of values agree. */
#ifndef SOLVER_DW_TOLERANCES_H
#define SOLVER_DW_TOLERANCES_H

/* Values at or below this count as zero; an offer is taken when the
 * convexity dual exceeds its pricing objective by more than this. */
static const double DW_ZERO_TOL = 0.000001;
/* Values at or above this count as one. */
static const double DW_ONE_TOL = 0.999999;
/* Rounding threshold: values from here up round to one. */
static const double DW_ROUND_PARAM = 0.5;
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

#endif /* SOLVER_DW_TOLERANCES_H */
