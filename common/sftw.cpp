// Half-size cyclic shift; see sftw.h.  The work copy is made first, then
// four block copies from S into W, each a parallel loop over its source
// rows; the four target blocks are disjoint and read only S.
#include "sftw.h"
#include "parallel.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace qx {

namespace {

using cplx = std::complex<double>;

// Copies S(i1..i2, j1..j2) to W(i + di, j + dj), 1-based indices.
void copyBlock(cplx* W, const cplx* S, long N1, long i1, long i2, long j1, long j2, long di,
               long dj) {
  if (i1 > i2) return;
  const long len = i2 - i1 + 1;
#pragma omp parallel for schedule(static) if (parallelWorth(len * (j2 - j1 + 1)))
  for (long j = j1; j <= j2; ++j) {
    const cplx* src = S + (i1 - 1) + (j - 1) * N1;
    cplx* dst = W + (i1 + di - 1) + (j + dj - 1) * N1;
    std::copy(src, src + len, dst);
  }
}

}  // namespace

void SFTW(cplx* W, cplx* S, int N1, int N2) {
  if (N1 < 1 || N2 < 1) return;
  const long n1 = N1, n2 = N2;
  const long h1 = n1 / 2, h2 = n2 / 2;
#pragma omp parallel for schedule(static) if (parallelWorth(n1 * n2))
  for (long j = 0; j < n2; ++j) std::copy(W + j * n1, W + (j + 1) * n1, S + j * n1);
  copyBlock(W, S, n1, 1, h1, 1, h2, n1 - h1, n2 - h2);
  copyBlock(W, S, n1, h1 + 1, n1, 1, h2, -h1, n2 - h2);
  copyBlock(W, S, n1, h1 + 1, n1, h2 + 1, n2, -h1, -h2);
  copyBlock(W, S, n1, 1, h1, h2 + 1, n2, n1 - h1, -h2);
}

void SFTW(FArray<cplx, 2>& W, FArray<cplx, 2>& S) {
  if (W.extent(1) != S.extent(1) || W.extent(2) != S.extent(2))
    throw std::invalid_argument("SFTW: work copy and array differ in shape");
  if (W.empty()) return;
  SFTW(W.data(), S.data(), static_cast<int>(W.extent(1)), static_cast<int>(W.extent(2)));
}

}  // namespace qx
