// Inside tests of the parametric shapes: points inside, outside and exactly
// on the boundary of every shape, the frame (rotation, centre, periods), and
// the stripe and ring shapes against a plain walk over every stripe and
// ring written here from the shape definitions.
#include "shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "constants.h"

namespace {

using qx::ParametricShape;
using qx::ShapeRecord;

constexpr double PI = qx::shared_const::PI;

ShapeRecord rec(double PX, double PY, double A, double B, double P1 = 0, double P2 = 0) {
  ShapeRecord r;
  r.PX = PX;
  r.PY = PY;
  r.A = A;
  r.B = B;
  r.P1 = P1;
  r.P2 = P2;
  return r;
}

struct PointCase {
  int shape;
  double PX, PY, A, B, P1, P2;
  double x, y;
  bool inside;
  const char* what;
};

// Lengths are plain numbers here: the tests are scale-free except the
// stripe angle (B read in micrometres as degrees).
TEST(ParametricShapes, PointsInsideOutsideAndOnTheBoundary) {
  const PointCase cases[] = {
      // 1: rectangle 2 x 4 around every lattice point of an 8 x 8 lattice.
      {1, 8, 8, 2, 4, 0, 0, 0.5, 1.5, true, "rectangle inside"},
      {1, 8, 8, 2, 4, 0, 0, 1.0, 0.0, false, "rectangle right edge"},
      {1, 8, 8, 2, 4, 0, 0, -1.0, 0.0, false, "rectangle left edge"},
      {1, 8, 8, 2, 4, 0, 0, 0.0, 2.0, false, "rectangle top edge"},
      {1, 8, 8, 2, 4, 0, 0, 1.5, 0.0, false, "rectangle outside"},
      {1, 8, 8, 2, 4, 0, 0, 8.5, -1.5, true, "rectangle at the next lattice point"},
      {1, 8, 8, 9, 9, 0, 0, 4.0, 4.0, true, "rectangle larger than the period covers all"},
      {1, 8, 8, 8, 8, 0, 0, 4.0, 0.0, false, "rectangle of one period: p = PX/2 stays outside"},
      {1, 8, 8, 8, 8, 0, 0, 3.9, 3.9, true, "rectangle of one period inside"},
      // 2: ellipse (P1 = 0) of full axes 4 and 2; superellipse for large P1.
      {2, 8, 8, 4, 2, 0, 0, 1.0, 0.5, true, "ellipse inside"},
      {2, 8, 8, 4, 2, 0, 0, 2.0, 0.0, false, "ellipse on its axis end"},
      {2, 8, 8, 4, 2, 0, 0, 0.0, -1.0, false, "ellipse on its other axis end"},
      {2, 8, 8, 4, 2, 0, 0, 1.9, 0.95, false, "ellipse outside, inside its rectangle"},
      {2, 8, 8, 4, 2, 50, 0, 1.9, 0.95, true, "superellipse approaches the rectangle"},
      {2, 8, 8, 4, 2, 50, 0, 2.0, 0.0, false, "superellipse on its axis end"},
      {2, 8, 8, 4, 2, 0, 0, 7.0, 7.5, true, "ellipse around the corner lattice point"},
      // 3: rhombus of half-diagonals 3 and 2, cut at PX/4 = 2: a hexagon.
      {3, 8, 8, 3, 4, 0, 0, 1.0, 0.5, true, "hexagon inside"},
      {3, 8, 8, 3, 4, 0, 0, 1.9, 0.0, true, "hexagon inside near its cut"},
      {3, 8, 8, 3, 4, 0, 0, 2.0, 0.0, false, "hexagon on its flat side"},
      {3, 8, 8, 3, 4, 0, 0, 2.5, 0.0, false, "rhombus beyond the cut"},
      {3, 8, 8, 3, 4, 0, 0, 0.0, 2.0, false, "rhombus on its vertex"},
      {3, 8, 8, 3, 4, 0, 0, -1.9, 0.0, true, "hexagon left of the lattice point"},
      // 4: the same turned: half-diagonals 2 (u) and 3 (v), cut at PY/4 = 2.
      {4, 8, 8, 4, 3, 0, 0, 0.0, 1.9, true, "hexagon inside near its cut"},
      {4, 8, 8, 4, 3, 0, 0, 0.0, 2.0, false, "hexagon on its flat side"},
      {4, 8, 8, 4, 3, 0, 0, 2.0, 0.0, false, "rhombus on its vertex"},
      {4, 8, 8, 4, 3, 0, 0, 1.9, 0.0, true, "rhombus inside near its vertex"},
      {4, 8, 8, 4, 3, 0, 0, 1.0, 1.5, false, "on the rhombus edge"},
      {4, 8, 8, 4, 3, 0, 0, 1.2, 1.5, false, "outside the rhombus"},
      // 5: rhombus of half-diagonals 2 and 1.
      {5, 8, 8, 4, 2, 0, 0, 1.0, 0.4, true, "rhombus inside"},
      {5, 8, 8, 4, 2, 0, 0, 1.0, 0.5, false, "rhombus on its edge"},
      {5, 8, 8, 4, 2, 0, 0, -1.0, -0.4, true, "rhombus inside, lower left"},
      {5, 8, 8, 4, 2, 0, 0, 1.0, 0.6, false, "rhombus outside"},
      // 6..9: right triangles with legs 4 and 2 in the four quadrants.
      {6, 8, 8, 4, 2, 0, 0, 1.0, 0.5, true, "triangle +u +v inside"},
      {6, 8, 8, 4, 2, 0, 0, 2.0, 1.0, false, "triangle +u +v on its hypotenuse"},
      {6, 8, 8, 4, 2, 0, 0, -1.0, 0.5, false, "triangle +u +v: other quadrant"},
      {6, 8, 8, 4, 2, 0, 0, 0.1, -0.1, false, "triangle +u +v: below"},
      {7, 8, 8, 4, 2, 0, 0, -1.0, 0.5, true, "triangle -u +v inside"},
      {7, 8, 8, 4, 2, 0, 0, -2.0, 1.0, false, "triangle -u +v on its hypotenuse"},
      {7, 8, 8, 4, 2, 0, 0, 1.0, 0.5, false, "triangle -u +v: other quadrant"},
      {8, 8, 8, 4, 2, 0, 0, -1.0, -0.5, true, "triangle -u -v inside"},
      {8, 8, 8, 4, 2, 0, 0, -2.0, -1.0, false, "triangle -u -v on its hypotenuse"},
      {8, 8, 8, 4, 2, 0, 0, 1.0, 0.5, false, "triangle -u -v: other quadrant"},
      {9, 8, 8, 4, 2, 0, 0, 1.0, -0.5, true, "triangle +u -v inside"},
      {9, 8, 8, 4, 2, 0, 0, 2.0, -1.0, false, "triangle +u -v on its hypotenuse"},
      {9, 8, 8, 4, 2, 0, 0, -1.0, -0.5, false, "triangle +u -v: other quadrant"},
      // 10: stripes along u (B = 0 reads as 0 degrees), pitch 1, width 0.5.
      {10, 8, 8, 1, 0, 0.5, 0, 0.5, 1.1, true, "stripe 1 inside"},
      {10, 8, 8, 1, 0, 0.5, 0, 0.5, 1.25, false, "stripe 1 on its edge"},
      {10, 8, 8, 1, 0, 0.5, 0, 0.5, 1.5, false, "between stripes"},
      {10, 8, 8, 1, 0, 0.5, 0, 0.5, -1.1, true, "stripe -1 inside"},
      {10, 8, 8, 1, 0, 0.5, 0, 4.0, 1.1, false, "p = PX/2: no nearest lattice point"},
      {10, 8, 8, 1, 0, 0.5, 0, 3.9, 1.1, true, "next to p = PX/2"},
      {10, 8, 8, 1, 0, 0.5, 0.5, 0.5, 0.6, true, "offset stripes: stripe 0 moved to 0.5"},
      {10, 8, 8, 1, 0, 0.5, 0.5, 0.5, 0.1, false, "offset stripes: old stripe 0 is gone"},
      // K = trunc(PX/A) = 4 stripes on each side: the fifth is not drawn.
      {10, 4, 16, 1, 0, 0.5, 0, 0.5, 4.0, true, "stripe K inside"},
      {10, 4, 16, 1, 0, 0.5, 0, 0.5, 5.0, false, "stripe K+1 is not drawn"},
      // 11: elliptic rings 1-2, 2-3, ... in units of A = 2, B = 1 (P1 = 1,
      // P2 = 0: ring 0 has inner radius 0 and is skipped).
      {11, 16, 16, 2, 1, 1, 0, 3.0, 0.0, true, "ring 1 on the u axis"},
      {11, 16, 16, 2, 1, 1, 0, 0.0, 1.5, true, "ring 1 on the v axis"},
      {11, 16, 16, 2, 1, 1, 0, 1.0, 0.0, false, "ring 0 is skipped"},
      {11, 16, 16, 2, 1, 1, 0, 2.0, 0.0, false, "between ring 0 and ring 1: radius 1"},
      {11, 16, 16, 2, 1, 1, 0, 4.0, 0.0, false, "radius 2: outer edge of ring 1, inner of ring 2"},
      {11, 16, 16, 2, 1, 1, 0, 3.0, 1.5, true, "radius 2.12: ring 2"},
      {11, 8, 8, 1, 1, 1, 0.5, 0.75, 0.0, true, "P2 = 0.5: ring 0 spans 0.5 to 1.5"},
      {11, 8, 8, 1, 1, 1, 0.5, 0.5, 0.0, false, "P2 = 0.5: ring 0 inner edge"},
      {11, 8, 8, 1, 1, 1, 0.5, 0.25, 0.0, false, "P2 = 0.5: inside ring 0"},
      {11, 8, 8, 1, 1, 1, 0.25, 3.9, 0.0, true, "ring 3 spans 3.25 to 4.25"},
      {11, 8, 8, 1, 1, 1, 0.25, 4.0, 0.0, false, "ring 3 at p = PX/2"},
      {11, 8, 8, 1, 1, 1, 0.25, 4.1, 0.0, true, "ring 3 seen from the next lattice point"},
      // 12: 12-gon rings with corners on the axes; first sector from 0 deg.
      {12, 8, 8, 1, 1, 1, 0, 1.5, 0.01, true, "12-gon ring 1"},
      {12, 8, 8, 1, 1, 1, 0, 1.5, 0.0, false, "t = 0 fails the strict test of the first sector"},
      {12, 8, 8, 1, 1, 1, 0, 0.5, 0.5, false, "12-gon ring 0 is skipped"},
      // 13: 12-gon with flat sides facing the axes (edge normal 0 deg).
      {13, 8, 8, 1, 1, 1, 0, 1.5, 0.0, true, "12-gon ring 1 on the u axis"},
      {13, 8, 8, 1, 1, 1, 0, 1.0, 0.0, false, "12-gon on its flat side"},
      {13, 8, 8, 1, 1, 1, 0, 2.0, 0.0, false, "12-gon between rings 1 and 2"},
      {13, 8, 8, 1, 1, 1, 0, 0.0, 2.5, true, "12-gon ring 2 on the v axis"},
      // 14: 18-gon, flat sides facing v, first sector from 0 deg.
      {14, 8, 8, 1, 1, 1, 0, 0.0, 1.5, true, "18-gon ring 1 on the v axis"},
      {14, 8, 8, 1, 1, 1, 0, 0.0, 2.0, false, "18-gon on a flat side"},
      {14, 8, 8, 1, 1, 1, 0, 1.5, 0.0, false, "18-gon: t = 0 fails the first sector"},
      // 15: 18-gon, flat sides facing u.
      {15, 8, 8, 1, 1, 1, 0, 1.5, 0.0, true, "18-gon ring 1 on the u axis"},
      {15, 8, 8, 1, 1, 1, 0, 1.0, 0.0, false, "18-gon on a flat side"},
      {15, 8, 8, 1, 1, 1, 0, 0.5, 0.0, false, "18-gon ring 0 skipped"},
      // 16: hexagon, flat sides facing u.
      {16, 8, 8, 1, 1, 1, 0, 1.5, 0.0, true, "hexagon ring 1"},
      {16, 8, 8, 1, 1, 1, 0, 2.0, 0.0, false, "hexagon on a flat side"},
      {16, 8, 8, 1, 1, 1, 0, 2.5, 0.0, true, "hexagon ring 2"},
      // 17: hexagon, flat sides facing v; first sector from 0 deg.
      {17, 8, 8, 1, 1, 1, 0, 0.0, 1.5, true, "hexagon ring 1 on the v axis"},
      {17, 8, 8, 1, 1, 1, 0, 0.0, 1.0, false, "hexagon on a flat side"},
      {17, 8, 8, 1, 1, 1, 0, 1.5, 0.0, false, "hexagon: t = 0 fails the first sector"},
      {17, 8, 8, 1, 1, 1, 0, 1.5, 0.01, true, "hexagon ring 1 just off the u axis"},
      // Shape numbers outside the table.
      {0, 8, 8, 9, 9, 0, 0, 0.0, 0.0, false, "shape 0"},
      {18, 8, 8, 9, 9, 0, 0, 0.0, 0.0, false, "shape 18"},
  };
  for (const PointCase& c : cases) {
    const ParametricShape s(c.shape, rec(c.PX, c.PY, c.A, c.B, c.P1, c.P2));
    EXPECT_EQ(s.inside(c.x, c.y), c.inside) << "shape " << c.shape << ": " << c.what;
  }
}

// Halfway between two lattice columns or rows no shape 10..17 holds.
TEST(ParametricShapes, HalfwayBetweenLatticePointsIsInsideNoneOfTheStripeAndRingShapes) {
  for (int shape = 10; shape <= 17; ++shape) {
    // Wide stripes and rings that cover the half-period line elsewhere.
    const ParametricShape s(shape, rec(8, 8, 1, shape == 10 ? 0 : 1, shape == 10 ? 0.9 : 1, 0.25));
    for (double y : {0.3, 1.1, 2.7, 3.3}) {
      EXPECT_FALSE(s.inside(4.0, y)) << "shape " << shape << " y " << y;
      EXPECT_FALSE(s.inside(y, 4.0)) << "shape " << shape << " x " << y;
      EXPECT_FALSE(s.inside(-4.0, y)) << "shape " << shape << " y " << y;
    }
  }
}

TEST(ParametricShapes, StripesAtHalfTurnHaveNoRepeatCountAndPaintNothing) {
  // beta = 180 deg: K = trunc((PX cos b + PY sin b)/A) < 0.
  const ParametricShape s(10, rec(8, 8, 1, 180e-6, 0.5));
  EXPECT_FALSE(s.paints());
  for (double y = -4; y <= 4; y += 0.125) EXPECT_FALSE(s.inside(0.3, y)) << y;
}

TEST(ParametricShapes, StripeAngleTurnsTheStripes) {
  // beta = 90 deg: D = t' cos b - s' sin b = -s' (to single precision), so
  // the stripes run along v, at s' = -k.
  const ParametricShape s(10, rec(8, 8, 1, 90e-6, 0.5));
  EXPECT_TRUE(s.inside(1.1, 0.3));
  EXPECT_TRUE(s.inside(-2.1, 2.3));
  EXPECT_FALSE(s.inside(1.5, 0.3));
  EXPECT_FALSE(s.inside(0.3, 1.1));
}

TEST(ParametricShapes, QuarterTrianglesMakeTheRhombusOfDoubleSize) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> d(-20, 20);
  const ShapeRecord quarter = rec(8, 6, 3, 2.5);
  const ShapeRecord whole = rec(8, 6, 6, 5);
  const ParametricShape s5(5, whole);
  const ParametricShape s6(6, quarter), s7(7, quarter), s8(8, quarter), s9(9, quarter);
  int in = 0;
  for (int n = 0; n < 20000; ++n) {
    const double x = d(gen), y = d(gen);
    const bool any = s6.inside(x, y) || s7.inside(x, y) || s8.inside(x, y) || s9.inside(x, y);
    EXPECT_EQ(s5.inside(x, y), any) << x << " " << y;
    in += any;
  }
  EXPECT_GT(in, 1000);
}

TEST(ParametricShapes, RotationTurnsTheCentreWithTheFrame) {
  // Turned by 90 degrees, a centre (XC, 0) lies at (0, XC) of the structure.
  ShapeRecord r = rec(1.0, 1.0, 2e-6, 2e-6);
  r.XC = 10e-6;
  r.ang = PI / 2;
  const ParametricShape s(1, r);
  EXPECT_TRUE(s.inside(0, 10e-6));
  EXPECT_TRUE(s.inside(0.5e-6, 10.5e-6));
  EXPECT_FALSE(s.inside(10e-6, 0));
  EXPECT_FALSE(s.inside(0, -10e-6));
  // Without rotation the same record sits at (XC, 0).
  r.ang = 0;
  const ParametricShape s0(1, r);
  EXPECT_TRUE(s0.inside(10e-6, 0));
  EXPECT_FALSE(s0.inside(0, 10e-6));
}

TEST(ParametricShapes, RotatedRectangleFollowsItsFrame) {
  // A 4 x 1 bar turned by 30 degrees: points along the turned u axis lie
  // inside, points along x at the same distance do not.
  ShapeRecord r = rec(100, 100, 4, 1);
  r.ang = PI / 6;
  const ParametricShape s(1, r);
  const double c = std::cos(PI / 6), sn = std::sin(PI / 6);
  EXPECT_TRUE(s.inside(1.8 * c, 1.8 * sn));
  EXPECT_TRUE(s.inside(-1.8 * c, -1.8 * sn));
  EXPECT_FALSE(s.inside(1.8, 0.0));
  EXPECT_FALSE(s.inside(2.1 * c, 2.1 * sn));
}

TEST(ParametricShapes, ReductionIntoTheLatticeCell) {
  ShapeRecord r = rec(8, 6, 1, 1);
  r.XC = 1;
  r.YC = -2;
  const ParametricShape s(1, r);
  double p, q;
  s.reduce(-0.5, 7, p, q);  // u - XC = -1.5, v - YC = 9
  EXPECT_EQ(p, 6.5);
  EXPECT_EQ(q, 3.0);
  s.reduce(9, -2, p, q);  // exactly one period and on the row
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 0.0);
}

// ---------------------------------------------------------------------------
// A walk over every stripe and every ring, as the shapes are defined, for
// comparison with the shape tests (which look only where a hit can be).

struct Walk {
  ShapeRecord r;
  int shape;
  double PIv = PI, DEG = PI / 180;

  void reduce(double x, double y, double& p, double& q) const {
    const double c = std::cos(r.ang), s = std::sin(r.ang);
    const double u = x * c + y * s, v = -x * s + y * c;
    p = std::fmod(u - r.XC, r.PX);
    if (p < 0) p += r.PX;
    q = std::fmod(v - r.YC, r.PY);
    if (q < 0) q += r.PY;
  }
  static bool near(double p, double P, double& so, double& d) {
    if (p < P / 2) {
      so = p;
      d = p;
      return true;
    }
    if (P - p < P / 2) {
      so = p - P;
      d = P - p;
      return true;
    }
    return false;
  }
  bool inside(double x, double y) const {
    double p, q, sp, s, tp, t;
    reduce(x, y, p, q);
    if (!near(p, r.PX, sp, s) || !near(q, r.PY, tp, t)) return false;
    if (shape == 10) {
      const float beta = static_cast<float>(r.B / 1e-6 * DEG);
      const float cb = std::cos(beta), sb = std::sin(beta);
      const long K = static_cast<long>(std::trunc((r.PX * cb + r.PY * sb) / r.A));
      const double D = tp * cb - sp * sb;
      for (long k = -K; k <= K; ++k) {
        const double g = static_cast<float>(k) + r.P2;
        if ((g - r.P1 / 2) * r.A < D && D < (g + r.P1 / 2) * r.A) return true;
      }
      return false;
    }
    const long N = static_cast<long>(
        std::trunc(std::sqrt(2 * (r.PX * r.PX + r.PY * r.PY) / (r.A * r.A + r.B * r.B))));
    if (N <= 0) return false;
    static const int tab[6][3] = {{12, 0, 3},  {12, -1, 4}, {18, 0, 5},
                                  {18, -1, 5}, {6, -1, 2},  {6, 0, 2}};
    for (long m = 0; m <= (N + 1) / 2 - 1; ++m) {
      const double rin = static_cast<double>(static_cast<float>(m) + 0.5f) + (r.P2 - r.P1 / 2);
      const double rout = rin + r.P1;
      if (rin <= 0) continue;
      if (shape == 11) {
        const double a = s / (rin * r.A), b = t / (rin * r.B);
        const double a2 = s / (rout * r.A), b2 = t / (rout * r.B);
        if (a * a + b * b > 1 && a2 * a2 + b2 * b2 < 1) return true;
        continue;
      }
      const int n = tab[shape - 12][0], c = tab[shape - 12][1], K = tab[shape - 12][2];
      for (int k = 0; k < K; ++k) {
        const float t1 = static_cast<float>(static_cast<float>(2 * k + c) * (PIv / n));
        const float t2 = static_cast<float>(static_cast<float>(2 * k + c + 2) * (PIv / n));
        const double phi = static_cast<float>(2 * k + c + 1) * (PIv / n);
        const double w = s * std::cos(phi) / r.A + t * std::sin(phi) / r.B;
        if (w / rin > 1 && w / rout < 1 && t * std::cos(t1) > s * std::sin(t1) &&
            s * std::sin(t2) > t * std::cos(t2))
          return true;
      }
    }
    return false;
  }
};

TEST(ParametricShapes, StripesAndRingsAgreeWithAWalkOverEveryStripeAndRing) {
  std::mt19937_64 gen(2024);
  std::uniform_real_distribution<double> per(2, 10), size(0.2, 3), par(-2.5, 2.5), pos(-25, 25),
      ang(-3, 3);
  std::uniform_int_distribution<int> sign(0, 5), lattice(-3, 3);
  long hits = 0, total = 0;
  for (int shape = 10; shape <= 17; ++shape) {
    for (int trial = 0; trial < 60; ++trial) {
      ShapeRecord r;
      r.PX = per(gen);
      r.PY = per(gen);
      r.A = size(gen);
      r.B = size(gen);
      if (shape != 10 && sign(gen) == 0) r.A = -r.A;  // sizes typed negative (no size test)
      if (shape != 10 && sign(gen) == 1) r.B = -r.B;
      if (shape != 10 && shape != 11 && sign(gen) == 2) r.A = 0;      // zero size, shapes 12..17
      if (shape == 10) r.B = 1e-6 * 180 * std::fabs(par(gen)) / 2.5;  // stripe angle 0..180 deg
      if (shape == 10 && sign(gen) == 0) r.A = -r.A;
      r.P1 = par(gen);
      if (sign(gen) < 3) r.P1 = std::fabs(r.P1);
      r.P2 = par(gen);
      r.XC = par(gen);
      r.YC = par(gen);
      r.ang = (trial % 3 == 0) ? 0 : ang(gen);
      const ParametricShape s(shape, r);
      const Walk walk{r, shape};
      for (int n = 0; n < 400; ++n) {
        double x = pos(gen), y = pos(gen);
        if (r.ang == 0 && n % 4 == 0) y = r.YC + lattice(gen) * r.PY;  // on a lattice row: t = 0
        if (r.ang == 0 && n % 8 == 1) x = r.XC + lattice(gen) * r.PX;  // on a lattice column
        const bool want = walk.inside(x, y);
        ASSERT_EQ(s.inside(x, y), want)
            << "shape " << shape << " trial " << trial << " x " << x << " y " << y << " A " << r.A
            << " B " << r.B << " P1 " << r.P1 << " P2 " << r.P2;
        hits += want;
        ++total;
      }
    }
  }
  EXPECT_GT(hits, total / 20);  // the comparison sees many points inside
}

TEST(ParametricShapes, RingsOfAnElementWithZeroPeriodsAreFoundWithoutWalkingThemAll) {
  // Periods of 1 m and a size of 0.1 um give about 10^7 rings; a point in
  // ring 3 and a point beyond all rings near the lattice point.
  ShapeRecord r = rec(1.0, 1.0, 0.125e-6, 0.125e-6, 0.5, 0);
  const ParametricShape s(11, r);
  EXPECT_TRUE(s.paints());
  EXPECT_TRUE(s.inside(3.5 * 0.125e-6, 0));   // ring 3: 3.25 .. 3.75
  EXPECT_FALSE(s.inside(3.0 * 0.125e-6, 0));  // between rings 2 and 3
  const ParametricShape h(16, r);
  EXPECT_TRUE(h.inside(5.5 * 0.125e-6, 0));
  EXPECT_FALSE(h.inside(6.0 * 0.125e-6, 0));
  // The same answers as a walk over all rings.
  for (int shape : {11, 16}) {
    const ParametricShape t(shape, r);
    const Walk walk{r, shape};
    for (double x : {3.5, 5.5, 40.3, 6.0}) {
      if (shape == 16 && x == 6.0) continue;  // a miss walks all 5.6e6 rings: once is enough
      EXPECT_EQ(t.inside(x * 0.125e-6, 0), walk.inside(x * 0.125e-6, 0)) << shape << " " << x;
    }
  }
}

TEST(ParametricShapes, SizesOfZeroDoNotHangTheStripeAndRingShapes) {
  for (int shape = 10; shape <= 17; ++shape) {
    const ParametricShape s(shape, rec(1.0, 1.0, 0, 0, 1, 0));
    for (double x : {0.0, 1e-7, 3e-7})
      for (double y : {0.0, 2e-7}) EXPECT_FALSE(s.inside(x, y)) << shape;
  }
  // A zero size with rings of negative outer radius: the quotient w is
  // infinite and only the sign of the outer radius decides, as in the walk.
  ShapeRecord r = rec(8, 8, 0, 1, -3, 0);
  const ParametricShape s(16, r);
  const Walk walk{r, 16};
  EXPECT_EQ(s.inside(1.0, 0.0), walk.inside(1.0, 0.0));
  EXPECT_TRUE(s.inside(1.0, 0.0));
}

}  // namespace
