/* The solver's fixed values in one place: tolerances, option defaults,
 * output levels, exit statuses and the codes its records carry. */
#ifndef SOLVER_DW_CONSTANTS_H
#define SOLVER_DW_CONSTANTS_H

/* Tolerances shared by the solver's units. */
/* Below this a value counts as zero; also the pricing test's margin. */
const double dw_zero_tolerance = 0.000001;
/* At or above this a value counts as one. */
const double dw_one_tolerance = 0.999999;
/* Rounding threshold of the rounded solution. */
const double dw_round_threshold = 0.5;
/* Right-hand side shift of linking row j is j times this step, so that no
 * two rows are shifted alike (breaks ties between degenerate bases). */
const double dw_perturb_step = 1e-8;
/* Bound feasibility tolerance of the master's simplex: two orders below
 * dw_perturb_step, so that the shifted right-hand sides stay distinct. */
const double dw_master_bound_tolerance = 1e-10;

/* Phase II stops once the master objective is within this fraction of the
 * proven Lagrangian bound (of 1 when the objective is smaller than 1). */
const double dw_bound_tolerance = 1e-9;

/* Option defaults; init_globals, the usage text and the fallbacks for a
 * value that cannot be used all read them from here. */
static const double DW_DEFAULT_MIP_GAP = 0.01;
enum { DW_DEFAULT_PHASE1_MAX = 100, DW_DEFAULT_PHASE2_MAX = 5000 };
static const double DW_DEFAULT_DUAL_SMOOTHING = 0.5;

/* Output levels of dw_printf: errors and warnings, normal progress, and
 * two levels of diagnostics. */
enum {
  DW_LEVEL_ERROR = 0,
  DW_LEVEL_NORMAL = 5,
  DW_LEVEL_VERBOSE = 10,
  DW_LEVEL_ALL = 15
};

/* Convexity dual of a worker before the master has published any: large, so
 * that every first offer is taken. */
static const double DW_NO_DUAL_YET = 1000000.0;
/* Upper bound given to subproblem columns that have only a lower bound, so
 * that no pricing problem is unbounded. */
static const double DW_LOWER_ONLY_UB = 3000.0;

/* Exit statuses: a run with an answer, a problem with the command line,
 * guide file, an input file or a subproblem's set-up (memory that ran out
 * included: "Out of memory: ..."), a run that found no answer (no feasible
 * solution, or a master that could not be solved), and a thread (named,
 * with the reason) or an answer file that could not be made. */
enum {
  DW_EXIT_OK = 0,
  DW_EXIT_INPUT = 1,
  DW_EXIT_NO_ANSWER = 2,
  DW_EXIT_SYSTEM = 255
};

/* Exit status of a run whose time limit ran out: it wrote an answer, but
 * could not prove it optimal (the closing line gives the gap). */
enum { DW_EXIT_TIME_LIMIT = 3 };
/* The most state transitions that one dynamic-programming pricing of a
 * path block may take (about 30 s of one core; the default of
 * --exact-path-steps), and the most memory its tables may take; a larger
 * block is priced by descent over its cameras, which proves no bound
 * (branch and bound found no column at all on 7-camera windows in 120 s).
 * Tracking windows of up to 100 detections take 1e3 to 1e8 steps, a
 * 4-camera window of 376 detections 1.5e9. */
#define DW_PATH_MAX_WORK 1e10
#define DW_PATH_MAX_BYTES 2e9
/* The descent over cameras by default: a start with each camera first
 * (any larger number means every camera), at most this many sweeps from
 * each. */
enum { DW_DEFAULT_DESCENT_ORDERS = 1000, DW_DEFAULT_DESCENT_ROUNDS = 50 };
/* Transitions of a layer from which threads share its sweep: below, the
 * threads cost more to start than they save. */
#define DW_PATH_THREADED_WORK 1e6

/* The most table cells (items times activities) of one knapsack pricing:
 * about 0.1 s of one core and 6 MB of choice bits; a larger knapsack block
 * is priced by branch and bound. */
#define DW_KNAPSACK_MAX_WORK 5e7

/* Values of subprob_struct.priced_early. */
enum { DW_PRICED_EARLY = 1, DW_PRICED_NONE = 2 };

/* Values of subprob_struct.command. */
enum { DW_CMD_STOP = 2, DW_CMD_RUN = 3 };
/* Modes of process_solution. */
enum { DW_MODE_PRINT = 91, DW_MODE_ROUND = 92 };

#endif /* SOLVER_DW_CONSTANTS_H */
