// The worker's offer and the hand-over protocol between workers and master,
// run in-process with stand-in workers.
#include "dw_subprob.h"

#include <glpk.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <set>
#include <vector>

#include "dw_support.h"

namespace {

// The linking block of a 3-column subproblem over 3 linking rows:
// column 1 has 1.0 in row 1 and 2.0 in row 3, column 2 has -1.0 in row 2,
// column 3 has no linking coefficient.
class PrepareColumn : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.rows = 3;
    d_.rows_plus = 4;
    D = &d_;
    data_.num_cols = 3;
    data_.num_cols_plus = 4;
    data_.D_vals = vals_;
    data_.D_row_coords = rows_;
    data_.D_col_coords = cols_;
    data_.D_nnz = 3;
    data_.c = costs_;
    data_.ind = ind_;
    data_.val = val_;
  }
  void TearDown() override { D = nullptr; }

  D_matrix d_ = {};
  subprob_struct data_ = {};
  double vals_[3] = {1.0, 2.0, -1.0};
  int rows_[3] = {0, 2, 1};
  int cols_[3] = {0, 0, 1};
  double costs_[4] = {0, 2.0, 3.0, 5.0};
  int ind_[8] = {};
  double val_[8] = {};
  double y_[3] = {};
};

TEST_F(PrepareColumn, OffersTheLinkingActivityAndTheCost) {
  double x[4] = {0, 1.0, 1.0, 0.0};
  prepare_column(x, y_, &data_);
  ASSERT_EQ(3, data_.len);
  EXPECT_EQ(1, ind_[1]);
  EXPECT_EQ(2, ind_[2]);
  EXPECT_EQ(3, ind_[3]);
  EXPECT_DOUBLE_EQ(1.0, val_[1]);
  EXPECT_DOUBLE_EQ(-1.0, val_[2]);
  EXPECT_DOUBLE_EQ(2.0, val_[3]);
  EXPECT_DOUBLE_EQ(5.0, data_.new_obj_coeff);  // 2 + 3
}

TEST_F(PrepareColumn, LeavesOutRowsWithoutActivity) {
  double x[4] = {0, 0.0, 0.5, 1.0};
  prepare_column(x, y_, &data_);
  ASSERT_EQ(1, data_.len);  // only row 2 has activity
  EXPECT_EQ(2, ind_[1]);
  EXPECT_DOUBLE_EQ(-0.5, val_[1]);
  EXPECT_DOUBLE_EQ(6.5, data_.new_obj_coeff);

  double none[4] = {0, 0.0, 0.0, 1.0};  // no linking activity at all
  prepare_column(none, y_, &data_);
  EXPECT_EQ(0, data_.len);
  EXPECT_DOUBLE_EQ(5.0, data_.new_obj_coeff);
}

TEST_F(PrepareColumn, KeepsANotANumberEntry) {
  double x[4] = {0, NAN, 0.0, 0.0};
  prepare_column(x, y_, &data_);
  ASSERT_EQ(2, data_.len);  // rows 1 and 3; NaN is not 0
  EXPECT_TRUE(std::isnan(val_[1]));
  EXPECT_EQ(3, ind_[2]);
}

// Stand-in workers that follow the protocol without GLPK: each offer
// records, in len, the iteration the worker priced it for.
void* standInWorker(void* arg) {
  subprob_struct* data = static_cast<subprob_struct*>(arg);
  for (;;) {
    pthread_mutex_lock(&sub_data_mutex[data->my_id]);
    data->len = data->local_iteration;
    pthread_mutex_unlock(&sub_data_mutex[data->my_id]);
    if (signal_availability(data)) break;
  }
  return nullptr;
}

// Every iteration the master is handed exactly one offer of every worker,
// priced after the previous release; the stop sequence ends them all.
TEST(Protocol, ServesEveryWorkerOncePerIterationAndStops) {
  const int n = 5, iterations = 40;
  faux_globals fg = {};
  fg.num_clients = n;
  init_signals(&fg);
  init_pthread_data(&fg);
  D_matrix d = {};
  d.rows = 1;
  d.rows_plus = 2;
  D = &d;
  master_lp = glp_create_prob();  // duals of an unsolved problem are 0
  glp_add_rows(master_lp, 1 + n);
  double duals[2] = {};
  master_data md = {};
  md.rows = 1;
  md.row_duals = duals;
  std::vector<subprob_struct> sub(n);
  std::vector<pthread_t> threads(n);
  for (int i = 0; i < n; i++) {
    sub[i] = subprob_struct{};
    sub[i].my_id = i;
    sub[i].command = 3;
    sub[i].globals = &fg;
    pthread_create(&threads[i], nullptr, standInWorker, &sub[i]);
  }
  for (int t = 0; t < iterations; t++) {
    std::set<int> served;
    for (int k = 0; k < n; k++) {
      int index = next_offer(&fg);
      ASSERT_GE(index, 0);
      served.insert(index);
      pthread_mutex_lock(&sub_data_mutex[index]);
      EXPECT_EQ(t, sub[index].len) << "worker " << index;
      pthread_mutex_unlock(&sub_data_mutex[index]);
    }
    EXPECT_EQ(static_cast<size_t>(n), served.size()) << "iteration " << t;
    publish_and_release(sub.data(), &fg, &md);
  }
  stop_workers(sub.data(), n);
  for (int i = 0; i < n; i++) {
    pthread_join(threads[i], nullptr);
    // A worker that sees the stop on waking from the last release leaves
    // at once; one that is slower to look posts one more offer first.
    EXPECT_GE(sub[i].local_iteration, iterations);
    EXPECT_LE(sub[i].local_iteration, iterations + 1);
    EXPECT_EQ(0.0, sub[i].r);
  }
  EXPECT_EQ(iterations + 1, signals->current_iteration);
  glp_delete_prob(master_lp);
  master_lp = nullptr;
  D = nullptr;
  release_globals(&fg, nullptr);
}

}  // namespace
