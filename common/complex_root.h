// Square root of a complex number on one fixed branch:
//   Re w >= 0, and Im w >= 0 when Re w = 0,
// so that the root of a negative real q (with either sign of a zero
// imaginary part) is +i sqrt(-q), and signed zeros in q never flip the
// branch.  Off the negative real axis this is the principal root.
#pragma once

#include <cmath>
#include <complex>

namespace qx {

inline std::complex<double> sqrtBranch(std::complex<double> q) {
  const std::complex<double> w = std::sqrt(q);
  if (w.real() == 0) return {0.0, std::fabs(w.imag())};
  return w;
}

}  // namespace qx
