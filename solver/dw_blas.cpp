/*
 * Plain loops over the caller's arrays with no state kept between calls: two return a sum, the
 * others write through their last argument.
 */
#include "dw_blas.h"

void dw_daxpy(const int len, const double alpha, const double* x, double* y) {
  for (int i = 0; i < len; i++) y[i] += alpha * x[i];
}

double dw_ddot(const int len, const double* x, const double* y) {
  double sum = 0.0;
  for (int i = 0; i < len; i++) sum += x[i] * y[i];
  return sum;
}

double dw_ddoti(const int nz, const double* x, const int* ind_x,
                const double* y) {
  double sum = 0.0;
  // x is packed and only y is looked up: ind_x = {4, 0} gives x[0] * y[4] + x[1] * y[0].
  for (int i = 0; i < nz; i++) sum += x[i] * y[ind_x[i]];
  return sum;
}

void dw_dcopy(const int len, const double* x, double* y) {
  for (int i = 0; i < len; i++) y[i] = x[i];
}

void dw_dcoogemv(const int m, const int k, const double* val, const int* indx,
                 const int* jndx, const int nnz, const double* b, double* c) {
  (void)k;
  // Clearing first gives rows without entries their 0; b must not overlap c, or its values would
  // be lost here.
  for (int i = 0; i < m; i++) c[i] = 0.0;
  // Entries may come in any order, and repeated positions add up: 2 and 3 at one place act as 5.
  for (int i = 0; i < nnz; i++) c[indx[i]] += val[i] * b[jndx[i]];
}
