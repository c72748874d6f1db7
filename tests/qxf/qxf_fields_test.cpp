// Field updates and periodic walls: a closed metal cavity rings at the
// discrete frequency of its mode with bounded energy; an x-z run equals a
// y-invariant three-dimensional run; the Bloch walls wrap with their
// phase on every wall combination; results do not depend on the thread
// count.
#include "qxf_loop_testing.h"

#include <omp.h>

#include <cmath>

#include "constants.h"

using namespace qxftest;
using qxf::cplx;

namespace {

std::string vacuumBox(double wdx, double wdy, double thick, char bcx, char bcy, int npml = 0) {
  Header h;
  h.NPML = npml;
  h.BCX = bcx;
  h.BCY = bcy;
  h.WDX = wdx;
  h.WDY = wdy;
  h.DX = 0.02;
  h.DZ = 0.02;
  h.SRC_WX = 2 * wdx;  // windows wider than the period: every node driven
  h.SRC_WY = 2 * wdy;
  h.SRC_A1 = h.SRC_A2 = 1;
  return qxfDat(h, {material("", 1.0)}, {}, {layer(0, thick)});
}

// The walls of a grid without absorbing layers are perfect conductors: the
// TM110 mode Ez = sin(pi i/NX) sin(pi j/NY) of the box keeps the discrete
// frequency sin^2(w DT/2) = (c DT)^2 (sin^2(pi/2NX)/DX^2 + sin^2(pi/2NY)/DY^2),
// so that Ez(n+1) + Ez(n-1) = 2 cos(w DT) Ez(n), and its energy stays put.
TEST(QxfFields, MetalCavityRingsAtItsDiscreteFrequencyWithBoundedEnergy) {
  LoopRun r(vacuumBox(0.16, 0.2, 0.04, '0', '0'));
  r.prepare();
  qxf::QxfState& s = r.s;
  const qxf::Grid& g = s.grid;
  ASSERT_EQ(g.RX0, 0);
  ASSERT_EQ(g.RX1, g.NX);
  const double PI = qx::shared_const::PI;
  // Every periodic phase is 1: the run's fields are real.
  ASSERT_TRUE(s.fields.REAL);
  qxf::GridArray<double>& EZ = s.fields.RE.EZ;
  for (int k = 0; k < g.NZ; ++k)
    for (int j = 0; j <= g.NY; ++j)
      for (int i = 0; i <= g.NX; ++i)
        EZ(i, j, k) = std::sin(PI * i / g.NX) * std::sin(PI * j / g.NY);
  const double c = qx::qxf_const::C0, DT = s.set.DT;
  const double sx = std::sin(PI / (2 * g.NX)) / g.DX, sy = std::sin(PI / (2 * g.NY)) / g.DY;
  const double s2 = c * DT * c * DT * (sx * sx + sy * sy);
  const double cosw = 1 - 2 * s2;  // cos(w DT) = 1 - 2 sin^2(w DT / 2)
  const int ic = g.NX / 2, jc = g.NY / 2, kc = g.NZ / 2;
  std::vector<double> e;
  double emax = 0;
  for (int n = 0; n < 10000; ++n) {
    e.push_back(EZ(ic, jc, kc));
    qxf::E_CAL(g, s.step, s.media, s.fields);
    qxf::H_CAL(g, s.step, s.media, s.fields);
    for (int k = 0; k < g.NZ; ++k)
      for (int j = 0; j <= g.NY; ++j)
        for (int i = 0; i <= g.NX; ++i) emax = std::max(emax, std::abs(EZ(i, j, k)));
  }
  // Started with H = 0, the mode's amplitude is 1/cos(w DT/2) of the start.
  EXPECT_LT(emax, 1.01);
  int checked = 0;
  for (std::size_t n = 1; n + 1 < e.size(); ++n)
    if (std::fabs(e[n]) > 0.3) {
      EXPECT_NEAR((e[n + 1] + e[n - 1]) / (2 * e[n]), cosw, 1e-9) << n;
      ++checked;
    }
  EXPECT_GT(checked, 1000);
  // The amplitude neither grows nor decays.
  double late = 0;
  for (std::size_t n = e.size() - 500; n < e.size(); ++n) late = std::max(late, std::fabs(e[n]));
  EXPECT_NEAR(late / e[0], 1.0, 0.01);
}

// A plane wave from the source plane in an x-z run and in a 3-D run that
// is periodic along y: the 3-D field is the x-z field on every y row.
TEST(QxfFields, XzRunEqualsAYInvariantThreeDimensionalRun) {
  LoopRun a(vacuumBox(0.2, 0, 0.6, '1', '0', 0));
  LoopRun b(vacuumBox(0.2, 0.1, 0.6, '1', '1', 0));
  b.prepare();
  a.prepare([&](qxf::QxfState& s) { s.set.DT = b.s.set.DT; });
  ASSERT_EQ(a.s.grid.model(), qxf::Model::XZ);
  ASSERT_EQ(b.s.grid.model(), qxf::Model::D3);
  ASSERT_EQ(a.s.set.DT, b.s.set.DT);
  // The amplitude factors of the two models differ by their normalisation.
  b.s.step.inc.AMP = a.s.step.inc.AMP;
  a.steps(300);
  b.steps(300);
  const qxf::Grid& g = b.s.grid;
  double ref = 0, diff = 0;
  for (int k = 0; k <= g.NZ; ++k)
    for (int j = 1; j < g.NY; ++j)
      for (int i = 0; i <= g.NX; ++i) {
        const auto& fa = a.s.fields;
        const auto& fb = b.s.fields;
        for (int c = 0; c < 6; ++c) {
          ref = std::max(ref, std::abs(fa.value(c, i, 1, k)));
          diff = std::max(diff, std::abs(fa.value(c, i, 1, k) - fb.value(c, i, j, k)));
        }
      }
  EXPECT_GT(ref, 0);
  EXPECT_LE(diff, 1e-12 * ref);
}

// Wrap identities: after E_PBC the E planes 0 and NX hold the planes NX-1
// and 1 times PHASEX and divided by it (y likewise), after H_PBC the H
// plane 0; normal components and Ez corner lines are left alone.
TEST(QxfFields, BlochWallsWrapWithTheirPhaseOnEveryWallCombination) {
  for (char bcx : {'0', '1', '2'})
    for (char bcy : {'0', '1'}) {
      LoopRun r(vacuumBox(0.1, 0.12, 0.06, bcx, bcy, 2));
      r.run("dispersive_cells");
      qxf::QxfState& s = r.s;
      const qxf::Grid& g = s.grid;
      s.fields.allocate(false, g.xRange(), g.yRange(), g.zRange());
      qxf::Fields& fl = s.fields;
      qxf::FieldArrays<cplx>& f = fl.CX;
      int n = 0;
      for (auto* a : {&f.EX, &f.EY, &f.EZ, &f.HX, &f.HY, &f.HZ})
        for (int k = 0; k <= g.NZ; ++k)
          for (int j = 0; j <= g.NY; ++j)
            for (int i = 0; i <= g.NX; ++i) {
              ++n;
              (*a)(i, j, k) = cplx(std::sin(n * 0.37), std::cos(n * 0.11));
            }
      qxf::FieldArrays<cplx> before;
      for (auto [d, src] : {std::pair{&before.EX, &f.EX},
                            {&before.EY, &f.EY},
                            {&before.EZ, &f.EZ},
                            {&before.HY, &f.HY},
                            {&before.HZ, &f.HZ},
                            {&before.HX, &f.HX}}) {
        d->allocate(qx::Range(0, g.NX), qx::Range(0, g.NY), qx::Range(0, g.NZ));
        std::copy(src->data(), src->data() + src->size(), d->data());
      }
      const cplx PX = std::polar(1.0, 0.7), PY = std::polar(1.0, -1.3);
      qxf::E_PBC(g, bcx, bcy, PX, PY, fl);
      qxf::H_PBC(g, bcx, bcy, PX, PY, fl);
      const int NX = g.NX, NY = g.NY;
      for (int k = 0; k <= g.NZ; ++k)
        for (int j = 0; j <= NY; ++j)
          for (int i = 0; i <= NX; ++i) {
            const bool xw = bcx == '1' && (i == 0 || i == NX),
                       yw = bcy == '1' && (j == 0 || j == NY);
            // Expected values from the wrap rule.
            auto expectE = [&](const qxf::GridArray<cplx>& F, const qxf::GridArray<cplx>& B,
                               bool tanX, bool tanY, int kl, int jl0, int il0) {
              cplx want = B(i, j, k);
              const bool inK = k >= kl && k <= g.NZ - 1;
              if (tanX && bcx == '1' && inK && j >= jl0 && j <= NY - 1) {
                if (i == NX) want = B(1, j, k) / PX;
                if (i == 0) want = B(NX - 1, j, k) * PX;
              }
              if (tanY && bcy == '1' && inK && i >= il0 && i <= NX - 1) {
                const qxf::GridArray<cplx>& S = F;  // the x pass came first
                if (j == NY) want = S(i, 1, k) / PY;
                if (j == 0) want = S(i, NY - 1, k) * PY;
              }
              EXPECT_NEAR(std::abs(F(i, j, k) - want), 0.0, 1e-14)
                  << bcx << bcy << " " << i << " " << j << " " << k;
            };
            expectE(f.EX, before.EX, false, true, 1, 0, 0);
            expectE(f.EY, before.EY, true, false, 1, 0, 0);
            expectE(f.EZ, before.EZ, true, true, 0, 1, 1);
            auto expectH = [&](const qxf::GridArray<cplx>& F, const qxf::GridArray<cplx>& B,
                               bool tanX, bool tanY, int kl, int jl0, int il0) {
              cplx want = B(i, j, k);
              const bool inK = k >= kl && k <= g.NZ - 1;
              if (tanX && bcx == '1' && inK && i == 0 && j >= jl0 && j <= NY - 1)
                want = B(NX - 1, j, k) * PX;
              if (tanY && bcy == '1' && inK && j == 0 && i >= il0 && i <= NX - 1)
                want = F(i, NY - 1, k) * PY;
              EXPECT_NEAR(std::abs(F(i, j, k) - want), 0.0, 1e-14)
                  << bcx << bcy << " H " << i << " " << j << " " << k;
            };
            expectH(f.HX, before.HX, false, true, 0, 0, 1);
            expectH(f.HY, before.HY, true, false, 0, 1, 0);
            expectH(f.HZ, before.HZ, true, true, 1, 0, 0);
            (void)xw;
            (void)yw;
          }
    }
}

// The fields after a run of the loop (a dispersive strip in a pulse) are
// the same bit for bit with one thread and with four.
TEST(QxfFields, ResultsDoNotDependOnTheThreadCount) {
  Header h;
  h.NPML = 0;
  h.BCX = '1';
  h.WDX = 0.3;
  h.WAVE_KIND = 1;
  h.PULSE = 0.3;
  h.SRC_WX = 0.3;
  h.SRC_A1 = 1;
  h.DFT_ON = 1;
  h.NLAM = 3;
  h.LAM1 = 0.5;
  h.LAM2 = 0.7;
  const std::string dat =
      qxfDat(h, {material("", 1.0), material("-Ag", 0.1, 4)}, {element(2, 0, 1, 0, 0, 0.1, 0)},
             {layer(1, 0.2), layer(1, 0.06, {1}), layer(1, 0.2)});
  std::vector<cplx> out[2];
  std::vector<double> flow[2];
  for (int t = 0; t < 2; ++t) {
    omp_set_num_threads(t == 0 ? 1 : 4);
    LoopRun r(dat);
    r.prepare();
    ASSERT_GT(r.s.set.NSTEP, 100);
    r.steps(r.s.set.NSTEP);
    r.s.fields.visit([&](const auto& F) {
      for (auto* a : {&F.EX, &F.EY, &F.EZ, &F.HY})
        for (std::size_t q = 0; q < a->size(); ++q) out[t].push_back(qxf::asCplx(a->data()[q]));
    });
    flow[t].assign(r.s.mon.FLOWT.data(), r.s.mon.FLOWT.data() + r.s.mon.FLOWT.size());
  }
  omp_set_num_threads(4);
  ASSERT_EQ(out[0].size(), out[1].size());
  double ref = 0;
  for (std::size_t q = 0; q < out[0].size(); ++q) {
    ASSERT_EQ(out[0][q], out[1][q]) << q;
    ref = std::max(ref, std::abs(out[0][q]));
  }
  EXPECT_GT(ref, 0);
  EXPECT_EQ(flow[0], flow[1]);
}

}  // namespace
