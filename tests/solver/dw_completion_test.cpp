// The completion of a fractional master answer over plain columns: which
// column each block gets, in which order, when there is none, and the
// exchanges that lower the objective afterwards; and the repair of a
// fractional answer over the blocks' own variables, round by round.
#include "dw_completion.h"

#include <glpk.h>
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

namespace {

const double kNone = HUGE_VAL;

// A column of block b with weight w, cost c and entries {row, value}.
completion_column Col(int b, double w, double c,
                      std::vector<std::pair<int, double>> entries) {
  completion_column col;
  col.block = b;
  col.weight = w;
  col.cost = c;
  for (const auto& e : entries) {
    col.rows.push_back(e.first);
    col.values.push_back(e.second);
  }
  return col;
}

// Rows lo <= activity <= up; kNone stands for a missing bound on either side.
completion_rows Rows(std::vector<std::pair<double, double>> bounds) {
  completion_rows rows;
  for (const auto& b : bounds) {
    rows.lo.push_back(b.first == kNone ? -HUGE_VAL : b.first);
    rows.up.push_back(b.second);
  }
  return rows;
}

struct GreedyCase {
  const char* name;
  std::vector<completion_column> columns;
  int blocks;
  completion_rows rows;
  completion_order order;
  std::vector<int> expected;  // empty: no completion
};

void PrintTo(const GreedyCase& c, std::ostream* os) { *os << c.name; }

// Two persons who both want detection row 0 (<= 1) and have the empty
// path (no entries) to fall back on; person 1's path is the cheaper one.
std::vector<completion_column> TwoPersons() {
  return {Col(0, 0.5, 0, {}), Col(0, 0.5, -2, {{0, 1}}), Col(1, 0.5, 0, {}),
          Col(1, 0.5, -3, {{0, 1}})};
}

const GreedyCase kGreedy[] = {
    // Blocks by cost: person 1 (cost -3) goes first and takes the row.
    {"cheapest_first",
     TwoPersons(),
     2,
     Rows({{kNone, 1}}),
     DW_ORDER_BY_COST,
     {0, 3}},
    // Blocks by weight: equal weights keep block order, person 0 first.
    {"heaviest_first",
     TwoPersons(),
     2,
     Rows({{kNone, 1}}),
     DW_ORDER_BY_WEIGHT,
     {1, 2}},
    // A heavier weight moves person 1 ahead of person 0.
    {"heavier_weight_first",
     {Col(0, 0.5, 0, {}), Col(0, 0.5, -2, {{0, 1}}), Col(1, 0.1, 0, {}),
      Col(1, 0.9, -1, {{0, 1}})},
     2,
     Rows({{kNone, 1}}),
     DW_ORDER_BY_WEIGHT,
     {0, 3}},
    // Room for both: every block its cheapest column.
    {"room_for_both",
     TwoPersons(),
     2,
     Rows({{kNone, 2}}),
     DW_ORDER_BY_COST,
     {1, 3}},
    // Without an empty column the second block has nothing that fits.
    {"no_fallback",
     {Col(0, 1, -2, {{0, 1}}), Col(1, 1, -3, {{0, 1}})},
     2,
     Rows({{kNone, 1}}),
     DW_ORDER_BY_COST,
     {}},
    // 2 x = 1: both columns of the one block miss the equation by 1.
    {"equation_out_of_reach",
     {Col(0, 0.5, -1, {{0, 2}}), Col(0, 0.5, 0, {})},
     1,
     Rows({{1, 1}}),
     DW_ORDER_BY_WEIGHT,
     {}},
    // "At least one": block 0's column would meet the row, but the empty
    // columns come first by cost and do not make its violation larger, so
    // the greedy takes them and finds the row short at the end; such an
    // answer stays fractional.
    {"lower_bound_left_short",
     {Col(0, 1, 0, {}), Col(0, 0, 1, {{0, 1}}), Col(1, 1, 0, {}),
      Col(1, 0, 2, {{0, 1}})},
     2,
     Rows({{1, kNone}}),
     DW_ORDER_BY_COST,
     {}},
    // The only columns of block 1 reach the lower bound; block 0 is free.
    {"lower_bound_met_later",
     {Col(0, 1, 0, {}), Col(1, 1, 2, {{0, 1}}), Col(1, 0, 3, {{0, 2}})},
     2,
     Rows({{1, kNone}}),
     DW_ORDER_BY_COST,
     {0, 1}},
    // A negative entry frees room in a row for a later block.
    {"negative_entry_makes_room",
     {Col(0, 1, -1, {{0, -1}}), Col(0, 0, 0, {}), Col(1, 1, -1, {{0, 1}}),
      Col(1, 0, 0, {})},
     2,
     Rows({{kNone, 0}}),
     DW_ORDER_BY_COST,
     {0, 2}},
    // A block without any column cannot be completed.
    {"block_without_columns",
     {Col(0, 1, 0, {})},
     2,
     Rows({}),
     DW_ORDER_BY_COST,
     {}},
};

class Greedy : public ::testing::TestWithParam<GreedyCase> {};

TEST_P(Greedy, ChoosesOneFittingColumnPerBlock) {
  const GreedyCase& c = GetParam();
  const std::vector<int> chosen =
      complete_greedily(c.columns, c.blocks, c.rows, c.order);
  EXPECT_EQ(c.expected, chosen);
  if (!chosen.empty()) {
    EXPECT_EQ(0.0, completion_violation(c.columns, c.rows, chosen));
    for (int s = 0; s < c.blocks; s++)
      EXPECT_EQ(s, c.columns[chosen[s]].block) << "block " << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Completion, Greedy, ::testing::ValuesIn(kGreedy),
                         [](const ::testing::TestParamInfo<GreedyCase>& info) {
                           return std::string(info.param.name);
                         });

// The violation is the largest distance of an activity from its bounds.
TEST(Completion, ViolationIsTheWorstRow) {
  const std::vector<completion_column> columns = {
      Col(0, 1, 0, {{0, 3}, {1, 1}}), Col(1, 1, 0, {{1, 1}, {2, -2}})};
  const completion_rows rows = Rows({{kNone, 1}, {2, 2}, {-1, kNone}});
  EXPECT_DOUBLE_EQ(2.0, completion_violation(columns, rows, {0, 1}));
  EXPECT_DOUBLE_EQ(1.0, completion_violation(columns, rows, {1}));
  EXPECT_DOUBLE_EQ(
      0.0, completion_violation(
               columns, Rows({{kNone, 3}, {1, 2}, {-2, kNone}}), {0, 1}));
}

// With a negative entry a later block can make room that an earlier block
// could not use when it chose: the exchange takes the cheaper column then,
// and only while every row still holds.
TEST(Completion, ExchangesForCheaperColumnsThatStillFit) {
  // Row 0 <= 0. Block 0 chooses first: its cheap column (entry +1) does not
  // fit until block 1's column (entry -1) is in.
  const std::vector<completion_column> columns = {
      Col(0, 1, 0, {}), Col(0, 0, -5, {{0, 1}}), Col(1, 1, -1, {{0, -1}}),
      Col(1, 0, 0, {})};
  const completion_rows rows = Rows({{kNone, 0}});
  std::vector<int> chosen =
      complete_greedily(columns, 2, rows, DW_ORDER_BY_WEIGHT);
  ASSERT_EQ((std::vector<int>{0, 2}), chosen);
  EXPECT_EQ(1, improve_completion(columns, rows, &chosen));
  EXPECT_EQ((std::vector<int>{1, 2}), chosen);
  EXPECT_EQ(0.0, completion_violation(columns, rows, chosen));
  // Nothing cheaper fits any more.
  EXPECT_EQ(0, improve_completion(columns, rows, &chosen));
  // Where the room is not there, nothing is exchanged.
  const completion_rows tight = Rows({{kNone, -1}});
  std::vector<int> kept = {0, 2};
  EXPECT_EQ(0, improve_completion(columns, tight, &kept));
  EXPECT_EQ((std::vector<int>{0, 2}), kept);
}

// ---------------------------------------------------------------------
// The repair over the blocks' own variables

// Three agents (blocks) and three jobs: column a * 3 + j + 1 is x(a, j),
// binary; rows 1..3 the linking rows (job j goes to exactly one agent),
// rows 4..6 the agents' capacities, weights w[a][j] <= cap[a].
struct ThreeAgents {
  double cost[3][3];
  double weight[3][3];
  double cap[3];
};

glp_prob* BuildThreeAgents(const ThreeAgents& p) {
  glp_prob* lp = glp_create_prob();
  glp_add_cols(lp, 9);
  for (int a = 0; a < 3; a++)
    for (int j = 0; j < 3; j++) {
      const int col = a * 3 + j + 1;
      glp_set_col_bnds(lp, col, GLP_DB, 0.0, 1.0);
      glp_set_col_kind(lp, col, GLP_IV);
      glp_set_obj_coef(lp, col, p.cost[a][j]);
    }
  glp_add_rows(lp, 6);
  for (int j = 0; j < 3; j++) {
    int ind[4] = {0, j + 1, 3 + j + 1, 6 + j + 1};
    double val[4] = {0, 1, 1, 1};
    glp_set_row_bnds(lp, j + 1, GLP_FX, 1.0, 1.0);
    glp_set_mat_row(lp, j + 1, 3, ind, val);
  }
  for (int a = 0; a < 3; a++) {
    int ind[4] = {0, a * 3 + 1, a * 3 + 2, a * 3 + 3};
    double val[4] = {0, p.weight[a][0], p.weight[a][1], p.weight[a][2]};
    glp_set_row_bnds(lp, 4 + a, GLP_UP, 0.0, p.cap[a]);
    glp_set_mat_row(lp, 4 + a, 3, ind, val);
  }
  return lp;
}

// The guide of every case: job 0 with agent 0, job 1 with agent 1, job 2
// split between agents 0 and 1; agent 2 takes nothing.
std::vector<double> SplitGuide() {
  std::vector<double> guide(10, 0.0);
  guide[0 * 3 + 0 + 1] = 1.0;
  guide[1 * 3 + 1 + 1] = 1.0;
  guide[0 * 3 + 2 + 1] = 0.5;
  guide[1 * 3 + 2 + 1] = 0.5;
  return guide;
}

// The agent of each job in x, -1 when none or more than one takes it.
std::vector<int> AgentsOf(const std::vector<double>& x) {
  std::vector<int> agent(3, -1);
  for (int j = 0; j < 3; j++) {
    int count = 0;
    for (int a = 0; a < 3; a++)
      if (x[a * 3 + j + 1] > 0.5) {
        agent[j] = a;
        count++;
      }
    if (count != 1) agent[j] = -1;
  }
  return agent;
}

TEST(Repair, WidensTheNeighbourhoodOnlyAsFarAsNeeded) {
  const struct {
    const char* name;
    ThreeAgents problem;
    repair_round round;       // the round that finds the answer
    std::vector<int> agents;  // of jobs 0, 1, 2; empty: no answer
    double objective;
  } kCases[] = {
      // Agent 0 has room for job 2 beside job 0: the integral values fixed
      // suffice, and job 2 goes to the cheaper of its two agents.
      {"fixed_fit",
       {{{1, 1, 1}, {1, 1, 3}, {1, 1, 1}},
        {{1, 1, 1}, {1, 1, 1}, {1, 5, 1}},
        {2, 1, 1}},
       DW_REPAIR_INTEGRAL,
       {0, 1, 0},
       3},
      // Agents 0 and 1 are full: job 2 goes to agent 2, whose zero in the
      // guide only the second round frees.
      {"row_freed",
       {{{1, 1, 1}, {1, 1, 1}, {1, 1, 4}},
        {{1, 1, 1}, {1, 1, 1}, {1, 5, 1}},
        {1, 1, 1}},
       DW_REPAIR_ROWS,
       {0, 1, 2},
       6},
      // Agent 2 cannot take job 2 either: job 0 must leave agent 0 for
      // agent 2, which only the round with nothing fixed allows.
      {"all_freed",
       {{{1, 1, 1}, {1, 1, 3}, {2, 1, 1}},
        {{1, 1, 1}, {1, 1, 1}, {1, 5, 5}},
        {1, 1, 1}},
       DW_REPAIR_FREE,
       {2, 1, 0},
       4},
      // No agent has room: no round has an answer.
      {"none",
       {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        {1, 1, 0}},
       DW_REPAIR_NONE,
       {},
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    glp_prob* lp = BuildThreeAgents(c.problem);
    std::vector<double> x;
    double objective = NAN;
    EXPECT_EQ(c.round,
              repair_by_fixing(lp, 3, SplitGuide(), 10.0, &x, &objective));
    if (c.round != DW_REPAIR_NONE) {
      EXPECT_EQ(c.agents, AgentsOf(x));
      EXPECT_DOUBLE_EQ(c.objective, objective);
    }
    // The fixings are undone: every column is binary again.
    for (int col = 1; col <= 9; col++) {
      EXPECT_EQ(GLP_DB, glp_get_col_type(lp, col)) << col;
      EXPECT_EQ(0.0, glp_get_col_lb(lp, col)) << col;
      EXPECT_EQ(1.0, glp_get_col_ub(lp, col)) << col;
    }
    glp_delete_prob(lp);
  }
  glp_free_env();
}

// No time, no search: the repair that is given none finds nothing.
TEST(Repair, GivenNoTimeFindsNothing) {
  const ThreeAgents p = {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
                         {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
                         {2, 1, 1}};
  glp_prob* lp = BuildThreeAgents(p);
  std::vector<double> x;
  double objective = NAN;
  EXPECT_EQ(DW_REPAIR_NONE,
            repair_by_fixing(lp, 3, SplitGuide(), 0.0, &x, &objective));
  glp_delete_prob(lp);
  glp_free_env();
}

// The search near an answer goes through pairs of blocks only: an
// exchange of jobs between two agents is found, one that needs all three
// agents at once is not. Each agent has room for one job; the answer it
// starts from gives agent a job a.
TEST(Repair, ImprovesAnAnswerTwoBlocksAtATime) {
  const struct {
    const char* name;
    double cost[3][3];
    int improved;
    std::vector<int> agents;  // of jobs 0, 1, 2 at the end
    double objective;
  } kCases[] = {
      // Agents 0 and 1 gain by exchanging their jobs.
      {"exchange", {{5, 1, 9}, {1, 5, 9}, {9, 9, 5}}, 1, {1, 0, 2}, 7},
      // Only the cycle 0 -> job 1, 1 -> job 2, 2 -> job 0 gains (cost 3);
      // every exchange of two costs as much as the start or more.
      {"cycle_only", {{5, 1, 9}, {9, 5, 1}, {1, 9, 5}}, 0, {0, 1, 2}, 15},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ThreeAgents p = {{}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {1, 1, 1}};
    for (int a = 0; a < 3; a++)
      for (int j = 0; j < 3; j++) p.cost[a][j] = c.cost[a][j];
    glp_prob* lp = BuildThreeAgents(p);
    std::vector<int> block_of(10, -1);
    std::vector<double> answer(10, 0.0);
    for (int a = 0; a < 3; a++) {
      for (int j = 0; j < 3; j++) block_of[a * 3 + j + 1] = a;
      answer[a * 3 + a + 1] = 1.0;
    }
    double objective = 15;
    EXPECT_EQ(c.improved,
              improve_by_pairs(lp, block_of, 3, 10.0, &answer, &objective));
    EXPECT_EQ(c.agents, AgentsOf(answer));
    EXPECT_DOUBLE_EQ(c.objective, objective);
    for (int col = 1; col <= 9; col++) {
      EXPECT_EQ(GLP_DB, glp_get_col_type(lp, col)) << col;
      EXPECT_EQ(1.0, glp_get_col_ub(lp, col)) << col;
    }
    glp_delete_prob(lp);
  }
  glp_free_env();
}

}  // namespace
