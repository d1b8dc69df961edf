// Checks on a point of a GLPK problem, shared by the solver's tests and
// its fuzz harness (which link no GTest): whether a binary point meets
// every bound and row, and the integer optimum by branch and bound.
#ifndef TESTS_COMMON_LP_POINTS_H
#define TESTS_COMMON_LP_POINTS_H

#include <glpk.h>

#include <string>
#include <vector>

namespace lp_points {

// "" when x[1..n] is binary and meets every bound and row of lp (within
// 1e-9); else what it breaks first.
inline std::string breaks(glp_prob* lp, const std::vector<double>& x) {
  const int n = glp_get_num_cols(lp);
  for (int j = 1; j <= n; j++) {
    if (x[j] != 0.0 && x[j] != 1.0) return "column " + std::to_string(j);
    if (x[j] < glp_get_col_lb(lp, j) || x[j] > glp_get_col_ub(lp, j))
      return "the bounds of column " + std::to_string(j);
  }
  std::vector<int> ind(n + 1);
  std::vector<double> val(n + 1);
  for (int i = 1; i <= glp_get_num_rows(lp); i++) {
    const int len = glp_get_mat_row(lp, i, ind.data(), val.data());
    double a = 0.0;
    for (int k = 1; k <= len; k++) a += val[k] * x[ind[k]];
    const int type = glp_get_row_type(lp, i);
    const bool low = type == GLP_LO || type == GLP_DB || type == GLP_FX;
    const bool up = type == GLP_UP || type == GLP_DB || type == GLP_FX;
    if ((low && a < glp_get_row_lb(lp, i) - 1e-9) ||
        (up && a > glp_get_row_ub(lp, i) + 1e-9)) {
      const char* name = glp_get_row_name(lp, i);
      return std::string("row ") + (name ? name : std::to_string(i));
    }
  }
  return "";
}

// The integer optimum of lp's current objective, every column made
// integer for the solve only; false when GLPK does not prove one.
inline bool branchAndBound(glp_prob* lp, double* optimum) {
  const int n = glp_get_num_cols(lp);
  glp_smcp sp;
  glp_init_smcp(&sp);
  sp.msg_lev = GLP_MSG_OFF;
  if (glp_simplex(lp, &sp) != 0) return false;
  for (int j = 1; j <= n; j++) glp_set_col_kind(lp, j, GLP_IV);
  glp_iocp ip;
  glp_init_iocp(&ip);
  ip.msg_lev = GLP_MSG_OFF;
  const bool ok = glp_intopt(lp, &ip) == 0 && glp_mip_status(lp) == GLP_OPT;
  for (int j = 1; j <= n; j++) glp_set_col_kind(lp, j, GLP_CV);
  *optimum = glp_mip_obj_val(lp);
  return ok;
}

}  // namespace lp_points

#endif
