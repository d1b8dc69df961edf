// A GLPK problem object written out in full, and an LP file read by the
// fast reader or by GLPK's, for tests that compare the two readers: every
// number in hexadecimal, so that equal dumps mean equal bits, and the
// matrix entries in the order GLPK keeps them, by row and by column.
#ifndef TESTS_COMMON_LP_OBJECT_H
#define TESTS_COMMON_LP_OBJECT_H

#include <glpk.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "dw_lpfile.h"

namespace lp_object {

inline std::string number(double v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

inline std::string entries(int len, const std::vector<int>& ind,
                           const std::vector<double>& val) {
  std::string s;
  for (int k = 1; k <= len; k++)
    s += " " + std::to_string(ind[k]) + ":" + number(val[k]);
  return s;
}

inline std::string dump(glp_prob* lp) {
  const int m = glp_get_num_rows(lp), n = glp_get_num_cols(lp);
  const char* prob = glp_get_prob_name(lp);
  const char* obj = glp_get_obj_name(lp);
  std::string s = std::string("problem ") + (prob ? prob : "-") +
                  " objective " + (obj ? obj : "-") + " dir " +
                  std::to_string(glp_get_obj_dir(lp)) + " constant " +
                  number(glp_get_obj_coef(lp, 0)) + " nnz " +
                  std::to_string(glp_get_num_nz(lp)) + "\n";
  std::vector<int> ind(n + m + 1);
  std::vector<double> val(n + m + 1);
  for (int i = 1; i <= m; i++) {
    const char* name = glp_get_row_name(lp, i);
    s += "row " + std::string(name ? name : "-") + " " +
         std::to_string(glp_get_row_type(lp, i)) + " " +
         number(glp_get_row_lb(lp, i)) + " " + number(glp_get_row_ub(lp, i)) +
         entries(glp_get_mat_row(lp, i, ind.data(), val.data()), ind, val) +
         "\n";
  }
  for (int j = 1; j <= n; j++) {
    const char* name = glp_get_col_name(lp, j);
    s += "col " + std::string(name ? name : "-") + " " +
         std::to_string(glp_get_col_type(lp, j)) + " " +
         std::to_string(glp_get_col_kind(lp, j)) + " " +
         number(glp_get_col_lb(lp, j)) + " " + number(glp_get_col_ub(lp, j)) +
         " " + number(glp_get_obj_coef(lp, j)) +
         entries(glp_get_mat_col(lp, j, ind.data(), val.data()), ind, val) +
         "\n";
  }
  return s;
}

// readFile of test_support, which the fuzzing harnesses do not link.
inline std::string readWhole(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == NULL) return s;
  char buf[65536];
  for (size_t got; (got = fread(buf, 1, sizeof buf, f)) > 0;)
    s.append(buf, got);
  fclose(f);
  return s;
}

struct reading {
  bool accepted = false;
  std::string said;  ///< GLPK's report lines, or the fast reader's
  std::string dump;  ///< the object, when accepted
};

inline int keep_line(void* info, const char* s) {
  *static_cast<std::string*>(info) += s;
  return 1;
}

inline reading readGlpk(const std::string& path) {
  reading r;
  glp_prob* lp = glp_create_prob();
  glp_term_hook(keep_line, &r.said);
  r.accepted = glp_read_lp(lp, NULL, path.c_str()) == 0;
  glp_term_hook(NULL, NULL);
  if (r.accepted) r.dump = dump(lp);
  glp_delete_prob(lp);
  return r;
}

/// The fast reader into an object that held another problem before, as
/// the solver's objects may.
inline reading readFast(const std::string& path) {
  reading r;
  glp_prob* lp = glp_create_prob();
  glp_set_obj_name(lp, "before");
  glp_add_rows(lp, 2);
  glp_add_cols(lp, 3);
  r.accepted = dw_read_plain_lp(lp, path.c_str(), &r.said) == 1;
  if (r.accepted) r.dump = dump(lp);
  glp_delete_prob(lp);
  return r;
}

struct writing {
  bool written = false;
  std::string said;  ///< GLPK's report lines, or the fast writer's
  std::string text;  ///< the file, when written
};

inline writing writeGlpk(glp_prob* lp, const std::string& path) {
  writing w;
  glp_term_hook(keep_line, &w.said);
  w.written = glp_write_lp(lp, NULL, path.c_str()) == 0;
  glp_term_hook(NULL, NULL);
  if (w.written) w.text = readWhole(path);
  return w;
}

inline writing writeFast(glp_prob* lp, const std::string& path) {
  writing w;
  w.written = dw_write_plain_lp(lp, path.c_str(), &w.said) == 1;
  if (w.written) w.text = readWhole(path);
  return w;
}

}  // namespace lp_object

#endif
