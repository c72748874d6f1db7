// Three-dimensional run arrays of qxf over the node indices of the grid.
//
// GridArray<T> holds one value per node (i, j, k) over inclusive index
// ranges i = ILO..IHI, j = JLO..JHI, k = KLO..KHI, x fastest, then y, then
// z, in one block aligned to 64 bytes, so that the stepping kernels can
// walk an x row as a flat, aligned run of values (row(j, k) points at the
// first node of the row, stride(2) and stride(3) give the step between
// rows and planes).  The absent axis of a two-dimensional model is the
// single index 1.  Contents start at zero.  Indexing is checked under
// QX_BOUNDS_CHECK (debug and sanitizer builds).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "farray.h"
#include "parallel.h"

namespace qxf {

template <class T>
class GridArray {
  static_assert(std::is_trivially_copyable<T>::value, "plain values only");

 public:
  using value_type = T;
  static constexpr std::size_t ALIGN = 64;

  GridArray() = default;
  GridArray(const GridArray&) = delete;
  GridArray& operator=(const GridArray&) = delete;
  GridArray(GridArray&& o) noexcept { swap(o); }
  GridArray& operator=(GridArray&& o) noexcept {
    if (this != &o) {
      release();
      swap(o);
    }
    return *this;
  }
  ~GridArray() { release(); }

  // Allocates the ranges (throws std::bad_alloc when the memory is not
  // there); every value is zero.
  void allocate(qx::Range ri, qx::Range rj, qx::Range rk) {
    release();
    lo_[0] = ri.lo;
    lo_[1] = rj.lo;
    lo_[2] = rk.lo;
    ext_[0] = ri.size();
    ext_[1] = rj.size();
    ext_[2] = rk.size();
    sj_ = ext_[0];
    sk_ = ext_[0] * ext_[1];
    n_ = static_cast<std::size_t>(sk_) * static_cast<std::size_t>(ext_[2]);
    off_ = lo_[0] + lo_[1] * sj_ + lo_[2] * sk_;
    if (n_ == 0) return;
    std::size_t bytes = n_ * sizeof(T);
    bytes = (bytes + ALIGN - 1) / ALIGN * ALIGN;
    void* p = std::aligned_alloc(ALIGN, bytes);
    if (!p) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
    // Cleared plane by plane, each plane by one thread (static split).
    const long planes = ext_[2];
    const std::size_t plane_bytes = static_cast<std::size_t>(sk_) * sizeof(T);
    char* base = static_cast<char*>(p);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(n_)))
    for (long k = 0; k < planes; ++k)
      std::memset(base + static_cast<std::size_t>(k) * plane_bytes, 0, plane_bytes);
    const std::size_t used = plane_bytes * static_cast<std::size_t>(planes);
    if (bytes > used) std::memset(base + used, 0, bytes - used);
  }

  void release() {
    std::free(data_);
    data_ = nullptr;
    n_ = 0;
    ext_[0] = ext_[1] = ext_[2] = 0;
  }

  T& operator()(long i, long j, long k) { return data_[index(i, j, k)]; }
  const T& operator()(long i, long j, long k) const { return data_[index(i, j, k)]; }

  // First node of the x row (j, k).
  T* row(long j, long k) { return data_ + index(lo_[0], j, k); }
  const T* row(long j, long k) const { return data_ + index(lo_[0], j, k); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  long lo(int dim) const { return lo_[dim - 1]; }
  long hi(int dim) const { return lo_[dim - 1] + ext_[dim - 1] - 1; }
  long extent(int dim) const { return ext_[dim - 1]; }
  // Elements between neighbours along dimension dim (1, 2 or 3).
  long stride(int dim) const { return dim == 1 ? 1 : dim == 2 ? sj_ : sk_; }

 private:
  std::size_t index(long i, long j, long k) const {
#ifdef QX_BOUNDS_CHECK
    const long v[3] = {i, j, k};
    for (int d = 0; d < 3; ++d) {
      if (v[d] < lo_[d] || v[d] >= lo_[d] + ext_[d]) {
        std::fprintf(stderr, "GridArray: index %ld of dimension %d outside %ld..%ld\n", v[d], d + 1,
                     lo_[d], lo_[d] + ext_[d] - 1);
        std::abort();
      }
    }
#endif
    return static_cast<std::size_t>(i + j * sj_ + k * sk_ - off_);
  }
  void swap(GridArray& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(n_, o.n_);
    for (int d = 0; d < 3; ++d) {
      std::swap(lo_[d], o.lo_[d]);
      std::swap(ext_[d], o.ext_[d]);
    }
    std::swap(sj_, o.sj_);
    std::swap(sk_, o.sk_);
    std::swap(off_, o.off_);
  }

  T* data_ = nullptr;
  std::size_t n_ = 0;
  long lo_[3] = {1, 1, 1}, ext_[3] = {0, 0, 0};
  long sj_ = 0, sk_ = 0, off_ = 0;
};

}  // namespace qxf
