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

/* Exit statuses: a run with an answer, a problem with the command line,
 * guide file, an input file or a subproblem's set-up, a run that found no
 * answer (no feasible solution, or a master that could not be solved), and
 * a thread or an answer file that could not be made. */
enum {
  DW_EXIT_OK = 0,
  DW_EXIT_INPUT = 1,
  DW_EXIT_NO_ANSWER = 2,
  DW_EXIT_SYSTEM = 255
};

/* Exit status of a run whose time limit ran out: it wrote an answer, but
 * could not prove it optimal (the closing line gives the gap). */
enum { DW_EXIT_TIME_LIMIT = 3 };
/* Values of subprob_struct.priced_early. */
enum { DW_PRICED_EARLY = 1, DW_PRICED_NONE = 2 };

/* Values of subprob_struct.command. */
enum { DW_CMD_STOP = 2, DW_CMD_RUN = 3 };
/* Modes of process_solution. */
enum { DW_MODE_PRINT = 91, DW_MODE_ROUND = 92 };

#endif /* SOLVER_DW_CONSTANTS_H */
