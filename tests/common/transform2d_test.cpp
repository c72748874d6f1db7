// The owned in-place transform of a lateral grid: the round trip, the
// centred spectrum of a centred point, and one owner per plan.
#include "transform2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <utility>

#include "farray.h"

namespace {

using cplx = std::complex<double>;
using qx::Transform2D;

struct Shape {
  int N1, N2;
};
// Two-dimensional, and one-dimensional along either axis.
const Shape kShapes[] = {{8, 4}, {16, 16}, {32, 1}, {1, 16}};

void fillRamp(qx::FArray<cplx, 2>& W) {
  for (long j = 1; j <= W.extent(2); ++j)
    for (long i = 1; i <= W.extent(1); ++i)
      W(i, j) = cplx(std::sin(0.7 * i + 1.3 * j), std::cos(0.2 * i * j) - 0.25 * j);
}

// Forward then backward (neither normalised) gives N1 N2 times the input.
TEST(Transform2D, ForwardThenBackwardGivesTheInputTimesThePointCount) {
  for (const Shape& sh : kShapes) {
    qx::FArray<cplx, 2> W(sh.N1, sh.N2), ref(sh.N1, sh.N2);
    Transform2D fwd = Transform2D::plan(W, Transform2D::Forward);
    Transform2D bwd = Transform2D::plan(W, Transform2D::Backward);
    fillRamp(W);
    fillRamp(ref);
    fwd.execute();
    bwd.execute();
    const double n = static_cast<double>(sh.N1) * sh.N2;
    for (long j = 1; j <= sh.N2; ++j)
      for (long i = 1; i <= sh.N1; ++i) {
        EXPECT_NEAR(W(i, j).real(), n * ref(i, j).real(), 1e-11 * n) << sh.N1 << "x" << sh.N2;
        EXPECT_NEAR(W(i, j).imag(), n * ref(i, j).imag(), 1e-11 * n) << sh.N1 << "x" << sh.N2;
      }
  }
}

// A plan made on one array runs on another of the same shape.
TEST(Transform2D, ExecutesOnAnotherArrayOfTheSameShape) {
  qx::FArray<cplx, 2> W(8, 8), V(8, 8);
  Transform2D fwd = Transform2D::plan(W, Transform2D::Forward);
  V(3, 5) = cplx(2.0, 0.0);
  fwd.execute(V.data());
  EXPECT_EQ(W(1, 1), cplx(0.0, 0.0));  // the planned array is not touched
  for (long j = 1; j <= 8; ++j)
    for (long i = 1; i <= 8; ++i) EXPECT_NEAR(std::abs(V(i, j)), 2.0, 1e-12);
}

// A unit point at the centre (N1/2 + 1, N2/2 + 1), shifted, transformed and
// shifted back, has the flat spectrum 1 at every order, either sign.
TEST(Transform2D, ShiftedCentredPointHasAFlatSpectrum) {
  for (const Shape& sh : kShapes) {
    for (Transform2D::Sign sign : {Transform2D::Forward, Transform2D::Backward}) {
      qx::FArray<cplx, 2> W(sh.N1, sh.N2), S(sh.N1, sh.N2);
      Transform2D t = Transform2D::plan(W, sign);
      W(sh.N1 / 2 + 1, sh.N2 / 2 + 1) = cplx(1.0, 0.0);
      t.shifted(S);
      for (long j = 1; j <= sh.N2; ++j)
        for (long i = 1; i <= sh.N1; ++i) {
          EXPECT_NEAR(W(i, j).real(), 1.0, 1e-13) << sh.N1 << "x" << sh.N2 << " " << i << "," << j;
          EXPECT_NEAR(W(i, j).imag(), 0.0, 1e-13) << sh.N1 << "x" << sh.N2 << " " << i << "," << j;
        }
    }
  }
}

// A point one step off the centre along the first axis gets the phase
// exp(sign 2 pi i m / N1) at order m = i - (N1/2 + 1).
TEST(Transform2D, ShiftedOffCentrePointHasTheOrderPhase) {
  const int N1 = 16, N2 = 8;
  for (Transform2D::Sign sign : {Transform2D::Forward, Transform2D::Backward}) {
    qx::FArray<cplx, 2> W(N1, N2), S(N1, N2);
    Transform2D t = Transform2D::plan(W, sign);
    W(N1 / 2 + 2, N2 / 2 + 1) = cplx(1.0, 0.0);
    t.shifted(S);
    for (long j = 1; j <= N2; ++j)
      for (long i = 1; i <= N1; ++i) {
        const cplx want = std::polar(1.0, sign * 2 * 3.141592653589793 * (i - N1 / 2 - 1) / N1);
        EXPECT_NEAR(W(i, j).real(), want.real(), 1e-13) << i << "," << j;
        EXPECT_NEAR(W(i, j).imag(), want.imag(), 1e-13) << i << "," << j;
      }
  }
}

// Moving hands the plan over; the source is left without one and every plan
// is destroyed exactly once (the sanitizer build catches a second release).
TEST(Transform2D, MovesHandThePlanOverAndReleaseItOnce) {
  qx::FArray<cplx, 2> W(8, 4), V(8, 4);
  Transform2D a = Transform2D::plan(W, Transform2D::Forward);
  ASSERT_TRUE(a.valid());
  EXPECT_EQ(a.n1(), 8);
  EXPECT_EQ(a.n2(), 4);

  Transform2D b(std::move(a));
  EXPECT_FALSE(a.valid());  // NOLINT: a moved-from plan is defined as empty
  ASSERT_TRUE(b.valid());
  EXPECT_EQ(b.n1(), 8);

  Transform2D c = Transform2D::plan(V, Transform2D::Backward);
  c = std::move(b);         // c's own plan is destroyed, b's taken over
  EXPECT_FALSE(b.valid());  // NOLINT
  ASSERT_TRUE(c.valid());
  W(1, 1) = cplx(1.0, 0.0);
  c.execute();  // the forward plan on W, not the backward one on V
  EXPECT_EQ(W(8, 4), cplx(1.0, 0.0));
  EXPECT_EQ(V(1, 1), cplx(0.0, 0.0));

  Transform2D& self = c;
  c = std::move(self);
  EXPECT_TRUE(c.valid());

  c.reset();
  EXPECT_FALSE(c.valid());
  c.reset();  // a second reset has nothing to release
  EXPECT_THROW(c.execute(), std::logic_error);
  EXPECT_THROW(a.shifted(V), std::logic_error);
}

TEST(Transform2D, RefusesAWorkCopySmallerThanTheTransform) {
  qx::FArray<cplx, 2> W(8, 4), S(8, 2);
  Transform2D t = Transform2D::plan(W, Transform2D::Forward);
  EXPECT_THROW(t.shifted(S), std::invalid_argument);
}

}  // namespace
