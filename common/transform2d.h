// One in-place discrete Fourier transform of a lateral grid, owning its
// FFTW plan.
//
//   W(i, j) := sum_{p, q} W(p, q) exp(sign 2 pi i ((i-1)(p-1)/N1 + (j-1)(q-1)/N2))
//
// with sign -1 (forward) or +1 (backward), not normalised, on the array
// W(i, j), i = 1..N1 fastest, j = 1..N2, at W[(i-1) + (j-1)*N1].  A
// two-dimensional transform is planned as FFTW's (N2, N1); a
// one-dimensional one over the n contiguous points of the array.  Plans are
// made with FFTW_ESTIMATE, which leaves the array untouched, so a plan can
// be made before the data are filled.
//
// shifted() brackets the transform by the half-size shift SFTW (through a
// work copy of the same shape), so that the centre point N/2 + 1 of a grid
// or spectrum sits at the transform's origin while it runs.
#pragma once

#include <fftw3.h>

#include <complex>

#include "farray.h"

namespace qx {

class Transform2D {
 public:
  enum Sign { Forward = FFTW_FORWARD, Backward = FFTW_BACKWARD };

  Transform2D() = default;
  // Two-dimensional N1 x N2 transform in place on data.
  static Transform2D plan2d(std::complex<double>* data, int N1, int N2, Sign sign);
  // One-dimensional transform of n points in place on data.
  static Transform2D plan1d(std::complex<double>* data, int n, Sign sign);
  // One-dimensional transform of n points spaced `stride` elements apart,
  // in place on data (a line of a larger array).  shifted() is not
  // available on such a plan.
  static Transform2D plan1dStrided(std::complex<double>* data, int n, int stride, Sign sign);
  // On a whole array: two-dimensional when both extents exceed 1, else
  // one-dimensional over all its points.
  static Transform2D plan(FArray<std::complex<double>, 2>& data, Sign sign);

  Transform2D(Transform2D&& o) noexcept;
  Transform2D& operator=(Transform2D&& o) noexcept;
  Transform2D(const Transform2D&) = delete;
  Transform2D& operator=(const Transform2D&) = delete;
  ~Transform2D();

  bool valid() const { return plan_ != nullptr; }
  int n1() const { return n1_; }
  int n2() const { return n2_; }

  // The transform on the planned array.
  void execute();
  // The same transform on another array of the same shape and alignment.
  void execute(std::complex<double>* other);
  // SFTW, the transform, SFTW, on the planned array, with `work` as the
  // shift's work copy (at least n1 x n2 points).
  void shifted(std::complex<double>* work);
  void shifted(FArray<std::complex<double>, 2>& work) { shifted(work.data()); }

  void reset();

 private:
  fftw_plan plan_ = nullptr;
  std::complex<double>* data_ = nullptr;
  int n1_ = 0, n2_ = 0;
  int stride_ = 1;
};

}  // namespace qx
