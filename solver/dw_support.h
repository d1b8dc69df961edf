/* Command line, guide file, output levels, master construction and the
 * creation and release of the solver's shared objects. */
#ifndef SOLVER_DW_SUPPORT_H
#define SOLVER_DW_SUPPORT_H

#include <glpk.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdio.h>
#include <time.h>

#include "dw_records.h"

/* Output level; written once at the end of a successful process_cmdline,
 * read by every thread (no lock: it no longer changes). */
extern int dw_verbosity;

/* Problem objects, created and freed by the main thread. original_master_lp
 * is read by the workers under master_mutex at set-up; master_lp only by the
 * main thread. D is built before the workers are released. */
extern glp_prob* original_master_lp;
extern glp_prob* master_lp;
extern D_matrix* D;
/* Simplex parameters of every master solve; allocated by init_globals. */
extern glp_smcp* simplex_control_params;

/* Created by init_signals / init_pthread_data before any worker exists. */
extern signal_data* signals;
extern pthread_mutex_t* sub_data_mutex; /* [0..n-1] */
extern pthread_mutex_t master_lp_ready_mutex;
extern pthread_mutex_t service_queue_mutex;
extern pthread_mutex_t next_iteration_mutex;
extern pthread_mutex_t master_mutex;
extern pthread_mutex_t glpk_mutex;
extern pthread_mutex_t fputs_mutex;
extern pthread_mutex_t reduced_cost_mutex;
extern pthread_cond_t master_lp_ready_cv;
extern pthread_cond_t next_iteration_cv;
extern sem_t customers;
extern pthread_attr_t attr;

/* Prints like printf when dw_verbosity >= importance_level. */
void dw_printf(int importance_level, const char* format_string, ...);

#endif /* SOLVER_DW_SUPPORT_H */
