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
// or spectrum sits at the transform's origin while it runs.  A
// one-dimensional plan shifts its n points as one axis, which on an
// N1 x 1 or 1 x N2 array is the same move as SFTW of the array.
//
// A Transform2D owns its plan alone: moving hands the plan over and leaves
// the source without one; the plan is destroyed once, by its last owner
// (or by reset()).  Executing without a plan throws std::logic_error.
// FFTW itself stays behind this class: its header is included only by
// transform2d.cpp.
#pragma once

#include <complex>

#include "farray.h"

struct fftw_plan_s;

namespace qx {

class Transform2D {
 public:
  // The sign of the exponent (FFTW's FFTW_FORWARD and FFTW_BACKWARD).
  enum Sign { Forward = -1, Backward = +1 };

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
  // The same with an array as work copy; throws std::invalid_argument when
  // it holds fewer than n1 x n2 points.
  void shifted(FArray<std::complex<double>, 2>& work);

  // Destroys the plan (if any); the object is then without a plan.
  void reset();

 private:
  void require() const;

  fftw_plan_s* plan_ = nullptr;
  std::complex<double>* data_ = nullptr;
  int n1_ = 0, n2_ = 0;
  int stride_ = 1;
};

}  // namespace qx
