// Merges a block-angular problem given as a guide file (subproblem files,
// master file) into one mixed-integer program and writes it as a CPLEX LP
// file, so that a general solver can solve the same problem in one piece:
// every master column with its cost, integer, with the bounds its
// subproblem file gives it; the linking rows of the master file and every
// subproblem's own rows.
#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The status 2 marks a wrong command line; main returns 1 for failures while reading, merging,
// evaluating or writing.
int usage() {
  std::fprintf(
      stderr,
      "usage: blocks_to_mip GUIDE_FILE OUT.lp\n"
      "       blocks_to_mip GUIDE_FILE --evaluate SOLUTION_FILE\n"
      "Reads the guide file (its count, subproblem files and master\n"
      "file, relative to the guide file's directory) and writes the\n"
      "whole problem as one integer program in CPLEX LP format; or\n"
      "evaluates a solution file (name<TAB>value lines) against it:\n"
      "prints \"objective X violation V fractional F\", where V is the\n"
      "largest amount by which a row or bound is broken and F the\n"
      "number of values farther than 1e-6 from an integer.\n");
  return 2;
}

// Returns a problem the caller must delete, or nullptr after printing a message, in which case the
// half-read problem is already freed.
glp_prob* readLp(const std::string& path) {
  glp_prob* lp = glp_create_prob();
  if (glp_read_lp(lp, nullptr, path.c_str()) != 0) {
    std::fprintf(stderr, "%s: not a readable CPLEX LP file\n", path.c_str());
    glp_delete_prob(lp);
    return nullptr;
  }
  glp_create_index(lp);
  return lp;
}

// Appends row i of src to dst, mapping columns by name; false when src
// names a column that dst lacks.
bool copyRow(glp_prob* src, int i, glp_prob* dst, const std::string& file) {
  const int n = glp_get_num_cols(src);
  // GLPK fills row arrays from element 1, so n + 1 slots hold even a row that uses every column.
  std::vector<int> ind(n + 1);
  std::vector<double> val(n + 1);
  const int len = glp_get_mat_row(src, i, ind.data(), val.data());
  for (int e = 1; e <= len; e++) {
    const char* name = glp_get_col_name(src, ind[e]);
    // The index is rewritten in place from src's numbering to dst's: if column 2 of src is called
    // x7 and x7 is column 7 of dst, the 2 becomes 7. GLPK numbers columns from 1, so 0 can stand
    // for not found.
    ind[e] = name ? glp_find_col(dst, name) : 0;
    if (ind[e] == 0) {
      std::fprintf(stderr, "%s: column %s is not in the master file\n",
                   file.c_str(), name ? name : "(unnamed)");
      return false;
    }
  }
  // The row is added only after every name has been resolved, so a failed lookup leaves dst
  // without a partial row.
  const int row = glp_add_rows(dst, 1);
  const char* rname = glp_get_row_name(src, i);
  if (rname) glp_set_row_name(dst, row, rname);
  glp_set_row_bnds(dst, row, glp_get_row_type(src, i), glp_get_row_lb(src, i),
                   glp_get_row_ub(src, i));
  if (len > 0) glp_set_mat_row(dst, row, len, ind.data(), val.data());
  return true;
}

// Prints the objective, the largest row or bound violation and the count
// of fractional values of the solution file against the merged problem.
bool evaluate(glp_prob* mip, const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be opened\n", path);
    return false;
  }
  // Columns the solution file doesn't name keep the value 0, so it may list nonzero values only.
  // Slot 0 is unused, which lets x be indexed by GLPK column number.
  std::vector<double> x(glp_get_num_cols(mip) + 1, 0.0);
  std::string name;
  double value;
  int line = 0, fractional = 0;
  while (in >> name >> value) {
    line++;
    const int k = glp_find_col(mip, name.c_str());
    if (k == 0) {
      std::fprintf(stderr, "%s:%d: %s is not a column of the problem\n", path,
                   line, name.c_str());
      return false;
    }
    x[k] = value;
  }
  // Coefficient 0 is the objective's constant term. The violation starts at 0, so satisfied
  // bounds, whose differences are negative, never lower it.
  double objective = glp_get_obj_coef(mip, 0), violation = 0.0;
  std::vector<int> ind(x.size());
  std::vector<double> val(x.size());
  for (int k = 1; k < (int)x.size(); k++) {
    objective += glp_get_obj_coef(mip, k) * x[k];
    if (std::fabs(x[k] - std::round(x[k])) > 1e-6) fractional++;
    const int type = glp_get_col_type(mip, k);
    // A bound is read only where the type says it exists. With bounds 0 to 4, a value of 5.5 gives
    // -5.5 below and 1.5 above, so the violation becomes 1.5, and the value also counts as
    // fractional.
    if (type == GLP_LO || type == GLP_DB || type == GLP_FX)
      violation = std::max(violation, glp_get_col_lb(mip, k) - x[k]);
    if (type == GLP_UP || type == GLP_DB || type == GLP_FX)
      violation = std::max(violation, x[k] - glp_get_col_ub(mip, k));
  }
  for (int i = 1; i <= glp_get_num_rows(mip); i++) {
    const int len = glp_get_mat_row(mip, i, ind.data(), val.data());
    double activity = 0.0;
    for (int e = 1; e <= len; e++) activity += val[e] * x[ind[e]];
    const int type = glp_get_row_type(mip, i);
    if (type == GLP_LO || type == GLP_DB || type == GLP_FX)
      violation = std::max(violation, glp_get_row_lb(mip, i) - activity);
    if (type == GLP_UP || type == GLP_DB || type == GLP_FX)
      violation = std::max(violation, activity - glp_get_row_ub(mip, i));
  }
  std::printf("objective %.10g violation %.3g fractional %d\n", objective,
              violation, fractional);
  // True means the solution could be evaluated, not that it is feasible: a large violation still
  // ends in exit status 0.
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool evaluating = argc == 4 && std::strcmp(argv[2], "--evaluate") == 0;
  if (argc != 3 && !evaluating) return usage();
  // Silences GLPK's own terminal output, so that the result line of an evaluation stands alone on
  // standard output.
  glp_term_out(GLP_OFF);
  const std::string guide = argv[1];
  const size_t slash = guide.rfind('/');
  // Keeps the slash, so names can be appended directly: data/guide.txt gives data/, and a bare
  // file name gives an empty prefix, meaning the current directory.
  const std::string dir =
      slash == std::string::npos ? "" : guide.substr(0, slash + 1);
  std::ifstream in(guide);
  int count = 0;
  if (!(in >> count) || count < 1) {
    std::fprintf(stderr, "%s:1: no subproblem count\n", guide.c_str());
    return 1;
  }
  std::vector<std::string> subs(count);
  std::string master;
  // Reads aren't checked one by one: once one fails the stream stays failed, so a list that is too
  // short is caught by the read of the master name below.
  for (auto& s : subs) in >> s;
  if (!(in >> master)) {
    std::fprintf(stderr, "%s: ends before the master file's line\n",
                 guide.c_str());
    return 1;
  }
  glp_prob* m = readLp(dir + master);
  if (!m) return 1;
  glp_prob* mip = glp_create_prob();
  // Direction, constant and costs come from the master alone; the objectives of the subproblem
  // files are not read.
  glp_set_obj_dir(mip, glp_get_obj_dir(m));
  glp_set_obj_coef(mip, 0, glp_get_obj_coef(m, 0));
  const int cols = glp_get_num_cols(m);
  // GLPK rejects a request to add zero columns, hence the test.
  if (cols > 0) glp_add_cols(mip, cols);
  for (int k = 1; k <= cols; k++) {
    glp_set_col_name(mip, k, glp_get_col_name(m, k));
    glp_set_obj_coef(mip, k, glp_get_obj_coef(m, k));
    // Every column becomes integer, whatever kind the master file gives it. Its bounds aren't
    // copied here: GLPK creates a column fixed at zero, and it stays so until a subproblem file
    // naming it sets its bounds.
    glp_set_col_kind(mip, k, GLP_IV);
  }
  // glp_find_col needs this name index, so it must exist before the first copyRow or column lookup
  // on mip.
  glp_create_index(mip);
  bool ok = true;
  for (int i = 1; ok && i <= glp_get_num_rows(m); i++)
    ok = copyRow(m, i, mip, dir + master);
  for (const auto& s : subs) {
    if (!ok) break;
    glp_prob* sub = readLp(dir + s);
    if (!sub) {
      ok = false;
      break;
    }
    for (int j = 1; ok && j <= glp_get_num_cols(sub); j++) {
      const int k = glp_find_col(mip, glp_get_col_name(sub, j));
      if (k == 0) {
        std::fprintf(stderr, "%s: column %s is not in the master file\n",
                     (dir + s).c_str(), glp_get_col_name(sub, j));
        ok = false;
        break;
      }
      // If several subproblem files name the same column, the bounds of the last one hold.
      glp_set_col_bnds(mip, k, glp_get_col_type(sub, j), glp_get_col_lb(sub, j),
                       glp_get_col_ub(sub, j));
    }
    for (int i = 1; ok && i <= glp_get_num_rows(sub); i++)
      ok = copyRow(sub, i, mip, dir + s);
    // Reached after a failed column or row too, since those only leave the inner loops, so each
    // subproblem is freed before the next is read.
    glp_delete_prob(sub);
  }
  if (ok && evaluating) {
    ok = evaluate(mip, argv[3]);
  } else if (ok && glp_write_lp(mip, nullptr, argv[2]) != 0) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    ok = false;
  }
  glp_delete_prob(mip);
  glp_delete_prob(m);
  // Comes after both deletions because it releases the whole GLPK environment, including any
  // problem still alive.
  glp_free_env();
  return ok ? 0 : 1;
}
