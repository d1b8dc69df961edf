/* Small dense and sparse vector kernels of the pricing step. Every index is
 * 0-based as passed: to work on entries 1..n of a 1-based vector, pass a
 * pointer one past its start. A length of 0 or less does nothing. */
#ifndef SOLVER_DW_BLAS_H
#define SOLVER_DW_BLAS_H

/// y[i] += alpha * x[i] for i = 0..len-1.
void dw_daxpy(const int len, const double alpha, const double* x, double* y);
/// Returns the sum of x[i] * y[i] over i = 0..len-1; 0 when len <= 0.
double dw_ddot(const int len, const double* x, const double* y);
/// Sparse by dense: returns the sum of x[i] * y[ind_x[i]] over i = 0..nz-1.
double dw_ddoti(const int nz, const double* x, const int* ind_x,
                const double* y);
/// y[i] = x[i] for i = 0..len-1.
void dw_dcopy(const int len, const double* x, double* y);
/// Coordinate-format matrix times vector: c[0..m-1] = 0, then
/// c[indx[i]] += val[i] * b[jndx[i]] for i = 0..nnz-1. k is not used.
void dw_dcoogemv(const int m, const int k, const double* val, const int* indx,
                 const int* jndx, const int nnz, const double* b, double* c);

#endif /* SOLVER_DW_BLAS_H */
