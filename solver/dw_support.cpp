#include "dw_support.h"

#include <assert.h>
#include <errno.h>
#include <limits.h>
#include <malloc.h>
#include <math.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "dw_constants.h"
#include "dw_lpfile.h"

int dw_verbosity = DW_LEVEL_NORMAL;

glp_prob* original_master_lp = NULL;
glp_prob* master_lp = NULL;
D_matrix* D = NULL;
glp_smcp* simplex_control_params = NULL;
FILE* terminal_output = NULL;

signal_data* signals = NULL;
pthread_mutex_t* sub_data_mutex = NULL;
/* Default attributes; valid from program start to end (init_pthread_data). */
pthread_mutex_t master_lp_ready_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t service_queue_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t next_iteration_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t master_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t glpk_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t fputs_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t reduced_cost_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t master_lp_ready_cv = PTHREAD_COND_INITIALIZER;
pthread_cond_t next_iteration_cv = PTHREAD_COND_INITIALIZER;
sem_t customers;
pthread_attr_t attr;

/* Number of entries of sub_data_mutex created by init_pthread_data, or -1
 * while the synchronisation objects do not exist (free_globals must not
 * destroy what was never created). */
static int pthread_data_count = -1;

static const int worker_stack_size = 20000000;
static const int max_subproblems = 26000;

void dw_printf(int importance_level, const char* format_string, ...) {
  if (dw_verbosity < importance_level) return;
  va_list ap;
  va_start(ap, format_string);
  vprintf(format_string, ap);
  va_end(ap);
}

static struct timespec run_start;

void dw_start_clock(void) { clock_gettime(CLOCK_MONOTONIC, &run_start); }

double dw_seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)(now.tv_sec - run_start.tv_sec) +
         (double)(now.tv_nsec - run_start.tv_nsec) * 1e-9;
}

double dw_time_left(const faux_globals* fg) {
  if (fg->time_limit <= 0.0) return HUGE_VAL;
  return fg->time_limit - dw_seconds();
}

int dw_time_left_ms(const faux_globals* fg) {
  const double left = dw_time_left(fg);
  if (left >= (double)INT_MAX / 1000.0) return INT_MAX;
  if (left <= 0.001) return 1;
  return (int)(left * 1000.0);
}

/* The answer file being written under its temporary name; the signal
 * handler reads it, so it is a fixed buffer, armed only once complete. */
static char temporary_file[PATH_MAX];
static volatile sig_atomic_t temporary_armed = 0;

void dw_set_temporary_file(const char* name) {
  temporary_armed = 0;
  if (name == NULL || strlen(name) >= sizeof temporary_file) return;
  memcpy(temporary_file, name, strlen(name) + 1);
  temporary_armed = 1;
}

static void remove_temporary_file(void) {
  if (temporary_armed) unlink(temporary_file);
  temporary_armed = 0;
}

/* Only async-signal-safe calls: unlink, sigaction and raise. The default
 * action then ends the process, so the shell sees the signal as before. */
extern "C" void end_by_signal(int number) {
  remove_temporary_file();
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(number, &dfl, NULL);
  raise(number);
}

/* The one report of memory that is not there; the run cannot go on.
 * _exit, as for an uncaught std::bad_alloc: worker threads may be reading
 * their blocks meanwhile, and exit would destroy what they use. */
[[noreturn]] static void out_of_memory(size_t count, size_t size,
                                       const char* what) {
  static std::atomic<int> reported{0};
  if (reported.exchange(1) != 0)
    for (;;) pause();
  dw_printf(0, "Out of memory: %zu entries of %zu bytes for %s.\n", count, size,
            what);
  fflush(stdout);
  remove_temporary_file();
  _exit(DW_EXIT_INPUT);
}

/* The handler that was there: the library's, which names the exception. */
static std::terminate_handler library_terminate = NULL;

/* A std::bad_alloc that no caller handles; any other exception is a fault
 * of ours and goes to the library's handler, which names it and aborts.
 * _exit, because other threads may still use what exit would destroy. */
[[noreturn]] static void uncaught_exception(void) {
  try {
    if (std::current_exception())
      std::rethrow_exception(std::current_exception());
  } catch (const std::bad_alloc&) {
    /* Several threads may run short at once: one report. */
    static std::atomic<int> reported{0};
    if (reported.exchange(1) != 0)
      for (;;) pause();
    dw_printf(
        0,
        "Out of memory: a request of the solver's tables could not be met.\n");
    fflush(stdout);
    remove_temporary_file();
    _exit(DW_EXIT_INPUT);
  } catch (...) {
  }
  remove_temporary_file();
  if (library_terminate != NULL) library_terminate();
  abort();
}

/* glibc gives each thread that allocates its own malloc arena, and each
 * arena reserves 64 MB of address space up front. Under a limit on the
 * address space those reservations, not the data, use it up: a run of
 * eight subproblems failed in 300 MB. So under a limit the arenas are kept
 * to one for every 512 MB of it (threads then share them); without one,
 * nothing changes. */
void dw_fit_arenas_to_address_space(void) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return;
  const rlim_t per_arena = (rlim_t)512 << 20;
  const rlim_t arenas = limit.rlim_cur / per_arena;
  mallopt(M_ARENA_MAX, arenas < 1 ? 1 : arenas > 64 ? 64 : (int)arenas);
}

void dw_map_large_blocks(void) {
  /* A fixed threshold also ends malloc's raising of it to the largest
   * block freed so far, after which such blocks stayed in the freeing
   * thread's arena. */
  mallopt(M_MMAP_THRESHOLD, dw_mmap_threshold);
}

void dw_catch_fatal_ends(void) {
  std::terminate_handler before = std::set_terminate(uncaught_exception);
  if (before != uncaught_exception) library_terminate = before;
  atexit(remove_temporary_file);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = end_by_signal;
  sigemptyset(&sa.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old;
    /* A signal ignored by whoever started us stays ignored. */
    if (sigaction(number, NULL, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    sigaction(number, &sa, NULL);
  }
}

void* dw_alloc(size_t count, size_t size, const char* what) {
  void* p = count == 0 || size == 0 ? calloc(1, 1) : NULL;
  if (p == NULL && count != 0 && size != 0 && count <= SIZE_MAX / size)
    p = calloc(count, size);
  if (p == NULL) out_of_memory(count, size, what);
  return p;
}

void* dw_realloc(void* p, size_t count, size_t size, const char* what) {
  const int empty = count == 0 || size == 0;
  void* grown = NULL;
  if (empty || count <= SIZE_MAX / size)
    grown = realloc(p, empty ? 1 : count * size);
  if (grown == NULL) {
    dw_printf(0, "realloc() returned null?\n");
    dw_printf(0, "Probably should exit?");
    dw_printf(0, "\n");
    out_of_memory(count, size, what);
  }
  return grown;
}

char* dw_strdup(const char* text, const char* what) {
  const size_t size = strlen(text) + 1;
  char* copy = (char*)dw_alloc(size, 1, what);
  memcpy(copy, text, size);
  return copy;
}

/* ------------------------------------------------------------------------ */
/* Settings and command line                                                 */
/* ------------------------------------------------------------------------ */

void init_globals(faux_globals* fg) {
  memset(fg, 0, sizeof *fg);
  fg->shift = 0.0;
  fg->mip_gap = DW_DEFAULT_MIP_GAP;
  fg->integerize_flag = 1;
  fg->rounding_flag = 0;
  fg->enforce_sub_integrality = 1;
  fg->pricing_pump = 0;
  fg->share_blocks = 1;
  fg->aggregate_blocks = 1;
  fg->zero_start = 1;
  fg->degree_branching = 1;
  fg->path_pricing = 1;
  fg->knapsack_pricing = 1;
  fg->branching = 1;
  fg->early_search = 1;
  fg->repair = 1;
  fg->root_search = 1;
  fg->node_smoothing = 1;
  fg->relaxation_start = 1;
  fg->own_dual_column = 1;
  fg->dual_smoothing = DW_DEFAULT_DUAL_SMOOTHING;
  fg->path_max_work = DW_PATH_MAX_WORK;
  fg->descent_orders = DW_DEFAULT_DESCENT_ORDERS;
  fg->descent_rounds = DW_DEFAULT_DESCENT_ROUNDS;
  fg->verbosity = DW_LEVEL_NORMAL;
  fg->print_timing_data = 1;
  fg->print_final_master = 1;
  fg->print_relaxed_sol = 1;
  fg->perturb = 1;
  fg->max_phase1_iterations = DW_DEFAULT_PHASE1_MAX;
  fg->max_phase2_iterations = DW_DEFAULT_PHASE2_MAX;
  fg->head_service_queue = 0;
  fg->tail_service_queue = 0;
  fg->write_bases = 0;
  fg->write_intermediate_opt_files = 0;
  fg->get_monolithic_file = 1;
  free(simplex_control_params);
  simplex_control_params = (glp_smcp*)dw_alloc(
      1, sizeof(glp_smcp), "the master's simplex parameters");
}

static const char* const usage_options[] = {
    " -v, --version           Print version information and exit.",
    " -g, --guidefile <file>  REQUIRED. Use <file> as the guidefile.",
    " -h, -help, --help       Print this usage and return.",
    " -i, --integerize        After solving the LP with Dantzig-Wolfe, try",
    "                         some integerization of the solution by",
    "                         enforcing integrality constraints on the ",
    "                         convexity variables. This may be "
    "computationally",
    "                         intensive.  This destroys relaxed solution.",
    " -e, --sub-int-enforce   Enforce integer solutions in the subproblems at",
    "                         each iteration. If using -i you may want/need "
    "this",
    "                         flag as well.",
    NULL};

static const char* const usage_rounding[] = {
    " -r, --round             After solving the LP with Dantzig-Wofle, round",
    "                         all convexity variables to nearest int. This "
    "will",
    "                         likely break some constraints, but is a fast "
    "method",
    "                         for obtaining an integer \"solution\".",
    " -p, --perturb           Perturb RHS (Experimental).",
    " --verbose               Verbose mode.",
    " --output-all            For diagnostic purposes only. More output than "
    "verbose mode.",
    " -n, --output-normal     Normal output mode (default)",
    " -q, --quiet             Quiet mode. (Still some minimal output.)",
    " --silent                Silent mode. (Maybe not completely silent?)",
    " --skip-monolithic-read  The guide file does not contain a monolithic "
    "file.",
    " --write-bases           Write out the basis information at each "
    "iteration.",
    " --write-int-probs       Write out intermediate optimization files.",
    " --write-final-master    Write out the final master problem (default).",
    " --no-write-final-master Do not write out the final master problem.",
    " --print-timing          Print runtime information. ",
    "                         Note: Ignores print level flags, i.e. will try "
    "to print no matter what.",
    " --no-timing             Do not write out timing information (default).",
    NULL};

static const char* const usage_pricing[] = {
    " --feasibility-pump      Run the feasibility pump in every pricing",
    "                         branch and bound (off by default: most pricing",
    "                         problems need no heuristic, and it made them",
    "                         several times slower).",
    " --dual-smoothing <a>    Price Phase II at a times the duals of the best",
    "                         bound so far plus 1 - a times the master's own",
    "                         (0 to below 1; default 0.5; 0 turns it off).",
    " --no-block-sharing      Price every subproblem on its own, also those",
    "                         that are identical up to the names of their",
    "                         variables (by default one pricing serves them",
    "                         all; the columns are the same either way).",
    " --no-block-aggregation  Give every subproblem its own convexity row and",
    "                         its own columns in the master, also those that",
    "                         are identical (by default a group of identical",
    "                         subproblems has one convexity row whose right-",
    "                         hand side is the group's size, and each column",
    "                         serves the whole group; the answer gives each",
    "                         of its columns at 1 to one subproblem, and",
    "                         shares fractional weights among the group).",
    " --time-limit <s>        Stop the column generation when s seconds have",
    "                         passed, re-solve the master over the columns",
    "                         found within what is left, write the answer and",
    "                         end with status 3; the closing \"result\" line",
    "                         gives the answer's gap to the proven bound.",
    " --integer-time-limit <s>",
    "                         Give the integer re-solve of the master at most",
    "                         s seconds (never more than --time-limit leaves).",
    "                         When it ends without an integer solution, the",
    "                         answer is completed from the master's columns,",
    "                         one per block, where they satisfy every linking",
    "                         row. By default a run that has proven no bound",
    "                         gives it a quarter of its time so far (at least",
    "                         2 s), one that branch and price may follow a",
    "                         quarter (at least 0.2 s), others all it leaves.",
    " --no-zero-start         Make every subproblem's first offer the solution",
    "                         of its own file's costs (by default a",
    "                         subproblem that x = 0 satisfies offers that",
    "                         first, which needs no solve).",
    " --no-degree-branching   Let the pricing branch and bound choose its",
    "                         branching variable itself (by default it",
    "                         branches on the fractional variable that is in",
    "                         the most rows).",
    " --no-path-pricing       Price every subproblem by branch and bound (by",
    "                         default a subproblem made of one path per",
    "                         camera through the frames, with products of",
    "                         their detections, is priced exactly by dynamic",
    "                         programming over the frames).",
    " --exact-path-steps <n>  Price a path subproblem exactly only when one",
    "                         dynamic-programming solve takes at most n",
    "                         steps (default 1e10, about 30 s); a larger one",
    "                         is priced by descent over its cameras, which",
    "                         finds good paths fast but proves no bound (0:",
    "                         every path subproblem so).",
    " --descent-orders <n>    Start each descent over the cameras once with",
    "                         each of the first n cameras first (default:",
    "                         every camera); the best point found is kept.",
    " --descent-rounds <n>    Sweep over the cameras at most n times from",
    "                         each start of a descent (default 50; a start",
    "                         ends sooner once no camera's path improves).",
    " --no-own-dual-column    Let the last member of a group of identical",
    "                         path blocks offer a copy of its leader's optimum",
    "                         when no other path of its leader's improves for",
    "                         it (by default, in a pass priced at smoothed",
    "                         duals, it prices at the master's own duals",
    "                         meanwhile and offers that path instead).",
    " --exact-every-pass      Price every path subproblem by dynamic",
    "                         programming in every Phase II pass (by default",
    "                         a pass first tries descent over its cameras,",
    "                         and keeps that path when it improves at least",
    "                         as much as the latest exact one did; else the",
    "                         subproblem is priced exactly. Only the exact",
    "                         passes give the bound, and Phase II ends only",
    "                         on one).",
    " --no-knapsack-pricing   Price every subproblem that is one knapsack row",
    "                         over 0..1 columns with non-negative integer",
    "                         weights by branch and bound (by default such a",
    "                         subproblem is priced exactly by dynamic",
    "                         programming over the row's activity).",
    " --no-branching          Keep the integer re-solve of the master's",
    "                         columns as the answer (by default, when that",
    "                         answer is not proven optimal, branch and price",
    "                         on the subproblems' variables searches on,",
    "                         within --time-limit, and the closing line gives",
    "                         the nodes it took).",
    " --no-early-search       Under --time-limit, let the root's column",
    "                         generation run to the limit and give the",
    "                         integer re-solve all it leaves (by default the",
    "                         root stops at 60% of the limit when it has not",
    "                         converged, and branch and price searches the",
    "                         rest of the time for integer answers, with a",
    "                         repair and a dive first; after a root that",
    "                         converged the re-solve takes at most a quarter",
    "                         of what is left).",
    " --no-repair             Keep the relaxed answer when neither the integer",
    "                         re-solve, branch and price nor the completion",
    "                         from the master's columns gives an integer one",
    "                         (by default it is repaired: the problem over the",
    "                         subproblems' variables, with those at integer",
    "                         values in the relaxed answer fixed, is solved as",
    "                         a MIP, then with fewer fixed, within what",
    "                         --time-limit leaves, at least 5% of it and",
    "                         0.2 s), and under --time-limit branch and price",
    "                         searches near every new answer, two",
    "                         subproblems at a time with the others' variables",
    "                         fixed; --no-repair turns that search off too.",
    " --no-root-search        Let the workers' column generation solve the",
    "                         root also when every subproblem is one knapsack",
    "                         row priced by dynamic programming (by default",
    "                         such a root goes to branch and price after the",
    "                         first Phase II pass: main prices every block",
    "                         itself there, several columns per block and",
    "                         pass, at duals smoothed towards the best",
    "                         bound's).",
    " --no-node-smoothing     Price every pass of branch and price at the",
    "                         master's own duals (by default, when every",
    "                         subproblem is one knapsack row priced by",
    "                         dynamic programming, a node's passes price at",
    "                         0.9 times the duals of its best bound so far",
    "                         plus 0.1 times the master's, starting from its",
    "                         parent's, and at the master's own only when",
    "                         that finds no column).",
    " --no-relaxation-start   Start the smoothing of a root left to branch",
    "                         and price from the master's own duals (by",
    "                         default its first pass prices at the duals of",
    "                         the linking rows in the linear relaxation of",
    "                         the whole problem, and the passes after it",
    "                         smooth towards those until a better bound",
    "                         moves the centre).",
    NULL};

static const char* const usage_guide[] = {
    "",
    "At a minimum, this program requires a guidefile.",
    "The guidefile will direct the program to read the appropriate",
    "data files.  The guide file will have the following format:\n",
    " n",
    " file_1",
    " file_2",
    " ...",
    " file_n",
    " master_file",
    " monolithic_file",
    " objective_constant",
    " <eof>\n",
    "All of the listed files are in CPLEX format.  n is the number",
    "of subproblems.  monolithic_file is essentially a file with all",
    "of the constraints/variables contained in all of the subproblem",
    "files and the master_file.  Variable names must be consistent",
    "throughout all files.  The objective_constant is optional.",
    "",
    NULL};

static void print_lines(const char* const* lines) {
  for (int i = 0; lines[i] != NULL; i++) printf("%s\n", lines[i]);
}

void print_usage(int argc, char** argv) {
  const char* program = argc > 0 && argv[0] != NULL ? argv[0] : "tarnwell";
  printf("Usage: %s -g <guide_file_name> [options]\n\n", program);
  printf("This program was called with the following command line:\n");
  for (int i = 0; i < argc; i++) printf("%s ", argv[i]);
  printf("\n\n");
  print_lines(usage_options);
  printf(
      " --mip-gap <f>           Set the mip gap to f. Only used if -i used as "
      "well.\n");
  printf("                         Default %f.\n", DW_DEFAULT_MIP_GAP);
  print_lines(usage_rounding);
  printf(
      " --phase1_max <n>        Allow at most n phase I iterations. Default "
      "%d.\n",
      DW_DEFAULT_PHASE1_MAX);
  printf(
      " --phase2_max <n>        Allow at most n phase II iterations. Default "
      "%d.\n",
      DW_DEFAULT_PHASE2_MAX);
  print_lines(usage_pricing);
  print_lines(usage_guide);
}

static void print_version(void) {
  printf("tarnwell %s\n", TARNWELL_VERSION);
  printf("Dantzig-Wolfe decomposition for block-angular linear programs.\n");
  printf("Uses GLPK %s.\n", glp_version());
  printf("Written and maintained by the tarnwell developers.\n");
}

/* Reads text as a decimal integer the way the options and the subproblem
 * count are read: leading blanks and a sign allowed, reading stops at the
 * first non-digit, no digits gives 0. *in_range is cleared when the number
 * does not fit an int; the result is then clamped. */
static int read_int(const char* text, int* in_range) {
  errno = 0;
  long value = strtol(text, NULL, 10);
  *in_range = errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return (int)value;
}

/* Value of an iteration-limit option; fallback when it is not a positive
 * int. */
static int read_iteration_limit(const char* text, int fallback) {
  int in_range = 0;
  int value = read_int(text, &in_range);
  if (in_range && value > 0) return value;
  dw_printf(0, "%s is not a valid number of iterations. Ignoring.\n", text);
  return fallback;
}

static double read_mip_gap(const char* text) {
  double value = atof(text);
  if (value > 0) return value;
  dw_printf(0, "%s is not a valid number for mip_gap. Ignoring.\n", text);
  return DW_DEFAULT_MIP_GAP;
}

/* The options without a value: each sets one int field of faux_globals. */
typedef struct flag_option {
  const char* short_form; /* NULL when there is none */
  const char* long_form;
  size_t field; /* offsetof the int field in faux_globals */
  int value;
} flag_option;

/* The long form of "-e" has no leading dashes, and "-n" is "--normal-output"
 * while the usage text says "--output-normal": scripts use these spellings,
 * so they stay as they are. */
static const flag_option flag_options[] = {
    {NULL, "--output-all", offsetof(faux_globals, verbosity), DW_LEVEL_ALL},
    {NULL, "--verbose", offsetof(faux_globals, verbosity), DW_LEVEL_VERBOSE},
    {"-q", "--quiet", offsetof(faux_globals, verbosity), DW_LEVEL_ERROR},
    {"-n", "--normal-output", offsetof(faux_globals, verbosity),
     DW_LEVEL_NORMAL},
    {"-p", "--perturb", offsetof(faux_globals, perturb), 1},
    {NULL, "--print-timing", offsetof(faux_globals, print_timing_data), 1},
    {NULL, "--no-timing", offsetof(faux_globals, print_timing_data), 0},
    {NULL, "--write-final-master", offsetof(faux_globals, print_final_master),
     1},
    {NULL, "--no-write-final-master",
     offsetof(faux_globals, print_final_master), 0},
    {"-i", "--integerize", offsetof(faux_globals, integerize_flag), 1},
    {"-e", "sub-int-enforce", offsetof(faux_globals, enforce_sub_integrality),
     1},
    {"-r", "--round", offsetof(faux_globals, rounding_flag), 1},
    {NULL, "--write-bases", offsetof(faux_globals, write_bases), 1},
    {NULL, "--write-int-probs",
     offsetof(faux_globals, write_intermediate_opt_files), 1},
    {NULL, "--skip-monolithic-read",
     offsetof(faux_globals, get_monolithic_file), 0},
    {NULL, "--feasibility-pump", offsetof(faux_globals, pricing_pump), 1},
    {NULL, "--no-block-sharing", offsetof(faux_globals, share_blocks), 0},
    {NULL, "--no-block-aggregation", offsetof(faux_globals, aggregate_blocks),
     0},
    {NULL, "--no-zero-start", offsetof(faux_globals, zero_start), 0},
    {NULL, "--no-degree-branching", offsetof(faux_globals, degree_branching),
     0},
    {NULL, "--no-path-pricing", offsetof(faux_globals, path_pricing), 0},
    {NULL, "--no-own-dual-column", offsetof(faux_globals, own_dual_column), 0},
    {NULL, "--exact-every-pass", offsetof(faux_globals, exact_every_pass), 1},
    {NULL, "--no-knapsack-pricing", offsetof(faux_globals, knapsack_pricing),
     0},
    {NULL, "--no-branching", offsetof(faux_globals, branching), 0},
    {NULL, "--no-early-search", offsetof(faux_globals, early_search), 0},
    {NULL, "--no-repair", offsetof(faux_globals, repair), 0},
    {NULL, "--no-root-search", offsetof(faux_globals, root_search), 0},
    {NULL, "--no-node-smoothing", offsetof(faux_globals, node_smoothing), 0},
    {NULL, "--no-relaxation-start", offsetof(faux_globals, relaxation_start),
     0},
};

/* Parse state between arguments. */
typedef struct cmdline_state {
  FILE* guide;            /* the guide file opened by the latest "-g" */
  const char* guide_name; /* its name as given */
} cmdline_state;

/* Result of one argument: go on, or the final result of the parse. */
enum { parse_go_on = -1, parse_error = 1, parse_stop = 2 };

static int is_arg(const char* arg, const char* form1, const char* form2) {
  return (form1 != NULL && strcmp(arg, form1) == 0) ||
         (form2 != NULL && strcmp(arg, form2) == 0);
}

static int apply_flag_option(const char* arg, faux_globals* fg) {
  const size_t count = sizeof flag_options / sizeof flag_options[0];
  for (size_t i = 0; i < count; i++) {
    const flag_option* opt = &flag_options[i];
    if (!is_arg(arg, opt->short_form, opt->long_form)) continue;
    *(int*)((char*)fg + opt->field) = opt->value;
    return 1;
  }
  return 0;
}

/* Why the parse failed, when the usage text came after the message: main
 * repeats it where the user looks, right before its last line. */
static std::string cmdline_refusal;

const char* dw_cmdline_refusal(void) { return cmdline_refusal.c_str(); }

static int open_guide_file(const char* name, cmdline_state* st) {
  if (st->guide != NULL) fclose(st->guide);
  st->guide = fopen(name, "r");
  st->guide_name = name;
  if (st->guide == NULL) {
    const int error = errno;
    dw_printf(0, "Problem opening the guide file: %s\n", name);
    cmdline_refusal = std::string("Refused: -g \"") + name +
                      "\": the guide file cannot be opened (" +
                      strerror(error) + ").";
    return 0;
  }
  /* A directory opens, but every read of it fails: say so instead of
   * reporting the empty lines that would follow. */
  struct stat info;
  if (fstat(fileno(st->guide), &info) == 0 && S_ISDIR(info.st_mode)) {
    dw_printf(0, "%s is a directory, not a guide file.\n", name);
    cmdline_refusal = std::string("Refused: -g \"") + name +
                      "\": a directory, not a guide file.";
    fclose(st->guide);
    st->guide = NULL;
    return 0;
  }
  return 1;
}

static int is_value_option(const char* arg) {
  return is_arg(arg, "-g", "--guidefile") ||
         is_arg(arg, "--mip_gap", "--mip-gap") ||
         is_arg(arg, "--phase1_max", "--phase2_max") ||
         strcmp(arg, "--dual-smoothing") == 0 ||
         strcmp(arg, "--exact-path-steps") == 0 ||
         strcmp(arg, "--descent-orders") == 0 ||
         strcmp(arg, "--descent-rounds") == 0 ||
         strcmp(arg, "--time-limit") == 0 ||
         strcmp(arg, "--integer-time-limit") == 0;
}

/* An option's value that cannot be used: "<option> <text>: <why>", and the
 * refusal with the value quoted, so that an empty one shows. */
static void refuse_value(const char* option, const char* text,
                         const char* why) {
  dw_printf(0, "%s %s: %s\n", option, text, why);
  cmdline_refusal =
      std::string("Refused: ") + option + " \"" + text + "\": " + why;
}

/* A positive number of seconds, in full, for the option named option. */
static int read_time_limit(const char* option, const char* text,
                           double* seconds) {
  char* end = NULL;
  errno = 0;
  double v = strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(v > 0.0) ||
      !std::isfinite(v)) {
    refuse_value(option, text,
                 "the limit must be a positive number of seconds.");
    return 0;
  }
  *seconds = v;
  return 1;
}

/* A number of steps, 0 or more, in full. */
static int read_path_steps(const char* text, double* steps) {
  char* end = NULL;
  errno = 0;
  double v = strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(v >= 0.0) ||
      !std::isfinite(v)) {
    refuse_value("--exact-path-steps", text,
                 "the limit must be a number of steps, 0 or more.");
    return 0;
  }
  *steps = v;
  return 1;
}

/* A count from 1 up, in full, for the option named option. */
static int read_count(const char* option, const char* text, int* count) {
  char* end = NULL;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < 1 || v > INT_MAX) {
    refuse_value(option, text, "the count must be a whole number from 1.");
    return 0;
  }
  *count = (int)v;
  return 1;
}

/* A weight from 0 (no smoothing) up to but not including 1, in full. */
static int read_smoothing(const char* text, double* weight) {
  char* end = NULL;
  errno = 0;
  double v = strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(v >= 0.0 && v < 1.0)) {
    refuse_value("--dual-smoothing", text,
                 "the weight must be a number from 0 to below 1.");
    return 0;
  }
  *weight = v;
  return 1;
}

/* Options that consume the next argument; *i is moved past the value. */
static int apply_value_option(int argc, char** argv, int* i, faux_globals* fg,
                              cmdline_state* st) {
  const char* arg = argv[*i];
  if (*i + 1 >= argc) {
    dw_printf(0, "Option %s needs a value, but it is the last argument.\n",
              arg);
    cmdline_refusal = std::string("Refused: ") + arg +
                      " needs a value, but it is the last argument.";
    print_usage(argc, argv);
    return parse_error;
  }
  const char* value = argv[++*i];
  if (is_arg(arg, "-g", "--guidefile")) {
    if (open_guide_file(value, st)) return parse_go_on;
    print_usage(argc, argv);
    return parse_error;
  }
  if (strcmp(arg, "--time-limit") == 0 ||
      strcmp(arg, "--integer-time-limit") == 0) {
    double* field = strcmp(arg, "--time-limit") == 0 ? &fg->time_limit
                                                     : &fg->integer_time_limit;
    if (read_time_limit(arg, value, field)) return parse_go_on;
    print_usage(argc, argv);
    return parse_error;
  }
  if (strcmp(arg, "--exact-path-steps") == 0) {
    if (read_path_steps(value, &fg->path_max_work)) return parse_go_on;
    print_usage(argc, argv);
    return parse_error;
  }
  if (strcmp(arg, "--descent-orders") == 0 ||
      strcmp(arg, "--descent-rounds") == 0) {
    int* field = strcmp(arg, "--descent-orders") == 0 ? &fg->descent_orders
                                                      : &fg->descent_rounds;
    if (read_count(arg, value, field)) return parse_go_on;
    print_usage(argc, argv);
    return parse_error;
  }
  if (strcmp(arg, "--dual-smoothing") == 0) {
    if (read_smoothing(value, &fg->dual_smoothing)) return parse_go_on;
    print_usage(argc, argv);
    return parse_error;
  }
  if (is_arg(arg, "--mip_gap", "--mip-gap"))
    fg->mip_gap = read_mip_gap(value);
  else if (strcmp(arg, "--phase1_max") == 0)
    fg->max_phase1_iterations =
        read_iteration_limit(value, DW_DEFAULT_PHASE1_MAX);
  else
    fg->max_phase2_iterations =
        read_iteration_limit(value, DW_DEFAULT_PHASE2_MAX);
  return parse_go_on;
}

static int apply_argument(int argc, char** argv, int* i, faux_globals* fg,
                          cmdline_state* st) {
  const char* arg = argv[*i];
  if (is_value_option(arg)) return apply_value_option(argc, argv, i, fg, st);
  if (is_arg(arg, "-h", "--help") || strcmp(arg, "-help") == 0) {
    print_usage(argc, argv);
    return parse_stop;
  }
  if (is_arg(arg, "-v", "--version")) {
    print_version();
    return parse_stop;
  }
  if (!apply_flag_option(arg, fg))
    printf("Command line argument %s not recognized. Trying to continue.\n",
           arg);
  return parse_go_on;
}

/* Reads line line_no of the guide file into buf without its line end, '\n'
 * or "\r\n" (a guide file written on another system must not put an
 * invisible '\r' into every name). A missing line reads as an empty one, so
 * that the checks of the caller report it. Returns 0, with a message, when
 * the line does not fit the buffer. */
static int read_guide_line(FILE* guide, const char* guide_name, int line_no,
                           char* buf) {
  if (fgets(buf, dw_line_size, guide) == NULL) {
    buf[0] = '\0';
    return 1;
  }
  size_t len = strlen(buf);
  if (len > 0 && buf[len - 1] == '\n') {
    buf[--len] = '\0';
    if (len > 0 && buf[len - 1] == '\r') buf[--len] = '\0';
    return 1;
  }
  int c = getc(guide);
  if (c == EOF) { /* a last line without a line end that fits */
    if (len > 0 && buf[len - 1] == '\r') buf[len - 1] = '\0';
    return 1;
  }
  size_t total = len;
  while (c != EOF) {
    total++;
    if (c == '\n') break;
    c = getc(guide);
  }
  dw_printf(0,
            "%s:%d: line of %zu bytes; a guide-file line holds at most %d "
            "bytes with its line end\n",
            guide_name, line_no, total, dw_line_size - 1);
  return 0;
}

static char* copy_name(const char* text) {
  char* name = (char*)dw_alloc(dw_line_size, 1, "a name");
  snprintf(name, dw_line_size, "%s", text);
  return name;
}

/* Opens name for reading as a test and closes it again. */
static int test_open(const char* name, const faux_globals* fg,
                     const char* failure, const char* closing) {
  FILE* f = fopen(name, "r");
  if (f == NULL) {
    dw_printf(0, failure, name);
    return 0;
  }
  if (fg->verbosity > 9) {
    dw_printf(15, "Opened %s for reading.\n", name);
    dw_printf(15, closing);
  }
  fclose(f);
  return 1;
}

/* Line 1: the number of subproblems. */
static int read_subproblem_count(FILE* guide, const char* guide_name,
                                 faux_globals* fg) {
  char line[dw_line_size];
  if (!read_guide_line(guide, guide_name, 1, line)) return 0;
  int in_range = 0;
  int n = read_int(line, &in_range);
  fg->num_clients = n;
  /* The count ends at a blank or the line's end: "1e9" or "2.5" would
   * otherwise read as 1 or 2. */
  const char* end = line + strspn(line, " \t");
  end += strspn(end, "+-");
  const size_t digits = strspn(end, "0123456789");
  end += digits;
  if (digits > 0 && *end != '\0' && *end != ' ' && *end != '\t') {
    dw_printf(0, "%s:1: the subproblem count \"%s\" is not a whole number\n",
              guide_name, line);
    return 0;
  }
  if (!in_range || n < 1 || n > max_subproblems) {
    dw_printf(0, "Exiting: There is an strange number of subproblems: %d\n", n);
    return 0;
  }
  dw_printf(15, "I think there are %d subproblems.\n", n);
  return 1;
}

static int read_guide_file(FILE* guide, const char* guide_name,
                           faux_globals* fg) {
  if (!read_subproblem_count(guide, guide_name, fg)) return parse_error;
  const int n = fg->num_clients;
  char line[dw_line_size];
  int line_no = 2;
  fg->subproblem_names =
      (char**)dw_alloc(n, sizeof(char*), "the subproblem file names");
  for (int s = 0; s < n; s++) {
    if (!read_guide_line(guide, guide_name, line_no++, line))
      return parse_error;
    fg->subproblem_names[s] = copy_name(line);
    if (!test_open(line, fg, "Problem opening file: %s\n",
                   "Now closing it...\n"))
      return parse_error;
  }
  if (!read_guide_line(guide, guide_name, line_no++, line)) return parse_error;
  fg->master_name = copy_name(line);
  if (!test_open(line, fg, "Problem opening master file: %s\n",
                 "Now closing it.\n"))
    return parse_error;
  if (fg->get_monolithic_file) {
    if (!read_guide_line(guide, guide_name, line_no++, line))
      return parse_error;
    fg->monolithic_name = copy_name(line);
  }
  if (!read_guide_line(guide, guide_name, line_no, line)) return parse_error;
  fg->shift = atof(line);
  return 0;
}

int process_cmdline(int argc, char** argv, faux_globals* fg) {
  cmdline_refusal.clear();
  if (argc < 2) {
    print_usage(argc, argv);
    cmdline_refusal = "Refused: no arguments; -g <guide_file> is required.";
    return parse_error;
  }
  cmdline_state st = {NULL, NULL};
  int result = parse_go_on;
  for (int i = 1; i < argc && result == parse_go_on; i++)
    result = apply_argument(argc, argv, &i, fg, &st);
  if (result == parse_go_on && st.guide == NULL) {
    print_usage(argc, argv);
    cmdline_refusal =
        "Refused: no guide file was named; -g <guide_file> is "
        "required.";
    result = parse_error;
  }
  if (result == parse_go_on)
    result = read_guide_file(st.guide, st.guide_name, fg);
  if (st.guide != NULL) fclose(st.guide);
  if (result == 0) dw_verbosity = fg->verbosity;
  return result;
}

/* ------------------------------------------------------------------------ */
/* GLPK's terminal output                                                    */
/* ------------------------------------------------------------------------ */

/* Set when this thread's GLPK said that its memory ran out; its error
 * hook, called right after, then knows the reason. */
static thread_local int glpk_out_of_memory = 0;

int hook(void* info, const char* s) {
  if (strstr(s, "no memory available") != NULL) glpk_out_of_memory = 1;
  /* Returning 1 tells GLPK not to print the text itself; without a stream
   * the text is dropped rather than reaching standard output. */
  if (info == NULL) return 1;
  pthread_mutex_lock(&fputs_mutex);
  fputs(s, (FILE*)info);
  pthread_mutex_unlock(&fputs_mutex);
  return 1;
}

int open_terminal_output(void) {
  if (terminal_output == NULL) terminal_output = fopen("out_terminal", "w");
  return terminal_output != NULL;
}

/* GLPK calls this after an error of its own, and aborts should it return.
 * Memory that ran out is bad luck, not a fault: the common report and
 * status. Anything else is our fault and still aborts, with its text
 * saved in out_terminal. */
extern "C" void glpk_error(void* info) {
  (void)info;
  if (terminal_output != NULL) fflush(terminal_output);
  if (glpk_out_of_memory) {
    dw_printf(0, "Out of memory: the LP library's request could not be met.\n");
    fflush(stdout);
    remove_temporary_file();
    _exit(DW_EXIT_INPUT);
  }
  fflush(stdout);
  remove_temporary_file();
  abort();
}

void attach_terminal_hook(void) {
  glp_term_hook(hook, terminal_output);
  glp_error_hook(glpk_error, NULL);
}

static int hold_back(void* info, const char* s) {
  if (strstr(s, "no memory available") != NULL) glpk_out_of_memory = 1;
  ((std::string*)info)->append(s);
  return 1;
}

/* The library keeps one environment per thread, so readers of different
 * files need not wait for one another: on a small window, reading the
 * files one after the other took a third of the run. Each reader's lines
 * are held back and written together, so that the counts that GLPK prints
 * stay next to the name of their file. The plain files that the tracker
 * writes are read by dw_read_plain_lp, several times faster than GLPK's
 * reader, which still reads (and judges) every other file. */
int read_lp_file(glp_prob* lp, const char* file_name) {
  std::string said;
  int rc = 0;
  if (!dw_read_plain_lp(lp, file_name, &said)) {
    glp_term_hook(hold_back, &said);
    rc = glp_read_lp(lp, NULL, file_name);
    attach_terminal_hook();
  }
  if (!said.empty()) hook(terminal_output, said.c_str());
  return rc;
}

int write_lp_file(glp_prob* lp, const char* file_name) {
  std::string said;
  if (!dw_write_plain_lp(lp, file_name, &said))
    return glp_write_lp(lp, NULL, file_name);
  hook(terminal_output, said.c_str());
  return 0;
}

/* ------------------------------------------------------------------------ */
/* Shared objects                                                            */
/* ------------------------------------------------------------------------ */

void init_signals(faux_globals* fg) {
  fg->service_queue =
      (int*)dw_alloc(fg->num_clients, sizeof(int), "the service queue");
  fg->head_service_queue = 0;
  fg->tail_service_queue = 0;
  signals = (signal_data*)dw_alloc(1, sizeof(signal_data), "the signals");
  signals->master_lp_ready = 0;
  signals->next_iteration_ready = 0;
  signals->current_iteration = 0;
}

/* The single mutexes and the two condition variables are static objects
 * with default attributes (see their definitions); they hold no resources
 * and stay valid for the whole process, because GLPK's hook may print
 * through fputs_mutex until the process ends. Only the objects that need an
 * explicit life are created here. */
void init_pthread_data(faux_globals* fg) {
  const int n = fg->num_clients;
  sub_data_mutex = (pthread_mutex_t*)dw_alloc(n, sizeof(pthread_mutex_t),
                                              "the worker mutexes");
  for (int s = 0; s < n; s++) pthread_mutex_init(&sub_data_mutex[s], NULL);
  int rc = sem_init(&customers, 0, 0);
  assert(rc == 0);
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
  rc = pthread_attr_setstacksize(&attr, worker_stack_size);
  assert(rc == 0);
  (void)rc;
  pthread_data_count = n;
}

static void destroy_pthread_data(void) {
  if (pthread_data_count < 0) return;
  for (int s = 0; s < pthread_data_count; s++)
    pthread_mutex_destroy(&sub_data_mutex[s]);
  free(sub_data_mutex);
  sub_data_mutex = NULL;
  sem_destroy(&customers);
  pthread_attr_destroy(&attr);
  pthread_data_count = -1;
}

/* ------------------------------------------------------------------------ */
/* Master construction                                                       */
/* ------------------------------------------------------------------------ */

/* The master file as parsed, names of columns only, while the workers map
 * their columns to it (NULL when GLPK's reader read the file, or once the
 * last worker has mapped its columns); master_name_users: the workers yet
 * to map theirs. */
static dw_plain_file* master_names = NULL;
static std::atomic<int> master_name_users(0);

/* The master file into lp: kept parsed (names only) when it has the plain
 * form, so that the workers find their columns in its table of names
 * rather than in an index of GLPK's built for them. */
static int read_master_problem(glp_prob* lp, const char* file_name) {
  std::string said;
  dw_plain_file* f = dw_parse_plain_lp(file_name, &said);
  if (f == NULL) return read_lp_file(lp, file_name);
  dw_build_plain_lp(lp, f);
  dw_keep_plain_names(f);
  master_names = f;
  hook(terminal_output, said.c_str());
  return 0;
}

int read_master_file(const char* file_name) {
  glp_prob* lp = glp_create_prob();
  int rc = read_master_problem(lp, file_name);
  if (rc != 0) {
    glp_delete_prob(lp);
    dw_printf(0, "Problem reading master file: %s\n", file_name);
    return 0;
  }
  if (glp_get_num_rows(lp) == 0) {
    glp_delete_prob(lp);
    release_master_names();
    dw_printf(0,
              "%s: the master file has no rows; without linking rows there "
              "is nothing to decompose.\n",
              file_name);
    return 0;
  }
  original_master_lp = lp;
  return 1;
}

void index_master_columns(int workers) {
  master_name_users = workers;
  if (master_names == NULL) glp_create_index(original_master_lp);
}

int find_master_column(const char* name) {
  if (master_names != NULL) return dw_plain_column(master_names, name);
  return glp_find_col(original_master_lp, name);
}

void master_columns_found(void) {
  if (master_name_users.fetch_sub(1) == 1) release_master_names();
}

void release_master_names(void) {
  dw_free_plain_lp(master_names);
  master_names = NULL;
}

void init_master_simplex_params(void) {
  glp_init_smcp(simplex_control_params);
  simplex_control_params->msg_lev = GLP_MSG_ON;
  simplex_control_params->presolve = GLP_OFF;
  /* The linking rows are shifted apart by multiples of dw_perturb_step
   * (1e-8). With the default bound tolerance (1e-7) those shifts lie inside
   * what the simplex counts as feasible, and on a degenerate master it can
   * cycle for ever between "feasible" and "numerical instability". A
   * tolerance two orders below the step keeps the shifted bounds distinct. */
  simplex_control_params->tol_bnd = dw_master_bound_tolerance;
}

/* Linking rows whose right-hand side is negative are stored negated in D. */
static double linking_row_sign(glp_prob* lp, int r) {
  const int type = glp_get_row_type(lp, r);
  if (type == GLP_LO && glp_get_row_lb(lp, r) < 0) return -1.0;
  if (type == GLP_UP && glp_get_row_ub(lp, r) < 0) return -1.0;
  return 1.0;
}

void prepare_D(int num_rows, int* ind, double* val) {
  const int nnz = glp_get_num_nz(original_master_lp);
  D = (D_matrix*)dw_alloc(1, sizeof(D_matrix), "the linking rows");
  D->cols = glp_get_num_cols(original_master_lp);
  D->rows = num_rows;
  D->rows_plus = num_rows + 1;
  /* dw_alloc gives an empty array too, so that none of these is NULL. */
  D->values =
      (double*)dw_alloc(nnz, sizeof(double), "the linking coefficients");
  D->columns = (int*)dw_alloc(nnz, sizeof(int), "the linking coefficients");
  D->pointerB = (int*)dw_alloc(num_rows, sizeof(int), "the linking rows");
  D->pointerE = (int*)dw_alloc(num_rows, sizeof(int), "the linking rows");
  int pos = 0;
  for (int r = 1; r <= num_rows; r++) {
    const double sign = linking_row_sign(original_master_lp, r);
    D->pointerB[r - 1] = pos;
    const int len = glp_get_mat_row(original_master_lp, r, ind, val);
    for (int k = 1; k <= len; k++, pos++) {
      D->values[pos] = val[k] * sign;
      D->columns[pos] = ind[k] - 1;
    }
    D->pointerE[r - 1] = pos;
  }
}

void prepare_md(master_data* md) {
  md->rows = glp_get_num_rows(original_master_lp);
  md->cols = glp_get_num_cols(original_master_lp);
  md->row_duals =
      (double*)dw_alloc(D->rows + 1, sizeof(double), "the linking-row duals");
  md->c = (double*)dw_alloc(D->cols + 1, sizeof(double), "the master costs");
  for (int j = 1; j <= D->cols; j++)
    md->c[j] = glp_get_obj_coef(original_master_lp, j);
}

/* Rows m+1..m+n: the convexity rows, numbered from 1 in their names. */
static void add_convexity_rows(int m, int n) {
  char name[dw_line_size];
  for (int i = m + 1; i <= m + n; i++) {
    snprintf(name, sizeof name, "sub%d_convexity", i - m);
    glp_set_row_name(master_lp, i, name);
    glp_set_row_bnds(master_lp, i, GLP_FX, 1.0, 1.0);
  }
}

/* Rows 1..m: the linking rows with the master file's names and bounds. */
static void copy_linking_rows(int m) {
  for (int r = 1; r <= m; r++) {
    glp_set_row_name(master_lp, r, glp_get_row_name(original_master_lp, r));
    glp_set_row_bnds(master_lp, r, glp_get_row_type(original_master_lp, r),
                     glp_get_row_lb(original_master_lp, r),
                     glp_get_row_ub(original_master_lp, r));
  }
}

static int has_auxiliary_columns(int type) {
  return type == GLP_FX || type == GLP_UP || type == GLP_LO;
}

/* Defines column col of master_lp as the auxiliary column named
 * pattern % row: one coefficient in row `row`, lower bound 0, no upper
 * bound. name receives the name (dw_line_size bytes). */
static void set_auxiliary_column(int col, const char* pattern,
                                 const char* pattern_text, int row, double coef,
                                 double cost, char* name) {
  if (snprintf(name, dw_line_size, pattern, row) > dw_line_size - 2)
    buffer_overflow(pattern_text, dw_line_size - 1);
  int ind[2] = {0, row};
  double val[2] = {0.0, coef};
  glp_set_col_name(master_lp, col, name);
  glp_set_col_bnds(master_lp, col, GLP_LO, 0.0, 0.0);
  glp_set_mat_col(master_lp, col, 1, ind, val);
  glp_set_obj_coef(master_lp, col, cost);
}

/* Appends the Phase I column y_row with coefficient coef. */
static void add_extra_y_column(int row, double coef, char* name) {
  const int col = glp_add_cols(master_lp, 1);
  set_auxiliary_column(col, "y_%d", "y_(row_number)", row, coef, 1.0, name);
}

/* Gives linking row j its auxiliary columns, its own one at index col, and
 * turns it into an equation. Returns 0 for a row that gets none. */
static int add_auxiliary_columns(int j, int col, char* y_name) {
  char name[dw_line_size];
  switch (glp_get_row_type(master_lp, j)) {
    case GLP_FX: {
      const double b = glp_get_row_lb(master_lp, j);
      set_auxiliary_column(col, "y_%d", "y_(row_number)", j, b < 0 ? -1.0 : 1.0,
                           1.0, y_name);
      return 1;
    }
    case GLP_UP: {
      const double u = glp_get_row_ub(master_lp, j);
      glp_set_row_bnds(master_lp, j, GLP_FX, u, u);
      set_auxiliary_column(col, "su_%d", "su_(row_number)", j, 1.0, 0.0, name);
      add_extra_y_column(j, -1.0, y_name);
      return 1;
    }
    case GLP_LO: {
      const double l = glp_get_row_lb(master_lp, j);
      glp_set_row_bnds(master_lp, j, GLP_FX, l, l);
      set_auxiliary_column(col, "sl_%d", "sl_(row_number)", j, -1.0, 0.0, name);
      add_extra_y_column(j, 1.0, y_name);
      return 1;
    }
    default:
      dw_printf(0, "Row isn't fixed or upper/lower bounded?  That is bad.\n");
      dw_printf(0, "I'd expect some sort of crash or nonsense solution.\n");
      return 0;
  }
}

/* Right-hand side of each linking row before the perturbation, [1..m];
 * NaN for a row that is not shifted. Main thread only. */
static std::vector<double> unshifted_rhs;

/* Shifts the equation j by j * dw_perturb_step and keeps its value before
 * the shift. Free and double-bounded rows keep their bounds: fixing them at
 * their upper bound would change the problem (a free row's upper bound is
 * GLPK's stand-in for no bound). */
static void perturb_row(int j) {
  if ((int)unshifted_rhs.size() <= j) unshifted_rhs.resize(j + 1, NAN);
  if (glp_get_row_type(master_lp, j) != GLP_FX) return;
  const double b = glp_get_row_ub(master_lp, j);
  unshifted_rhs[j] = b;
  const double rhs = b + j * dw_perturb_step;
  glp_set_row_bnds(master_lp, j, GLP_FX, rhs, rhs);
}

static int count_rows_with_auxiliary_columns(int m) {
  int count = 0;
  for (int r = 1; r <= m; r++)
    if (has_auxiliary_columns(glp_get_row_type(master_lp, r))) count++;
  return count;
}

int build_master_lp(const faux_globals* fg, char** phase1_vars,
                    int* num_phase1_vars) {
  const int m = D->rows;
  master_lp = glp_create_prob();
  glp_set_prob_name(master_lp, "master");
  glp_set_obj_dir(master_lp, GLP_MIN);
  glp_add_rows(master_lp, m + fg->num_clients);
  add_convexity_rows(m, fg->num_clients);
  copy_linking_rows(m);
  /* One own column per row that gets auxiliary columns, so that no column
   * stays empty and GLPK is never asked for zero columns. */
  const int own = count_rows_with_auxiliary_columns(m);
  if (own > 0) glp_add_cols(master_lp, own);
  dw_printf(15, "Added %d cols to master_lp\n", own);
  dw_printf(15, "There are %d rows.\n", m);
  int need_phase_one = 0;
  int col = 1;
  *num_phase1_vars = 0;
  for (int j = 1; j <= m; j++) {
    char y_name[dw_line_size];
    if (add_auxiliary_columns(j, col, y_name)) {
      phase1_vars[(*num_phase1_vars)++] = copy_name(y_name);
      need_phase_one = 1;
      col++;
    }
    if (fg->perturb) perturb_row(j);
  }
  glp_set_obj_coef(master_lp, 0, fg->shift);
  return need_phase_one;
}

void write_pre_master(void) {
  if (glp_get_num_cols(master_lp) > 0) {
    pthread_mutex_lock(&glpk_mutex);
    int rc = write_lp_file(master_lp, "pre_master.cpxlp");
    pthread_mutex_unlock(&glpk_mutex);
    if (rc != 0) dw_printf(0, "Problem writing pre_master.cpxlp.\n");
  }
  dw_printf(5, "The master currently has %d rows and %d columns.\n",
            glp_get_num_rows(master_lp), glp_get_num_cols(master_lp));
}

void remove_perturbation(void) {
  for (int j = 1; j <= D->rows && j < (int)unshifted_rhs.size(); j++) {
    const double b = unshifted_rhs[j];
    if (!std::isnan(b)) glp_set_row_bnds(master_lp, j, GLP_FX, b, b);
  }
  unshifted_rhs.clear();
}

double absorb_phase1_residue(char* const* names, int count) {
  double largest = 0.0;
  int ind[2];
  double val[2];
  for (int i = 0; i < count; i++) {
    int col = names[i] ? glp_find_col(master_lp, names[i]) : 0;
    if (col == 0) continue;
    double v = glp_get_col_prim(master_lp, col);
    if (v <= 0.0 || glp_get_mat_col(master_lp, col, ind, val) != 1) continue;
    const int row = ind[1];
    if (glp_get_row_type(master_lp, row) != GLP_FX) continue;
    const double rhs = glp_get_row_ub(master_lp, row) - val[1] * v;
    glp_set_row_bnds(master_lp, row, GLP_FX, rhs, rhs);
    if (v > largest) largest = v;
  }
  return largest;
}

/* ------------------------------------------------------------------------ */
/* Diagnostics                                                               */
/* ------------------------------------------------------------------------ */

/* GLPK returns NULL for a column without a name. */
static const char* col_name(glp_prob* lp, int j) {
  const char* name = glp_get_col_name(lp, j);
  return name != NULL ? name : "";
}

void write_basis(int iteration) {
  char file_name[dw_line_size];
  snprintf(file_name, sizeof file_name, "basis_iteration_%d", iteration);
  FILE* f = fopen(file_name, "w");
  if (f == NULL) {
    dw_printf(0, "Problem opening %s for writing.\n", file_name);
    return;
  }
  const int cols = glp_get_num_cols(master_lp);
  int basics = 0;
  for (int j = 1; j <= cols; j++) {
    if (glp_get_col_stat(master_lp, j) != GLP_BS) continue;
    fprintf(f, "%s value %.8e\n", col_name(master_lp, j),
            glp_get_col_prim(master_lp, j));
    basics++;
  }
  fprintf(f, "Num basics: %d\n", basics);
  fprintf(f, "Num cols  : %d\n", cols);
  if (fclose(f) != 0) dw_printf(0, "Problem writing %s.\n", file_name);
}

int check_col_integrality(void) {
  const int cols = glp_get_num_cols(master_lp);
  int fractional = 0;
  for (int j = 1; j <= cols; j++) {
    const double v = glp_get_col_prim(master_lp, j);
    if (v >= dw_zero_tolerance && v <= dw_one_tolerance) fractional++;
  }
  return fractional;
}

void print_timing(time_t start_time, clock_t start_clock) {
  const clock_t c1 = clock();
  const time_t t1 = time(NULL);
  const char* rule = "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$";
  printf("%s\n", rule);
  printf("\n TIMING INFORMATION:\n\n");
  printf("\t begin  (CPU time):       %d\n", (int)start_clock);
  printf("\t end    (CPU time):       %d\n", (int)c1);
  printf("\t elapsed CPU time:        %f s\n",
         (float)(c1 - start_clock) / 1000000.0f);
  printf("\n");
  printf("\t begin (wall clock):      %ld\n", (long)start_time);
  printf("\t end   (wall clock):      %ld\n", (long)t1);
  printf("\t elapsed wall clock time: %ld\n", (long)(t1 - start_time));
  printf("%s\n\n", rule);
}

void buffer_overflow(const char* str, int len) {
  dw_printf(0, "Whoa. I just tried to overflow a buffer.  The");
  dw_printf(0, " program is likely unstable now. I will bail.\n");
  dw_printf(0, "Tried to write: %s into buffer of size %d.\n", str, len);
  exit(DW_EXIT_INPUT);
}

/* The next token of *cursor as the C library's strtok would give it: leading
 * delimiters are skipped, the token ends before the next delimiter, and the
 * cursor moves past that one delimiter. Returns 0 when no token is left. */
static int next_token(const char** cursor, char delim, const char** start,
                      int* len) {
  const char* p = *cursor;
  while (*p == delim) p++;
  if (*p == '\0') {
    *cursor = p;
    return 0;
  }
  *start = p;
  while (*p != '\0' && *p != delim) p++;
  *len = (int)(p - *start);
  *cursor = *p == delim ? p + 1 : p;
  return 1;
}

int parse_zero_var(double value, int index, glp_prob* lp, FILE* zero_file) {
  if (value >= dw_zero_tolerance) return 0;
  /* P(F1,F2,...) gives "F1 F2"; a name without both fields writes no line,
   * since the zero file has no way to express it. */
  const char* cursor = col_name(lp, index);
  const char* token[3];
  int len[3];
  if (!next_token(&cursor, '(', &token[0], &len[0])) {
    printf("NULL 1");
    return 0;
  }
  if (!next_token(&cursor, ',', &token[1], &len[1])) return 0;
  if (!next_token(&cursor, ',', &token[2], &len[2])) return 0;
  fprintf(zero_file, "%.*s %.*s\n", len[1], token[1], len[2], token[2]);
  return 0;
}

/* ------------------------------------------------------------------------ */
/* Release at the end of the run                                             */
/* ------------------------------------------------------------------------ */

/* Every field may still be NULL: the worker fills most of them, and a run
 * can end before it did. */
static void free_one_subproblem(subprob_struct* sd, int s, faux_globals* fg) {
  free(sd->c);
  free(sd->col_translate);
  free(sd->ind);
  free(sd->val);
  free(sd->double_vector);
  free(sd->infile_name);
  free(sd->condensed_x);
  free(sd->D_row_coords);
  free(sd->D_col_coords);
  free(sd->D_vals);
  if (fg->x != NULL && fg->x[s] != NULL) {
    /* Iterations 0 .. current_iteration - 1 may have stored solutions
     * (the master does not release the workers into a pass that nobody
     * serves); the slot of the final counter value is the post-processing
     * scratch, which that step frees and clears itself. */
    const int last = signals != NULL ? signals->current_iteration - 1 : -1;
    for (int k = 0; k <= last; k++) free(fg->x[s][k]);
    free(fg->x[s]);
    fg->x[s] = NULL;
  }
  if (sd->lp != NULL) glp_delete_prob(sd->lp);
  sd->lp = NULL;
}

void free_sub_data(subprob_struct* sub_data, faux_globals* fg) {
  dw_printf(5, "%-40s ", "Freeing subproblem data..");
  for (int s = 0; sub_data != NULL && s < fg->num_clients; s++) {
    dw_printf(15, "\n   Freeing sub[%d] data...  ", s);
    free_one_subproblem(&sub_data[s], s, fg);
  }
  free(sub_data);
  dw_printf(5, "DONE!\n");
}

void release_sub_data(subprob_struct* sub_data, faux_globals* fg) {
  for (int s = 0; sub_data != NULL && s < fg->num_clients; s++)
    free_one_subproblem(&sub_data[s], s, fg);
  free(sub_data);
}

static void free_D(void) {
  if (D == NULL) return;
  free(D->values);
  free(D->columns);
  free(D->pointerB);
  free(D->pointerE);
  free(D);
  D = NULL;
}

static void free_names(faux_globals* fg) {
  if (fg->subproblem_names != NULL)
    for (int s = 0; s < fg->num_clients; s++) free(fg->subproblem_names[s]);
  free(fg->subproblem_names);
  fg->subproblem_names = NULL;
  free(fg->master_name);
  fg->master_name = NULL;
  free(fg->monolithic_name);
  fg->monolithic_name = NULL;
}

void release_globals(faux_globals* fg, master_data* md) {
  free_D();
  release_master_names();
  if (original_master_lp != NULL) glp_delete_prob(original_master_lp);
  original_master_lp = NULL;
  if (master_lp != NULL) glp_delete_prob(master_lp);
  master_lp = NULL;
  free_names(fg);
  free(fg->service_queue);
  fg->service_queue = NULL;
  free(fg->x);
  fg->x = NULL;
  if (md != NULL) {
    free(md->row_duals);
    free(md->c);
    free(md);
  }
  free(signals);
  signals = NULL;
  destroy_pthread_data();
  free(simplex_control_params);
  simplex_control_params = NULL;
}

void free_globals(faux_globals* fg, master_data* md) {
  dw_printf(5, "%-40s ", "Freeing globals...");
  release_globals(fg, md);
  dw_printf(5, "DONE!\n");
}
