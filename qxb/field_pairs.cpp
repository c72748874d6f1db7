// Packing, unpacking and power of field pairs; see field_pairs.h.
#include "field_pairs.h"

#include <cmath>
#include <vector>

#include "parallel.h"

namespace qxb {

// Copies between separate real and imaginary arrays and the complex transform array, and sums the
// power of a pair. The copies take their extents from W and the sum from RE, then all of them walk
// raw memory with one flat index, so the arrays of a call must share the same shape. Only the copy
// out of W scales.
void EXCG(const qx::FArray<double, 2>& RE, const qx::FArray<double, 2>& IM,
          qx::FArray<std::complex<double>, 2>& W) {
  const long NX = W.extent(1), NY = W.extent(2);
  const double* re = RE.data();
  const double* im = IM.data();
  std::complex<double>* w = W.data();
#pragma omp parallel for schedule(static) if (qx::parallelWorth(NX * NY))
  for (long j = 0; j < NY; ++j)
    for (long i = 0; i < NX; ++i)
      w[j * NX + i] = std::complex<double>(re[j * NX + i], im[j * NX + i]);
}

void unpackScaled(const qx::FArray<std::complex<double>, 2>& W, qx::FArray<double, 2>& RE,
                  qx::FArray<double, 2>& IM) {
  const long NX = W.extent(1), NY = W.extent(2);
  // An unscaled transform pair multiplies a 4 x 4 field by 16; r = 1/4 applied once each way
  // cancels it.
  const double r = 1 / std::sqrt(static_cast<double>(NX * NY));
  const std::complex<double>* w = W.data();
  double* re = RE.data();
  double* im = IM.data();
#pragma omp parallel for schedule(static) if (qx::parallelWorth(NX * NY))
  for (long j = 0; j < NY; ++j)
    for (long i = 0; i < NX; ++i) {
      re[j * NX + i] = w[j * NX + i].real() * r;
      im[j * NX + i] = w[j * NX + i].imag() * r;
    }
}

double pairPower(const qx::FArray<double, 2>& RE, const qx::FArray<double, 2>& IM) {
  const long NX = RE.extent(1), NY = RE.extent(2);
  // One slot per row keeps the threads apart; an OpenMP sum reduction would combine partial sums
  // in an unspecified order and could change the last digits.
  std::vector<double> rows(static_cast<std::size_t>(NY), 0.0);
  const double* re = RE.data();
  const double* im = IM.data();
#pragma omp parallel for schedule(static) if (qx::parallelWorth(NX * NY))
  for (long j = 0; j < NY; ++j) {
    double p = 0;
    for (long i = 0; i < NX; ++i)
      p += re[j * NX + i] * re[j * NX + i] + im[j * NX + i] * im[j * NX + i];
    rows[static_cast<std::size_t>(j)] = p;
  }
  double p = 0;
  for (double r : rows) p += r;
  return p;
}

}  // namespace qxb
