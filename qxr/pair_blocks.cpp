// Test, solve and product of pair-block matrices.
#include "pair_blocks.h"

#include <cmath>
#include <cstddef>

#include "parallel.h"

namespace qxr {

namespace {
inline double cabs1(const cplx& z) { return std::fabs(z.real()) + std::fabs(z.imag()); }
}  // namespace

// A NaN off the pattern compares unequal to zero, so it also makes the result false.
bool isPairBlock(const cplx* A, int lda, int NH) {
  const int n = 2 * NH;
  bool pair = true;
#pragma omp parallel for schedule(static) reduction(&& : pair) if (qx::parallelWorth(static_cast<long long>(n) * n))
  for (int j = 0; j < n; ++j) {
    const cplx* col = A + static_cast<std::size_t>(j) * lda;
    // Columns h and NH + h belong to the same harmonic; with NH = 3, column 4 gives h = 1 and may
    // be nonzero only in rows 1 and 4.
    const int h = j % NH;
    for (int r = 0; r < n && pair; ++r) {
      if (r != h && r != NH + h && !(col[r] == cplx(0.0, 0.0))) pair = false;
    }
  }
  return pair;
}

// A is only read, and its entries outside the 2 x 2 blocks are ignored. On a nonzero return, G
// already holds solutions for the harmonics before i.
int solvePairBlocks(const cplx* A, int lda, int NH, cplx* G, int ldg, int ncols) {
  auto at = [lda](const cplx* m, int r, int c) { return m[static_cast<std::size_t>(c) * lda + r]; };
  for (int i = 0; i < NH; ++i) {
    const cplx a = at(A, i, i), b = at(A, i, NH + i), c = at(A, NH + i, i),
               d = at(A, NH + i, NH + i);
    if (a == cplx(0.0) && c == cplx(0.0)) return i + 1;
    // Taking the larger pivot keeps the multiplier l small; a tie keeps the rows in place.
    const bool swap = cabs1(c) > cabs1(a);
    const cplx p = swap ? c : a, q = swap ? d : b;    // pivot row
    const cplx r0 = swap ? a : c, s0 = swap ? b : d;  // other row
    const cplx l = r0 / p;
    const cplx u22 = s0 - l * q;
    // With NH = 3, a zero here for i = 1 returns 5.
    if (u22 == cplx(0.0)) return NH + i + 1;
    for (int j = 0; j < ncols; ++j) {
      cplx* col = G + static_cast<std::size_t>(j) * ldg;
      // The swap exchanges equations, not unknowns, so y1 and y2 go back unswapped.
      const cplx g1 = swap ? col[NH + i] : col[i];
      const cplx g2 = swap ? col[i] : col[NH + i];
      const cplx y2 = (g2 - l * g1) / u22;
      const cplx y1 = (g1 - q * y2) / p;
      col[i] = y1;
      col[NH + i] = y2;
    }
  }
  return 0;
}

void pairBlockProduct(const cplx* A, int lda, int NH, const cplx* X, int ldx, cplx* C, int ldc) {
  const int n = 2 * NH;
  auto at = [lda](const cplx* m, int r, int c) { return m[static_cast<std::size_t>(c) * lda + r]; };
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(n) * n))
  for (int j = 0; j < n; ++j) {
    const cplx* x = X + static_cast<std::size_t>(j) * ldx;
    cplx* c = C + static_cast<std::size_t>(j) * ldc;
    for (int i = 0; i < NH; ++i) {
      // Both values are copied before either row is written, so C may be X itself when ldc equals
      // ldx.
      const cplx x1 = x[i], x2 = x[NH + i];
      c[i] = at(A, i, i) * x1 + at(A, i, NH + i) * x2;
      c[NH + i] = at(A, NH + i, i) * x1 + at(A, NH + i, NH + i) * x2;
    }
  }
}

}  // namespace qxr
