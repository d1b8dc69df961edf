#include "dw_blockfiles.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dw_lpfile.h"
#include "dw_support.h"

namespace {

/* One block's state. file: its parsed file while other blocks may still
 * compare their rows with it (only for the first block of a class). */
struct block_file {
  int klass = -1;
  int thin = 0;
  int rows_admit_zero = 1;
  dw_plain_file* file = NULL;
  int building = 0; /* file is being made a problem object */
};

/* All fields below are guarded by mutex. classified[s]: block s has its
 * class; next_turn: the blocks below it all have theirs; running: readers
 * at work now, admitted by number (so that a block's turn never waits on a
 * reader that has not started). */
struct registry {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cv = PTHREAD_COND_INITIALIZER;
  int n = 0;
  int share = 0;
  int next_admitted = 0; /* blocks below it may read */
  int next_turn = 0;
  int running = 0;
  int slots = 1;
  std::vector<block_file> blocks;
  std::vector<char> classified;
  std::vector<int> classes; /* the first block of each class */
};

registry reg;

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

/* Lets in the next blocks while a slot is free; under the mutex. */
void admit() {
  while (reg.running < reg.slots && reg.next_admitted < reg.n) {
    reg.next_admitted++;
    reg.running++;
  }
  pthread_cond_broadcast(&reg.cv);
}

/* Once every block has its class, no block compares with the first files
 * any more; those not being built are freed. Under the mutex. */
void release_files() {
  if (reg.next_turn < reg.n) return;
  for (int c : reg.classes) {
    block_file& b = reg.blocks[c];
    if (b.file != NULL && !b.building) {
      dw_free_plain_lp(b.file);
      b.file = NULL;
    }
  }
}

void wait_for(int s, bool turn) {
  while (turn ? reg.next_turn != s : s >= reg.next_admitted)
    pthread_cond_wait(&reg.cv, &reg.mutex);
}

/* Block s has its class: the turn passes on over every block that has
 * one. Under the mutex. */
void mark_classified(int s) {
  reg.classified[s] = 1;
  while (reg.next_turn < reg.n && reg.classified[reg.next_turn])
    reg.next_turn++;
  release_files();
  pthread_cond_broadcast(&reg.cv);
}

void join_class(int s, int c) {
  block_file& me = reg.blocks[s];
  me.klass = c;
  me.thin = 1;
  me.rows_admit_zero = reg.blocks[c].rows_admit_zero;
}

/* Block s takes its place: the class of the first block whose rows its
 * file has, or a class of its own. Under the mutex, at its turn. */
void classify(int s, dw_plain_file* file) {
  block_file& me = reg.blocks[s];
  for (int c : reg.classes)
    if (dw_same_rows(reg.blocks[c].file, file)) {
      join_class(s, c);
      return;
    }
  me.klass = s;
  me.file = file;
  me.building = 1;
  me.rows_admit_zero = dw_plain_rows_admit_zero(file);
  reg.classes.push_back(s);
}

/* Frees block s's slot. Under the mutex. */
void finish(int s) {
  (void)s;
  reg.running--;
  release_files();
  admit();
}

/* Block files are mostly the file of the first block of their class with
 * other names. Such a file is compared with that block's file, not parsed
 * (a tenth of the time on a 13 MB block), as soon as that block has its
 * class; the classes are taken in the order they came, and a file that
 * is none of them is parsed once every block before it has its class.
 * Returns 1 when lp has the columns of a class's problem with the names of
 * file_name (block s then in that class); under the mutex on entry and
 * return. */
int read_renamed(int s, const std::string& text, const char* file_name,
                 glp_prob* lp) {
  size_t tried = 0;
  for (;;) {
    while (tried < reg.classes.size()) {
      const int c = reg.classes[tried++];
      const dw_plain_file* pattern = reg.blocks[c].file;
      /* The files of the classes stay until every block has its own. */
      pthread_mutex_unlock(&reg.mutex);
      std::string said;
      const int same =
          dw_read_renamed_columns(lp, pattern, text, file_name, &said);
      if (same && !said.empty()) hook(terminal_output, said.c_str());
      pthread_mutex_lock(&reg.mutex);
      if (same) {
        join_class(s, c);
        return 1;
      }
    }
    if (reg.next_turn == s) return 0;
    pthread_cond_wait(&reg.cv, &reg.mutex);
  }
}

}  // namespace

void block_files_init(int n, int share) {
  reg.n = n;
  reg.share = share;
  reg.next_admitted = 0;
  reg.next_turn = 0;
  reg.running = 0;
  reg.slots = usable_cpus();
  reg.blocks.assign(n, block_file());
  reg.classified.assign(n, 0);
  reg.classes.clear();
  admit();
}

void block_files_free(void) {
  for (block_file& b : reg.blocks) {
    dw_free_plain_lp(b.file);
    b.file = NULL;
  }
  reg.blocks.clear();
  reg.classified.clear();
  reg.classes.clear();
  reg.n = 0;
}

int read_block_file(int s, const char* file_name, glp_prob* lp) {
  if (!reg.share || s < 0 || s >= reg.n) return read_lp_file(lp, file_name);
  pthread_mutex_lock(&reg.mutex);
  wait_for(s, false);
  pthread_mutex_unlock(&reg.mutex);
  std::string text;
  const bool have_text = dw_read_lp_text(file_name, &text);
  pthread_mutex_lock(&reg.mutex);
  if (have_text && read_renamed(s, text, file_name, lp)) {
    mark_classified(s);
    finish(s);
    pthread_mutex_unlock(&reg.mutex);
    return 0;
  }
  pthread_mutex_unlock(&reg.mutex);
  std::string said;
  dw_plain_file* file =
      have_text ? dw_parse_plain_pattern(file_name, &text, &said) : NULL;
  std::string().swap(text);
  int rc = 0;
  if (file == NULL) rc = read_lp_file(lp, file_name);
  pthread_mutex_lock(&reg.mutex);
  wait_for(s, true);
  if (file != NULL) classify(s, file);
  block_file& me = reg.blocks[s];
  const int thin = me.thin;
  mark_classified(s);
  if (thin || file == NULL) finish(s);
  pthread_mutex_unlock(&reg.mutex);
  if (file == NULL) return rc;
  if (thin) {
    dw_build_plain_columns(lp, file);
    dw_free_plain_lp(file);
  } else {
    dw_build_plain_lp(lp, file);
  }
  if (!said.empty()) hook(terminal_output, said.c_str());
  if (!thin) {
    /* The first block of a class holds its slot while it builds, so that
     * no more files are in memory at once than there are readers. */
    pthread_mutex_lock(&reg.mutex);
    me.building = 0;
    finish(s);
    pthread_mutex_unlock(&reg.mutex);
  }
  return 0;
}

int block_file_class(int s) {
  if (s < 0 || s >= (int)reg.blocks.size()) return -1;
  return reg.blocks[s].klass;
}

int block_file_thin(int s) {
  if (s < 0 || s >= (int)reg.blocks.size()) return 0;
  return reg.blocks[s].thin;
}

int block_rows_admit_zero(int s) {
  if (s < 0 || s >= (int)reg.blocks.size()) return 1;
  return reg.blocks[s].rows_admit_zero;
}

int block_file_complete(int s, const char* file_name, glp_prob* lp) {
  if (!block_file_thin(s)) return 1;
  const int n = glp_get_num_cols(lp);
  std::vector<double> cost(n + 1), lb(n + 1), ub(n + 1);
  std::vector<int> type(n + 1);
  for (int j = 0; j <= n; j++) cost[j] = glp_get_obj_coef(lp, j);
  for (int j = 1; j <= n; j++) {
    type[j] = glp_get_col_type(lp, j);
    lb[j] = glp_get_col_lb(lp, j);
    ub[j] = glp_get_col_ub(lp, j);
  }
  if (read_lp_file(lp, file_name) != 0 || glp_get_num_cols(lp) != n) {
    dw_printf(0,
              "%s: the block file could not be read again, or no longer "
              "has %d columns.\n",
              file_name, n);
    return 0;
  }
  for (int j = 0; j <= n; j++) glp_set_obj_coef(lp, j, cost[j]);
  for (int j = 1; j <= n; j++) glp_set_col_bnds(lp, j, type[j], lb[j], ub[j]);
  /* Only the worker of block s reads or writes its own entry. */
  reg.blocks[s].thin = 0;
  return 1;
}
