// Reference-interface LAPACK and BLAS routines used by the solvers (the
// layer solver of qxr, the reference solvers of the tests).
//
// Double complex, column-major, every argument by address, Fortran
// integers as int (LP64 OpenBLAS).  Character arguments carry their hidden
// length arguments (size_t, one per character argument, appended after
// the visible arguments) as gfortran-built libraries expect them.
#pragma once

#include <complex>
#include <cstddef>

extern "C" {

// Solves A X = B by LU with partial pivoting; A (n x n, lda) is replaced by
// its factors, B (n x nrhs, ldb) by X.  info > 0: U(info, info) is zero.
void zgesv_(const int* n, const int* nrhs, std::complex<double>* a, const int* lda, int* ipiv,
            std::complex<double>* b, const int* ldb, int* info);

// Eigenvalues w and (with jobvr = 'V') right eigenvectors vr of a general
// matrix A (destroyed); left vectors not computed with jobvl = 'N'.
// lwork = -1 asks for the optimal work size in work(1).
void zgeev_(const char* jobvl, const char* jobvr, const int* n, std::complex<double>* a,
            const int* lda, std::complex<double>* w, std::complex<double>* vl, const int* ldvl,
            std::complex<double>* vr, const int* ldvr, std::complex<double>* work, const int* lwork,
            double* rwork, int* info, std::size_t len_jobvl, std::size_t len_jobvr);

// C := alpha op(A) op(B) + beta C.
void zgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const std::complex<double>* alpha, const std::complex<double>* a, const int* lda,
            const std::complex<double>* b, const int* ldb, const std::complex<double>* beta,
            std::complex<double>* c, const int* ldc, std::size_t len_transa,
            std::size_t len_transb);
}

namespace qxr {

// C (m x n, ldc) := A (m x k, lda) B (k x n, ldb), no transposition.
inline void gemmNN(int m, int n, int k, const std::complex<double>* a, int lda,
                   const std::complex<double>* b, int ldb, std::complex<double>* c, int ldc) {
  const std::complex<double> one(1.0, 0.0), zero(0.0, 0.0);
  zgemm_("N", "N", &m, &n, &k, &one, a, &lda, b, &ldb, &zero, c, &ldc, 1, 1);
}

// A X = B in place; returns LAPACK's info (0 = solved).
inline int gesv(int n, int nrhs, std::complex<double>* a, int lda, int* ipiv,
                std::complex<double>* b, int ldb) {
  int info = 0;
  zgesv_(&n, &nrhs, a, &lda, ipiv, b, &ldb, &info);
  return info;
}

}  // namespace qxr
