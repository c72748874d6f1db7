// Per-step monitors of qxf: the cell kernels on a 3 x 3 x 3 field, the
// per-plane pass against a walk in cell order, output steps and frames,
// the stability value and the stop test, the monitor rows and "mnt.out",
// frame planes and level scaling, thread-count independence, and the
// balance of a lossless slab.
#include <omp.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>

#include "constants.h"
#include "monitors.h"
#include "qxf_loop_testing.h"

namespace {

using namespace qxftest;
using qxf::cplx;
using qxf::Model;

// ---- Cell kernels ------------------------------------------------------------

// Nine field arrays, MATC, DZK and MAT_N of a 3 x 3 x 3 node grid (0..2 on
// every axis), x fastest.
struct SmallField {
  std::vector<cplx> F[9];  // EX EY EZ HX HY HZ HXPREV HYPREV HZPREV
  std::vector<std::int8_t> MATC = std::vector<std::int8_t>(27, 1);
  std::vector<double> DZK = {3e-8, 2e-8, 2.5e-8};
  std::vector<double> MAT_N = {1.0, 1.5};
  qxf::CellInputs in(int MAP_QTY = 0) const {
    qxf::CellInputs c;
    const cplx* p[9];
    for (int q = 0; q < 9; ++q) p[q] = F[q].data();
    c.EX = p[0];
    c.EY = p[1];
    c.EZ = p[2];
    c.HX = p[3];
    c.HY = p[4];
    c.HZ = p[5];
    c.HXPREV = p[6];
    c.HYPREV = p[7];
    c.HZPREV = p[8];
    c.MATC = MATC.data();
    c.sj = 3;
    c.sk = 9;
    c.off = 0;
    c.NX = c.NY = c.NZ = 2;
    c.DX = 2e-8;
    c.DY = 4e-8;
    c.DT = 3e-17;
    c.DZK = DZK.data();
    c.MAT_N = MAT_N.data();
    c.MAP_QTY = MAP_QTY;
    return c;
  }
  SmallField() {
    for (auto& a : F) a.assign(27, cplx(0, 0));
  }
  void random(unsigned seed, bool complex_values) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    for (auto& a : F)
      for (auto& v : a) v = cplx(u(g), complex_values ? u(g) : 0.0);
  }
};

// A plane wave along z in a medium of index n (every node the same field,
// Ex = E, Hy = n E / Z0 at both time levels): the cell power is EPS0 n E^2
// times the cell volume over DT, the energy quantity equals it, and each of
// the E and H terms is half of it.
TEST(QxfMonitorKernels, PlaneWaveCellPowerAndMapQuantities) {
  SmallField f;
  const double E = 2.5, n = 1.5, Z0 = qx::qxf_const::Z0, EPS0 = qx::qxf_const::EPS0;
  for (int q = 0; q < 27; ++q) {
    f.F[0][q] = E;
    f.F[4][q] = f.F[7][q] = n * E / Z0;
  }
  const auto c0 = f.in();
  const double V = c0.DX * c0.DY * f.DZK[1];
  const double expect = EPS0 * n * E * E * V / c0.DT;
  struct Case {
    int qty;
    double quantity;
  };
  for (const Case& k :
       {Case{0, expect}, Case{1, expect}, Case{2, expect / 2}, Case{3, expect / 2}, Case{7, 0.0}}) {
    qxf::CellResult r;
    qxf::CELL_INTENSITY(f.in(k.qty), Model::D3, 1, 1, 1, r);
    EXPECT_NEAR(r.CELLPOW, expect, 1e-13 * expect) << k.qty;
    EXPECT_NEAR(r.CELLQ, k.quantity, 1e-13 * expect) << k.qty;
    EXPECT_EQ(r.CELLEH[0], cplx(E, 0));
    EXPECT_NEAR(r.CELLEH[4].real(), n * E / Z0, 1e-15);
  }
  // The wave crosses the z faces only: F(-z) = F(+z) = (the mean of the
  // two products of Sz, one of them 0) = |S| DX DY / 2.
  qxf::CellResult r;
  qxf::CELL_FLUX(c0, Model::D3, 1, 1, 1, r);
  const double S = E * n * E / Z0;
  EXPECT_NEAR(r.CELLFLUX[4], S * c0.DX * c0.DY / 2, 1e-14 * S * c0.DX * c0.DY);
  EXPECT_EQ(r.CELLFLUX[4], r.CELLFLUX[5]);
  for (int q : {0, 1, 2, 3}) EXPECT_EQ(r.CELLFLUX[q], 0.0);
}

// The +x, +y, +z faces of a node are, bit for bit, the -x, -y, -z faces of
// its upper neighbours; at the upper grid edge a node's plus face is its own
// minus face.  Real and complex random fields, every model.
TEST(QxfMonitorKernels, SharedFacesAndUpperEdges) {
  for (bool cx : {false, true})
    for (Model m : {Model::D3, Model::XZ, Model::YZ}) {
      SmallField f;
      f.random(cx ? 7 : 3, cx);
      const auto c = f.in();
      const int jl = m == Model::XZ ? 1 : 0, jh = m == Model::XZ ? 1 : 2;
      const int il = m == Model::YZ ? 1 : 0, ih = m == Model::YZ ? 1 : 2;
      for (int k = 0; k <= 2; ++k)
        for (int j = jl; j <= jh; ++j)
          for (int i = il; i <= ih; ++i) {
            qxf::CellResult a, b;
            qxf::CELL_FLUX(c, m, i, j, k, a);
            if (m != Model::YZ) {
              if (i < 2) {
                qxf::CELL_FLUX(c, m, i + 1, j, k, b);
                EXPECT_EQ(a.CELLFLUX[1], b.CELLFLUX[0]);
              } else {
                EXPECT_EQ(a.CELLFLUX[1], a.CELLFLUX[0]);
              }
            }
            if (m != Model::XZ) {
              if (j < 2) {
                qxf::CELL_FLUX(c, m, i, j + 1, k, b);
                EXPECT_EQ(a.CELLFLUX[3], b.CELLFLUX[2]);
              } else {
                EXPECT_EQ(a.CELLFLUX[3], a.CELLFLUX[2]);
              }
            }
            if (k < 2) {
              qxf::CELL_FLUX(c, m, i, j, k + 1, b);
              EXPECT_EQ(a.CELLFLUX[5], b.CELLFLUX[4]);
            } else {
              EXPECT_EQ(a.CELLFLUX[5], a.CELLFLUX[4]);
            }
          }
    }
}

// One face product by hand: Ez at the lower x node with Hy averaged over
// the node, its lower neighbour and both time levels.
TEST(QxfMonitorKernels, XFaceOfOneProduct) {
  SmallField f;
  auto at = [](int i, int j, int k) { return i + 3 * j + 9 * k; };
  f.F[2][at(0, 1, 1)] = 2.0;  // EZ at the lower node
  f.F[4][at(1, 1, 1)] = 1.0;  // HY
  f.F[7][at(1, 1, 1)] = 3.0;  // HYPREV
  f.F[4][at(0, 1, 1)] = 0.5;
  f.F[7][at(0, 1, 1)] = 0.5;
  const auto c = f.in();
  qxf::CellResult r;
  qxf::CELL_FLUX(c, Model::D3, 1, 1, 1, r);
  // X0(1,1,1) = -2 (1 + 3 + 0.5 + 0.5)/4 = -2.5; X0(1,0,1) = 0: Fx = (1/2)(1/2)(-2.5) DY DZK(1).
  EXPECT_DOUBLE_EQ(r.CELLFLUX[0], 0.25 * -2.5 * c.DY * f.DZK[1]);
}

// The cell power of a row of nodes is, node by node and bit for bit, the
// extended-precision chain of one node: for products of every scale (the
// squares of the tiny and huge ones leave the double range), exact zeros
// and equal pairs, values that are not finite, cell sizes of ordinary and
// extreme scale, and row lengths around the vector width.
// Caps the vector width of the monitor's row kernels for its lifetime.
struct WidthCap {
  explicit WidthCap(int bits) { qxf::capMonitorVectorWidth(bits); }
  ~WidthCap() { qxf::capMonitorVectorWidth(-1); }
  WidthCap(const WidthCap&) = delete;
  WidthCap& operator=(const WidthCap&) = delete;
};
// The widths the kernels run at: the widest of the processor, then AVX2 and
// plain code (a cap above the processor's widest repeats that one).
constexpr int WIDTHS[] = {-1, 256, 0};
// fn() on 1 and on 8 threads, at every width; the thread count is given
// back afterwards.
template <class Fn>
void onTeamsAndWidths(Fn&& fn) {
  const int saved = omp_get_max_threads();
  for (int threads : {1, 8})
    for (const int width : WIDTHS) {
      omp_set_num_threads(threads);
      const WidthCap cap(width);
      fn();
    }
  omp_set_num_threads(saved);
}

TEST(QxfMonitorKernels, CellPowerRowIsTheChainNodeByNode) {
  std::mt19937_64 g(17);
  std::normal_distribution<double> N(0, 1);
  std::uniform_int_distribution<int> E(-330, 330);
  const double inf = std::numeric_limits<double>::infinity();
  struct Family {
    const char* name;
    std::function<double(int q, double prev)> value;  // product q of a node, prev: product q - 1
  };
  const std::vector<Family> families = {
      {"ordinary", [&](int, double) { return N(g) * 1e-3; }},
      {"any scale", [&](int, double) { return N(g) * std::ldexp(1.0, E(g)); }},
      {"tiny", [&](int, double) { return N(g) * 1e-165; }},
      {"subnormal squares", [&](int, double) { return N(g) * 1e-158; }},
      {"huge", [&](int, double) { return N(g) * 1e160; }},
      {"subnormal", [&](int, double) { return N(g) * 1e-310; }},
      {"few bits", [&](int, double) { return std::ldexp(std::round(8 * N(g)), -12); }},
      {"equal pairs",
       [&](int q, double prev) { return q % 2 && N(g) > -0.5 ? prev : std::round(4 * N(g)); }},
      {"near pairs", [&](int q, double prev) { return q % 2 ? prev * (1 + 1e-13 * N(g)) : N(g); }},
      {"zero or not", [&](int, double) { return N(g) > 1.0 ? N(g) : (N(g) > 0 ? 0.0 : -0.0); }},
      {"not finite",
       [&](int, double) {
         const double u = N(g);
         return u > 2 ? inf : u < -2 ? -inf : u > 1.8 ? std::nan("") : u;
       }},
  };
  struct Scale {
    double DX, DY, dzk, DT;
  };
  const std::vector<Scale> scales = {{2e-8, 2e-8, 2e-8, 3.3e-17}, {2e-8, 4e-8, 2.5e-8, 3e-17},
                                     {1.0, 1.0, 1.0, 1.0},        {1e-100, 1e-100, 1e-100, 1e-200},
                                     {1e200, 1e-5, 1e-5, 1e-100}, {2e-8, 2e-8, 2e-8, 4e-320}};
  for (const int width : WIDTHS)
    for (const Family& f : families)
      for (long n : {0L, 1L, 3L, 4L, 5L, 8L, 12L, 13L, 4096L}) {
        const WidthCap cap(width);
        std::vector<double> rows[6];
        for (auto& r : rows) r.resize(static_cast<std::size_t>(n));
        for (long s = 0; s < n; ++s) {
          double prev = 0;
          for (int q = 0; q < 6; ++q) prev = rows[q][s] = f.value(q, prev);
        }
        const double* p[6];
        for (int q = 0; q < 6; ++q) p[q] = rows[q].data();
        for (const Scale& c : scales) {
          std::vector<double> pow(static_cast<std::size_t>(n) + 1, 7.0);
          qxf::cellPowerRow(p, n, c.DX, c.DY, c.dzk, c.DT, pow.data());
          for (long s = 0; s < n; ++s) {
            const double want = qxf::cellPowerChain(p[0][s], p[1][s], p[2][s], p[3][s], p[4][s],
                                                    p[5][s], c.DX, c.DY, c.dzk, c.DT);
            ASSERT_EQ(std::memcmp(&pow[s], &want, sizeof want), 0)
                << f.name << " n " << n << " node " << s << ": " << pow[s] << " != " << want
                << " DX " << c.DX << " DT " << c.DT << " width " << qxf::monitorVectorWidth();
          }
          EXPECT_EQ(pow[static_cast<std::size_t>(n)], 7.0) << "written past the row";
        }
      }
}

// ---- Per-plane pass against a walk in cell order -------------------------

// A glass slab with a film pillar between air layers, periodic x and y.
struct RunSpec {
  int wave_kind = 1, nout = 1, run_mode = 0, cyc_lim = 0, stop_exp = 0;
  double dist = 1, wdx = 0.2, wdy = 0, film_k = 0;
  int map_qty = 0;
  char bcx = '1';
};
std::string slabRun(const RunSpec& u) {
  Header h;
  h.RUN_MODE = u.run_mode;
  h.NOUT = u.nout;
  h.NPML = 4;
  h.BCX = u.bcx;
  h.BCY = '1';
  h.MAP_QTY = u.map_qty;
  h.WAVE_KIND = u.wave_kind;
  h.PULSE = u.wave_kind ? 0.4 : 0;
  h.DIST = u.dist;
  h.CYC_LIM = u.cyc_lim;
  h.STOP_EXP = u.stop_exp;
  h.WDX = u.wdx;
  h.WDY = u.wdy;
  h.DX = 0.02;
  h.DZ = 0.02;
  h.LAMBDA = 0.6;
  h.SRC_WX = 0.4;
  h.SRC_WY = 0.4;
  h.SRC_A1 = h.SRC_A2 = 1;
  return qxfDat(h, {material("glass", 1.5, u.film_k, 0, 1), material("film", 2.0, u.film_k, 0, 1)},
                {element(2, 0, 1, 0, 0, 0.08, 0)},
                {layer(0, 0.2, {}, 1), layer(1, 0.1, {1}), layer(0, 0.2)});
}

// Reference: the walk over the region box in cell order with the kernels
// of one node, as the balance rules state it.
struct WalkSeries {
  double HIST[7] = {0, 0, 0, 0, 0, 0, 0};
  std::vector<double> HISTM;  // (c, m) at 7 m + c
  double EIN = 0;
};
WalkSeries referenceWalk(const qxf::QxfState& s) {
  const qxf::Grid& g = s.grid;
  const Model m = g.model();
  const qxf::FieldArrays<cplx> fc = complexFields(s.fields);
  const auto c = qxf::cellInputs(s, fc);
  WalkSeries w;
  w.HISTM.assign(7 * static_cast<std::size_t>(s.media.st.NMAT + 1), 0.0);
  const auto& st = s.media.st;
  const double d = 0.25 * s.set.LAMBDA / st.MAT_N(s.media.INC_MAT);
  const auto& M = s.media.MATC;
  for (int k = g.RZ0; k <= g.RZ1; ++k)
    for (int j = g.RY0; j <= g.RY1; ++j)
      for (int i = g.RX0; i <= g.RX1; ++i) {
        if (!(k >= g.FBZ1 && k <= g.FBZ2)) continue;
        if (m != Model::XZ && !(j >= g.FBY1 && j <= g.FBY2)) continue;
        if (m != Model::YZ && !(i >= g.FBX1 && i <= g.FBX2)) continue;
        qxf::CellResult r;
        qxf::CELL_FLUX(c, m, i, j, k, r);
        const double* F = r.CELLFLUX;
        const int mt = M(i, j, k);
        double* hm = &w.HISTM[7 * static_cast<std::size_t>(mt)];
        if (m != Model::YZ) {
          if (i == g.FBX1)
            w.HIST[1] -= F[0];
          else if (i == g.FBX2)
            w.HIST[2] += F[1];
          if (i == g.FBX1 || M(i - 1, j, k) != mt) hm[1] += F[0];
          if (i == g.FBX2 || M(i + 1, j, k) != mt) hm[2] -= F[1];
        }
        if (m != Model::XZ) {
          if (j == g.FBY1)
            w.HIST[3] -= F[2];
          else if (j == g.FBY2)
            w.HIST[4] += F[3];
          if (j == g.FBY1 || M(i, j - 1, k) != mt) hm[3] += F[2];
          if (j == g.FBY2 || M(i, j + 1, k) != mt) hm[4] -= F[3];
        }
        if (k == g.FBZ1)
          w.HIST[5] -= F[4];
        else if (k == g.FBZ2)
          w.HIST[6] += F[5];
        if (k == g.FBZ1 || M(i, j, k - 1) != mt) hm[5] += F[4];
        if (k == g.FBZ2 || M(i, j, k + 1) != mt) hm[6] -= F[5];
        if (qxf::sourceRegionLayer(g.PLANE_LAYER(k + 1), st.NL, d, st.THICK, g.ZCUM, s.set.ZSRC,
                                   s.set.SRC_LAYER)) {
          double v = 0;
          if (m == Model::D3) v = F[1] - F[0] + F[3] - F[2] + F[5] - F[4];
          if (m == Model::XZ) v = F[1] - F[0] + F[5] - F[4];
          if (m == Model::YZ) v = F[3] - F[2] + F[5] - F[4];
          w.EIN += v;
        }
      }
  return w;
}

// After some pulse steps of a three-dimensional (one with more rows than a
// block of the pass), an x-z and a y-z run the balance terms of the step
// are, bit for bit, those of the walk in cell order, on 1 and on 8
// threads, at every vector width of the row kernels; the source region
// holds cells.
TEST(QxfMonitorPass, BalanceSeriesEqualTheWalkInCellOrder) {
  struct Window {
    double wdx, wdy;
  };
  for (const Window& wd : {Window{0.2, 0.2}, Window{0.2, 0.5}, Window{0.2, 0.0}, Window{0.0, 0.2}})
    onTeamsAndWidths([&] {
      RunSpec u;
      u.wdx = wd.wdx;
      u.wdy = wd.wdy;
      LoopRun r(slabRun(u));
      r.prepare();
      r.steps(40);
      const WalkSeries w = referenceWalk(r.s);
      const auto& mo = r.s.mon;
      const int vw = qxf::monitorVectorWidth();
      for (int c = 1; c <= 6; ++c) EXPECT_EQ(mo.HIST(40, c), w.HIST[c]) << c << " width " << vw;
      for (int m = 0; m <= r.s.media.st.NMAT; ++m)
        for (int c = 1; c <= 6; ++c)
          EXPECT_EQ(mo.HISTM(40, c, m), w.HISTM[7 * m + c]) << m << " " << c << " width " << vw;
      EXPECT_EQ(mo.EIN_T(40), w.EIN) << "width " << vw;
      EXPECT_NE(w.EIN, 0.0);
      EXPECT_NE(w.HIST[6], 0.0);
    });
}

// After some pulse steps the maps of the step, the plane values and the
// region energy are, bit for bit, those of a walk in cell order with the
// cell kernels (CELL_FLUX, then CELL_INTENSITY), for the three models, with
// and without absorbing layers along x, for every map quantity, with more
// rows than a block of the pass, on 1 and 8 threads, at every vector width
// of the row kernels.
TEST(QxfMonitorPass, MapsAndRegionEnergyEqualTheWalkInCellOrder) {
  struct Case {
    double wdx, wdy;
    int map_qty;
    char bcx;
  };
  for (const Case& k : {Case{0.2, 0.2, 0, '1'}, Case{0.2, 0.2, 1, '0'}, Case{0.2, 0.0, 2, '0'},
                        Case{0.2, 0.0, 3, '1'}, Case{0.0, 0.2, 1, '0'}, Case{0.2, 0.2, 7, '1'},
                        Case{0.2, 0.5, 0, '0'}, Case{0.2, 0.0, 0, '0'}, Case{0.0, 0.2, 0, '1'}})
    onTeamsAndWidths([&] {
      RunSpec u;
      u.wdx = k.wdx;
      u.wdy = k.wdy;
      u.map_qty = k.map_qty;
      u.bcx = k.bcx;
      LoopRun r(slabRun(u));
      r.prepare();
      r.steps(39);
      const auto& I = r.s.mon.ISUM;
      const auto& A = r.s.mon.ASUM;
      const std::vector<double> ISUM0(I.data(), I.data() + I.size()),
          ASUM0(A.data(), A.data() + A.size());
      r.steps(1);
      const qxf::Grid& g = r.s.grid;
      const Model m = g.model();
      const qxf::FieldArrays<cplx> fc = complexFields(r.s.fields);
      const auto c = qxf::cellInputs(r.s, fc);
      const auto& mo = r.s.mon;
      double region = 0;
      long cells = 0;
      EXPECT_EQ(m, k.wdy == 0 ? Model::XZ : k.wdx == 0 ? Model::YZ : Model::D3);
      if (m != Model::YZ) {
        EXPECT_EQ(g.RX0 > 0, k.bcx == '0') << g.RX0;
      }
      for (int kk = g.RZ0; kk <= g.RZ1; ++kk) {
        double plane = 0;
        for (int j = g.RY0; j <= g.RY1; ++j)
          for (int i = g.RX0; i <= g.RX1; ++i) {
            qxf::CellResult f, n;
            qxf::CELL_FLUX(c, m, i, j, kk, f);
            qxf::CELL_INTENSITY(c, m, i, j, kk, n);
            const double* F = f.CELLFLUX;
            double net = F[4] - F[5];
            if (m == Model::D3) net = F[0] - F[1] + F[2] - F[3] + F[4] - F[5];
            if (m == Model::XZ) net = F[0] - F[1] + F[4] - F[5];
            if (m == Model::YZ) net = F[2] - F[3] + F[4] - F[5];
            plane += n.CELLPOW;
            ASSERT_EQ(mo.PSUM(i, j, kk), 0.0 + n.CELLPOW)
                << i << " " << j << " " << kk << " width " << qxf::monitorVectorWidth();
            const auto at = static_cast<std::size_t>(&I(i, j, kk) - I.data());
            ASSERT_EQ(mo.ISUM(i, j, kk), ISUM0[at] + n.CELLQ) << i << " " << j << " " << kk;
            ASSERT_EQ(mo.ASUM(i, j, kk), ASUM0[at] + net) << i << " " << j << " " << kk;
            if (kk == g.RZ0) {
              ASSERT_EQ(mo.SRCPLANE(i, j, 1), n.CELLEH[2]);
            }
            if (kk == g.RZ1) {
              ASSERT_EQ(mo.SRCPLANE(i, j, 2), n.CELLEH[2]);
            }
            ++cells;
          }
        region += plane;
      }
      EXPECT_EQ(mo.EREG_T(40), region);
      EXPECT_GT(cells, 0);
      EXPECT_NE(region, 0.0);
    });
}

// The ordered sums of a pass's balance terms: each HIST and HISTM series
// and EIN receive their terms one after the other in plane and cell order,
// starting from the values they hold, with few terms (one thread) and with
// many (the EIN terms and the events on two threads at once), on 1 and 8
// threads.
TEST(QxfMonitorPass, BalanceTermsAddedInOrderToEachSeries) {
  const int saved = omp_get_max_threads();
  std::mt19937_64 g(5);
  std::normal_distribution<double> N(0, 1);
  std::uniform_int_distribution<int> T(1, 12), Mt(0, 2);
  const int J = 3, NMAT = 2;
  for (long per_plane : {10L, 9000L})
    for (int threads : {1, 8}) {
      omp_set_num_threads(threads);
      qxf::MonitorScratch sc;
      sc.events.resize(4);
      sc.ein.resize(4);
      for (std::size_t p = 0; p < 4; ++p)
        for (long n = 0; n < per_plane; ++n) {
          const int t = T(g);
          qxf::MonitorEvent e;
          e.target = static_cast<std::int16_t>(t);
          e.mat = static_cast<std::int16_t>(t > qxf::EVENT_HISTM ? Mt(g) : 0);
          e.v = N(g) * std::ldexp(1.0, static_cast<int>(8 * N(g)));
          sc.events[p].push_back(e);
          sc.ein[p].push_back(N(g) * std::ldexp(1.0, static_cast<int>(8 * N(g))));
        }
      qx::FArray<double, 2> HIST(5, qx::Range(0, 6));
      qx::FArray<double, 3> HISTM(5, qx::Range(0, 6), qx::Range(0, NMAT));
      HIST.fill(0.25);
      HISTM.fill(-0.5);
      double EIN = 1.5;
      double hist[7], histm[7][NMAT + 1], ein = EIN;
      for (double& h : hist) h = 0.25;
      for (auto& r : histm)
        for (double& h : r) h = -0.5;
      for (const auto& plane : sc.events)
        for (const qxf::MonitorEvent& e : plane) {
          if (e.target > qxf::EVENT_HISTM)
            histm[e.target - qxf::EVENT_HISTM][e.mat] += e.v;
          else
            hist[e.target] += e.v;
        }
      for (const auto& plane : sc.ein)
        for (const double v : plane) ein += v;
      qxf::applyBalance(sc, J, HIST, HISTM, EIN);
      EXPECT_EQ(EIN, ein) << per_plane << " " << threads;
      for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(HIST(J, c), hist[c]) << c;
        for (int m = 0; m <= NMAT; ++m) EXPECT_EQ(HISTM(J, c, m), histm[c][m]) << c << " " << m;
      }
      EXPECT_EQ(HIST(J - 1, 1), 0.25);  // other steps untouched
      EXPECT_EQ(HISTM(J + 1, 6, NMAT), -0.5);
    }
  omp_set_num_threads(saved);
}

// ---- Stability and stop test ---------------------------------------------

TEST(QxfMonitorStop, LagTable) {
  struct Case {
    int J, L;
  };
  for (const Case& c : {Case{39, 40}, Case{43, 40}, Case{44, 4}, Case{100, 10}, Case{401, 40}})
    EXPECT_EQ(qxf::stabilityLag(c.J, 20), c.L) << c.J;
}

// Runs the test over steps 1..n of a given energy series; returns the stop
// step (0: none) and leaves STAB_T.
struct StopRun {
  qx::FArray<double, 1> EREG, STAB;
  double emax = 0, smax = 0;
  int cyc = 0;
  int run(const qxf::StopInputs& in, int n, double (*energy)(int)) {
    EREG.allocate(qx::Range(0, n));
    STAB.allocate(qx::Range(0, n));
    for (int J = 1; J <= n; ++J) {
      EREG(J) = energy(J);
      if (qxf::STAB_TEST(in, J, EREG, emax, smax, cyc, STAB)) return J;
    }
    return 0;
  }
};

TEST(QxfMonitorStop, ContinuousWaveAndPulseStops) {
  struct Case {
    const char* what;
    qxf::StopInputs in;
    double (*energy)(int);
    int stop;
  };
  auto falling = [](int t) { return 100.0 - t; };
  auto decay = [](int t) { return std::exp(-(t - 1) / 5.0); };
  auto none = [](int) { return 0.0; };
  auto ringing = [](int t) { return 1.0 + 0.5 * std::sin(2 * 3.141592653589793 * t / 37.0); };
  const Case cases[] = {
      // First computed value at 2 NPER - 1: CYC_LIM 0 stops there.
      {"cw limit 0", {1, 0, 0, 20, 0}, falling, 39},
      // Falling energy: step 44 (lag 4) is the first negative value, one change.
      {"cw one change", {1, 1, 0, 20, 0}, falling, 44},
      {"cw stop test off", {0, 1, 0, 20, 0}, falling, 0},
      // Mean of the last period below 1e-3 of the largest energy first at 49.
      {"pulse 1e-3", {1, 0, -3, 20, 1}, decay, 49},
      {"pulse stop test off", {2, 0, -3, 20, 1}, decay, 0},
      // A region that never held energy: stability 0 from step NPER.
      {"pulse without energy", {1, 0, -3, 20, 1}, none, 20},
      {"ringing, stop test off", {0, 3, 0, 20, 0}, ringing, 0},
  };
  for (const Case& c : cases) {
    StopRun r;
    EXPECT_EQ(r.run(c.in, 400, c.energy), c.stop) << c.what;
    const int last = c.stop ? c.stop : 400;
    for (int J = 1; J <= last; ++J) {
      EXPECT_TRUE(std::isfinite(r.STAB(J))) << c.what << " " << J;
      EXPECT_LE(std::fabs(r.STAB(J)), 1.0) << c.what << " " << J;
    }
    if (c.in.RUN_MODE != 1) {
      EXPECT_EQ(r.cyc, 0) << c.what;
    }
  }
}

// A ringing energy changes the sign of the stability value again and
// again; the run stops at the step of the CYC_LIM-th change.
TEST(QxfMonitorStop, SettledWaveStopsAtTheCycLimThChange) {
  auto ringing = [](int t) { return 1.0 + 0.5 * std::sin(2 * 3.141592653589793 * t / 37.0); };
  for (int lim : {1, 3, 6}) {
    StopRun r;
    const int J = r.run({1, lim, 0, 20, 0}, 2000, ringing);
    ASSERT_GT(J, 0) << lim;
    int changes = 0;
    for (int t = 1; t <= J; ++t) changes += r.STAB(t) * r.STAB(t - 1) < 0;
    EXPECT_EQ(changes, lim);
    EXPECT_LT(r.STAB(J) * r.STAB(J - 1), 0);
  }
}

// ---- Rows ------------------------------------------------------------------

std::string e(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*E", w, d, v);
  return b;
}

TEST(QxfMonitorRows, TableAndFileRowsByModelAndMaterials) {
  qxf::MonitorRow r;
  r.J = 12;
  r.D = 1.23456789;
  r.STAB = -0.5;
  r.AMPIN = 1.5;
  r.EREG = 1234.5;
  r.EIN = -0.001234567;
  for (int c = 0; c <= 6; ++c) r.HIST[c] = c;
  qxf::MonitorRow rm = r;
  for (int n = 1; n <= 2; ++n)
    for (int c = 0; c <= 6; ++c) rm.MONAVG.push_back(10 * n + c);
  const std::string head = "     12    1.2346     -0.500000  1.23E+03 -1.23E-03";
  const std::string fhead =
      "   1.234568E+00  -5.000000E-01   1.500000E+00   1.234500E+03  -1.234567E-03   0.000000E+00";
  auto t10 = [](std::initializer_list<int> v) {
    std::string s;
    for (int x : v) s += e(x, 10, 2);
    return s;
  };
  auto f15 = [](std::initializer_list<int> v) {
    std::string s;
    for (int x : v) s += e(x, 15, 6);
    return s;
  };
  struct Case {
    Model m;
    bool mats;
    std::string table, file;
  };
  const Case cases[] = {
      {Model::D3, false, head + t10({0}) + " " + t10({1, 2, 3, 4, 5, 6}),
       fhead + f15({1, 2, 3, 4, 5, 6})},
      {Model::XZ, false, head + t10({0}) + " " + t10({1, 2, 5, 6}), fhead + f15({1, 2, 5, 6})},
      {Model::YZ, false, head + t10({0}) + " " + t10({3, 4, 5, 6}), fhead + f15({3, 4, 5, 6})},
      {Model::D3, true,
       head + t10({0}) + " " + t10({1, 2, 3, 4, 5, 6}) + " " + "   " +
           t10({10, 11, 12, 13, 14, 15, 16}) + "   " + t10({20, 21, 22, 23, 24, 25, 26}),
       fhead + f15({1, 2, 3, 4, 5, 6}) + " " + f15({10, 11, 12, 13, 14, 15, 16}) + " " +
           f15({20, 21, 22, 23, 24, 25, 26})},
      {Model::XZ, true,
       head + " " + t10({0}) + t10({1, 2, 5, 6}) + " " + "   " + t10({10, 11, 12, 15, 16}) + "   " +
           t10({20, 21, 22, 25, 26}),
       fhead + f15({1, 2, 5, 6}) + " " + " " + f15({10, 11, 12, 15, 16}) + " " +
           f15({20, 21, 22, 25, 26})},
      {Model::YZ, true,
       head + " " + t10({0}) + t10({3, 4, 5, 6}) + " " + "   " + t10({10, 13, 14, 15, 16}) + "   " +
           t10({20, 23, 24, 25, 26}),
       fhead + f15({3, 4, 5, 6}) + " " + " " + f15({10, 13, 14, 15, 16}) + " " +
           f15({20, 23, 24, 25, 26})},
  };
  for (const Case& c : cases) {
    const qxf::MonitorRow& row = c.mats ? rm : r;
    EXPECT_EQ(qxf::monitorTableRow(c.m, row), c.table) << static_cast<int>(c.m) << c.mats;
    EXPECT_EQ(qxf::monitorFileRow(c.m, row), c.file) << static_cast<int>(c.m) << c.mats;
  }
  // Column checks: the first material value of "mnt.out" in columns 153-167
  // (two-dimensional) and 182-196 (three-dimensional).
  EXPECT_EQ(qxf::monitorFileRow(Model::XZ, rm).substr(152, 15), e(10, 15, 6));
  EXPECT_EQ(qxf::monitorFileRow(Model::D3, rm).substr(181, 15), e(10, 15, 6));
  EXPECT_EQ(qxf::monitorTableRow(Model::XZ, rm).substr(52, 10), e(0, 10, 2));
  EXPECT_EQ(qxf::monitorTableRow(Model::D3, rm).substr(123, 13), "   " + e(10, 10, 2));
}

// ---- Frames ------------------------------------------------------------------

TEST(QxfMonitorFrames, LevelScalingOfABlock) {
  struct Case {
    std::vector<double> v;
    int digits, E, L0;
    std::vector<std::int32_t> levels;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 7, 0, 0, {0, 0, 0, 0}},
      // 0.1 rounds up in single precision: a negative span, exponent 0.
      {{0.1, 0.1, 0.1, 0.1}, 7, 0, 0, {0, 0, 0, 0}},
      {{1, 2, 3, 4}, 3, 3, 1000, {0, 1000, 2000, 3000}},
      {{-2, 0, 2, 6}, 2, 2, -200, {0, 200, 400, 800}},
  };
  for (const Case& c : cases) {
    qx::FArray<double, 3> P(qx::Range(1, 2), qx::Range(0, 3), qx::Range(0, 3));
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) P(2, 1 + a, 2 + b) = c.v[static_cast<std::size_t>(2 * b + a)];
    std::int32_t L0 = 7;
    std::vector<std::int32_t> lv;
    EXPECT_EQ(qxf::frameLevels(P, 1, 2, 2, 2, c.digits, L0, lv), c.E);
    EXPECT_EQ(L0, c.L0);
    EXPECT_EQ(lv, c.levels);
  }
  // Values beyond the 32-bit range saturate.
  qx::FArray<double, 3> P(qx::Range(1, 2), qx::Range(0, 1), qx::Range(0, 1));
  P(2, 0, 0) = 1e9;
  P(2, 1, 0) = 1e9 + 1e-6;
  std::int32_t L0 = 0;
  std::vector<std::int32_t> lv;
  EXPECT_EQ(qxf::frameLevels(P, 0, 2, 0, 1, 5, L0, lv), 11);  // span 9.5e-7
  EXPECT_EQ(L0, 1410065408);
  EXPECT_EQ(lv[0], 2147483647);
  EXPECT_EQ(lv[1], 2147483647);
}

// Three layers flagged 3, 1 and 2, the source in layer 2: x-y frames at the
// first node of layer 1, at the source node and at the last node of layer 3.
TEST(QxfMonitorFrames, XyPlanesOfTheSourceFlags) {
  Header h;
  h.WDX = h.WDY = 0.1;
  h.NPML = 2;
  SetupRun t(qxfDat(h, {material("", 1.5)}, {},
                    {layer(0, 0.06, {}, 3), layer(1, 0.06, {}, 1), layer(0, 0.06, {}, 2)}));
  t.run("dispersive_cells");
  const qxf::Grid& g = t.s.grid;
  const auto planes = qxf::frameXyPlanes(g, 3, t.s.media.st.LAY_SRC, t.s.set.KSRC);
  ASSERT_EQ(planes.size(), 3u);
  EXPECT_EQ(planes[0], g.FBZ1);
  EXPECT_EQ(planes[1], t.s.set.KSRC);
  EXPECT_EQ(planes[2], g.FBZ2);
  EXPECT_EQ(g.PLANE_LAYER(planes[1] + 1), 2);
}

// Output steps and frames: a pulse makes every step an output step; frames
// only on the multiples of NOUT; a continuous wave has its output steps on
// the multiples of NOUT and in its last two periods.
TEST(QxfMonitorSteps, OutputStepsAndFrames) {
  for (int kind : {0, 1}) {
    RunSpec u;
    u.wave_kind = kind;
    u.nout = 5;
    u.dist = 3;
    LoopRun r(slabRun(u));
    r.prepare();
    const int n = r.s.set.NSTEP, NPER = r.s.set.NPER;
    ASSERT_GT(n, 2 * NPER + 10);
    for (int J = 1; J <= n; ++J) {
      r.steps(1);
      const bool out = kind != 0 || J % 5 == 0 || J > n - 2 * NPER;
      if (J > 1) {  // LASTOUT starts at 1
        EXPECT_EQ(r.s.mon.LASTOUT == J, out) << kind << " " << J;
      }
    }
    const auto lines = readLines(r.dir.file("i_xz_t.out"));
    const qxf::Grid& g = r.s.grid;
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(n / 5) * (1 + g.NWZ)) << kind;
    EXPECT_EQ(lines[0].substr(0, 20), I10(g.NWX) + I10(g.NWZ));
    const auto mnt = readLines(r.dir.file("mnt.out"));
    EXPECT_EQ(mnt.size(), 1u + n);
    // The console and the report carry the title and one row per step.
    const auto rep = readLines(r.dir.file("qxf.out"));
    ASSERT_GE(rep.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(rep.back().substr(0, 7),
              std::string(7 - std::to_string(n).size(), ' ') + std::to_string(n));
    // Column 0 of the history is the sum of the others at every step.
    for (int J = 1; J <= n; ++J) {
      double t = 0;
      for (int c = 1; c <= 6; ++c) t += r.s.mon.HIST(J, c);
      EXPECT_EQ(r.s.mon.HIST(J, 0), t) << J;
    }
  }
}

// ---- Thread count, early stop ----------------------------------------------

// A pulse run with the stop test on (threshold 1: the run stops at the
// first tested step, NPER), 1 and 8 threads: the stop step, the series and
// "mnt.out" are the same; the file holds the title and the rows run.
TEST(QxfMonitorSteps, StopStepAndSeriesIndependentOfThreads) {
  const int saved = omp_get_max_threads();
  std::vector<std::string> files;
  std::vector<std::vector<double>> series;
  std::vector<int> stops;
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    RunSpec u;
    u.run_mode = 1;
    u.stop_exp = 0;  // below 10^0: the first step of the test, NPER, stops the rising pulse
    u.dist = 2;
    u.wdx = u.wdy = 0.4;
    u.film_k = 0.2;
    LoopRun r(slabRun(u));
    r.prepare();
    const int planned = r.s.set.NSTEP;
    for (int J = 1; J <= planned; ++J) {
      r.steps(1);
      if (r.s.ctl.STOP_FLAG == 1) break;
    }
    stops.push_back(r.s.set.NSTEP);
    EXPECT_EQ(r.s.set.NSTEP, r.s.set.NPER);
    EXPECT_LT(r.s.set.NSTEP, planned);
    std::vector<double> v;
    for (int J = 1; J <= r.s.set.NSTEP; ++J) {
      v.push_back(r.s.mon.EREG_T(J));
      v.push_back(r.s.mon.STAB_T(J));
      for (int c = 0; c <= 6; ++c) v.push_back(r.s.mon.HIST(J, c));
    }
    series.push_back(v);
    files.push_back(r.file("mnt.out"));
    EXPECT_EQ(readLines(r.dir.file("mnt.out")).size(), 1u + r.s.set.NSTEP);
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(stops[0], stops[1]);
  EXPECT_EQ(series[0], series[1]);
  EXPECT_EQ(files[0], files[1]);
}

// "mnt.out" that cannot be created ends the run with a message and a
// non-zero exit status.
TEST(QxfMonitorSteps, MonitorFileThatCannotBeCreatedEndsTheRun) {
  TempDir d("qxf_mnt");
  writeFile(d.file("qxf.dat"), slabRun(RunSpec{}));
  std::filesystem::create_directory(d.file("mnt.out"));
  writeFile(d.file("mnt.out") + "/keep", "x");
  const RunResult r = runQxf(d);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.console.find("mnt.out"), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("Stability"), std::string::npos);
}

// ---- Balance of a lossless slab -----------------------------------------------

// A glass slab (n = 1.5, no loss) in an x-z run between periodic x walls:
// over the last period the transmitted and reflected fractions of the
// source input add up to 1 and nothing is absorbed.  Needs the absorbing
// blocks of the z sides.  The discrete balance closes to second order in
// the step (|T + R - 1| = 0.024 at 20 nm, 0.0059 at 10 nm, the same for a
// run of twice or four times the length), so the grid is 10 nm: lambda/60
// in air and lambda/40 in the glass.
TEST(QxfMonitorBalance, LosslessSlabClosesItsBalance) {
  Header h;
  h.NOUT = 10;
  h.NPML = 12;
  h.BCX = '1';
  h.WDX = 0.2;
  h.DX = 0.01;
  h.DZ = 0.01;
  h.LAMBDA = 0.6;
  h.DIST = 8;
  h.SRC_WX = 0.4;
  h.SRC_A1 = h.SRC_A2 = 1;
  LoopRun r(qxfDat(h, {material("glass", 1.5)}, {},
                   {layer(0, 0.4, {}, 1), layer(1, 0.3), layer(0, 0.4)}));
  r.prepare();
  if (!r.s.pml.PMLB[4].built || !r.s.pml.PMLB[5].built)
    GTEST_SKIP()
        << "the absorbing blocks of the z sides are not active: the slab needs open z boundaries";
  const int n = r.s.set.NSTEP, NPER = r.s.set.NPER;
  r.steps(n);
  double ein = 0, t = 0, rf = 0, out = 0;
  for (int J = n - NPER + 1; J <= n; ++J) {
    ein += r.s.mon.EIN_T(J) / NPER;
    t += r.s.mon.HIST(J, 6) / NPER;
    rf += r.s.mon.HIST(J, 5) / NPER;
    out += r.s.mon.HIST(J, 0) / NPER;
  }
  ASSERT_GT(ein, 0);
  EXPECT_LT(std::fabs(t / ein + rf / ein - 1), 1e-2);
  EXPECT_LT(std::fabs(1 - out / ein), 1e-2);  // absorbed
  EXPECT_GT(t / ein, 0.8);
}

}  // namespace
