// Grid, boxes, source nodes, angles and time step of the set-up.
#include "qxf_testing.h"

#include <cmath>

#include "constants.h"

using namespace qxftest;
using qx::qxf_const::DEG;

namespace {

// Passes the phase name "grid_time" to the run and returns the same object, so a grid or setting
// read through the result lives only as long as the caller's t.
SetupRun& gridOf(SetupRun& t) {
  t.run("grid_time");
  return t;
}

}  // namespace

// Ten micrometres in steps of 0.1 give 100 cells. Side wall '1' adds no absorbing cells (p = 0, NX
// = 101, centre node 50). Side wall '0' adds four on each side, so NX = 109, the centre moves to
// 54, the region box spans nodes 4 to 105 and the flux box, one node inside it, 5 to 104.
TEST(QxfGrid, WindowOfTenMicrometresInStepsOfATenth) {
  for (char bcx : {'0', '1'}) {
    Header h;
    h.WDX = 10;
    h.DX = 0.1;
    h.DZ = 0.1;
    h.BCX = bcx;
    SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.2)}));
    const qxf::Grid& g = gridOf(t).s.grid;
    const int p = bcx == '1' ? 0 : 4;
    EXPECT_EQ(g.MODE_YZ, 100);
    EXPECT_EQ(g.MODE_XZ, 1);
    EXPECT_EQ(g.NX, 100 + 2 * p + 1);
    EXPECT_EQ(g.IC, 50 + p);
    EXPECT_EQ(g.RX0, p);
    EXPECT_EQ(g.RX1, p + 101);
    EXPECT_EQ(g.FBX1, p + 1);
    EXPECT_EQ(g.FBX2, p + 100);
    EXPECT_EQ(g.MAP_I1, p + 1);
    EXPECT_EQ(g.MAP_I2, p + 100);
    EXPECT_EQ(g.NY, 1);
    EXPECT_EQ(g.RY0, 1);
    EXPECT_EQ(g.DY, 1.0);
    EXPECT_EQ(g.JC, 1);
  }
}

// The cell count is the thickness over DZ rounded up, and the cells then shrink to fill the layer
// exactly: 0.25 / 0.1 = 2.5 gives 3 cells of 0.0833 um. In double precision 0.14 / 0.02 lies just
// above 7, hence the 8 in the table.
TEST(QxfGrid, LayerCellsFollowTheThicknesses) {
  struct Case {
    double thick, dz;
    int cells;
  };
  for (const Case& c :
       {Case{0.25, 0.1, 3}, Case{0.05, 0.1, 1}, Case{0.14, 0.02, 8}, Case{0.2, 0.1, 2}}) {
    Header h;
    h.DZ = c.dz;
    h.NPML = 3;
    SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, c.thick)}));
    const qxf::Grid& g = gridOf(t).s.grid;
    EXPECT_EQ(g.NZ, 3 + c.cells + 3 + 1) << c.thick << "/" << c.dz;
    EXPECT_EQ(g.ZK(3), 0.0);
    EXPECT_EQ(g.DZK(4), c.thick * 1e-6 / c.cells);
    // PLANE_LAYER is shifted by one against the nodes: entry k + 1 belongs to node k. Entry 4 is
    // therefore the top plane at node 3, still layer 0, and the last one checked lies below the
    // stack, numbered one past the only layer.
    EXPECT_EQ(g.PLANE_LAYER(4), 0);
    EXPECT_EQ(g.PLANE_LAYER(5), 1);
    EXPECT_EQ(g.PLANE_LAYER(3 + c.cells + 2), 2);
    EXPECT_DOUBLE_EQ(g.DZ_MIN, std::min(c.dz, c.thick / c.cells) * 1e-6);
  }
}

TEST(QxfGrid, NoAbsorbingCellsLeavesOneCellBelowTheStack) {
  Header h;
  h.NPML = 0;
  SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.1)}));
  const qxf::Grid& g = gridOf(t).s.grid;
  EXPECT_EQ(g.NZ, 5 + 1);
  EXPECT_EQ(g.RZ0, 0);
  EXPECT_EQ(g.RZ1, 6);
  EXPECT_EQ(g.DZ_MIN, g.DZK(1));
  EXPECT_GT(g.DZ_MIN, 0);
}

TEST(QxfGrid, SourceDepthAndNode) {
  {
    Header h;  // source layer 1, wave towards +z
    SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.2)}));
    gridOf(t);
    // The source sits three cells below the top of its layer. Node 4 is z = 0 after four absorbing
    // cells, so the source node is 7.
    EXPECT_DOUBLE_EQ(t.s.set.ZSRC, 3 * 0.02e-6);
    EXPECT_EQ(t.s.set.KSRC, 4 + 3);
  }
  {
    Header h;
    h.DZ = 0.1;
    SetupRun t(
        qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.1), layer(1, 0.2), layer(1, 0.3, {}, 1)}));
    gridOf(t);
    EXPECT_EQ(t.s.set.SRC_LAYER, 3);
    EXPECT_EQ(t.s.set.ZSRC, 45e-8);
    // Nodes of layer 3 at 0.3, 0.4, 0.5, 0.6 um: the source node is one of the two nearest.
    const int k = t.s.set.KSRC;
    // The source depth is the middle of layer 3, halfway between nodes 8 and 9, so rounding
    // decides which one wins. 17 - k is the other of the two, and the chosen node must not be
    // farther away than it.
    ASSERT_TRUE(k == 8 || k == 9) << k;
    const auto& ZK = t.s.grid.ZK;
    EXPECT_LE(std::fabs(ZK(k) - 45e-8), std::fabs(ZK(17 - k) - 45e-8));
  }
}

// Settings that the set-up overrides or converts. The box source discards the direction and field
// choices given in the header. Angles are compared exactly, so a change in the order of the degree
// conversion can break these checks in the last bit.
TEST(QxfGrid, BoxSourceAndOrientationRules) {
  {
    Header h;
    h.TFSF = 1;
    h.KDR = 1;
    h.SRC_FIELD = 1;
    SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.1)}));
    gridOf(t);
    EXPECT_EQ(t.s.set.KSRC, 4);
    EXPECT_EQ(t.s.set.ISRC, 4);
    EXPECT_EQ(t.s.set.JSRC, 1);
    EXPECT_EQ(t.s.set.KDR, 0);
    EXPECT_EQ(t.s.set.SRC_FIELD, 0);
    EXPECT_EQ(t.s.set.THETA, 180 * DEG);
  }
  {
    Header h;
    h.WDY = 0.2;
    h.KDR = 2;
    h.THETA = 30;
    SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.1)}));
    gridOf(t);
    // For KDR = 2 the angle is converted to its complement, 90 - 30 = 60 degrees.
    EXPECT_EQ(t.s.set.THETA, 60 * DEG);
    EXPECT_EQ(t.s.set.PHI, -90 * DEG);
  }
  {
    Header h;  // y-z model
    h.WDX = 0;
    h.WDY = 0.2;
    h.THETA = 10;
    h.PSI = 5;
    SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.1)}));
    gridOf(t);
    EXPECT_EQ(t.s.grid.NX, 1);
    EXPECT_EQ(t.s.grid.DX, 1.0);
    EXPECT_EQ(t.s.set.THETA, -10 * DEG);
    EXPECT_EQ(t.s.set.PHI, 90 * DEG);
    EXPECT_EQ(t.s.set.PSI, 95 * DEG);
  }
}

// With equal steps of 0.05 um on three axes the Courant condition asks for sqrt(3) / (0.5 * 0.05)
// = 69.3 steps per period, which is rounded up to 70; DT is then derived from that whole number.
TEST(QxfGrid, TimeStepStepsPerPeriodAndOutputInterval) {
  Header h;
  h.LAMBDA = 1;
  h.COURANT = 0.5;
  h.DX = h.DZ = 0.05;
  h.WDX = h.WDY = 0.5;
  h.NOUT = 0;
  h.DIST = 2;
  SetupRun t(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.2)}));
  gridOf(t);
  const auto& v = t.s.set;
  EXPECT_EQ(v.NPER, 70);
  EXPECT_EQ(v.DT, 1 / (v.FREQ0 * 70));
  EXPECT_EQ(v.FREQ0, qx::qxf_const::C0 / 1e-6);
  // Two wavelengths of travel are two periods, nominally 140 steps plus one. The cast truncates,
  // so the expected value repeats the arithmetic to round the same way.
  EXPECT_EQ(v.NSTEP, static_cast<int>(2e-6 / (qx::qxf_const::C0 * v.DT) + 1));
  EXPECT_EQ(v.NOUT, 1);
  EXPECT_EQ(v.DLAM, 0.0);
  EXPECT_NE(t.console.str().find("(fs), Cycle number= 70(step),  Propagation distance= 1.0000(um)"),
            std::string::npos)
      << t.console.str();

  // The output interval is held between 1 and NSTEP: 0 became 1 above, and a value past the end
  // becomes NSTEP.
  h.NOUT = 100000;
  SetupRun u(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.2)}));
  gridOf(u);
  EXPECT_EQ(u.s.set.NOUT, u.s.set.NSTEP);
}

TEST(QxfGrid, FarFieldGridSize) {
  // The point count 22.5 * wavelength / (index * step) goes up to a power of two and is then
  // doubled: 1125 to 2048 to 4096. A count that is already a power of two, as in the next check,
  // is only doubled.
  EXPECT_EQ(qxf::farGridExponent(1e-6, 1.0, 0.02e-6), 12);         // 1125 -> 4096 points
  EXPECT_EQ(qxf::farGridExponent(1024e-6 / 22.5, 1.0, 1e-6), 11);  // exactly 1024 -> 2048
}

TEST(QxfGrid, NearestNodeTakesTheUpperOnATieAndNothingBeyondOneAndAHalfSteps) {
  qx::FArray<double, 1> ZK(qx::Range(0, 3));
  for (int k = 0; k <= 3; ++k) ZK(k) = k;
  // The tie between nodes 1 and 2 goes to the smaller index, which is the upper node because z
  // grows downwards.
  EXPECT_EQ(qxf::nearestNode(1.5, ZK, 0, 3, 1.0, 0), 1);
  EXPECT_EQ(qxf::nearestNode(2.2, ZK, 0, 3, 1.0, 0), 2);
  EXPECT_EQ(qxf::nearestNode(9.0, ZK, 0, 3, 1.0, 0), 0);
}
