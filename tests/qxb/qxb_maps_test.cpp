// Slot map (IND) and material map (DKCL) of a step.
#include <gtest/gtest.h>

#include "phases.h"
#include "qxb_testing.h"

namespace {

using qxbtest::element;
using qxbtest::HeaderValues;
using qxbtest::inputText;
using qxbtest::layer;
using qxbtest::material;
using qxbtest::QxbRun;

// A 3-D grid of 32 x 32 cells over 3.1 um (step 0.1 um), one layer with
// the listed elements; materials 1 (bg of layer 1), 2, 3.
struct Painted {
  QxbRun r;
  Painted(const HeaderValues& h, const std::string& elements, const std::vector<int>& list)
      : r(inputText(h, material(1.5) + material(2.0) + material(3.0), "", elements,
                    layer(1, 0, 0.1, list) + layer(2, 0, 0.1))) {
    r.upTo("run_init");
  }
  // Paints and maps every step of pass 1 up to `last`, as the pass loop does.
  void stepsTo(int last) {
    qxb::QxbState& s = r.s;
    for (int step = 0; step <= last; ++step) {
      if (step >= 1 && s.steps.STEP_LAYER(step) >= 1 &&
          s.steps.STEP_LAYER(step) != s.steps.STEP_LAYER(step - 1)) {
        qxb::SET_DXDY(s);
        qxb::IND(s, step);
      }
      qxb::DKCL(s, step);
    }
  }
};

HeaderValues grid3d(double margin) {
  HeaderValues h;
  h.range_x = h.range_y = 3.1 - 2 * margin;
  h.margin = margin;
  h.grid = 0.1;
  h.dz = 0.1;
  h.wy = 4;
  return h;
}

TEST(QxbPaint, LaterPositionWinsAndBadEntriesAreSkipped) {
  // Element 1: square 1 um (material 2); element 2: square 0.5 um (material 3).
  // Element 3 only makes the layer line read three entries.
  const std::string els = element(2, 0, 0, 1, 0, 0, 1.0, 1.0) +
                          element(3, 0, 0, 1, 0, 0, 0.5, 0.5) +
                          element(3, 0, 0, 1, 0, 0, 0.1, 0.1, 1.0, 1.0);
  Painted p(grid3d(0), els, {1, 9, 2});
  p.stepsTo(1);
  const qxb::QxbState& s = p.r.s;
  const int IC = s.grid.IC, JC = s.grid.JC;
  EXPECT_EQ(s.maps.SLOT_CUR(IC, JC), 3);      // position 3 (element 2) on top
  EXPECT_EQ(s.maps.SLOT_CUR(IC + 4, JC), 1);  // only element 1 reaches 0.4 um
  EXPECT_EQ(s.maps.SLOT_CUR(1, 1), 0);
  for (int j = 1; j <= s.grid.NY; ++j)
    for (int i = 1; i <= s.grid.NX; ++i) EXPECT_NE(s.maps.SLOT_CUR(i, j), 2);  // entry 9 > NELEM
  EXPECT_EQ(s.maps.MATMAP(IC, JC, 1), 3);
  EXPECT_EQ(s.maps.MATMAP(IC + 4, JC, 1), 2);
  EXPECT_EQ(s.maps.MATMAP(3, 3, 1), 1);
}

TEST(QxbMaterialMap, WithoutMarginsTheEdgeCellsTakeTheirInnerNeighbours) {
  // An element wider than the grid along x covers the outer columns too.
  Painted p(grid3d(0), element(2, 0, 0, 1, 0, 0, 10.0, 1.0), {1});
  p.stepsTo(1);
  const qxb::QxbState& s = p.r.s;
  const int NX = s.grid.NX, NY = s.grid.NY;
  for (int j = 1; j <= NY; ++j) {
    EXPECT_EQ(s.maps.MATMAP(1, j, 1), s.maps.MATMAP(2, j, 1));
    EXPECT_EQ(s.maps.MATMAP(NX, j, 1), s.maps.MATMAP(NX - 1, j, 1));
  }
  for (int i = 1; i <= NX; ++i) {
    EXPECT_EQ(s.maps.MATMAP(i, 1, 1), s.maps.MATMAP(i, 2, 1));
    EXPECT_EQ(s.maps.MATMAP(i, NY, 1), s.maps.MATMAP(i, NY - 1, 1));
  }
  // Layer 0 keeps the map of layer 1 as filled, before the edge copies.
  EXPECT_EQ(s.maps.MATMAP(s.grid.IC, s.grid.JC, 0), 2);
  // Layer 2 has no elements: its background everywhere.
  p.stepsTo(s.steps.NZSTEP);
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) EXPECT_EQ(s.maps.MATMAP(i, j, 2), 2);
  EXPECT_EQ(s.maps.MRG_EXT.size(), 1u);  // no margin: a single element, untouched
}

TEST(QxbMaterialMap, MarginsCarryTheInnerWindowMaterialAndGradedExtinction) {
  // 3-D, margin 0.35 um = 3 cells; an element covering the grid's left half.
  Painted p(grid3d(0.35), element(2, 0, 0, 1, 0, 0, 1.6, 10.0, -0.8, 0), {1});
  p.stepsTo(1);
  const qxb::QxbState& s = p.r.s;
  const qxb::Grid& g = s.grid;
  ASSERT_EQ(g.MRG_NX, 3);
  ASSERT_EQ(g.WIN_I1, 4);
  ASSERT_EQ(g.WIN_J2, 29);
  // Every margin cell carries the material of the window cell one further
  // inside than the window's edge.
  for (int j = 1; j <= g.NY; ++j)
    for (int i = 1; i <= g.NX; ++i) {
      const int ii = std::clamp(i, g.WIN_I1 + 1, g.WIN_I2 - 1);
      const int jj = std::clamp(j, g.WIN_J1 + 1, g.WIN_J2 - 1);
      const int fill = s.maps.SLOT_CUR(ii, jj) ? 2 : 1;
      EXPECT_EQ(s.maps.MATMAP(i, j, 1), fill) << i << " " << j;
    }
  EXPECT_EQ(s.maps.MATMAP(1, g.JC, 1), 2);
  EXPECT_EQ(s.maps.MATMAP(g.NX, g.JC, 1), 1);
  // Extinction: 0 on the window edge and inside, full at the outer edge,
  // linear in between; corner cells follow the triangle of their axis.
  const double K = s.run.MRG_KMAX_X;
  EXPECT_EQ(s.maps.MRG_EXT(g.WIN_I1, g.JC, 1), 0);
  EXPECT_EQ(s.maps.MRG_EXT(g.IC, g.JC, 1), 0);
  EXPECT_EQ(s.maps.MRG_EXT(1, g.JC, 1), K);
  EXPECT_EQ(s.maps.MRG_EXT(g.NX, g.JC, 1), K);
  EXPECT_NEAR(s.maps.MRG_EXT(2, g.JC, 1), K * 2 / 3, 1e-7 * K);
  EXPECT_EQ(s.maps.MRG_EXT(g.IC, 1, 1), K);
  EXPECT_EQ(s.maps.MRG_EXT(g.IC, g.NY, 1), K);
  // Cell (2, 1): j < i and j < NX - i, the lower triangle: y value of row 1.
  EXPECT_EQ(s.maps.MRG_EXT(2, 1, 1), K);
  // Cell (1, 2): j >= i and j < NX - i, the left triangle: x value of column 1.
  EXPECT_EQ(s.maps.MRG_EXT(1, 2, 1), K);
  // Cell (3, 2): j < i, the lower triangle: y value of row 2.
  EXPECT_NEAR(s.maps.MRG_EXT(3, 2, 1), K * 2 / 3, 1e-7 * K);
  EXPECT_EQ(s.maps.MATMAP(5, 5, 0), s.maps.MATMAP(5, 5, 1));
}

TEST(QxbMaterialMap, XzRunFollowsTheXOnlyRule) {
  HeaderValues h;
  h.range_x = 8;
  h.margin = 1;
  h.grid = 0.05;
  QxbRun r(inputText(h, material(1.5), "", "", layer(1, 0, 0.1)));
  r.upTo("run_init");
  qxb::DKCL(r.s, 0);
  qxb::SET_DXDY(r.s);
  qxb::IND(r.s, 1);
  qxb::DKCL(r.s, 1);
  const qxb::Grid& g = r.s.grid;
  const double K = r.s.run.MRG_KMAX_X;
  ASSERT_EQ(g.NY, 1);
  for (int i = 1; i <= g.NX; ++i) {
    double want = 0;
    if (i < g.WIN_I1) want = double(std::fabs(float(g.WIN_I1 - i) / float(g.MRG_NX))) * K;
    if (i > g.WIN_I2) want = double(std::fabs(float(i - g.WIN_I2) / float(g.MRG_NX))) * K;
    EXPECT_EQ(r.s.maps.MRG_EXT(i, 1, 1), want) << i;
    EXPECT_EQ(r.s.maps.MATMAP(i, 1, 1), 1);
  }
}

}  // namespace
