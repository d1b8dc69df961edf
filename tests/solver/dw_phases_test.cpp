// The acceptance test of an offer; the iterations themselves run in the
// end-to-end tests of the solver.
#include "dw_phases.h"

#include <glpk.h>
#include <gtest/gtest.h>

namespace {

// Each table row sets a subproblem's values and the expected verdict of offer_accepted. The value
// judged is obj minus r: -0.000002 - 0 passes, while -3 - (-3) = 0 does not.
TEST(OfferAccepted, NeedsAReducedCostBelowMinusTheToleranceOrARay) {
  const struct {
    const char* what;
    double r, obj;
    int status;
    int accepted;
  } kCases[] = {
      {"no duals yet", 1000000.0, -5.0, GLP_OPT, 1},
      {"reduced cost -2e-6", 0.0, -0.000002, GLP_OPT, 1},
      {"reduced cost exactly -1e-6: strict test", 0.0, -0.000001, GLP_OPT, 0},
      {"reduced cost 0", -3.0, -3.0, GLP_OPT, 0},
      {"reduced cost positive", -3.0, -1.0, GLP_OPT, 0},
      {"unbounded, whatever the prices", 0.0, 5.0, GLP_UNBND, 1},
      {"infeasible subproblem is judged by its values", 2.0, 1.0, GLP_NOFEAS,
       1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    subprob_struct s = {};
    s.r = c.r;
    s.obj = c.obj;
    // Despite its name the field takes a GLPK status code such as GLP_UNBND, not a 0/1 flag.
    s.unbounded = c.status;
    EXPECT_EQ(c.accepted, offer_accepted(&s));
  }
}

}  // namespace
