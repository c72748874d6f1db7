// The layer rasteriser on hand-made structures: painting order, list
// positions, masks and complements, the size test, the programs' variants
// and independence of the thread count.
//
// Lengths are whole multiples of U = 2^-23 m (about 0.12 um), so every
// sample point and shape edge is exact and cells on an edge are decided by
// the strict comparisons alone.
#include "raster.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <set>

#include "constants.h"
#include "profile.h"

namespace {

using qx::RasterGrid;
using qx::RasterMaps;
using qx::RasterOptions;
using qx::Structure;

constexpr double U = 1.0 / 8388608.0;  // 2^-23 m
constexpr double PI = qx::shared_const::PI;

struct Model {
  Structure st;
  RasterGrid g;
  RasterOptions opt = qx::qxrProfile().raster;
  RasterMaps maps;

  // Element tables -table_masks..nelem (at least the counts); one layer.
  Model(int nmask, int nelem, int NX, int NY, int table_masks = -1) {
    if (table_masks < nmask) table_masks = nmask;
    st.NMASK = nmask;
    st.NELEM = nelem;
    const qx::Range r(-table_masks, nelem);
    for (auto* a : {&st.EL_KIND, &st.EL_SUB, &st.EL_MASK, &st.EL_MAT}) a->allocate(r);
    for (auto* a : {&st.EL_ANG, &st.EL_PX, &st.EL_PY, &st.EL_A, &st.EL_B, &st.EL_XC, &st.EL_YC,
                    &st.EL_P1, &st.EL_P2})
      a->allocate(r);
    st.NL = 1;
    st.ELEM_LIST.allocate(qx::Range(100), qx::Range(0, 2));
    st.LAY_NELEM.allocate(qx::Range(0, 2));
    st.SUB_NTRI.allocate(qx::Range(400));
    st.SUB_X.allocate(qx::Range(3), qx::Range(8), qx::Range(400));
    st.SUB_Y.allocate(qx::Range(3), qx::Range(8), qx::Range(400));
    g.NX = NX;
    g.NY = NY;
    g.IC = NX / 2 + 1;
    g.JC = NY / 2 + 1;
    g.DX = NX > 1 ? U : 1;
    g.DY = NY > 1 ? U : 1;
    g.WIN_I1 = 1;
    g.WIN_I2 = NX;
    g.WIN_J1 = 1;
    g.WIN_J2 = NY;
    maps.allocate(NX, NY);
  }

  // A record; lengths in units of U, a period of 0 stands for the stored
  // 1 m of a zero period.
  void set(int e, int kind, int sub, double A, double B, double XC = 0, double YC = 0,
           double PX = 0, double PY = 0, double ang_deg = 0, double P1 = 0, double P2 = 0) {
    st.EL_KIND(e) = kind;
    st.EL_SUB(e) = sub;
    st.EL_A(e) = A * U;
    st.EL_B(e) = B * U;
    st.EL_XC(e) = XC * U;
    st.EL_YC(e) = YC * U;
    st.EL_PX(e) = PX == 0 ? 1.0 : PX * U;
    st.EL_PY(e) = PY == 0 ? 1.0 : PY * U;
    st.EL_ANG(e) = ang_deg * PI / 180;
    st.EL_P1(e) = P1;
    st.EL_P2(e) = P2;
  }
  void mask(int e, int m) { st.EL_MASK(e) = m; }
  void layer(std::initializer_list<int> list) {
    int k = 0, last = 0;
    for (int e : list) {
      st.ELEM_LIST(++k, 1) = e;
      if (e != 0) last = k;
    }
    st.LAY_NELEM(1) = last;
  }
  // Outline N: one quadrilateral, corners in units of U.
  void quad(int N, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
            double y4) {
    const double X[4] = {x1, x2, x3, x4}, Y[4] = {y1, y2, y3, y4};
    const int tri[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int t = 0; t < 2; ++t)
      for (int v = 0; v < 3; ++v) {
        st.SUB_X(v + 1, t + 1, N) = X[tri[t][v]] * U;
        st.SUB_Y(v + 1, t + 1, N) = Y[tri[t][v]] * U;
      }
    st.SUB_NTRI(N) = 2;
  }
  void run() { qx::IND(st, 1, g, opt, maps); }
  int at(int x, int y) const { return maps.POSMAP(x + g.IC, y + g.JC); }

  // Compares the window with want(x, y), x = i - IC, y = j - JC.
  void expectWindow(const std::function<int(int, int)>& want, const char* what) const {
    int bad = 0;
    for (int j = g.WIN_J1; j <= g.WIN_J2; ++j)
      for (int i = g.WIN_I1; i <= g.WIN_I2; ++i) {
        const int w = want(i - g.IC, j - g.JC);
        if (maps.POSMAP(i, j) != w && bad++ < 5)
          ADD_FAILURE() << what << ": cell (" << i - g.IC << ", " << j - g.JC << ") holds "
                        << int(maps.POSMAP(i, j)) << ", want " << w;
      }
    EXPECT_EQ(bad, 0) << what;
  }
  std::set<int> values() const {
    std::set<int> v;
    for (int j = g.WIN_J1; j <= g.WIN_J2; ++j)
      for (int i = g.WIN_I1; i <= g.WIN_I2; ++i) v.insert(maps.POSMAP(i, j));
    return v;
  }
};

bool box(int x, int y, int cx, int cy, int hw, int hh) {
  return std::abs(x - cx) < hw && std::abs(y - cy) < hh;
}

TEST(Raster, EmptyLayerClearsTheWindowAndLeavesTheRestAlone) {
  Model m(0, 1, 16, 16);
  m.set(1, 0, 1, 100, 100);
  m.layer({});
  m.g.WIN_I1 = 3;
  m.g.WIN_I2 = 12;
  m.g.WIN_J1 = 4;
  m.g.WIN_J2 = 14;
  m.maps.POSMAP.fill(77);
  m.run();
  for (int j = 1; j <= 16; ++j)
    for (int i = 1; i <= 16; ++i) {
      const bool in = i >= 3 && i <= 12 && j >= 4 && j <= 14;
      EXPECT_EQ(m.maps.POSMAP(i, j), in ? 0 : 77) << i << " " << j;
    }
}

TEST(Raster, ElementsPaintOnlyInsideTheWindow) {
  Model m(0, 1, 16, 16);
  m.set(1, 0, 1, 100, 100);  // covers the grid
  m.layer({1});
  m.g.WIN_I1 = 2;
  m.g.WIN_I2 = 15;
  m.g.WIN_J1 = 5;
  m.g.WIN_J2 = 9;
  m.maps.POSMAP.fill(77);
  m.run();
  for (int j = 1; j <= 16; ++j)
    for (int i = 1; i <= 16; ++i) {
      const bool in = i >= 2 && i <= 15 && j >= 5 && j <= 9;
      EXPECT_EQ(m.maps.POSMAP(i, j), in ? 1 : 77) << i << " " << j;
    }
}

TEST(Raster, LaterElementOwnsTheOverlapAndSwappingSwapsTheOwner) {
  Model m(0, 2, 16, 16);
  m.set(1, 0, 1, 6, 6);        // |x| < 3, |y| < 3
  m.set(2, 0, 1, 4, 4, 2, 2);  // |x - 2| < 2, |y - 2| < 2
  m.layer({1, 2});
  m.run();
  m.expectWindow(
      [](int x, int y) { return box(x, y, 2, 2, 2, 2)   ? 2
                                : box(x, y, 0, 0, 3, 3) ? 1
                                                        : 0; },
      "1 then 2");
  m.layer({2, 1});
  m.run();
  m.expectWindow(
      [](int x, int y) { return box(x, y, 0, 0, 3, 3)   ? 2
                                : box(x, y, 2, 2, 2, 2) ? 1
                                                        : 0; },
      "2 then 1");
}

TEST(Raster, TheListPositionIsWrittenNotTheElementNumber) {
  Model m(0, 10, 16, 16);
  m.set(7, 0, 1, 4, 4, -4, 0);
  m.set(3, 0, 1, 4, 4, 4, 0);
  auto want = [](int a, int b) {
    return [a, b](int x, int y) {
      return box(x, y, -4, 0, 2, 2) ? a : box(x, y, 4, 0, 2, 2) ? b : 0;
    };
  };
  m.layer({7, 3});
  m.run();
  m.expectWindow(want(1, 2), "7, 3");
  m.layer({7, 0, 3});
  m.run();
  m.expectWindow(want(1, 3), "7, 0, 3");
  EXPECT_EQ(m.values(), (std::set<int>{0, 1, 3}));
  // Entries that are no element number keep their positions empty.
  m.layer({7, -2, 11, 3});
  m.run();
  m.expectWindow(want(1, 4), "7, -2, 11, 3");
}

TEST(Raster, ElementsBelowTheSizeThresholdPaintNothingButMaskRecordsStillRunTheirTest) {
  Model m(1, 2, 16, 16);
  m.set(1, 0, 1, 0.5e-10 / U, 4);  // A = 0.5e-10 m
  m.layer({1});
  m.run();
  m.expectWindow([](int, int) { return 0; }, "qxr: tiny element");
  // Without the threshold the tiny rectangle still holds the column on its
  // lattice line (p = 0 < A/2).
  m.opt = qx::qxbProfile().raster;
  m.run();
  m.expectWindow([](int x, int y) { return x == 0 && std::abs(y) < 2 ? 1 : 0; },
                 "qxb: tiny element");

  // A tiny mask record keeps its element to the lattice column.
  m.opt = qx::qxrProfile().raster;
  m.set(2, 0, 1, 100, 100);
  m.mask(2, 1);
  m.set(-1, 0, 1, 0.5e-10 / U, 1e9);
  m.layer({2});
  m.run();
  m.expectWindow([](int x, int) { return x == 0 ? 1 : 0; }, "tiny mask record");
  // B at exactly 1e-10 m is not below the threshold.
  m.set(1, 0, 1, 4, 1e-10 / U);
  m.st.EL_B(1) = 1e-10;
  m.layer({1});
  m.run();
  m.expectWindow([](int x, int y) { return y == 0 && std::abs(x) < 2 ? 1 : 0; }, "B = 1e-10 m");
}

TEST(Raster, MaskLimitsItsElementAndItsComplementPaintsOutside) {
  Model m(1, 1, 16, 16);
  m.set(1, 0, 1, 10, 10);  // |x| < 5, |y| < 5
  m.set(-1, 0, 1, 4, 4);   // |x| < 2, |y| < 2
  m.layer({1});
  m.mask(1, 1);
  m.run();
  m.expectWindow([](int x, int y) { return box(x, y, 0, 0, 2, 2) ? 1 : 0; }, "masked");
  m.st.EL_SUB(-1) = -1;  // complemented mask
  m.run();
  m.expectWindow(
      [](int x, int y) { return box(x, y, 0, 0, 5, 5) && !box(x, y, 0, 0, 2, 2) ? 1 : 0; },
      "complemented mask");
  m.mask(1, 0);
  m.run();
  m.expectWindow([](int x, int y) { return box(x, y, 0, 0, 5, 5) ? 1 : 0; }, "no mask");
  m.mask(1, 2);  // above NMASK: no mask
  m.run();
  m.expectWindow([](int x, int y) { return box(x, y, 0, 0, 5, 5) ? 1 : 0; },
                 "mask number above NMASK");
}

TEST(Raster, ComplementedShapeOutsideTheTableFillsTheWindowInsideItsMask) {
  Model m(1, 1, 16, 16);
  m.set(1, 0, -18, 10, 10);
  m.set(-1, 0, 1, 4, 6, 3, 0);
  m.layer({1});
  m.run();
  m.expectWindow([](int, int) { return 1; }, "-18 without mask");
  m.mask(1, 1);
  m.run();
  m.expectWindow([](int x, int y) { return box(x, y, 3, 0, 2, 3) ? 1 : 0; }, "-18 inside its mask");
  m.st.EL_SUB(1) = 18;  // not complemented: nothing
  m.run();
  m.expectWindow([](int, int) { return 0; }, "18");
}

TEST(Raster, MaskShapesTenToSeventeenPaintNothingUnlessComplemented) {
  Model m(1, 1, 16, 16);
  m.set(1, 0, 1, 10, 10);
  m.mask(1, 1);
  m.layer({1});
  for (int sub = 10; sub <= 17; ++sub) {
    m.set(-1, 0, sub, 2, 2, 0, 0, 16, 16, 0, 1, 0);  // would paint as an element
    m.run();
    m.expectWindow([](int, int) { return 0; }, "uncomplemented mask 10..17");
    m.st.EL_SUB(-1) = -sub;
    m.run();
    m.expectWindow([](int x, int y) { return box(x, y, 0, 0, 5, 5) ? 1 : 0; },
                   "complemented mask 10..17");
  }
  // The same record as an element paints its rings.
  m.set(1, 0, 11, 2, 2, 0, 0, 16, 16, 0, 1, 0);
  m.mask(1, 0);
  m.run();
  EXPECT_EQ(m.values(), (std::set<int>{0, 1}));
}

TEST(Raster, NegativeMaskNumberUsesAStructureElementAsMaskRecord) {
  Model m(0, 10, 16, 16);
  m.set(1, 0, 1, 12, 12);      // |x| < 6, |y| < 6
  m.set(5, 0, 1, 4, 4, 3, 0);  // not listed: only a mask
  m.layer({1});
  m.mask(1, -5);
  m.run();
  m.expectWindow([](int x, int y) { return box(x, y, 3, 0, 2, 2) ? 1 : 0; }, "mask -5");
  // Painted by the mask rules: shape 12 is not a mask shape.
  m.set(5, 0, 12, 4, 4, 0, 0, 16, 16, 0, 1, 0);
  m.run();
  m.expectWindow([](int, int) { return 0; }, "mask -5 of shape 12");
  // No element 20: an empty mask record.
  m.mask(1, -20);
  m.run();
  m.expectWindow([](int, int) { return 0; }, "mask -20 of 10 elements");
}

TEST(Raster, KindsAndTheComplementRule) {
  Model m(1, 1, 16, 16);
  m.quad(3, -2.5, -1.5, 2.5, -1.5, 2.5, 1.5, -2.5, 1.5);  // |x| < 2.5, |y| < 1.5
  auto in3 = [](int x, int y) { return std::abs(x) <= 2 && std::abs(y) <= 1; };
  m.layer({1});
  struct Case {
    int kind, sub;
    int mode;  // 0 nothing, 1 outline, 2 complement of outline, 3 everything
  } cases[] = {
      {1, 3, 1},   {-1, 3, 2},   {1, -3, 1},  // kind 1: |sub| is the outline, no complement
      {-1, -3, 1},                            // kind -1 needs a positive subtype to complement
      {1, 401, 0}, {-1, 401, 3},              // outline above 400: nothing, complemented everything
      {1, 0, 0},   {-1, 0, 0},                // outline 0: nothing, and no complement
      {2, 3, 0},   {-2, 3, 3},   {-2, -3, 0},  // other kinds paint nothing
  };
  for (const Case& c : cases) {
    m.set(1, c.kind, c.sub, 0, 0);
    m.run();
    m.expectWindow(
        [&](int x, int y) {
          switch (c.mode) {
            case 1: return in3(x, y) ? 1 : 0;
            case 2: return in3(x, y) ? 0 : 1;
            case 3: return 1;
            default: return 0;
          }
        },
        ("kind " + std::to_string(c.kind) + " sub " + std::to_string(c.sub)).c_str());
  }
}

TEST(Raster, OutlineMaskOfKindMinusOneKeepsTheElementOutsideThePolygon) {
  Model m(1, 1, 16, 16);
  m.quad(2, -2.5, -2.5, 2.5, -2.5, 2.5, 2.5, -2.5, 2.5);
  m.set(1, 0, 1, 100, 100);
  m.mask(1, 1);
  m.set(-1, -1, 2, 0, 0);
  m.layer({1});
  m.run();
  m.expectWindow([](int x, int y) { return std::abs(x) <= 2 && std::abs(y) <= 2 ? 0 : 1; },
                 "qxr kind -1 mask");
  m.st.EL_KIND(-1) = 1;
  m.run();
  m.expectWindow([](int x, int y) { return std::abs(x) <= 2 && std::abs(y) <= 2 ? 1 : 0; },
                 "kind 1 mask");
  // qxf and qxb paint mask outlines of kind 1 only: kind -1 covers all.
  m.st.EL_KIND(-1) = -1;
  for (const qx::Profile* p : {&qx::qxfProfile(), &qx::qxbProfile()}) {
    m.opt = p->raster;
    m.run();
    m.expectWindow([](int, int) { return 1; }, (p->input_name + ": kind -1 mask").c_str());
  }
}

TEST(Raster, WholeGridClearAndMaskComplementOfTheBeamProgram) {
  // Tables hold a mask record at -2 beyond NMASK = 1, complemented.
  Model m(1, 1, 16, 16, 2);
  m.set(1, 0, 1, 6, 6);
  m.set(-1, 0, 1, 2, 2);
  m.set(-2, 0, -1, 2, 2);
  m.layer({1});
  m.g.WIN_I1 = 3;
  m.g.WIN_I2 = 14;
  m.g.WIN_J1 = 2;
  m.g.WIN_J2 = 15;
  m.mask(1, 2);
  m.maps.POSMAP.fill(77);
  m.run();
  EXPECT_EQ(m.maps.POSMAP(1, 1), 77);
  m.expectWindow([](int x, int y) { return box(x, y, 0, 0, 3, 3) ? 1 : 0; },
                 "qxr: mask 2 above NMASK");

  m.opt = qx::qxbProfile().raster;
  m.run();
  for (int j = 1; j <= 16; ++j)
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(m.maps.POSMAP(i, j), 0) << i << " " << j;
  // Record 0 (m = 0) never complements.
  m.mask(1, 0);
  m.run();
  m.expectWindow([](int x, int y) { return box(x, y, 0, 0, 3, 3) ? 1 : 0; }, "qxb: no mask");
  EXPECT_EQ(m.maps.POSMAP(1, 1), 0);
  // An ordinary mask behaves as in qxr.
  m.mask(1, 1);
  m.run();
  m.expectWindow([](int x, int y) { return box(x, y, 0, 0, 1, 1) ? 1 : 0; }, "qxb: mask 1");
}

TEST(Raster, SampleOffsetMovesThePaintingOrigin) {
  Model m(0, 1, 16, 16);
  m.set(1, 0, 1, 3, 1e6);  // |x| < 1.5
  m.layer({1});
  m.run();
  m.expectWindow([](int x, int) { return std::abs(x) <= 1 ? 1 : 0; }, "node");
  // Sampled half a step to the right (qxf's staggered positions): x + 1/2
  // in (-1.5, 1.5).
  m.opt = qx::qxfProfile().raster;
  m.opt.sample_dx = -U / 2;
  m.run();
  m.expectWindow([](int x, int) { return x == -1 || x == 0 ? 1 : 0; }, "staggered");
  // The structure offset moves the origin the same way.
  m.opt.sample_dx = 0;
  m.g.XOFF = 3 * U;
  m.run();
  m.expectWindow([](int x, int) { return std::abs(x - 3) <= 1 ? 1 : 0; }, "offset");
}

TEST(Raster, OneRowModelPaintsAlongXOnly) {
  Model m(0, 2, 32, 1);
  EXPECT_EQ(m.g.JC, 1);
  // Sizes along the absent axis are stored as 1 m.
  m.st.NELEM = 2;
  m.set(1, 0, 1, 4, 0, 0, 0, 8, 0);  // period 8, |p| < 2
  m.st.EL_B(1) = 1.0;
  m.quad(1, 0.5, -0.5, 1.5, -0.5, 1.5, 0.5, 0.5, 0.5);  // covers x = 1
  m.set(2, 1, 1, 0, 0, 4, 0, 8, 0);                     // centre 4, period 8
  m.layer({1, 2});
  m.run();
  for (int i = 1; i <= 32; ++i) {
    const int x = i - m.g.IC;
    const int p = ((x % 8) + 8) % 8;
    const int want = p == 5 ? 2 : (p < 2 || p > 6) ? 1 : 0;
    EXPECT_EQ(m.maps.POSMAP(i, 1), want) << x;
  }
}

TEST(Raster, ResultDoesNotDependOnTheThreadCount) {
  Model m(2, 6, 64, 48);
  m.set(1, 0, 11, 3, 2, 1, 0, 20, 16, 20, 0.6, 0.1);
  m.set(2, 0, 10, 2, 30e-6 / U, 0, 0, 12, 12, 0, 0.4, 0.2);
  m.set(3, 1, 1, 0, 0, 2, -3, 9, 7, 35);
  m.quad(1, -2.2, -1.1, 3.3, -0.7, 2.1, 2.9, -1.6, 1.7);
  m.set(4, 0, 16, 2, 2, 0, 0, 24, 24, 10, 0.5, 0.3);
  m.set(5, 0, 2, 14, 9, 0, 0, 30, 30, -15, 1.5);
  m.set(6, -1, 1, 0, 0, -5, 4, 11, 0, -60);
  m.set(-1, 0, -5, 20, 12);
  m.set(-2, 1, 1, 0, 0, 0, 0, 13, 10, 45);
  m.mask(1, 1);
  m.mask(4, -3);  // structure element 3 (a turned outline) as mask record
  m.mask(6, 2);
  m.layer({1, 2, 3, 4, 5, 6});
  m.g.WIN_I1 = 4;
  m.g.WIN_I2 = 61;
  m.g.WIN_J1 = 3;
  m.g.WIN_J2 = 45;
  omp_set_num_threads(1);
  m.run();
  const qx::FArray<std::int8_t, 2> one = m.maps.POSMAP;
  omp_set_num_threads(8);
  m.maps.POSMAP.fill(0);
  m.run();
  omp_set_num_threads(omp_get_num_procs());
  int differ = 0;
  for (int j = 1; j <= 48; ++j)
    for (int i = 1; i <= 64; ++i) differ += one(i, j) != m.maps.POSMAP(i, j);
  EXPECT_EQ(differ, 0);
  EXPECT_GE(m.values().size(), 5u);  // most elements show
}

}  // namespace
