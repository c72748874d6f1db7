// FArray storage: every allocation starts from zeros, the large ones
// (zeroed by the threads) as well as the small ones, and reallocating an
// array that was written gives zeros again.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>

#include "farray.h"

namespace {

template <class T>
void expectAllZero(const qx::FArray<T, 2>& a) {
  for (std::size_t q = 0; q < a.size(); ++q) ASSERT_EQ(a.data()[q], T()) << q;
}

template <class T>
void allocateWriteReallocate(long n1, long n2, T value) {
  SCOPED_TRACE(std::to_string(n1) + " x " + std::to_string(n2));
  qx::FArray<T, 2> a;
  a.allocate(qx::Range(n1), qx::Range(0, n2 - 1));
  ASSERT_EQ(a.size(), static_cast<std::size_t>(n1 * n2));
  expectAllZero(a);
  a.fill(value);
  a(n1, n2 - 1) = value;
  a.allocate(qx::Range(n1), qx::Range(0, n2 - 1));
  expectAllZero(a);
  EXPECT_EQ(a.lo(2), 0);
  EXPECT_EQ(a.hi(1), n1);
}

TEST(FArrayStorage, EveryAllocationStartsFromZeros) {
  // Below and above the size zeroed by the threads (4 MB).
  allocateWriteReallocate<double>(100, 7, 2.5);
  allocateWriteReallocate<double>(1024, 1024, -1.0);
  allocateWriteReallocate<std::complex<double>>(1000, 300, {1.0, -2.0});
  allocateWriteReallocate<std::int32_t>(2048, 1024, 7);
}

}  // namespace
