#include "dw_rounding.h"

#include <errno.h>
#include <float.h>
#include <glpk.h>
#include <math.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "dw_blas.h"
#include "dw_constants.h"
#include "dw_subprob.h"
#include "dw_support.h"

int pre_round_zeros = 0;
int pre_round_ones = 0;
int pre_round_nonzeros = 0;
int post_round_zeros = 0;
int post_round_ones = 0;

/* Slots of x per subproblem; a column name must point inside them. */
static long long solution_slots(const faux_globals* fg) {
  return (long long)fg->max_phase1_iterations + fg->max_phase2_iterations + 2;
}

/* Reads "lambda_<subproblem>_<iteration>"; 0 for any other name. */
static int parse_lambda_name(const char* name, int* subprob, int* iteration) {
  char buf[dw_line_size];
  if (strncmp(name, "lambda", 6) != 0) return 0;
  snprintf(buf, sizeof buf, "%s", name);
  char* save = NULL;
  char* head = strtok_r(buf, "_", &save);
  char* s = strtok_r(NULL, "_", &save);
  char* it = strtok_r(NULL, "_", &save);
  if (!head || !s || !it) return 0;
  *subprob = (int)strtol(s, NULL, 10);
  *iteration = (int)strtol(it, NULL, 10);
  return 1;
}

/* Appends the weight of the solution stored for (s, it) to the list of
 * block b. */
static void append_weight(int b, int s, int it, double value, sol_info** heads,
                          std::vector<sol_info*>* tails, int* counts) {
  sol_info* si = (sol_info*)dw_alloc(1, sizeof(sol_info), "a convexity weight");
  si->subprob = s;
  si->iteration = it;
  si->value = value;
  if ((*tails)[b])
    (*tails)[b]->next = si;
  else
    heads[b] = si;
  (*tails)[b] = si;
  counts[b]++;
}

std::vector<unit_share> share_group_units(const std::vector<double>& weights,
                                          size_t members) {
  std::vector<unit_share> shares;
  std::vector<unit_share> rest;
  size_t next = 0;
  for (size_t c = 0; c < weights.size(); c++) {
    double w = weights[c];
    while (w >= dw_one_tolerance && next < members) {
      shares.push_back({next++, c, fmin(w, 1.0)});
      w -= 1.0;
    }
    if (w > 0.0) rest.push_back({0, c, w});
  }
  const size_t left = members - next;
  for (size_t k = next; k < members; k++)
    for (const unit_share& r : rest)
      shares.push_back({k, r.column, r.weight / left});
  return shares;
}

/* Gives the weights that columns serving a whole group of identical blocks
 * got (weights[g]: those of group g, in column order) to its blocks, by
 * share_group_units. A solution stored for one block is a solution of
 * every other block of its group: their columns are the same in file
 * order. */
static void share_group_weights(
    faux_globals* fg, const std::vector<std::vector<sol_info>>& weights,
    sol_info** heads, std::vector<sol_info*>* tails, int* counts) {
  const int n = fg->num_clients;
  for (int g = 0; g < n; g++) {
    if (weights[g].empty()) continue;
    std::vector<int> members;
    for (int b = 0; b < n; b++)
      if (block_leader[b] == g) members.push_back(b);
    std::vector<double> values;
    for (const sol_info& w : weights[g]) values.push_back(w.value);
    for (const unit_share& u : share_group_units(values, members.size())) {
      const sol_info& w = weights[g][u.column];
      append_weight(members[u.member], w.subprob, w.iteration, u.weight, heads,
                    tails, counts);
    }
  }
}

/* Collects, per subproblem, the convexity weights that are not 0. Every
 * column of master_lp is looked at: after Phase I the "y_" columns are gone
 * and weights may stand before the linking-row columns. */
static void collect_weights(faux_globals* fg, sol_info** heads, int* counts) {
  std::vector<sol_info*> tails(fg->num_clients, NULL);
  std::vector<std::vector<sol_info>> group_weights(
      blocks_aggregated ? fg->num_clients : 0);
  int cols = glp_get_num_cols(master_lp);
  for (int i = 1; i <= cols; i++) {
    double value = glp_get_col_prim(master_lp, i);
    const char* name = glp_get_col_name(master_lp, i);
    dw_printf(15, "Col %s has primal value %f\n", name ? name : "", value);
    int s, it;
    if (value == 0.0 || !name || !parse_lambda_name(name, &s, &it)) continue;
    if (s < 0 || s >= fg->num_clients || it < 0 || it >= solution_slots(fg) ||
        fg->x[s][it] == NULL) {
      dw_printf(0,
                "Column %s names no stored subproblem solution; "
                "ignored.\n",
                name);
      continue;
    }
    if (blocks_aggregated) {
      group_weights[block_leader[s]].push_back({s, it, value, NULL});
      continue;
    }
    append_weight(s, s, it, value, heads, &tails, counts);
  }
  if (blocks_aggregated)
    share_group_weights(fg, group_weights, heads, &tails, counts);
}

/* The convex combination of the stored solutions in the subproblem's list
 * (each of its own group's), in the scratch slot at the final counter value
 * (a slot that no column uses). */
static double* combine(int_thread_data* my_data) {
  const subprob_struct* sd = &my_data->sub_data;
  double** slots = sd->globals->x[my_data->id];
  double* combined = (double*)dw_alloc(sd->num_cols_plus, sizeof(double),
                                       "a combined subproblem solution");
  slots[signals->current_iteration] = combined;
  for (const sol_info* si = my_data->si; si; si = si->next) {
    const double* xk = sd->globals->x[si->subprob][si->iteration];
    for (int j = 1; j <= sd->num_cols; j++) combined[j] += xk[j] * si->value;
  }
  return combined;
}

static void drop_combined(int_thread_data* my_data) {
  double** slots = my_data->sub_data.globals->x[my_data->id];
  free(slots[signals->current_iteration]);
  slots[signals->current_iteration] = NULL;
}

/* Per subproblem, the names of the columns that the answer puts at the
 * upper bound that only the solver gave them; entry s is written by the
 * printing thread of s alone and read by main after the join. */
static std::vector<std::vector<std::string>> capped_at_bound;

/* Appends "%s\t%f\n" of name and v. Most values of an answer are exactly
 * 0 or 1, and their text is written without printf: on a window of 1,800
 * columns, printf took about 1 ms of a 45 ms run. */
static void append_value_line(std::string* text, const char* name, double v) {
  text->append(name);
  if (v == 0.0 && !std::signbit(v)) {
    text->append("\t0.000000\n");
  } else if (v == 1.0) {
    text->append("\t1.000000\n");
  } else {
    char buf[400]; /* %f of DBL_MAX has 316 characters */
    snprintf(buf, sizeof buf, "\t%f\n", v);
    text->append(buf);
  }
}

void* solution_printing_thread(void* arg) {
  int_thread_data* my_data = (int_thread_data*)arg;
  attach_terminal_hook();
  double* combined = combine(my_data);
  glp_prob* lp = my_data->sub_data.lp;
  pthread_mutex_lock(&glpk_mutex);
  std::string text;
  for (int j = 1; j <= my_data->sub_data.num_cols; j++) {
    const char* name = glp_get_col_name(lp, j);
    append_value_line(&text, name ? name : "", combined[j]);
  }
  fwrite(text.data(), 1, text.size(), my_data->zero_file);
  if (capped_columns != NULL && my_data->id < (int)capped_at_bound.size())
    for (int j : capped_columns[my_data->id]) {
      const char* name = glp_get_col_name(lp, j);
      if (j <= my_data->sub_data.num_cols &&
          combined[j] >= DW_LOWER_ONLY_UB - dw_zero_tolerance)
        capped_at_bound[my_data->id].push_back(name ? name : "");
    }
  pthread_mutex_unlock(&glpk_mutex);
  drop_combined(my_data);
  glp_free_env();
  return NULL;
}

void print_zeros_simple(int_thread_data* my_data) {
  const subprob_struct* sd = &my_data->sub_data;
  const double* combined =
      sd->globals->x[my_data->id][signals->current_iteration];
  for (int j = 1; j <= sd->num_cols; j++)
    parse_zero_var(combined[j], j, sd->lp, my_data->zero_file);
}

/* Rounds the combined values in place; keeps relaxed_x and final_x up to
 * date for this subproblem's columns. */
static void round_values(int_thread_data* my_data, double* combined) {
  const subprob_struct* sd = &my_data->sub_data;
  faux_globals* fg = sd->globals;
  int zeros = 0, ones = 0, fractional = 0, to_zero = 0, to_one = 0;
  for (int j = 1; j <= sd->num_cols; j++) {
    double v = combined[j];
    int k = sd->col_translate[j];
    if (v > dw_zero_tolerance && v < dw_one_tolerance) {
      fractional++;
      fg->relaxed_x[k] = v;
      combined[j] = v < dw_round_threshold ? 0.0 : 1.0;
      fg->final_x[k] = combined[j];
      if (combined[j] == 0.0)
        to_zero++;
      else
        to_one++;
    } else if (v <= dw_zero_tolerance) {
      zeros++;
    } else if (v >= dw_one_tolerance) {
      fg->final_x[k] = 1.0;
      fg->relaxed_x[k] = 1.0;
      ones++;
    } else {
      printf("How'd we get here?  x[][][] = %e\n", v);
    }
  }
  pthread_mutex_lock(&glpk_mutex);
  pre_round_zeros += zeros;
  pre_round_ones += ones;
  pre_round_nonzeros += fractional;
  pthread_mutex_unlock(&glpk_mutex);
  pthread_mutex_lock(&master_lp_ready_mutex);
  post_round_zeros += to_zero;
  post_round_ones += to_one;
  pthread_mutex_unlock(&master_lp_ready_mutex);
}

void* rounding_thread(void* arg) {
  int_thread_data* my_data = (int_thread_data*)arg;
  attach_terminal_hook();
  double* combined = combine(my_data);
  round_values(my_data, combined);
  pthread_mutex_lock(&glpk_mutex);
  fflush(stdout);
  print_zeros_simple(my_data);
  pthread_mutex_unlock(&glpk_mutex);
  drop_combined(my_data);
  glp_free_env();
  return NULL;
}

void check_broken_constraints(double* xx) {
  int cols = glp_get_num_cols(original_master_lp);
  std::vector<int> ind(cols + 1);
  std::vector<double> val(cols + 1);
  int broken = 0;
  for (int i = 1; i <= D->rows; i++) {
    int n = glp_get_mat_row(original_master_lp, i, ind.data(), val.data());
    double product = dw_ddoti(n, val.data() + 1, ind.data() + 1, xx);
    double ub = glp_get_row_ub(original_master_lp, i);
    if (product - dw_zero_tolerance > ub) {
      const char* name = glp_get_row_name(original_master_lp, i);
      printf(" product for row %d (%s) is %3.2f, but bound is %3.2f\n", i,
             name ? name : "", product, ub);
      broken++;
    }
  }
  printf("There were %d constraint(s) that were violated.\n", broken);
  double objective = glp_get_obj_coef(master_lp, 0);
  for (int k = 1; k <= cols; k++) {
    double c = glp_get_obj_coef(original_master_lp, k);
    if (c != 0.0) objective += c * xx[k];
  }
  printf("The objective is now valued at %3.6f\n", objective);
}

static void print_rounding_report(faux_globals* fg) {
  printf("# of pre-rounding zeros was %d\n", pre_round_zeros);
  printf("# of pre-rounding ones was  %d\n", pre_round_ones);
  printf("# of pre-rounding non-ints was %d\n", pre_round_nonzeros);
  check_broken_constraints(fg->relaxed_x);
  printf("# of post-rounding zeros is %d\n",
         pre_round_zeros + post_round_zeros);
  printf("# of post-rounding ones is %d\n", pre_round_ones + post_round_ones);
  check_broken_constraints(fg->final_x);
}

/* Starts one thread per subproblem, each writing its block into a buffer
 * of its own, joins them all, then writes the blocks to file in block
 * order, so that the file does not depend on which thread finished first.
 * Returns 0 when a buffer could not be made. */
static int run_threads(subprob_struct* sub_data, int mode, FILE* file,
                       sol_info** heads, int* counts) {
  int n = sub_data[0].globals->num_clients;
  std::vector<int_thread_data> data(n);
  std::vector<pthread_t> threads(n);
  std::vector<char*> text(n, NULL);
  std::vector<size_t> length(n, 0);
  void* (*body)(void*) = mode == DW_MODE_PRINT   ? solution_printing_thread
                         : mode == DW_MODE_ROUND ? rounding_thread
                                                 : NULL;
  if (body == NULL) {
    dw_printf(0, "UNRECOGNIZED MODE!\n");
    exit(DW_EXIT_SYSTEM);
  }
  int ok = 1;
  capped_at_bound.assign(n, std::vector<std::string>());
  for (int i = 0; i < n; i++) {
    data[i].si = heads[i];
    data[i].num_si = counts[i];
    data[i].id = i;
    data[i].zero_file = open_memstream(&text[i], &length[i]);
    data[i].sub_data = sub_data[i];
    if (data[i].zero_file == NULL) {
      dw_printf(0, "Out of memory for the solution of subproblem %d.\n", i);
      ok = 0;
      n = i;
      break;
    }
    int rc = pthread_create(&threads[i], &attr, body, &data[i]);
    if (rc != 0) {
      printf("ERROR; return code from pthread_create() is %d\n", rc);
      printf(
          "The thread writing subproblem %d of the answer could not be "
          "started: %s.\n",
          i, strerror(rc));
      fflush(stdout);
      exit(DW_EXIT_SYSTEM);
    }
  }
  dw_printf(15, "%-50s\n",
            "### Going to wait for solution processing subthreads...");
  for (int i = 0; i < n; i++) {
    void* status = NULL;
    int rc = pthread_join(threads[i], &status);
    if (rc != 0) {
      printf("ERROR; return code from pthread_join() is %d\n", rc);
      printf(
          "Going to continue waiting for all joins, but behavior now "
          "unpredictable.\n");
    }
    dw_printf(15, "### Completed join with thread %d status = %ld\n", i,
              (long)status);
  }
  dw_printf(15, "DONE!\n");
  for (int i = 0; i < n; i++) {
    if (fclose(data[i].zero_file) != 0) ok = 0;
    if (ok && length[i] > 0) fwrite(text[i], 1, length[i], file);
    free(text[i]);
  }
  return ok;
}

static void free_lists(sol_info** heads, int n) {
  for (int s = 0; s < n; s++) {
    while (heads[s]) {
      sol_info* next = heads[s]->next;
      free(heads[s]);
      heads[s] = next;
    }
  }
}

int process_solution(subprob_struct* sub_data, char* out_file_name, int mode) {
  faux_globals* fg = sub_data[0].globals;
  int n = fg->num_clients;
  int master_cols = glp_get_num_cols(original_master_lp);
  std::vector<sol_info*> heads(n, NULL);
  std::vector<int> counts(n, 0);
  fg->final_x = (double*)dw_alloc(master_cols + 1, sizeof(double),
                                  "the rounded master solution");
  fg->relaxed_x = (double*)dw_alloc(master_cols + 1, sizeof(double),
                                    "the relaxed master solution");
  dw_printf(15, "Entered round_solution()...\n");
  dw_printf(15, "Going into row for loop...\n");
  collect_weights(fg, heads.data(), counts.data());
  /* The file is written under a temporary name and renamed into place
   * only when every byte reached the disk, so that a reader never finds a
   * partial answer under the real name. */
  std::string temporary = std::string(out_file_name) + ".part";
  int result = 0;
  dw_set_temporary_file(temporary.c_str());
  FILE* file = fopen(temporary.c_str(), "w");
  if (file == NULL) {
    dw_printf(0, "Problem opening file: %s\n", out_file_name);
    dw_printf(0, "Aggressively bailing...\n");
    result = -1;
  } else {
    dw_printf(15, "Going into client for loop...\n");
    int ok = run_threads(sub_data, mode, file, heads.data(), counts.data());
    /* Nobody should take an answer held down by that bound for the
     * optimum of the problem as written. */
    for (const auto& names : capped_at_bound)
      for (const std::string& name : names)
        dw_printf(0,
                  "%s: %s is at %g, the upper bound given to a column that "
                  "has only a lower bound: the answer may be capped there.\n",
                  out_file_name, name.c_str(), DW_LOWER_ONLY_UB);
    capped_at_bound.clear();
    if (mode == DW_MODE_ROUND && dw_verbosity >= DW_LEVEL_NORMAL)
      print_rounding_report(fg);
    ok = fflush(file) == 0 && !ferror(file) && ok;
    ok = fclose(file) == 0 && ok;
    if (ok && rename(temporary.c_str(), out_file_name) != 0) ok = 0;
    if (!ok) {
      dw_printf(0, "%s could not be written completely (%s); it is not left.\n",
                out_file_name, strerror(errno));
      unlink(temporary.c_str());
      unlink(out_file_name);
      result = -1;
    }
  }
  dw_set_temporary_file(NULL);
  free_lists(heads.data(), n);
  free(fg->final_x);
  free(fg->relaxed_x);
  fg->final_x = NULL;
  fg->relaxed_x = NULL;
  return result;
}
