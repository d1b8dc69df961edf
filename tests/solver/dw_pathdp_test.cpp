// The dynamic program over the frames against GLPK's branch and bound,
// which is the oracle: the same optimum on tracking windows under many
// price vectors, a point that meets every row, and blocks of other shapes
// refused with the reason.
#include "dw_pathdp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dw_constants.h"
#include "lp_points.h"
#include "test_support.h"

namespace {

const std::string kData = TEST_DATA_DIR;

struct LpFile {
  glp_prob* lp = glp_create_prob();
  explicit LpFile(const std::string& path) {
    glp_term_out(GLP_OFF);
    ok = glp_read_lp(lp, NULL, path.c_str()) == 0;
    glp_term_out(GLP_ON);
  }
  ~LpFile() { glp_delete_prob(lp); }
  bool ok = false;
};

std::vector<double> objective(glp_prob* lp) {
  std::vector<double> c(glp_get_num_cols(lp) + 1);
  for (size_t j = 0; j < c.size(); j++) c[j] = glp_get_obj_coef(lp, (int)j);
  return c;
}

// The integer optimum of lp's current objective by branch and bound.
double branchAndBound(glp_prob* lp) {
  double optimum = 0.0;
  EXPECT_TRUE(lp_points::branchAndBound(lp, &optimum));
  return optimum;
}

// A fixture file and its path block, when it is one.
struct Block {
  explicit Block(const std::string& path) : f(path) {
    if (f.ok) pb = path_block_recognise(f.lp, 1e9, 1e9, &why);
  }
  ~Block() { path_block_free(pb); }
  LpFile f;
  path_block* pb = nullptr;
  std::string why = "not read";
};

// The costs of trial t: the block's own on the first trial, shifted at
// random on the later ones; set on lp as well, so that branch and bound on
// lp solves what the program solves.
std::vector<double> trialCosts(glp_prob* lp, const std::vector<double>& base,
                               int t, std::mt19937* rng,
                               std::uniform_real_distribution<double>* shift) {
  std::vector<double> cost = base;
  const int n = (int)base.size() - 1;
  if (t > 0)
    for (int j = 1; j <= n; j++) cost[j] += (*shift)(*rng);
  for (int j = 1; j <= n; j++) glp_set_obj_coef(lp, j, cost[j]);
  return cost;
}

// Windows of the tracker: two cameras, three with agreements between
// camera pairs, a later window whose first frame carries the earlier
// window's hypotheses too, four cameras; and a hand-written block. Each is
// priced with its own costs and then with random ones around them, which
// send the paths through gaps, across many products, or nowhere.
TEST(PathPricing, MatchesBranchAndBound) {
  struct WindowCase {
    const char* file;
    int trials;
  };
  const WindowCase cases[] = {
      {"tracker_window/subP_0.cplex", 40},
      {"identical_blocks/subP_0.cplex", 25},
      {"path_blocks/later_window.cplex", 5},
      {"path_blocks/four_cameras.cplex", 5},
      {"path_blocks/small.lp", 40},
  };
  std::mt19937 rng(20261221);
  std::uniform_real_distribution<double> shift(-3.0, 2.0);
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.file);
    Block b(kData + "/" + c.file);
    ASSERT_NE(nullptr, b.pb) << b.why;
    LpFile& f = b.f;
    path_block* pb = b.pb;
    const std::vector<double> base = objective(f.lp);
    const int n = (int)base.size() - 1;
    for (int t = 0; t < c.trials; t++) {
      SCOPED_TRACE(t);
      std::vector<double> cost = trialCosts(f.lp, base, t, &rng, &shift);
      std::vector<double> x(n + 1, 0.5);
      double obj = 0.0;
      ASSERT_EQ(1, path_block_solve(pb, cost.data(), x.data(), &obj, HUGE_VAL));
      EXPECT_NEAR(branchAndBound(f.lp), obj, 1e-6 * (1.0 + std::fabs(obj)));
      EXPECT_EQ("", lp_points::breaks(f.lp, x));
      double value = cost[0];
      for (int j = 1; j <= n; j++) value += cost[j] * x[j];
      EXPECT_NEAR(value, obj, 1e-9 * (1.0 + std::fabs(obj)));
    }
  }
}

// A window of many cameras over four frames (or the given number), in the
// tracker's shape: each camera sees one or two detections a frame (or up
// to most), links go to the next frame and over one frame, products tie
// every detection to those of the next camera in the same frame, and each
// frame has one conflict. Node k.f.i is "v<k>_<f>_<i>". With across, each
// product of cameras k and k + 1 is also tied to each of cameras k + 1 and
// k + 2 in the next frame (a product of products across two frames, on
// three cameras).
std::string manyCameraWindow(int cams, std::mt19937* rng, int frames = 4,
                             int most = 2, bool across = false) {
  std::uniform_int_distribution<int> count(1, most);
  std::uniform_real_distribution<double> reward(-3.0, -0.5), fee(0.0, 1.0),
      agree(-2.0, 1.0);
  std::vector<std::vector<int>> seen(cams, std::vector<int>(frames));
  for (auto& camera : seen)
    for (int& n : camera) n = count(*rng);
  auto node = [](int k, int f, int i) {
    return "v" + std::to_string(k) + "_" + std::to_string(f) + "_" +
           std::to_string(i);
  };
  std::string obj, rows, bounds;
  int row = 0;
  auto add_row = [&](const std::string& text) {
    rows += " r" + std::to_string(++row) + ": " + text + "\n";
  };
  auto add_col = [&](const std::string& name, double cost) {
    obj += (cost < 0 ? " - " : " + ") + std::to_string(std::fabs(cost)) + " " +
           name;
    bounds += " 0 <= " + name + " <= 1\n";
  };
  for (int k = 0; k < cams; k++) {
    std::string sources, sinks;
    for (int f = 0; f < frames; f++)
      for (int i = 0; i < seen[k][f]; i++) {
        const std::string v = node(k, f, i);
        add_col(v, reward(*rng));
        add_col("s" + v, fee(*rng));
        add_col("t" + v, fee(*rng));
        sources += " + s" + v;
        sinks += " + t" + v;
      }
    add_row(sources + " <= 1");
    add_row(sinks + " <= 1");
    for (int f = 0; f < frames; f++)
      for (int i = 0; i < seen[k][f]; i++) {
        const std::string v = node(k, f, i);
        std::string in = " + s" + v, out = " + t" + v;
        for (int g = f - 2; g < f; g++)
          for (int j = 0; g >= 0 && j < seen[k][g]; j++)
            in += " + l" + node(k, g, j) + v;
        for (int g = f + 1; g <= f + 2 && g < frames; g++)
          for (int j = 0; j < seen[k][g]; j++) {
            const std::string link = "l" + v + node(k, g, j);
            add_col(link, fee(*rng));
            out += " + " + link;
          }
        add_row(in + " - " + v + " = 0");
        add_row(out + " - " + v + " = 0");
      }
  }
  for (int f = 0; f < frames; f++) {
    for (int k = 0; k + 1 < cams; k++)
      for (int i = 0; i < seen[k][f]; i++)
        for (int j = 0; j < seen[k + 1][f]; j++) {
          const std::string x = node(k, f, i), y = node(k + 1, f, j);
          const std::string z = "z" + x + y;
          add_col(z, agree(*rng));
          add_row(z + " - " + x + " <= 0");
          add_row(z + " - " + y + " <= 0");
          add_row(x + " + " + y + " - " + z + " <= 1");
        }
    add_row(node(0, f, seen[0][f] - 1) + " + " +
            node(cams - 1, f, seen[cams - 1][f] - 1) + " <= 1");
  }
  auto product = [&](int k, int f, int i, int j) {
    return "z" + node(k, f, i) + node(k + 1, f, j);
  };
  for (int f = 0; across && f + 1 < frames; f++)
    for (int k = 0; k + 2 < cams; k++)
      for (int i = 0; i < seen[k][f]; i++)
        for (int j = 0; j < seen[k + 1][f]; j++)
          for (int u = 0; u < seen[k + 1][f + 1]; u++)
            for (int v = 0; v < seen[k + 2][f + 1]; v++) {
              const std::string x = product(k, f, i, j);
              const std::string y = product(k + 1, f + 1, u, v);
              const std::string w = "w" + x + y;
              add_col(w, agree(*rng));
              add_row(w + " - " + x + " <= 0");
              add_row(w + " - " + y + " <= 0");
              add_row(x + " + " + y + " - " + w + " <= 1");
            }
  return "Minimize\n obj:" + obj + "\nSubject To\n" + rows + "Bounds\n" +
         bounds + "End\n";
}

// Five cameras and more: the sweep's loops over the cameras are unrolled
// for up to five and run by one general loop beyond; both against branch
// and bound.
TEST(PathPricing, MatchesBranchAndBoundWithManyCameras) {
  ScratchDir dir("pathdp");
  std::mt19937 rng(5);
  for (int cams : {5, 6}) {
    SCOPED_TRACE(cams);
    const std::string file = dir.path() + "/many.lp";
    writeFile(file, manyCameraWindow(cams, &rng));
    Block b(file);
    ASSERT_NE(nullptr, b.pb) << b.why;
    std::uniform_real_distribution<double> shift(-2.0, 2.0);
    const std::vector<double> base = objective(b.f.lp);
    const int n = (int)base.size() - 1;
    for (int t = 0; t < 4; t++) {
      SCOPED_TRACE(t);
      std::vector<double> cost = trialCosts(b.f.lp, base, t, &rng, &shift);
      std::vector<double> x(n + 1);
      double obj = 0.0;
      ASSERT_EQ(1,
                path_block_solve(b.pb, cost.data(), x.data(), &obj, HUGE_VAL));
      EXPECT_NEAR(branchAndBound(b.f.lp), obj, 1e-6 * (1.0 + std::fabs(obj)));
      EXPECT_EQ("", lp_points::breaks(b.f.lp, x));
      EXPECT_LT(obj, 0.0); /* some path is taken */
    }
  }
}

// Threads that share the sweeps find the point that one thread finds, bit
// for bit, whatever the number.
TEST(PathPricing, ThreadsFindTheSamePoint) {
  Block b(kData + "/path_blocks/four_cameras.cplex");
  ASSERT_NE(nullptr, b.pb) << b.why;
  LpFile& f = b.f;
  path_block* pb = b.pb;
  std::vector<double> cost = objective(f.lp);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> shift(-3.0, 2.0);
  for (size_t j = 1; j < cost.size(); j++) cost[j] += shift(rng);
  std::vector<double> one(cost.size()), many(cost.size());
  double obj_one = 0.0, obj_many = 0.0;
  ASSERT_EQ(1,
            path_block_solve(pb, cost.data(), one.data(), &obj_one, HUGE_VAL));
  for (int threads : {2, 3, 5}) {
    SCOPED_TRACE(threads);
    path_block_set_threads(pb, threads, 0.0);
    ASSERT_EQ(
        1, path_block_solve(pb, cost.data(), many.data(), &obj_many, HUGE_VAL));
    EXPECT_EQ(obj_one, obj_many);
    EXPECT_EQ(one, many);
  }
}

// After banning the nodes of the optimum, the next solve is the best point
// that uses none of them: branch and bound with those nodes fixed at 0.
// A solve that runs out of time says so.
TEST(PathPricing, BanningGivesTheBestDisjointPath) {
  Block b(kData + "/identical_blocks/subP_0.cplex");
  ASSERT_NE(nullptr, b.pb) << b.why;
  LpFile& f = b.f;
  path_block* pb = b.pb;
  std::vector<double> cost = objective(f.lp);
  const int n = (int)cost.size() - 1;
  std::vector<double> first(n + 1), second(n + 1);
  double obj1 = 0.0, obj2 = 0.0;
  ASSERT_EQ(1,
            path_block_solve(pb, cost.data(), first.data(), &obj1, HUGE_VAL));
  path_block_ban(pb, first.data(), cost.data());
  ASSERT_EQ(1,
            path_block_solve(pb, cost.data(), second.data(), &obj2, HUGE_VAL));
  int banned = 0;
  for (int j = 1; j <= n; j++)
    if (std::isinf(cost[j])) {
      banned++;
      EXPECT_EQ(1.0, first[j]);
      EXPECT_EQ(0.0, second[j]);
      glp_set_col_bnds(f.lp, j, GLP_FX, 0.0, 0.0);
    }
  ASSERT_GT(banned, 0);
  EXPECT_GT(obj2, obj1);
  EXPECT_NEAR(branchAndBound(f.lp), obj2, 1e-6 * (1.0 + std::fabs(obj2)));
  // Out of time after the first layer: no point, and not a fault.
  EXPECT_EQ(-1, path_block_solve(pb, cost.data(), second.data(), &obj2, -1.0));
}

// A block keeps its tables from one solve to the next and puts back only
// what a solve touched. Each solve of one block, between solves with other
// costs, after bans that leave fewer states reachable, with another number
// of threads, or after a solve that the time limit cut short, gives what a
// fresh block gives, bit for bit.
TEST(PathPricing, RepeatedSolvesGiveWhatAFreshBlockGives) {
  const char* files[] = {
      "path_blocks/four_cameras.cplex",
      "identical_blocks/subP_0.cplex",
      "path_blocks/later_window.cplex",
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> shift(-3.0, 2.0);
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string path = kData + "/" + file;
    Block kept(path);
    ASSERT_NE(nullptr, kept.pb) << kept.why;
    const std::vector<double> base = objective(kept.f.lp);
    const int n = (int)base.size() - 1;
    std::vector<double> cost = base;
    std::vector<double> x(n + 1), fresh_x(n + 1);
    for (int t = 0; t < 12; t++) {
      SCOPED_TRACE(t);
      // Every third solve bans the nodes of the point before, as the
      // members' disjoint paths do; the others start from new costs.
      if (t % 3 == 2) {
        path_block_ban(kept.pb, x.data(), cost.data());
      } else {
        cost = base;
        if (t > 0)
          for (int j = 1; j <= n; j++) cost[j] += shift(rng);
      }
      if (t % 4 == 1) {
        std::vector<double> other = cost;
        for (int j = 1; j <= n; j++) other[j] -= 1.0;
        double ignored = 0.0;
        EXPECT_EQ(-1, path_block_solve(kept.pb, other.data(), x.data(),
                                       &ignored, -1.0));
      }
      path_block_set_threads(kept.pb, 1 + t % 3, 0.0);
      double obj = 0.0, fresh_obj = 0.0;
      const int rc =
          path_block_solve(kept.pb, cost.data(), x.data(), &obj, HUGE_VAL);
      Block fresh(path);
      ASSERT_NE(nullptr, fresh.pb) << fresh.why;
      ASSERT_EQ(rc, path_block_solve(fresh.pb, cost.data(), fresh_x.data(),
                                     &fresh_obj, HUGE_VAL));
      if (rc != 1) continue;
      EXPECT_EQ(fresh_obj, obj);
      EXPECT_EQ(fresh_x, x);
    }
  }
}

// The product columns of lp: z of a row z - x <= 0.
std::vector<int> productColumns(glp_prob* lp) {
  std::vector<char> product(glp_get_num_cols(lp) + 1, 0);
  std::vector<int> ind(glp_get_num_cols(lp) + 1);
  std::vector<double> val(ind.size());
  for (int i = 1; i <= glp_get_num_rows(lp); i++) {
    if (glp_get_row_type(lp, i) != GLP_UP || glp_get_row_ub(lp, i) != 0.0 ||
        glp_get_mat_row(lp, i, ind.data(), val.data()) != 2)
      continue;
    product[ind[val[1] == 1.0 ? 1 : 2]] = 1;
  }
  std::vector<int> out;
  for (size_t j = 1; j < product.size(); j++)
    if (product[j]) out.push_back((int)j);
  return out;
}

// A solve follows no way whose value with a lower bound on the rest
// exceeds the value of a known point: the descent's, or one of the latest
// optima at the new costs. Costs that make the bound meet the optimum, or
// that make every point tie, or that make the known points infeasible, are
// where a bound that is too high, or a comparison that cuts ties, would
// lose the optimum. Each row solves its costs twice on one block (the
// second time the first optimum is known) and once on a fresh block; all
// three must give branch and bound's optimum and the same point.
TEST(PathPricing, CutoffsKeepTheOptimum) {
  enum Kind { OWN, ZERO, NO_PRODUCTS, PENALTIES, REWARDS, BANNED };
  const struct {
    const char* name;
    Kind kind;
  } kCases[] = {
      {"own costs", OWN},
      {"every cost 0: every point ties", ZERO},
      {"products cost 0: the bound meets each camera's way on", NO_PRODUCTS},
      {"every product a penalty", PENALTIES},
      {"every product a large reward", REWARDS},
      {"the nodes of the latest optimum banned", BANNED},
  };
  const char* files[] = {
      "path_blocks/four_cameras.cplex",
      "path_blocks/small.lp",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string path = kData + "/" + file;
    Block kept(path);
    ASSERT_NE(nullptr, kept.pb) << kept.why;
    const std::vector<double> base = objective(kept.f.lp);
    const std::vector<int> products = productColumns(kept.f.lp);
    ASSERT_FALSE(products.empty());
    const int n = (int)base.size() - 1;
    std::vector<double> x(n + 1), again(n + 1), fresh_x(n + 1);
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      std::vector<double> cost = base;
      if (c.kind == ZERO) std::fill(cost.begin(), cost.end(), 0.0);
      for (int j : products) {
        if (c.kind == NO_PRODUCTS) cost[j] = 0.0;
        if (c.kind == PENALTIES) cost[j] = 0.1;
        if (c.kind == REWARDS) cost[j] = -10.0;
      }
      if (c.kind == BANNED) path_block_ban(kept.pb, x.data(), cost.data());
      for (int j = 1; j <= n; j++)
        glp_set_col_bnds(kept.f.lp, j, std::isinf(cost[j]) ? GLP_FX : GLP_DB,
                         0.0, std::isinf(cost[j]) ? 0.0 : 1.0);
      for (int j = 0; j <= n; j++)
        glp_set_obj_coef(kept.f.lp, j, std::isinf(cost[j]) ? 0.0 : cost[j]);
      double obj = 0.0, obj_again = 0.0, fresh_obj = 0.0;
      ASSERT_EQ(
          1, path_block_solve(kept.pb, cost.data(), x.data(), &obj, HUGE_VAL));
      ASSERT_EQ(1, path_block_solve(kept.pb, cost.data(), again.data(),
                                    &obj_again, HUGE_VAL));
      Block fresh(path);
      ASSERT_EQ(1, path_block_solve(fresh.pb, cost.data(), fresh_x.data(),
                                    &fresh_obj, HUGE_VAL));
      EXPECT_NEAR(branchAndBound(kept.f.lp), obj,
                  1e-6 * (1.0 + std::fabs(obj)));
      EXPECT_EQ("", lp_points::breaks(kept.f.lp, x));
      EXPECT_EQ(obj, obj_again);
      EXPECT_EQ(x, again);
      EXPECT_EQ(obj, fresh_obj);
      EXPECT_EQ(x, fresh_x);
      if (c.kind == ZERO) {
        EXPECT_EQ(0.0, obj);
      }
    }
  }
}

// A block that keeps its configurations' costs between solves makes them
// again when the cost of any one product changes: after a solve at the
// block's own costs, a large reward on one product column at a time gives
// what a fresh block gives, and so does the solve after it with the nodes
// of that point banned, which keeps them.
TEST(PathPricing, KeptTablesFollowEveryProductCost) {
  const char* files[] = {
      "path_blocks/four_cameras.cplex",
      "path_blocks/later_window.cplex",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string path = kData + "/" + file;
    Block kept(path);
    ASSERT_NE(nullptr, kept.pb) << kept.why;
    const std::vector<double> base = objective(kept.f.lp);
    const std::vector<int> products = productColumns(kept.f.lp);
    ASSERT_FALSE(products.empty());
    const int n = (int)base.size() - 1;
    std::vector<double> x(n + 1), fresh_x(n + 1);
    double obj = 0.0, fresh_obj = 0.0;
    for (size_t p = 0; p < products.size(); p += 3) {
      const int j = products[p];
      SCOPED_TRACE(j);
      std::vector<double> cost = base;
      ASSERT_EQ(
          1, path_block_solve(kept.pb, cost.data(), x.data(), &obj, HUGE_VAL));
      cost[j] = -10.0;
      for (int step = 0; step < 2; step++) {
        SCOPED_TRACE(step);
        if (step == 1) path_block_ban(kept.pb, x.data(), cost.data());
        const int rc =
            path_block_solve(kept.pb, cost.data(), x.data(), &obj, HUGE_VAL);
        Block once(path);
        ASSERT_NE(nullptr, once.pb) << once.why;
        ASSERT_EQ(rc, path_block_solve(once.pb, cost.data(), fresh_x.data(),
                                       &fresh_obj, HUGE_VAL));
        if (rc != 1) continue;
        EXPECT_EQ(fresh_obj, obj);
        EXPECT_EQ(fresh_x, x);
      }
    }
  }
}

// A solve below a ceiling gives the plain solve's optimum and point, bit
// for bit, when the optimum lies below the ceiling, and 2 otherwise: at
// ceilings around the optimum (a cutoff that forgot the constant cost[0],
// or that cut ties, loses it), at its own costs and with the nodes of the
// optimum banned, as the chain of a group's members solves them.
TEST(PathPricing, SolveBelowACeiling) {
  const struct {
    const char* name;
    double above; /* the ceiling less the optimum, relative */
    int rc;
  } kCases[] = {
      {"far above", 0.5, 1},    {"just above", 1e-6, 1}, {"at", 0.0, 2},
      {"just below", -1e-6, 2}, {"far below", -0.5, 2},
  };
  const char* files[] = {
      "path_blocks/four_cameras.cplex",
      "identical_blocks/subP_0.cplex",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    Block b(kData + "/" + file);
    ASSERT_NE(nullptr, b.pb) << b.why;
    std::vector<double> cost = objective(b.f.lp);
    cost[0] = 7.5; /* the sweeps work without it */
    const int n = (int)cost.size() - 1;
    for (int banned = 0; banned < 2; banned++) {
      SCOPED_TRACE(banned);
      std::vector<double> best(n + 1), x(n + 1);
      double optimum = 0.0;
      ASSERT_EQ(1, path_block_solve(b.pb, cost.data(), best.data(), &optimum,
                                    HUGE_VAL));
      for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const double ceiling = optimum + c.above * (1.0 + std::fabs(optimum));
        Block fresh(kData + "/" + file);
        ASSERT_NE(nullptr, fresh.pb) << fresh.why;
        for (path_block* pb : {b.pb, fresh.pb}) {
          double obj = 0.0;
          ASSERT_EQ(c.rc, path_block_solve_below(pb, cost.data(), x.data(),
                                                 &obj, HUGE_VAL, ceiling));
          if (c.rc != 1) continue;
          EXPECT_EQ(optimum, obj);
          EXPECT_EQ(best, x);
        }
      }
      path_block_ban(b.pb, best.data(), cost.data());
    }
  }
}

// The path runs backwards in the column order when its second node is
// named first: the layers then come the other way round, and the optimum
// is the same.
TEST(PathPricing, EitherDirectionInTime) {
  ScratchDir dir("pathdp");
  std::string text = readFile(kData + "/path_blocks/small.lp");
  const std::string from = "- 3 s1 - 2 s2";
  const size_t at = text.find(from);
  ASSERT_NE(std::string::npos, at);
  text.replace(at, from.size(), "- 2 s2 - 3 s1");
  writeFile(dir.path() + "/reversed.lp", text);
  Block b(dir.path() + "/reversed.lp");
  ASSERT_NE(nullptr, b.pb) << b.why;
  LpFile& f = b.f;
  path_block* pb = b.pb;
  std::vector<double> cost = objective(f.lp);
  std::vector<double> x(cost.size());
  double obj = 0.0;
  ASSERT_EQ(1, path_block_solve(pb, cost.data(), x.data(), &obj, HUGE_VAL));
  EXPECT_NEAR(-3.5, obj, 1e-12);
  EXPECT_NEAR(branchAndBound(f.lp), obj, 1e-9);
}

// What is not a path block goes to branch and bound, with the reason.
TEST(PathPricing, RefusesOtherShapes) {
  struct Edit {
    const char* replace;  // text of small.lp
    const char* with;
  };
  struct ShapeCase {
    const char* name;
    std::vector<Edit> edits;
    const char* why;
    double max_work;
    double max_bytes = 1e9;
  };
  const ShapeCase cases[] = {
      {"knapsack coefficient",
       {{" z1: z - s1 <= 0", " z1: z - 2 s1 <= 0"}},
       "coefficient other than 1 or -1",
       1e9},
      {"product without its third row",
       {{" z3: s1 + u1 - z <= 1\n", ""}},
       "lacks one of its three rows",
       1e9},
      {"product rows with other factors",
       {{" z3: s1 + u1 - z <= 1", " z3: s1 + s2 - z <= 1"}},
       "name different factors",
       1e9},
      {"arc in three balance rows",
       {{" inu: j1 - u1 = 0", " inu: j1 + t12 - u1 = 0"}},
       "rows other than its two ends",
       1e9},
      {"link between two paths",
       {{" in2: i2 + t12 - s2 = 0", " in2: i2 - s2 = 0"},
        {" inu: j1 - u1 = 0", " inu: j1 + t12 - u1 = 0"}},
       "joins two paths",
       1e9},
      {"two links between the same nodes",
       {{" out1: o1 + t12 - s1 = 0", " out1: o1 + t12 + t2 - s1 = 0"},
        {" in2: i2 + t12 - s2 = 0", " in2: i2 + t12 + t2 - s2 = 0"},
        {"Bounds\n", "Bounds\n 0 <= t2 <= 1\n"}},
       "two links join the same nodes",
       1e9},
      {"row of another sense",
       {{" ob: p1 <= 1", " ob: p1 >= 0"}},
       "is not a balance, product, conflict or terminal row",
       1e9},
      {"more steps than allowed", {}, "steps", 10.0},
      {"larger tables than allowed", {}, "bytes", 1e9, 10.0},
  };
  ScratchDir dir("pathdp");
  const std::string small = readFile(kData + "/path_blocks/small.lp");
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = small;
    for (const Edit& e : c.edits) {
      const size_t at = text.find(e.replace);
      ASSERT_NE(std::string::npos, at) << e.replace;
      text.replace(at, std::string(e.replace).size(), e.with);
    }
    writeFile(dir.path() + "/shape.lp", text);
    LpFile f(dir.path() + "/shape.lp");
    ASSERT_TRUE(f.ok);
    std::string why;
    path_block* pb = path_block_recognise(f.lp, c.max_work, c.max_bytes, &why);
    EXPECT_EQ(nullptr, pb);
    EXPECT_NE(std::string::npos, why.find(c.why)) << why;
    path_block_free(pb);
  }
  LpFile knapsack(kData + "/gap1_1/subP_0.cplex");
  ASSERT_TRUE(knapsack.ok);
  std::string why;
  EXPECT_EQ(nullptr, path_block_recognise(knapsack.lp, 1e9, 1e9, &why));
  EXPECT_NE(std::string::npos, why.find("coefficient other than 1 or -1"));
}

// The value of point x at cost.
double valueAt(const std::vector<double>& cost, const std::vector<double>& x) {
  double value = cost[0];
  for (size_t j = 1; j < cost.size(); j++)
    if (x[j] != 0.0) value += cost[j] * x[j];
  return value;
}

// The descent over cameras, made to price blocks that the program could
// price too: its point meets every row and has the value it reports, and
// that value is never below the program's optimum, nor above the empty
// point's. With the file's own costs the tracker's windows have good
// paths that one camera at a time finds, so there it takes some path.
TEST(PathDescent, FeasibleAndNoBetterThanTheOptimum) {
  struct DescentCase {
    const char* file;  // fixture, or "" for a generated window of cams
    int cams;
    int trials;
    bool across;  // the generated window ties products across frames
  };
  // The generated windows: five and six cameras, and five with products
  // tied across frames.
  const DescentCase cases[] = {
      {"tracker_window/subP_0.cplex", 0, 20, false},    // two cameras
      {"identical_blocks/subP_0.cplex", 0, 20, false},  // three, agreements
      {"path_blocks/later_window.cplex", 0, 5, false},  // hypotheses before
      {"path_blocks/four_cameras.cplex", 0, 5, false},  // four cameras
      {"path_blocks/small.lp", 0, 20, false},           // hand-written
      {"", 5, 4, false},
      {"", 6, 4, false},
      {"", 5, 6, true},
  };

  ScratchDir dir("pathdescent");
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> shift(-3.0, 2.0);
  for (const DescentCase& c : cases) {
    SCOPED_TRACE(c.file[0] ? c.file : std::to_string(c.cams) + " cameras");
    std::string file = kData + "/" + c.file;
    if (c.cams > 0) {
      file = dir.path() + "/many.lp";
      writeFile(file, manyCameraWindow(c.cams, &rng, 4, 2, c.across));
    }
    Block exact(file);
    ASSERT_NE(nullptr, exact.pb) << exact.why;
    ASSERT_EQ(1, path_block_exact(exact.pb));
    // No work allowed: the same block, for the descent only.
    std::string why;
    path_block* pb = path_block_recognise(exact.f.lp, 0.0, 1e9, &why, true);
    ASSERT_NE(nullptr, pb);
    EXPECT_EQ(0, path_block_exact(pb));
    EXPECT_NE(std::string::npos, why.find("steps")) << why;
    const std::vector<double> base = objective(exact.f.lp);
    const int n = (int)base.size() - 1;
    for (int t = 0; t < c.trials; t++) {
      SCOPED_TRACE(t);
      std::vector<double> cost = trialCosts(exact.f.lp, base, t, &rng, &shift);
      std::vector<double> x(n + 1, 0.5), best(n + 1);
      double obj = 0.0, optimum = 0.0;
      ASSERT_EQ(1, path_block_solve(exact.pb, cost.data(), best.data(),
                                    &optimum, HUGE_VAL));
      path_block_set_descent(pb, 50, 1, 0);
      ASSERT_EQ(1,
                path_block_descend(pb, cost.data(), x.data(), &obj, HUGE_VAL));
      EXPECT_EQ("", lp_points::breaks(exact.f.lp, x));
      EXPECT_NEAR(valueAt(cost, x), obj, 1e-9 * (1.0 + std::fabs(obj)));
      EXPECT_GE(obj, optimum - 1e-9 * (1.0 + std::fabs(optimum)));
      EXPECT_LE(obj, cost[0]);
      if (t == 0) {
        EXPECT_LT(obj, cost[0]);
      }
      // More starts keep the first one's point or find a better one.
      path_block_set_descent(pb, 50, 8, 1);
      std::vector<double> y(n + 1);
      double more = 0.0;
      ASSERT_EQ(1,
                path_block_descend(pb, cost.data(), y.data(), &more, HUGE_VAL));
      EXPECT_EQ("", lp_points::breaks(exact.f.lp, y));
      EXPECT_LE(more, obj + 1e-9 * (1.0 + std::fabs(obj)));
      EXPECT_GE(more, optimum - 1e-9 * (1.0 + std::fabs(optimum)));
    }
    path_block_free(pb);
  }
}

// A seven-camera window over six frames: recognition refuses it for the
// program by its size, and keeps it for the descent when asked, which
// finds a point that meets every row; banning that point's nodes, as the
// members of a group of identical blocks do, gives a point disjoint from
// it that meets every row too.
TEST(PathDescent, PricesBlocksTooLargeForTheProgram) {
  ScratchDir dir("pathdescent");
  std::mt19937 rng(3);
  const std::string file = dir.path() + "/seven.lp";
  writeFile(file, manyCameraWindow(7, &rng, 6, 5));
  LpFile f(file);
  ASSERT_TRUE(f.ok);
  std::string why;
  EXPECT_EQ(nullptr, path_block_recognise(f.lp, DW_PATH_MAX_WORK,
                                          DW_PATH_MAX_BYTES, &why));
  EXPECT_NE(std::string::npos, why.find("one solve would")) << why;
  why.clear();
  path_block* pb = path_block_recognise(f.lp, DW_PATH_MAX_WORK,
                                        DW_PATH_MAX_BYTES, &why, true);
  ASSERT_NE(nullptr, pb);
  EXPECT_EQ(0, path_block_exact(pb));
  EXPECT_NE(std::string::npos, why.find("one solve would")) << why;
  std::vector<double> cost = objective(f.lp);
  const int n = (int)cost.size() - 1;
  std::vector<double> first(n + 1), second(n + 1);
  double obj1 = 0.0, obj2 = 0.0;
  ASSERT_EQ(1,
            path_block_descend(pb, cost.data(), first.data(), &obj1, HUGE_VAL));
  EXPECT_EQ("", lp_points::breaks(f.lp, first));
  EXPECT_NEAR(valueAt(cost, first), obj1, 1e-9 * (1.0 + std::fabs(obj1)));
  EXPECT_LT(obj1, 0.0);
  path_block_ban(pb, first.data(), cost.data());
  ASSERT_EQ(
      1, path_block_descend(pb, cost.data(), second.data(), &obj2, HUGE_VAL));
  int banned = 0;
  for (int j = 1; j <= n; j++)
    if (std::isinf(cost[j])) {
      banned++;
      EXPECT_EQ(0.0, second[j]);
    }
  EXPECT_GT(banned, 0);
  EXPECT_EQ("", lp_points::breaks(f.lp, second));
  EXPECT_GE(obj2, obj1 - 1e-9 * (1.0 + std::fabs(obj1)));
  // No time left at the start: no point.
  EXPECT_EQ(-1,
            path_block_descend(pb, cost.data(), second.data(), &obj2, -1.0));
  path_block_free(pb);
}

// The starts of a descent shared among threads: the same point and value,
// bit for bit, as one thread gives, with and without the warm start (which
// follows the latest point, so the blocks are asked the same questions in
// the same order), on a seven-camera window and after bans.
TEST(PathDescent, ThreadsFindTheSamePoint) {
  ScratchDir dir("pathdescent");
  std::mt19937 rng(5);
  const std::string file = dir.path() + "/seven.lp";
  writeFile(file, manyCameraWindow(7, &rng, 6, 5));
  LpFile f(file);
  ASSERT_TRUE(f.ok);
  const int kThreads[] = {1, 2, 3, 8};
  std::vector<path_block*> blocks;
  std::string why;
  for (int threads : kThreads) {
    blocks.push_back(path_block_recognise(f.lp, 0.0, 1e9, &why, true));
    ASSERT_NE(nullptr, blocks.back()) << why;
    path_block_set_threads(blocks.back(), threads, 0.0);
  }
  std::uniform_real_distribution<double> shift(-3.0, 2.0);
  const std::vector<double> base = objective(f.lp);
  const int n = (int)base.size() - 1;
  for (int warm : {0, 1}) {
    std::vector<std::vector<double>> cost(blocks.size(), base);
    for (int t = 0; t < 4; t++) {
      SCOPED_TRACE("warm " + std::to_string(warm) + ", trial " +
                   std::to_string(t));
      const double d = t == 0 ? 0.0 : shift(rng);
      std::vector<double> x1(n + 1), obj(blocks.size());
      for (size_t b = 0; b < blocks.size(); b++) {
        for (int j = 1; j <= n; j++)
          if (!std::isinf(cost[b][j])) cost[b][j] = base[j] + d * (j % 3);
        path_block_set_descent(blocks[b], 50, 7, warm);
        std::vector<double> x(n + 1);
        ASSERT_EQ(1, path_block_descend(blocks[b], cost[b].data(), x.data(),
                                        &obj[b], HUGE_VAL));
        if (b == 0) x1 = x;
        EXPECT_EQ(x1, x) << kThreads[b] << " threads";
        EXPECT_EQ(obj[0], obj[b]) << kThreads[b] << " threads";
        path_block_ban(blocks[b], x.data(), cost[b].data());
      }
    }
  }
  for (path_block* pb : blocks) path_block_free(pb);
}

}  // namespace
