// The fixed branch of the complex square root.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "complex_root.h"

namespace {

using c = std::complex<double>;

TEST(ComplexRoot, BranchOnTheNegativeRealAxisWithSignedZeros) {
  struct Case {
    c q, root;
  } cases[] = {
      {c(-4.0, 0.0), c(0.0, 2.0)}, {c(-4.0, -0.0), c(0.0, 2.0)}, {c(-0.0, 0.0), c(0.0, 0.0)},
      {c(0.0, -0.0), c(0.0, 0.0)}, {c(-0.0, -0.0), c(0.0, 0.0)}, {c(4.0, -0.0), c(2.0, -0.0)},
  };
  for (const Case& k : cases) {
    const c w = qx::sqrtBranch(k.q);
    EXPECT_EQ(w.real(), k.root.real()) << k.q;
    EXPECT_EQ(w.imag(), k.root.imag()) << k.q;
    EXPECT_FALSE(std::signbit(w.real())) << k.q;
    if (w.real() == 0) {
      EXPECT_FALSE(std::signbit(w.imag())) << k.q;
    }
  }
}

TEST(ComplexRoot, PrincipalRootOffTheAxisAndSquareGivesBack) {
  for (c q : {c(3, 4), c(3, -4), c(-3, 4), c(-3, -4), c(-1e-300, 1e-300), c(2.25, 0)}) {
    const c w = qx::sqrtBranch(q);
    EXPECT_GT(w.real(), 0) << q;
    EXPECT_NEAR(std::abs(w * w - q), 0.0, 1e-14 * std::abs(q) + 1e-300) << q;
  }
  // A decaying root for a field exp(+i kz z), z > 0: Im kz >= 0 on the axis.
  EXPECT_EQ(qx::sqrtBranch(c(-2.25, -0.0)), c(0.0, 1.5));
}

}  // namespace
