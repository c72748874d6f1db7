// In-place transforms of the lateral grids; see transform2d.h.
#include "transform2d.h"

#include <fftw3.h>

#include <stdexcept>
#include <utility>

#include "sftw.h"

namespace qx {

// Builds FFTW plans bound to a caller's array and runs them in place. The plan functions record
// the array and its sizes, which shifted() needs again for the moves around the transform. The
// array is not owned, so it must outlive runs on it.
static_assert(Transform2D::Forward == FFTW_FORWARD && Transform2D::Backward == FFTW_BACKWARD,
              "transform signs are FFTW's");

namespace {
// FFTW's complex type is two doubles, the same layout as std::complex<double>.
fftw_complex* asFftw(std::complex<double>* p) { return reinterpret_cast<fftw_complex*>(p); }
}  // namespace

Transform2D Transform2D::plan2d(std::complex<double>* data, int N1, int N2, Sign sign) {
  Transform2D t;
  // FFTW takes the slowest dimension first; i = 1..N1 runs fastest in memory, so N2 leads.
  t.plan_ = fftw_plan_dft_2d(N2, N1, asFftw(data), asFftw(data), sign, FFTW_ESTIMATE);
  if (!t.plan_) throw std::runtime_error("cannot make the transform plans");
  t.data_ = data;
  t.n1_ = N1;
  t.n2_ = N2;
  return t;
}

Transform2D Transform2D::plan1d(std::complex<double>* data, int n, Sign sign) {
  Transform2D t;
  t.plan_ = fftw_plan_dft_1d(n, asFftw(data), asFftw(data), sign, FFTW_ESTIMATE);
  if (!t.plan_) throw std::runtime_error("cannot make the transform plans");
  t.data_ = data;
  t.n1_ = n;
  t.n2_ = 1;
  return t;
}

Transform2D Transform2D::plan1dStrided(std::complex<double>* data, int n, int stride, Sign sign) {
  Transform2D t;
  const int dims[1] = {n};
  // One transform only, so the distance between transforms (0) plays no part; null embeddings mean
  // the array is just dims.
  t.plan_ = fftw_plan_many_dft(1, dims, 1, asFftw(data), nullptr, stride, 0, asFftw(data), nullptr,
                               stride, 0, sign, FFTW_ESTIMATE);
  if (!t.plan_) throw std::runtime_error("cannot make the transform plans");
  t.data_ = data;
  t.n1_ = n;
  t.n2_ = 1;
  // Kept so that shifted() can refuse the plan, since it treats the points as contiguous.
  t.stride_ = stride;
  return t;
}

Transform2D Transform2D::plan(FArray<std::complex<double>, 2>& data, Sign sign) {
  const int N1 = static_cast<int>(data.extent(1)), N2 = static_cast<int>(data.extent(2));
  // A 1 x 64 array becomes a one-dimensional plan with n1 = 64 and n2 = 1.
  if (N1 > 1 && N2 > 1) return plan2d(data.data(), N1, N2, sign);
  return plan1d(data.data(), N1 * N2, sign);
}

Transform2D::Transform2D(Transform2D&& o) noexcept
    : plan_(std::exchange(o.plan_, nullptr)),
      data_(o.data_),
      n1_(o.n1_),
      n2_(o.n2_),
      stride_(o.stride_) {}

Transform2D& Transform2D::operator=(Transform2D&& o) noexcept {
  if (this != &o) {
    // The old plan must go before its pointer is overwritten; the self-check keeps a self-move
    // from destroying the plan it should keep.
    reset();
    plan_ = std::exchange(o.plan_, nullptr);
    data_ = o.data_;
    n1_ = o.n1_;
    n2_ = o.n2_;
    stride_ = o.stride_;
  }
  return *this;
}

Transform2D::~Transform2D() { reset(); }

void Transform2D::reset() {
  if (plan_) fftw_destroy_plan(plan_);
  // Cleared so that a later reset() or the destructor does not destroy it twice.
  plan_ = nullptr;
}

void Transform2D::require() const {
  if (!plan_) throw std::logic_error("Transform2D: transform without a plan");
}

void Transform2D::execute() {
  require();
  fftw_execute(plan_);
}

void Transform2D::execute(std::complex<double>* other) {
  require();
  // The plan was made in place, so input and output must again be the same array.
  fftw_execute_dft(plan_, asFftw(other), asFftw(other));
}

void Transform2D::shifted(std::complex<double>* work) {
  require();
  if (stride_ != 1) throw std::logic_error("shifted() on a strided transform plan");
  SFTW(data_, work, n1_, n2_);
  fftw_execute(plan_);
  SFTW(data_, work, n1_, n2_);
}

void Transform2D::shifted(FArray<std::complex<double>, 2>& work) {
  // Widened before multiplying, so the product is not formed in int.
  if (work.size() < static_cast<std::size_t>(n1_) * static_cast<std::size_t>(n2_))
    throw std::invalid_argument("Transform2D: work copy smaller than the transform");
  shifted(work.data());
}

}  // namespace qx
