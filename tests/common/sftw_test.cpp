// The half-size cyclic shift: rows and columns of even and odd size, the
// centre point to (1, 1), repeated shifts, and its purpose: bracketing a
// transform so that a grid centred at N/2 + 1 has its zero frequency at
// N/2 + 1 too.
#include "sftw.h"
#include "transform2d.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <complex>
#include <vector>

#include "constants.h"

namespace {

using cplx = std::complex<double>;

std::vector<double> shiftReal(std::vector<double> v, int N1, int N2, int times = 1) {
  std::vector<cplx> W(v.begin(), v.end()), S(v.size());
  for (int t = 0; t < times; ++t) qx::SFTW(W.data(), S.data(), N1, N2);
  for (std::size_t k = 0; k < v.size(); ++k) {
    EXPECT_EQ(W[k].imag(), 0.0);
    v[k] = W[k].real();
  }
  return v;
}

TEST(HalfShift, RowsColumnsAndSingleElement) {
  EXPECT_EQ(shiftReal({1, 2, 3, 4}, 4, 1), (std::vector<double>{3, 4, 1, 2}));
  EXPECT_EQ(shiftReal({1, 2, 3, 4}, 4, 1, 2), (std::vector<double>{1, 2, 3, 4}))
      << "even size restores";
  EXPECT_EQ(shiftReal({1, 2, 3, 4, 5}, 5, 1), (std::vector<double>{3, 4, 5, 1, 2}));
  EXPECT_EQ(shiftReal({1, 2, 3, 4, 5}, 5, 1, 2), (std::vector<double>{5, 1, 2, 3, 4}))
      << "odd size moves by N - 1";
  EXPECT_EQ(shiftReal({1, 2, 3, 4}, 1, 4), (std::vector<double>{3, 4, 1, 2}))
      << "N1 = 1: only j moves";
  EXPECT_EQ(shiftReal({7}, 1, 1), (std::vector<double>{7}));
  EXPECT_EQ(shiftReal({1, 2}, 2, 1), (std::vector<double>{2, 1}));
}

TEST(HalfShift, CentrePointGoesToTheFirstElementAndBack) {
  const int N1 = 8, N2 = 4;
  std::vector<cplx> W(N1 * N2), S(N1 * N2);
  auto at = [&](int i, int j) -> cplx& { return W[(i - 1) + (j - 1) * N1]; };
  at(N1 / 2 + 1, N2 / 2 + 1) = cplx(1, 2);
  at(1, 1) = cplx(-3, 4);
  qx::SFTW(W.data(), S.data(), N1, N2);
  EXPECT_EQ(at(1, 1), cplx(1, 2));
  EXPECT_EQ(at(N1 / 2 + 1, N2 / 2 + 1), cplx(-3, 4));
  qx::SFTW(W.data(), S.data(), N1, N2);
  EXPECT_EQ(at(N1 / 2 + 1, N2 / 2 + 1), cplx(1, 2));
  EXPECT_EQ(at(1, 1), cplx(-3, 4));
}

TEST(HalfShift, EveryElementMovesByTheIntegerHalves) {
  const int sizes[][2] = {{3, 4}, {5, 6}, {7, 1}, {1, 9}, {6, 5}, {16, 8}};
  for (const auto& sz : sizes) {
    const int N1 = sz[0], N2 = sz[1], h1 = N1 / 2, h2 = N2 / 2;
    std::vector<cplx> W(N1 * N2), S(N1 * N2), W0;
    for (int k = 0; k < N1 * N2; ++k) W[k] = cplx(k + 1, -k);
    W0 = W;
    for (int threads : {1, 8}) {
      W = W0;
      omp_set_num_threads(threads);
      qx::SFTW(W.data(), S.data(), N1, N2);
      for (int j = 1; j <= N2; ++j)
        for (int i = 1; i <= N1; ++i) {
          const int si = (i - 1 + h1) % N1 + 1, sj = (j - 1 + h2) % N2 + 1;
          ASSERT_EQ(W[(i - 1) + (j - 1) * N1], W0[(si - 1) + (sj - 1) * N1])
              << N1 << "x" << N2 << " threads " << threads << " at " << i << "," << j;
        }
    }
    omp_set_num_threads(omp_get_num_procs());
  }
}

TEST(HalfShift, ArrayFormWithIndexRanges) {
  qx::FArray<cplx, 2> W(4, 2), S(4, 2);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 4; ++i) W(i, j) = cplx(i, j);
  qx::SFTW(W, S);
  EXPECT_EQ(W(1, 1), cplx(3, 2));
  EXPECT_EQ(W(3, 2), cplx(1, 1));
  qx::FArray<cplx, 2> bad(4, 3);
  EXPECT_THROW(qx::SFTW(W, bad), std::invalid_argument);
}

// A point source at grid index (IC + a, JC + b), shifted, transformed
// (forward, exp(-i...)) and shifted back, has the spectrum
// exp(-2 pi i (m a / N1 + n b / N2)) with the orders m = i - IC, n = j - JC
// at index (i, j): the centred spectrum of a centred grid.
TEST(HalfShift, BracketsATransformBetweenCentredGridAndCentredSpectrum) {
  const int N1 = 8, N2 = 16, IC = N1 / 2 + 1, JC = N2 / 2 + 1;
  for (const auto& off : {std::pair<int, int>{0, 0}, {1, 0}, {-2, 3}}) {
    std::vector<cplx> W(N1 * N2), S(N1 * N2);
    W[(IC + off.first - 1) + (JC + off.second - 1) * N1] = 1;
    qx::Transform2D plan = qx::Transform2D::plan2d(W.data(), N1, N2, qx::Transform2D::Forward);
    qx::SFTW(W.data(), S.data(), N1, N2);
    plan.execute();
    qx::SFTW(W.data(), S.data(), N1, N2);
    for (int j = 1; j <= N2; ++j)
      for (int i = 1; i <= N1; ++i) {
        const double ph = -2 * qx::shared_const::PI *
                          (double((i - IC) * off.first) / N1 + double((j - JC) * off.second) / N2);
        const cplx want = std::polar(1.0, ph);
        const cplx got = W[(i - 1) + (j - 1) * N1];
        EXPECT_NEAR(got.real(), want.real(), 1e-12) << i << " " << j;
        EXPECT_NEAR(got.imag(), want.imag(), 1e-12) << i << " " << j;
      }
  }
}

}  // namespace
