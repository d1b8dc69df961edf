#include "dw_blas.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DwBlas, DaxpyAddsScaledVectorAndLeavesTheRest) {
  const double x[4] = {1.0, -2.0, 0.5, 100.0};
  double y[4] = {10.0, 10.0, 10.0, 7.0};
  dw_daxpy(3, -2.0, x, y);
  EXPECT_DOUBLE_EQ(8.0, y[0]);
  EXPECT_DOUBLE_EQ(14.0, y[1]);
  EXPECT_DOUBLE_EQ(9.0, y[2]);
  EXPECT_DOUBLE_EQ(7.0, y[3]);  // beyond len: untouched
}

TEST(DwBlas, DotProducts) {
  const double x[3] = {1.0, 2.0, 3.0};
  const double y[5] = {4.0, -5.0, 6.0, 0.25, 8.0};
  EXPECT_DOUBLE_EQ(12.0, dw_ddot(3, x, y));  // 4 - 10 + 18
  EXPECT_DOUBLE_EQ(-6.0, dw_ddot(2, x, y));
  const int ind[3] = {4, 0, 3};
  EXPECT_DOUBLE_EQ(8.0 + 8.0 + 0.75, dw_ddoti(3, x, ind, y));
  // One past the start: entries 1..n of a 1-based vector.
  EXPECT_DOUBLE_EQ(-5.0 * 2.0 + 6.0 * 3.0, dw_ddot(2, x + 1, y + 1));
}

TEST(DwBlas, NonPositiveLengthsDoNothing) {
  const double x[2] = {NAN, NAN};
  const int ind[2] = {0, 1};
  double y[2] = {1.0, 2.0};
  for (int len : {0, -1, -100}) {
    SCOPED_TRACE(len);
    EXPECT_EQ(0.0, dw_ddot(len, x, y));
    EXPECT_EQ(0.0, dw_ddoti(len, x, ind, y));
    dw_daxpy(len, 3.0, x, y);
    dw_dcopy(len, x, y);
    dw_dcoogemv(len, 0, x, ind, ind, 0, x, y);
    EXPECT_EQ(1.0, y[0]);
    EXPECT_EQ(2.0, y[1]);
  }
}

TEST(DwBlas, CopyCopiesExactlyLenEntries) {
  const double x[3] = {1.5, -0.0, 3.25};
  double y[4] = {9.0, 9.0, 9.0, 9.0};
  dw_dcopy(3, x, y);
  EXPECT_EQ(1.5, y[0]);
  EXPECT_TRUE(std::signbit(y[1]));
  EXPECT_EQ(3.25, y[2]);
  EXPECT_EQ(9.0, y[3]);
}

// The 3x2 matrix [[1 0] [2 -1] [0 4]] in coordinate form, with a repeated
// entry (row 1 column 0 given as 1.5 + 0.5) to check accumulation.
TEST(DwBlas, CoordinateMatrixTimesVectorAndTranspose) {
  const double val[5] = {1.0, 1.5, 0.5, -1.0, 4.0};
  const int row[5] = {0, 1, 1, 1, 2};
  const int col[5] = {0, 0, 0, 1, 1};
  const double b[2] = {3.0, 5.0};
  double c[4] = {99.0, 99.0, 99.0, 99.0};
  dw_dcoogemv(3, 2, val, row, col, 5, b, c);
  EXPECT_DOUBLE_EQ(3.0, c[0]);
  EXPECT_DOUBLE_EQ(1.0, c[1]);  // 2*3 - 5
  EXPECT_DOUBLE_EQ(20.0, c[2]);
  EXPECT_EQ(99.0, c[3]);  // beyond m: untouched

  // Swapping the index arrays multiplies by the transpose, as pricing does.
  const double pi[3] = {1.0, 2.0, -1.0};
  double t[2] = {99.0, 99.0};
  dw_dcoogemv(2, 3, val, col, row, 5, pi, t);
  EXPECT_DOUBLE_EQ(5.0, t[0]);   // 1*1 + 2*2
  EXPECT_DOUBLE_EQ(-6.0, t[1]);  // -1*2 + 4*(-1)
}
