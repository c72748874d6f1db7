// The outline painter: the single-precision triangle test with its
// tolerances, the repeat counts, turned and periodic outlines with their
// whole-cell copies, one-row and one-column models, thread independence.
#include "outline_paint.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <set>
#include <utility>

#include "constants.h"

namespace {

using qx::RasterGrid;
using qx::ShapeRecord;
using qx::Structure;

constexpr double U = 1.0 / 8388608.0;  // 2^-23 m: exact sample points
constexpr double PI = qx::shared_const::PI;
using Cells = std::set<std::pair<int, int>>;

bool holds(double u, double v, std::initializer_list<double> xy) {
  double V[3][2];
  auto it = xy.begin();
  for (auto& p : V) {
    p[0] = *it++;
    p[1] = *it++;
  }
  return qx::triangleHolds(u, v, V);
}

TEST(TriangleTest, FirstVertexIsOutsideEdgesCountAsInside) {
  const auto T = {0.0, 0.0, 2.0, 0.0, 2.0, 2.0};  // V1 (0,0), V2 (2,0), V3 (2,2)
  EXPECT_FALSE(holds(0, 0, T)) << "first vertex";
  EXPECT_TRUE(holds(1.5, 0.5, T)) << "interior";
  EXPECT_TRUE(holds(1, 0, T)) << "edge V1-V2";
  EXPECT_TRUE(holds(1, 1, T)) << "edge V1-V3";
  EXPECT_TRUE(holds(2, 1, T)) << "edge V2-V3";
  EXPECT_TRUE(holds(2, 0, T)) << "second vertex";
  EXPECT_TRUE(holds(2, 2, T)) << "third vertex";
  EXPECT_FALSE(holds(3, 0, T)) << "beyond V2";
  EXPECT_FALSE(holds(1, 1.5, T)) << "beyond edge V1-V3";
  EXPECT_FALSE(holds(-1, 0, T)) << "behind V1";
  EXPECT_FALSE(holds(1, 0, {0, 0, 2, 0, 4, 0})) << "degenerate triangle";
  // The line through V1 parallel to V3-V2 is never inside (N1 = 0).
  EXPECT_FALSE(holds(0, 1, {0, 0, 2, -1, 2, 1}));
}

TEST(TriangleTest, TolerancesAreSinglePrecisionValues) {
  // V1 at the origin, edge V3-V2 on x = 1: along the x axis T = u.
  const auto T = {0.0, 0.0, 1.0, -1.0, 1.0, 1.0};
  EXPECT_TRUE(holds(1 + std::ldexp(1.0, -21), 0, T));
  EXPECT_FALSE(holds(1 + std::ldexp(1.0, -20), 0, T)) << "T = 1 + 2^-20 is not below hi";
  EXPECT_FALSE(holds(1 + std::ldexp(1.0, -19), 0, T));
  // S = -2^-21 lies above lo = -1e-6, S = -2^-19 below it.
  EXPECT_TRUE(holds(0.5, 0.5 + std::ldexp(1.0, -21), T));
  EXPECT_FALSE(holds(0.5, 0.5 + std::ldexp(1.0, -19), T));
}

struct Grid {
  Structure st;
  RasterGrid g;
  qx::FArray<std::int8_t, 2> mask;
  ShapeRecord r;
  Grid(int NX, int NY) {
    st.SUB_NTRI.allocate(qx::Range(400));
    st.SUB_X.allocate(qx::Range(3), qx::Range(4), qx::Range(400));
    st.SUB_Y.allocate(qx::Range(3), qx::Range(4), qx::Range(400));
    g.NX = NX;
    g.NY = NY;
    g.IC = NX / 2 + 1;
    g.JC = NY / 2 + 1;
    g.DX = NX > 1 ? U : 1;
    g.DY = NY > 1 ? U : 1;
    g.WIN_I2 = NX;
    g.WIN_J2 = NY;
    mask.allocate(NX, NY);
    r.kind = 1;
    r.sub = 1;
  }
  // Outline N from one quadrilateral, corners in units of U.
  void quad(int N, std::initializer_list<double> c) {
    double X[4], Y[4];
    auto it = c.begin();
    for (int k = 0; k < 4; ++k) {
      X[k] = *it++ * U;
      Y[k] = *it++ * U;
    }
    const int tri[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int t = 0; t < 2; ++t)
      for (int v = 0; v < 3; ++v) {
        st.SUB_X(v + 1, t + 1, N) = X[tri[t][v]];
        st.SUB_Y(v + 1, t + 1, N) = Y[tri[t][v]];
      }
    st.SUB_NTRI(N) = 2;
  }
  Cells paint() {
    mask.fill(0);
    qx::paintOutline(st, r, g, g.XOFF, g.YOFF, mask);
    Cells c;
    for (long j = 1; j <= g.NY; ++j)
      for (long i = 1; i <= g.NX; ++i)
        if (mask(i, j) == 1)
          c.insert({static_cast<int>(i - g.IC), static_cast<int>(j - g.JC)});
        else
          EXPECT_EQ(mask(i, j), 0);
    return c;
  }
};

TEST(OutlinePaint, RepeatCountsFollowTheWindowShape) {
  Grid m(64, 32);
  m.r.PX = 8 * U;
  m.r.PY = 1.0;  // a zero period
  qx::OutlineCounts n = qx::outlineCounts(m.r, m.g);
  EXPECT_EQ(n.NRX, 5);  // trunc(0.5 * 64 / 8) + 1
  EXPECT_EQ(n.HPX, 5);  // trunc(0.5 * 8) + 1
  EXPECT_EQ(n.NRY, 1);
  EXPECT_EQ(n.HPY, 4194305);
  m.g.WIN_J1 = m.g.WIN_J2 = 1;  // one row
  n = qx::outlineCounts(m.r, m.g);
  EXPECT_EQ(n.NRX, 5);
  EXPECT_EQ(n.NRY, 0);
  EXPECT_EQ(n.HPY, 0);
  m.g.WIN_J2 = 32;
  m.g.WIN_I1 = m.g.WIN_I2 = 1;  // one column
  n = qx::outlineCounts(m.r, m.g);
  EXPECT_EQ(n.NRX, 0);
  EXPECT_EQ(n.HPX, 0);
  EXPECT_EQ(n.NRY, 1);
}

TEST(OutlinePaint, SquareWithCornersOnGridPointsIsPaintedClosed) {
  Grid m(16, 16);
  m.quad(1, {0, 0, 2, 0, 2, 2, 0, 2});
  Cells want;
  for (int x = 0; x <= 2; ++x)
    for (int y = 0; y <= 2; ++y) want.insert({x, y});
  EXPECT_EQ(m.paint(), want);
}

TEST(OutlinePaint, PointOnTheFirstVertexNeedsTheNeighbouringTriangle) {
  // A quadrilateral folded to a triangle (P4 = P1): the second triangle is
  // degenerate, so the corner P1 is only the first vertex of the first one.
  Grid m(16, 16);
  m.quad(1, {0, 0, 2, 0, 2, 2, 0, 0});
  EXPECT_EQ(m.paint(), (Cells{{1, 0}, {2, 0}, {1, 1}, {2, 1}, {2, 2}}));
}

TEST(OutlinePaint, ZeroPeriodsPaintOnceTurnedAboutTheCentre) {
  Grid m(16, 16);
  m.quad(1, {0.5, -0.5, 3.5, -0.5, 3.5, 0.5, 0.5, 0.5});  // bar along +u
  m.r.XC = 2 * U;
  m.r.YC = 3 * U;
  EXPECT_EQ(m.paint(), (Cells{{3, 3}, {4, 3}, {5, 3}}));
  m.r.ang = PI / 2;  // the bar now points along +y from the centre
  EXPECT_EQ(m.paint(), (Cells{{2, 4}, {2, 5}, {2, 6}}));
  m.r.ang = -PI / 2;
  EXPECT_EQ(m.paint(), (Cells{{2, 0}, {2, 1}, {2, 2}}));
}

TEST(OutlinePaint, TurnedPeriodicOutlineIsCopiedAlongTheGridAxes) {
  Grid m(32, 32);
  m.quad(1, {0.5, 0.5, 1.5, 0.5, 1.5, 2.5, 0.5, 2.5});  // u in (0.5, 1.5), v in (0.5, 2.5)
  m.r.ang = PI / 2;                                     // u = y, v = -x
  m.r.PX = 8 * U;
  m.r.PY = 1.0;
  // Inside the tested box (columns IC-5..IC+5) the images of the turned
  // frame repeat along y (u); copies by 8 columns repeat along x.
  Cells want;
  for (int x : {-10, -9, -2, -1, 6, 7, 14, 15})
    for (int y : {-7, 1, 9}) want.insert({x, y});
  EXPECT_EQ(m.paint(), want);
}

TEST(OutlinePaint, PeriodOfEightStepsCopiesToColumnsEightAndSixteenAway) {
  Grid m(48, 16);
  m.quad(1, {-0.5, -0.5, 0.5, -0.5, 0.5, 0.5, -0.5, 0.5});  // one cell
  m.r.PX = 8 * U;
  m.r.PY = 1.0;
  m.r.XC = 1 * U;
  Cells want;
  for (int x = 1 - 24; x <= 23; x += 8) want.insert({x, 0});
  EXPECT_EQ(m.paint(), want);
  // A period that is no whole number of steps: copies at the nearest
  // column, symmetric on both sides (halves away from zero).
  m.r.PX = 8.5 * U;
  m.r.XC = 0;
  want.clear();
  for (int x : {-17, -9, 0, 9, 17}) want.insert({x, 0});  // nint(k * 8.5); +-26 leave the window
  EXPECT_EQ(m.paint(), want);
}

TEST(OutlinePaint, OutlineNumbersOutsideTheTablePaintNothing) {
  Grid m(16, 16);
  m.quad(1, {-2, -2, 2, -2, 2, 2, -2, 2});
  for (int sub : {0, 401, 30000}) {
    m.r.sub = sub;
    EXPECT_TRUE(m.paint().empty()) << sub;
  }
  m.r.sub = 2;  // no triangles
  EXPECT_TRUE(m.paint().empty());
  m.r.sub = -1;                      // the number is taken without its sign
  EXPECT_EQ(m.paint().size(), 25u);  // the closed square -2..2
}

TEST(OutlinePaint, OneColumnModelCopiesAlongYOnly) {
  Grid m(1, 32);
  m.quad(1, {-0.5, 0.5, 0.5, 0.5, 0.5, 1.5, -0.5, 1.5});
  m.r.PX = 1.0;
  m.r.PY = 8 * U;
  Cells want;
  for (int y : {-15, -7, 1, 9}) want.insert({0, y});
  EXPECT_EQ(m.paint(), want);
}

TEST(OutlinePaint, CopiesDoNotDependOnTheThreadCount) {
  Grid m(96, 80);
  m.quad(1, {-2.2, -1.1, 3.3, -0.7, 2.1, 2.9, -1.6, 1.7});
  m.r.ang = 0.7;
  m.r.PX = 9.3 * U;
  m.r.PY = 7.6 * U;
  m.r.XC = 1.7 * U;
  m.r.YC = -2.4 * U;
  m.g.WIN_I1 = 5;
  m.g.WIN_I2 = 90;
  m.g.WIN_J1 = 3;
  m.g.WIN_J2 = 77;
  omp_set_num_threads(1);
  const Cells one = m.paint();
  omp_set_num_threads(8);
  const Cells eight = m.paint();
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_EQ(one, eight);
  EXPECT_GT(one.size(), 500u);
  for (const auto& c : one) {
    const int i = c.first + m.g.IC, j = c.second + m.g.JC;
    EXPECT_TRUE(i >= 5 && i <= 90 && j >= 3 && j <= 77) << "copy outside the window";
  }
}

}  // namespace
