// Dense arrays with Fortran-style index ranges.
//
// FArray<T, R> holds R-dimensional data with an inclusive index range
// lo..hi per dimension, first index fastest (column-major), stored in one
// contiguous block.  This is the layout LAPACK, FFTW (with reversed
// dimensions) and the run tables of the programs assume.  Element (i1..iR)
// lives at offset sum_k (i_k - lo_k) * stride_k with stride_1 = 1.
//
// Indexing is checked when QX_BOUNDS_CHECK is defined (debug and sanitizer
// builds) and free of checks otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace qx {

// The allocator of FArray's storage: as std::allocator, except that an
// element of a trivially copyable type made without a value is left as
// the memory holds it.  allocate() then zeroes a large array with the
// threads of the program, so that its pages are first touched (and
// cleared by the system) in parallel instead of by one thread.
template <class T>
struct FArrayAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = FArrayAllocator<U>;
  };
  FArrayAllocator() = default;
  template <class U>
  FArrayAllocator(const FArrayAllocator<U>&) noexcept {}  // NOLINT: as std::allocator
  template <class U>
  void construct(U* p) {
    if constexpr (!(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>))
      ::new (static_cast<void*>(p)) U();
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// Arrays of at least this many bytes are zeroed by a team of threads.
constexpr std::size_t FARRAY_PARALLEL_BYTES = std::size_t(4) << 20;

// Inclusive index range lo..hi; Range(n) is 1..n.
struct Range {
  long lo = 1, hi = 0;
  constexpr Range() = default;
  constexpr Range(long n) : lo(1), hi(n) {}  // NOLINT: 1..n, as in Fortran
  constexpr Range(long l, long h) : lo(l), hi(h) {}
  constexpr long size() const { return hi >= lo ? hi - lo + 1 : 0; }
};

template <class T, int R>
class FArray {
 public:
  static_assert(R >= 1 && R <= 4, "ranks 1 to 4");
  FArray() {
    lo_.fill(1);
    ext_.fill(0);
    stride_.fill(0);
  }

  template <class... Rs>
  explicit FArray(Rs... rs) {
    allocate(rs...);
  }

  // Allocate (or reallocate) with the given ranges; contents are value-
  // initialised (zero for arithmetic types).
  template <class... Rs>
  void allocate(Rs... rs) {
    static_assert(sizeof...(Rs) == R, "one range per dimension");
    const Range r[R] = {Range(rs)...};
    std::size_t n = 1;
    for (int k = 0; k < R; ++k) {
      lo_[k] = r[k].lo;
      ext_[k] = r[k].size();
      stride_[k] = static_cast<long>(n);
      n *= static_cast<std::size_t>(ext_[k]);
    }
    offset0_ = 0;
    for (int k = 0; k < R; ++k) offset0_ += lo_[k] * stride_[k];
    if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>) {
      if (n * sizeof(T) >= FARRAY_PARALLEL_BYTES) {
        // Fresh storage, its elements left untouched by resize, then
        // zeroed in a static split over the threads.
        std::vector<T, FArrayAllocator<T>>().swap(data_);
        data_.resize(n);
        T* p = data_.data();
        const long count = static_cast<long>(n);
#pragma omp parallel for schedule(static)
        for (long q = 0; q < count; ++q) p[q] = T();
        return;
      }
    }
    data_.assign(n, T());
  }

  void release() {
    std::vector<T, FArrayAllocator<T>>().swap(data_);
    ext_.fill(0);
  }

  template <class... Is>
  T& operator()(Is... is) {
    static_assert(sizeof...(Is) == R, "one index per dimension");
    return data_[index(static_cast<long>(is)...)];
  }
  template <class... Is>
  const T& operator()(Is... is) const {
    static_assert(sizeof...(Is) == R, "one index per dimension");
    return data_[index(static_cast<long>(is)...)];
  }

  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  std::size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }
  long lo(int dim) const { return lo_[dim - 1]; }
  long hi(int dim) const { return lo_[dim - 1] + ext_[dim - 1] - 1; }
  long extent(int dim) const { return ext_[dim - 1]; }

 private:
  template <class... Is>
  std::size_t index(Is... is) const {
    const long i[R] = {is...};
#ifdef QX_BOUNDS_CHECK
    for (int k = 0; k < R; ++k) {
      if (i[k] < lo_[k] || i[k] >= lo_[k] + ext_[k]) {
        std::fprintf(stderr, "FArray: index %ld of dimension %d outside %ld..%ld\n", i[k], k + 1,
                     lo_[k], lo_[k] + ext_[k] - 1);
        std::abort();
      }
    }
#endif
    long off = -offset0_;
    for (int k = 0; k < R; ++k) off += i[k] * stride_[k];
    return static_cast<std::size_t>(off);
  }

  std::vector<T, FArrayAllocator<T>> data_;
  std::array<long, R> lo_{}, ext_{}, stride_{};
  long offset0_ = 0;
};

}  // namespace qx
