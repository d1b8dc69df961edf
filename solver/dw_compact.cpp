#include "dw_compact.h"

#include <math.h>

#include <vector>

namespace {

/* lp's matrix by columns, read once per solve: the entries of column j are
 * start[j] .. start[j + 1] - 1 of ind and val ([1..cols]). */
struct column_store {
  std::vector<int> start, ind;
  std::vector<double> val;
};

void read_columns(glp_prob* lp, column_store* cs) {
  const int rows = glp_get_num_rows(lp), cols = glp_get_num_cols(lp);
  std::vector<int> ind(rows + 1);
  std::vector<double> val(rows + 1);
  cs->start.assign(cols + 2, 0);
  cs->ind.clear();
  cs->val.clear();
  cs->ind.reserve((size_t)glp_get_num_nz(lp));
  cs->val.reserve((size_t)glp_get_num_nz(lp));
  for (int j = 1; j <= cols; j++) {
    cs->start[j] = (int)cs->ind.size();
    const int len = glp_get_mat_col(lp, j, ind.data(), val.data());
    cs->ind.insert(cs->ind.end(), ind.begin() + 1, ind.begin() + 1 + len);
    cs->val.insert(cs->val.end(), val.begin() + 1, val.begin() + 1 + len);
  }
  cs->start[cols + 1] = (int)cs->ind.size();
}

int column_len(const column_store& cs, int j) {
  return cs.start[j + 1] - cs.start[j];
}

/* The value of a non-basic column at the bound its status names. */
double nonbasic_value(glp_prob* lp, int j, int stat) {
  switch (stat) {
    case GLP_NL:
    case GLP_NS:
      return glp_get_col_lb(lp, j);
    case GLP_NU:
      return glp_get_col_ub(lp, j);
    default:
      return 0.0;
  }
}

/* Whether the columns own[] of equation row i, each in that row alone
 * (coefficients a[]), are optimal as lp's basis has them: one basic
 * within its bounds, every other at a bound that its reduced cost at the
 * row's dual keeps. */
bool row_settled(glp_prob* lp, const glp_smcp* params, int i,
                 const std::vector<int>& own, const std::vector<double>& a) {
  if (glp_get_row_stat(lp, i) == GLP_BS) return false;
  int basic = -1;
  double rest = glp_get_row_lb(lp, i);
  for (size_t k = 0; k < own.size(); k++) {
    const int stat = glp_get_col_stat(lp, own[k]);
    if (stat == GLP_BS) {
      if (basic >= 0) return false;
      basic = (int)k;
    } else {
      rest -= a[k] * nonbasic_value(lp, own[k], stat);
    }
  }
  if (basic < 0 || a[basic] == 0.0) return false;
  const int j = own[basic];
  const double v = rest / a[basic];
  const int type = glp_get_col_type(lp, j);
  const double lb = glp_get_col_lb(lp, j), ub = glp_get_col_ub(lp, j);
  const double tol = params->tol_bnd;
  if ((type == GLP_LO || type == GLP_DB || type == GLP_FX) &&
      v < lb - tol * (1.0 + fabs(lb)))
    return false;
  if ((type == GLP_UP || type == GLP_DB || type == GLP_FX) &&
      v > ub + tol * (1.0 + fabs(ub)))
    return false;
  const double pi = glp_get_obj_coef(lp, j) / a[basic];
  for (size_t k = 0; k < own.size(); k++) {
    if ((int)k == basic) continue;
    const double d = glp_get_obj_coef(lp, own[k]) - pi * a[k];
    const int stat = glp_get_col_stat(lp, own[k]);
    if (stat == GLP_NL && d < -params->tol_dj) return false;
    if (stat == GLP_NU && d > params->tol_dj) return false;
    if (stat == GLP_NF && fabs(d) > params->tol_dj) return false;
  }
  return true;
}

int compact_rows(glp_prob* lp, const glp_smcp* params, const column_store& cs,
                 int* keep) {
  const int rows = glp_get_num_rows(lp), cols = glp_get_num_cols(lp);
  std::vector<std::vector<int>> own(rows + 1);
  std::vector<std::vector<double>> own_val(rows + 1);
  for (int i = 1; i <= rows; i++) keep[i] = 0;
  for (int j = 1; j <= cols; j++) {
    const int len = column_len(cs, j), s = cs.start[j];
    if (len == 1) {
      own[cs.ind[s]].push_back(j);
      own_val[cs.ind[s]].push_back(cs.val[s]);
    } else {
      for (int e = s; e < s + len; e++) keep[cs.ind[e]] = 1;
    }
  }
  int kept = 0;
  for (int i = 1; i <= rows; i++) {
    if (!keep[i] && (glp_get_row_type(lp, i) != GLP_FX ||
                     !row_settled(lp, params, i, own[i], own_val[i])))
      keep[i] = 1;
    kept += keep[i];
  }
  return kept;
}

/* The problem that the simplex solves in lp's place, kept from one solve
 * to the next while lp only gains columns: its rows are the kept rows of
 * lp, its columns those with an entry in a kept row or none at all. */
struct mirror {
  glp_prob* lp = NULL;
  glp_prob* c = NULL;
  int rows = 0, cols = 0; /* of lp, as far as c follows it */
  int nnz = 0;            /* of lp's first cols columns */
  double constant = 0.0;
  /* Every row was kept: rows are never left out later, so lp is solved as
   * it is. */
  int whole = 0;
  std::vector<int> new_row, row_of; /* lp row -> c row (0: left out), back */
  std::vector<int> col_of;          /* c column -> lp column */
  glp_smcp params;                  /* of the latest solve */
  /* The columns of each left-out row, which are in that row alone, with
   * their coefficients. */
  std::vector<std::vector<int>> own;
  std::vector<std::vector<double>> own_val;
  /* lp's basis and values lag behind c's optimum (a solve that left them
   * so); lp's own values are only valid again after sync_lp. */
  int stale = 0;
  /* A left-out row's dual (its basic column's cost over its coefficient)
   * and what its columns add to the objective, as its settled basis has
   * them; lp's objective is c's plus the sum of the latter. */
  std::vector<double> left_dual, left_obj;
  double left_obj_sum = 0.0;
};

mirror mir;

void add_column(glp_prob* lp, int j, const int* ind, const double* val,
                int len) {
  const int k = glp_add_cols(mir.c, 1);
  mir.col_of.push_back(j);
  glp_set_col_bnds(mir.c, k, glp_get_col_type(lp, j), glp_get_col_lb(lp, j),
                   glp_get_col_ub(lp, j));
  glp_set_obj_coef(mir.c, k, glp_get_obj_coef(lp, j));
  std::vector<int> r(len + 1);
  for (int e = 1; e <= len; e++) r[e] = mir.new_row[ind[e]];
  if (len > 0) glp_set_mat_col(mir.c, k, len, r.data(), val);
}

/* Row i of lp joins c, with the columns that it alone holds, each with
 * its status in lp: a left-out row's basis in lp is never changed while it
 * is left out. */
void add_row(glp_prob* lp, int i) {
  const int r = glp_add_rows(mir.c, 1);
  mir.new_row[i] = r;
  mir.row_of.push_back(i);
  glp_set_row_bnds(mir.c, r, glp_get_row_type(lp, i), glp_get_row_lb(lp, i),
                   glp_get_row_ub(lp, i));
  glp_set_row_stat(mir.c, r, glp_get_row_stat(lp, i));
  int one[2] = {0, i};
  for (size_t k = 0; k < mir.own[i].size(); k++) {
    double v[2] = {0.0, mir.own_val[i][k]};
    add_column(lp, mir.own[i][k], one, v, 1);
    glp_set_col_stat(mir.c, glp_get_num_cols(mir.c),
                     glp_get_col_stat(lp, mir.own[i][k]));
  }
  std::vector<int>().swap(mir.own[i]);
  std::vector<double>().swap(mir.own_val[i]);
  if (!mir.left_obj.empty()) {
    mir.left_obj_sum -= mir.left_obj[i];
    mir.left_obj[i] = 0.0;
  }
}

/* The dual and the objective share of left-out row i, whose columns
 * row_settled found optimal in lp's basis. */
void settle_left_out_row(glp_prob* lp, int i) {
  double rest = glp_get_row_lb(lp, i), obj = 0.0;
  int basic = -1;
  for (size_t k = 0; k < mir.own[i].size(); k++) {
    const int j = mir.own[i][k];
    const int stat = glp_get_col_stat(lp, j);
    if (stat == GLP_BS) {
      basic = (int)k;
      continue;
    }
    const double v = nonbasic_value(lp, j, stat);
    rest -= mir.own_val[i][k] * v;
    obj += glp_get_obj_coef(lp, j) * v;
  }
  if (basic < 0) return; /* kept rows only */
  const int j = mir.own[i][basic];
  const double a = mir.own_val[i][basic];
  mir.left_dual[i] = glp_get_obj_coef(lp, j) / a;
  mir.left_obj[i] = obj + glp_get_obj_coef(lp, j) * rest / a;
  mir.left_obj_sum += mir.left_obj[i];
}

/* c made afresh from lp. */
void build_mirror(glp_prob* lp, const glp_smcp* params) {
  dw_compact_forget();
  const int rows = glp_get_num_rows(lp), cols = glp_get_num_cols(lp);
  column_store cs;
  read_columns(lp, &cs);
  std::vector<int> keep(rows + 1);
  const int kept = compact_rows(lp, params, cs, keep.data());
  mir.lp = lp;
  mir.rows = rows;
  mir.cols = cols;
  mir.constant = glp_get_obj_coef(lp, 0);
  if (kept == rows) {
    mir.whole = 1;
    return;
  }
  mir.c = glp_create_prob();
  glp_set_obj_dir(mir.c, glp_get_obj_dir(lp));
  glp_set_obj_coef(mir.c, 0, mir.constant);
  mir.nnz = glp_get_num_nz(lp);
  mir.new_row.assign(rows + 1, 0);
  mir.row_of.assign(1, 0);
  mir.col_of.assign(1, 0);
  mir.own.assign(rows + 1, std::vector<int>());
  mir.own_val.assign(rows + 1, std::vector<double>());
  for (int j = 1; j <= cols; j++) {
    const int s = cs.start[j];
    if (column_len(cs, j) == 1) {
      mir.own[cs.ind[s]].push_back(j);
      mir.own_val[cs.ind[s]].push_back(cs.val[s]);
    }
  }
  mir.left_dual.assign(rows + 1, 0.0);
  mir.left_obj.assign(rows + 1, 0.0);
  mir.left_obj_sum = 0.0;
  for (int i = 1; i <= rows; i++)
    if (keep[i])
      add_row(lp, i);
    else
      settle_left_out_row(lp, i);
  for (int j = 1; j <= cols; j++) {
    const int s = cs.start[j], len = column_len(cs, j);
    if (len == 1) continue; /* with its row, or left out with it */
    add_column(lp, j, cs.ind.data() + s - 1, cs.val.data() + s - 1, len);
    glp_set_col_stat(mir.c, glp_get_num_cols(mir.c), glp_get_col_stat(lp, j));
  }
}

/* The columns that lp gained since c last followed it, with every row that
 * they touch. A column alone in a left-out row brings that row in, as its
 * cost may unsettle it. */
void follow_new_columns(glp_prob* lp) {
  const int cols = glp_get_num_cols(lp);
  std::vector<int> ind(mir.rows + 1);
  std::vector<double> val(mir.rows + 1);
  for (int j = mir.cols + 1; j <= cols; j++) {
    const int len = glp_get_mat_col(lp, j, ind.data(), val.data());
    mir.nnz += len;
    for (int e = 1; e <= len; e++)
      if (mir.new_row[ind[e]] == 0) add_row(lp, ind[e]);
    add_column(lp, j, ind.data(), val.data(), len);
    glp_set_col_stat(mir.c, glp_get_num_cols(mir.c), glp_get_col_stat(lp, j));
  }
  mir.cols = cols;
}

/* c's basis into lp, and lp's values computed from it; 0 when they do not
 * say that it is lp's optimum. */
int sync_lp(void) {
  glp_prob* lp = mir.lp;
  mir.stale = 0;
  const int m = glp_get_num_rows(mir.c), n = glp_get_num_cols(mir.c);
  for (int r = 1; r <= m; r++)
    glp_set_row_stat(lp, mir.row_of[r], glp_get_row_stat(mir.c, r));
  for (int k = 1; k <= n; k++)
    glp_set_col_stat(lp, mir.col_of[k], glp_get_col_stat(mir.c, k));
  return glp_warm_up(lp) == 0 && glp_get_status(lp) == GLP_OPT;
}

/* Whether c still follows lp: lp has only gained columns since. */
bool mirror_follows(glp_prob* lp) {
  return mir.lp == lp && glp_get_num_rows(lp) == mir.rows &&
         glp_get_num_cols(lp) >= mir.cols &&
         glp_get_obj_coef(lp, 0) == mir.constant;
}

}  // namespace

int dw_compact_rows(glp_prob* lp, int* rows) {
  glp_smcp params;
  glp_init_smcp(&params);
  column_store cs;
  read_columns(lp, &cs);
  return compact_rows(lp, &params, cs, rows);
}

int dw_compact_kept_rows(void) {
  return mir.c != NULL && !mir.whole ? glp_get_num_rows(mir.c) : 0;
}

void dw_compact_forget(void) {
  dw_compact_sync();
  if (mir.c != NULL) glp_delete_prob(mir.c);
  mir = mirror();
}

void dw_compact_sync(void) {
  if (!mir.stale) return;
  /* The columns that lp gained since the solve are not in c: they keep
   * their own (non-basic) statuses. */
  if (!sync_lp()) glp_simplex(mir.lp, &mir.params);
}

double dw_master_row_dual(glp_prob* lp, int i) {
  if (!mir.stale || lp != mir.lp) return glp_get_row_dual(lp, i);
  return mir.new_row[i] != 0 ? glp_get_row_dual(mir.c, mir.new_row[i])
                             : mir.left_dual[i];
}

double dw_master_obj_val(glp_prob* lp) {
  if (!mir.stale || lp != mir.lp) return glp_get_obj_val(lp);
  return glp_get_obj_val(mir.c) + mir.left_obj_sum;
}

glp_prob* dw_master_status_source(glp_prob* lp) {
  return mir.stale && lp == mir.lp ? mir.c : lp;
}

int dw_simplex_compact(glp_prob* lp, const glp_smcp* params, int min_rows,
                       bool lazy) {
  if (glp_get_num_rows(lp) < min_rows) {
    dw_compact_sync();
    return glp_simplex(lp, params);
  }
  if (mir.stale && (!mirror_follows(lp) || !lazy)) dw_compact_sync();
  if (!mirror_follows(lp)) build_mirror(lp, params);
  if (mir.whole) {
    mir.cols = glp_get_num_cols(lp);
    return glp_simplex(lp, params);
  }
  follow_new_columns(lp);
  if (glp_get_num_nz(lp) != mir.nnz) {
    dw_compact_sync();
    build_mirror(lp, params);
  }
  if (mir.whole) return glp_simplex(lp, params);
  glp_prob* c = mir.c;
  mir.params = *params;
  /* c holds its own optimum and the statuses of its new rows and columns
   * from lp; lp's basis may lag behind it, never ahead. */
  const int it = glp_get_it_cnt(c);
  const int rc = glp_simplex(c, params);
  glp_set_it_cnt(lp, glp_get_it_cnt(lp) + glp_get_it_cnt(c) - it);
  if (rc != 0 || glp_get_status(c) != GLP_OPT) {
    /* lp keeps the basis of its latest values, an older one. */
    mir.stale = 0;
    dw_compact_forget();
    return glp_simplex(lp, params);
  }
  /* The left-out rows are settled in this basis, so it is lp's optimum;
   * the duals and the objective follow from c and the settled rows alone,
   * and lp's own values are computed only when asked for (lazy) or now.
   * Should those say otherwise, the simplex starts from it. */
  mir.stale = 1;
  if (lazy) return 0;
  if (!sync_lp()) {
    dw_compact_forget();
    return glp_simplex(lp, params);
  }
  return 0;
}
