// Feeds the path pricing arbitrary LP files. A block that is recognised
// must be priced to a binary point that meets every row and bound, with
// the objective it reports; on a small block that is also the optimum of
// GLPK's branch and bound. A block that is not recognised is simply
// refused. The seeds are path blocks, so that mutations stay near the
// recognised shape and probe its edges.
#include <glpk.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dw_pathdp.h"
#include "fuzz_file.h"
#include "lp_points.h"

namespace {

// Blocks up to this many columns are also solved by branch and bound.
const int kOracleColumns = 60;

void priceOnce(glp_prob* lp) {
  std::string why;
  path_block* pb = path_block_recognise(lp, 1e7, 1e8, &why);
  if (pb == nullptr) {
    FUZZ_CHECK(!why.empty());
    return;
  }
  const int n = glp_get_num_cols(lp);
  std::vector<double> cost(n + 1), x(n + 1, 0.5);
  for (int j = 0; j <= n; j++) cost[j] = glp_get_obj_coef(lp, j);
  double obj = 0.0;
  FUZZ_CHECK(path_block_solve(pb, cost.data(), x.data(), &obj, HUGE_VAL) == 1);
  path_block_free(pb);
  FUZZ_CHECK(lp_points::breaks(lp, x).empty());
  double value = cost[0];
  for (int j = 1; j <= n; j++) value += cost[j] * x[j];
  FUZZ_CHECK(std::fabs(value - obj) <= 1e-9 * (1.0 + std::fabs(obj)));
  if (n <= kOracleColumns) {
    double best = 0.0;
    FUZZ_CHECK(lp_points::branchAndBound(lp, &best));
    FUZZ_CHECK(std::fabs(best - obj) <= 1e-6 * (1.0 + std::fabs(obj)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeScratch("block.lp", data, size);
  glp_term_out(GLP_OFF);
  glp_prob* lp = glp_create_prob();
  if (glp_read_lp(lp, NULL, path.c_str()) == 0) priceOnce(lp);
  glp_delete_prob(lp);
  return 0;
}
