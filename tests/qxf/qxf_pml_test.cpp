// Absorbing blocks of qxf: graded profile and maximum conductivity, block
// boxes per kind of run, factor values, the dispersive numbering against
// the set-up's counts, and pulses that the blocks must absorb, judged
// against a reflection-free reference lattice (tests/support/ref_yee.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "constants.h"
#include "pml.h"
#include "pml_rows.h"
#include "qxf_loop_testing.h"
#include "qxf_testing.h"
#include "ref_yee.h"

namespace {

using qx::qxf_const::C0;
using qx::qxf_const::EPS0;
using qx::qxf_const::MU0;
using qxf::cplx;
using qxf::Face;
using qxf::Model;

// A grid of the model with t absorbing cells on the absorbing sides (x and
// y sides periodic when their flag is set) around an interior of w cells.
qxf::Grid makeGrid(Model m, int w, int t, bool periodic_x = false, bool periodic_y = false,
                   int wl = -1, double d = 20e-9) {
  if (wl < 0) wl = w;
  qxf::Grid g;
  g.MODE_XZ = m == Model::XZ ? 1 : 0;
  g.MODE_YZ = m == Model::YZ ? 1 : 0;
  const int tx = periodic_x ? 0 : t, ty = periodic_y ? 0 : t;
  g.NPMLX = tx;
  g.NPMLY = ty;
  g.NPMLZ = t;
  g.NX = qxf::hasX(m) ? wl + 2 * tx : 1;
  g.NY = qxf::hasY(m) ? wl + 2 * ty : 1;
  g.NZ = w + 2 * t;
  g.RX0 = qxf::hasX(m) ? tx : 1;
  g.RX1 = qxf::hasX(m) ? g.NX - tx : 1;
  g.RY0 = qxf::hasY(m) ? ty : 1;
  g.RY1 = qxf::hasY(m) ? g.NY - ty : 1;
  g.RZ0 = t;
  g.RZ1 = g.NZ - t;
  g.DX = qxf::hasX(m) ? d : 1;
  g.DY = qxf::hasY(m) ? d : 1;
  g.DZ = d;
  g.DZK.allocate(qx::Range(0, g.NZ + 1));
  g.DZK.fill(d);
  return g;
}

// Vacuum maps, fields and tables of a hand-made run.
struct HandRun {
  qxf::Grid g;
  int NPML;
  double DT;
  qxf::GridArray<std::int8_t> MATEX, MATEY, MATEZ, MATHX, MATHY, MATHZ;
  qxf::GridArray<cplx> EX, EY, EZ, HX, HY, HZ;
  qx::FArray<double, 1> EPS_M, MU_M;
  qxf::PmlBlocks pb;

  HandRun(const qxf::Grid& grid, int npml) : g(grid), NPML(npml) {
    DT = 0.5 * g.DZ / C0;
    const qx::Range rx = g.xRange(), ry = g.yRange(), rz = g.zRange();
    for (auto* a : {&MATEX, &MATEY, &MATEZ, &MATHX, &MATHY, &MATHZ}) a->allocate(rx, ry, rz);
    for (auto* a : {&EX, &EY, &EZ, &HX, &HY, &HZ}) a->allocate(rx, ry, rz);
    EPS_M.allocate(qx::Range(0, 0));
    MU_M.allocate(qx::Range(0, 0));
    EPS_M(0) = 1;
    MU_M(0) = 1;
  }
  qxf::PmlSetupInputs setupInputs() const {
    qxf::PmlSetupInputs in;
    in.grid = &g;
    in.NPML = NPML;
    in.NMAT = 0;
    in.DT = DT;
    in.MATEX = &MATEX;
    in.MATEY = &MATEY;
    in.MATEZ = &MATEZ;
    in.MATHX = &MATHX;
    in.MATHY = &MATHY;
    in.MATHZ = &MATHZ;
    in.EPS_M = &EPS_M;
    in.MU_M = &MU_M;
    return in;
  }
  qxf::PmlStepInputs stepInputs() {
    qxf::PmlStepInputs in;
    in.model = g.model();
    in.EX = &EX;
    in.EY = &EY;
    in.EZ = &EZ;
    in.HX = &HX;
    in.HY = &HY;
    in.HZ = &HZ;
    in.MATEX = &MATEX;
    in.MATEY = &MATEY;
    in.MATEZ = &MATEZ;
    in.MATHX = &MATHX;
    in.MATHY = &MATHY;
    in.MATHZ = &MATHZ;
    in.DT = DT;
    in.DZ = g.DZ;
    in.DZK = &g.DZK;
    return in;
  }
};

// ---- Profile -----------------------------------------------------------------

TEST(QxfPml, ProfileSpotValuesInSinglePrecision) {
  // NPML 16, order 5, region box 16..84 along an axis of 100 cells.
  const int NPML = 16, R0 = 16, R1 = 84;
  struct Row {
    int n;
    bool half;
    float depth;
  } rows[] = {
      {R0 - 1, true, 0.5f}, {0, true, NPML - 0.5f}, {R1, true, 0.5f},   {99, true, NPML - 0.5f},
      {R0, false, 0.0f},    {0, false, 16.0f},      {R1, false, 0.0f},  {100, false, 16.0f},
      {R0, true, -1.0f},    {R1 - 1, true, -1.0f},  {50, false, -1.0f},
  };
  for (const Row& r : rows)
    EXPECT_EQ(qxf::pmlDepth(r.n, r.half, R0, R1), r.depth) << r.n << " " << r.half;
  // (0.5 / 16)^5 = 2^-25 exactly; (15.5 / 16)^5 from the single-precision quotient.
  EXPECT_EQ(qxf::pmlWeight(0.5f, NPML, 5), std::ldexp(1.0f, -25));
  const double q = static_cast<double>(15.5f / 16.0f);
  EXPECT_EQ(qxf::pmlWeight(15.5f, NPML, 5), static_cast<float>(q * q * q * q * q));
  EXPECT_EQ(qxf::pmlWeight(16.0f, NPML, 5), 1.0f);
  EXPECT_EQ(qxf::pmlWeight(0.0f, NPML, 5), 0.0f);
  // The conductivity: the maximum times the single-precision weight, zero inside.
  const double smax = 1234.5;
  EXPECT_EQ(qxf::pmlSigma(R0 - 1, true, R0, R1, smax, NPML, 5),
            smax * static_cast<double>(std::ldexp(1.0f, -25)));
  EXPECT_EQ(qxf::pmlSigma(0, false, R0, R1, smax, NPML, 5), smax);
  EXPECT_EQ(qxf::pmlSigma(40, true, R0, R1, smax, NPML, 5), 0.0);
}

TEST(QxfPml, MaximumConductivity) {
  const double A = qxf::pmlProfileConstant(5, -120.0);
  EXPECT_EQ(A, 0.11001645005308092);
  // -(m + 1) ln R / (2 eta0 L), R = 10^-6, eta0 = 376.7303 ohm, L = NPML DX.
  const double DX = 20e-9;
  const int NPML = 12;
  const double expect = -(5 + 1) * std::log(1e-6) / (2 * 376.7303 * NPML * DX);
  EXPECT_NEAR(qxf::pmlMaxConductivity(A, DX, NPML), expect, 1e-6 * expect);
  EXPECT_EQ(qxf::pmlMaxConductivity(A, DX, NPML), A / (DX * NPML));
  // Along z each row takes its own cell height.
  qxf::Grid g = makeGrid(Model::XZ, 20, 8);
  g.DZK(3) = 10e-9;
  EXPECT_EQ(qxf::partSigma(g, 8, 2, 3, false),
            A / (10e-9 * 8) * static_cast<double>(qxf::pmlWeight(5.0f, 8, 5)));
  EXPECT_EQ(qxf::partSigma(g, 8, 2, 2, false),
            A / (20e-9 * 8) * static_cast<double>(qxf::pmlWeight(6.0f, 8, 5)));
  EXPECT_EQ(qxf::partSigma(g, 8, 1, 0, false), 0.0);  // absent y axis
}

// ---- Boxes ---------------------------------------------------------------------

struct BoxCase {
  const char* name;
  Model model;
  bool px, py;
  int shift_rx0, shift_rx1;  // moves RX0 / RX1 beyond the grid
  std::vector<Face> built;
};

TEST(QxfPml, BlockBoxesPerKindOfRun) {
  const int w = 10, t = 4;
  const BoxCase cases[] = {
      {"3-D",
       Model::D3,
       false,
       false,
       0,
       0,
       {Face::MinusX, Face::PlusX, Face::MinusY, Face::PlusY, Face::MinusZ, Face::PlusZ}},
      {"x-z",
       Model::XZ,
       false,
       false,
       0,
       0,
       {Face::MinusX, Face::PlusX, Face::MinusZ, Face::PlusZ}},
      {"y-z",
       Model::YZ,
       false,
       false,
       0,
       0,
       {Face::MinusY, Face::PlusY, Face::MinusZ, Face::PlusZ}},
      {"3-D periodic x",
       Model::D3,
       true,
       false,
       0,
       0,
       {Face::MinusX, Face::PlusX, Face::MinusY, Face::PlusY, Face::MinusZ, Face::PlusZ}},
      {"x-z clipped",
       Model::XZ,
       false,
       false,
       -7,
       9,
       {Face::MinusX, Face::PlusX, Face::MinusZ, Face::PlusZ}},
  };
  for (const BoxCase& c : cases) {
    qxf::Grid g = makeGrid(c.model, w, t, c.px, c.py);
    g.RX0 += c.shift_rx0;
    g.RX1 += c.shift_rx1;
    HandRun r(g, t);
    ASSERT_EQ(qxf::PML_SET(r.setupInputs(), r.pb), qxf::PmlStatus::Ok) << c.name;
    const int xl = qxf::hasX(c.model) ? 0 : 1, xh = qxf::hasX(c.model) ? g.NX : 1;
    const int yl = qxf::hasY(c.model) ? 0 : 1, yh = qxf::hasY(c.model) ? g.NY : 1;
    const int XA = std::max(g.RX0, 0), XB = std::min(g.RX1, g.NX);
    struct Expect {
      Face f;
      int I0, I1, J0, J1, K0, K1;
    } ex[] = {
        {Face::MinusX, 0, XA, yl, yh, 0, g.NZ},    {Face::PlusX, XB, g.NX, yl, yh, 0, g.NZ},
        {Face::MinusY, xl, xh, 0, g.RY0, 0, g.NZ}, {Face::PlusY, xl, xh, g.RY1, g.NY, 0, g.NZ},
        {Face::MinusZ, xl, xh, yl, yh, 0, g.RZ0},  {Face::PlusZ, xl, xh, yl, yh, g.RZ1, g.NZ},
    };
    for (const Expect& e : ex) {
      const qxf::PmlBlock& B = r.pb.block(e.f);
      const bool want = std::find(c.built.begin(), c.built.end(), e.f) != c.built.end();
      EXPECT_EQ(B.built, want) << c.name << " face " << static_cast<int>(e.f);
      if (!want) {
        EXPECT_TRUE(B.EXY.empty());
        continue;
      }
      EXPECT_EQ((std::vector<int>{B.I0, B.I1, B.J0, B.J1, B.K0, B.K1}),
                (std::vector<int>{e.I0, e.I1, e.J0, e.J1, e.K0, e.K1}))
          << c.name << " face " << static_cast<int>(e.f);
      EXPECT_EQ(B.HZY.extent(1), e.I1 - e.I0 + 1);
      EXPECT_EQ(B.HZY.extent(3), e.K1 - e.K0 + 1);
    }
    if (c.px || c.shift_rx0 != 0) {
      // One-plane x blocks: allocated, but their updates change no field.
      qxf::PmlBlock& B = r.pb.block(Face::MinusX);
      EXPECT_EQ(B.I1, B.I0);
      r.HY.data()[r.HY.size() / 2] = 1.0;
      r.HZ.data()[r.HZ.size() / 3] = 1.0;
      auto in = r.stepInputs();
      ASSERT_EQ(qxf::EPML(B, r.pb, in), qxf::PmlStatus::Ok);
      ASSERT_EQ(qxf::HPML(B, r.pb, in), qxf::PmlStatus::Ok);
      for (std::size_t n = 0; n < r.EX.size(); ++n)
        ASSERT_EQ(std::abs(r.EX.data()[n]) + std::abs(r.EY.data()[n]) + std::abs(r.EZ.data()[n]),
                  0.0);
    }
  }
}

// ---- Factors -------------------------------------------------------------------

// A row of split parts whose x-graded factors are constant between the
// graded ends takes that run as a flat loop: every part and field value is
// bit for bit that of the row taken node by node (complex and real rows,
// the x-graded part first or second, runs clipped by the row's ends).
template <int WF>
void expectFlatRunsAsNodeByNode() {
  const int NMAT = 1, N = 40, G = 9;  // graded nodes 0..G-1 and N-G..N
  qx::FArray<double, 2> ta(qx::Range(-NMAT, NMAT), qx::Range(0, N)), tb = ta;
  for (int m = -NMAT; m <= NMAT; ++m)
    for (int n = 0; n <= N; ++n) {
      const int d = std::max({G - n, n - (N - G), 0});
      ta(m, n) = 1.0 / (1.0 + 0.01 * d * d + 0.1 * m);
      tb(m, n) = 0.3 / (1.0 + 0.02 * d + 0.05 * m);
    }
  const qxf::pmlrows::FlatRuns flat = qxf::pmlrows::flatRuns(ta, tb);
  ASSERT_EQ(flat.lo[1], G);
  ASSERT_EQ(flat.hi[1], N - G);
  const double cs[2] = {0.7, 0.9};  // the other part's factors
  for (int i0 : {0, 5, 12})
    for (int m = -NMAT; m <= NMAT; ++m) {
      const long n = N - 3 - i0 + 1;  // positions i0..N-3
      std::vector<double> d[7];
      for (int q = 0; q < 7; ++q) {
        d[q].resize(static_cast<std::size_t>(WF * n));
        for (std::size_t e = 0; e < d[q].size(); ++e) d[q][e] = std::sin(1.0 + 3 * q + 0.37 * e);
      }
      const long W = 2 * NMAT + 1;
      const qxf::pmlrows::RowFactors x{&ta(m, i0), &tb(m, i0), W}, c{&cs[0], &cs[1], 0};
      const std::size_t fm = static_cast<std::size_t>(m + NMAT);
      const long c0 = flat.lo[fm] - i0, c1 = flat.hi[fm] - i0;
      for (int first = 0; first < 2; ++first) {
        std::vector<double> a[3] = {d[0], d[1], d[2]}, b[3] = {d[0], d[1], d[2]};
        if (first) {
          qxf::pmlrows::splitRow<1, -1, true, false, WF>(n, a[0].data(), a[1].data(), a[2].data(),
                                                         d[3].data(), d[4].data(), d[5].data(),
                                                         d[6].data(), x, c, 1.1, 0.9);
          qxf::pmlrows::splitRowFlat<1, -1, true, false, WF>(
              n, c0, c1, b[0].data(), b[1].data(), b[2].data(), d[3].data(), d[4].data(),
              d[5].data(), d[6].data(), x, c, 1.1, 0.9);
        } else {
          qxf::pmlrows::splitRow<-1, 1, false, true, WF>(n, a[0].data(), a[1].data(), a[2].data(),
                                                         d[3].data(), d[4].data(), d[5].data(),
                                                         d[6].data(), c, x, 0.9, 1.1);
          qxf::pmlrows::splitRowFlat<-1, 1, false, true, WF>(
              n, c0, c1, b[0].data(), b[1].data(), b[2].data(), d[3].data(), d[4].data(),
              d[5].data(), d[6].data(), c, x, 0.9, 1.1);
        }
        for (int q = 0; q < 3; ++q)
          for (std::size_t e = 0; e < a[q].size(); ++e)
            ASSERT_EQ(std::memcmp(&a[q][e], &b[q][e], sizeof(double)), 0)
                << "WF " << WF << " i0 " << i0 << " material " << m << " array " << q << " " << e;
      }
    }
}

TEST(QxfPml, RowsWithAFlatRunOfXGradedFactorsMatchTheRowsTakenNodeByNode) {
  expectFlatRunsAsNodeByNode<2>();
  expectFlatRunsAsNodeByNode<1>();
}

TEST(QxfPml, FactorsAtTheRegionFaceAndInTheLayer) {
  qxf::Grid g = makeGrid(Model::XZ, 20, 8);
  HandRun r(g, 8);
  r.EPS_M(0) = 2.25;  // every cell glass
  ASSERT_EQ(qxf::PML_SET(r.setupInputs(), r.pb), qxf::PmlStatus::Ok);
  const double DT = r.DT, d = g.DZ, eps = 2.25;
  // EXZ (part 1 of Ex, graded along z) on the region face k = RZ0: no loss.
  EXPECT_EQ(r.pb.PA_E[1](0, g.RZ0), 1.0);
  EXPECT_DOUBLE_EQ(r.pb.PB_E[1](0, g.RZ0), DT / (EPS0 * d * eps));
  EXPECT_DOUBLE_EQ(r.pb.PG_E[1](0, g.RZ0), 1 / eps);
  // HYZ (part 0 of Hy) inside the box: PA 1, PB DT / (mu MU0 d).
  EXPECT_EQ(r.pb.PA_H[2](0, g.RZ0), 1.0);
  EXPECT_DOUBLE_EQ(r.pb.PB_H[2](0, g.RZ0), DT / (MU0 * d));
  // In the layer: the reduced forms, independent of the material.
  for (int k : {0, 3, g.NZ - 1}) {
    const double sE = qxf::partSigma(g, 8, 2, k, false), qE = DT * sE / (2 * EPS0);
    EXPECT_GT(sE, 0.0);
    EXPECT_NEAR(r.pb.PA_E[1](0, k), (1 - qE) / (1 + qE), 1e-14);
    EXPECT_NEAR(r.pb.PB_E[1](0, k), DT / (EPS0 * d * eps * (1 + qE)), 1e-13 * r.pb.PB_E[1](0, k));
    const double sH = qxf::partSigma(g, 8, 2, k, true), qH = DT * sH / (2 * EPS0);
    EXPECT_NEAR(r.pb.PA_H[2](0, k), (1 - qH) / (1 + qH), 1e-14);
    EXPECT_NEAR(r.pb.PB_H[2](0, k), DT / (MU0 * d * (1 + qH)), 1e-13 * r.pb.PB_H[2](0, k));
  }
  // The parts graded along the absent y axis: no loss anywhere.
  for (int n = r.pb.PA_H[0].lo(2); n <= r.pb.PA_H[0].hi(2); ++n) {
    EXPECT_EQ(r.pb.PA_H[0](0, n), 1.0);  // HXY
    EXPECT_EQ(r.pb.PA_H[5](0, n), 1.0);  // HZY
  }
}

// ---- Dispersive numbering --------------------------------------------------------

// The pole factors of a numbered cell carry the part's conductivity for a
// material of resonant poles alone; a metal with a free-carrier term,
// graded in displacement form, keeps the metal's own.
TEST(QxfPml, DispersiveNumberingEqualsTheSetUpCounts) {
  using namespace qxftest;
  struct Case {
    const char* name;
    double graded;  // 1 when the factors carry sigma, 0 when not
    double wdy;
  };
  for (const Case& cs : {Case{"-SiO2", 1, 0.0}, Case{"-SiO2", 1, 0.06}, Case{"-Ag", 0, 0.06}}) {
    const double wdy = cs.wdy;
    Header h;
    h.WDX = 0.1;
    h.WDY = wdy;
    h.NPML = 2;
    SetupRun t(qxfDat(h, {material("", 1.5), material(cs.name, 0.2, 3.0)},
                      {element(2, 0, 1, 0, 0, 1.0, 0)},
                      {layer(1, 0.04), layer(2, 0.02, {1}), layer(1, 0.02)}));
    t.run("dispersive_cells");
    auto& s = t.s;
    const int NMAT = s.media.st.NMAT;
    // Hand-made dispersion values: two poles for material 2.
    qx::FArray<double, 1> EPS_INF(qx::Range(0, NMAT)), EPS_RE0(qx::Range(0, NMAT));
    EPS_INF.fill(1.0);
    EPS_RE0.fill(1.0);
    s.media.NPOLE(2) = 2;
    for (int l = 1; l <= 2; ++l) {
      s.media.POLE_C1(2, l, 0) = cplx(0.1 * l, 0.01);
      s.media.POLE_C1(-2, l, 0) = cplx(1e-3, 0);
      s.media.POLE_C2(2, l, 0) = cplx(-0.2 * l, 0.02);
      s.media.POLE_C2(-2, l, 0) = cplx(0, 2e-3);
    }
    ASSERT_EQ(qxf::PML_SET(qxf::pmlSetupInputs(s, EPS_INF, EPS_RE0), s.pml), qxf::PmlStatus::Ok);
    const auto& pb = s.pml;
    EXPECT_GT(pb.SLAB_CNT[0], 0);
    EXPECT_EQ(pb.DCNT_EX, pb.SLAB_CNT[0]);
    EXPECT_EQ(pb.DCNT_EY, pb.SLAB_CNT[1]);
    EXPECT_EQ(pb.DCNT_EZ, pb.SLAB_CNT[2]);
    // Walk order, running on through the blocks; pole factors at each number.
    const Model m = s.grid.model();
    int next[3] = {0, 0, 0};
    const qxf::GridArray<std::int8_t>* maps[3] = {&s.media.MATEX, &s.media.MATEY, &s.media.MATEZ};
    for (Face f : qxf::ALL_FACES) {
      if (!qxf::modelHasFace(m, f)) continue;
      qxf::PmlBlock& B = s.pml.block(f);
      for (int c = 0; c < 3; ++c) {
        const int lo[3] = {B.I0, B.J0, B.K0}, hi[3] = {B.I1, B.J1, B.K1};
        int r0[3], r1[3];
        for (int a = 0; a < 3; ++a) {
          r0[a] = a == c ? lo[a] : lo[a] + 1;
          r1[a] = hi[a] - 1;
        }
        if (m == Model::XZ) r0[1] = r1[1] = 1;
        for (int k = r0[2]; k <= r1[2]; ++k)
          for (int j = r0[1]; j <= r1[1]; ++j)
            for (int i = r0[0]; i <= r1[0]; ++i) {
              if ((*maps[c])(i, j, k) >= 0) continue;
              const int n = ++next[c];
              ASSERT_EQ(B.pnum(c)(i, j, k), n);
              const int pos[3] = {i, j, k};
              for (int p = 0; p < 2; ++p) {
                const double sg =
                    qxf::partSigma(s.grid, 2, qxf::partAxis(c, p), pos[qxf::partAxis(c, p)], false);
                const double g = cs.graded * sg;
                EXPECT_EQ(pb.PMLPC[4 * c + 2 * p](2, n), cplx(0.2, 0.01) + g * cplx(1e-3, 0));
                EXPECT_EQ(pb.PMLPC[4 * c + 2 * p + 1](1, n), cplx(-0.2, 0.02) + g * cplx(0, 2e-3));
              }
            }
      }
    }
    EXPECT_EQ(next[0], pb.DCNT_EX);
    EXPECT_EQ(next[2], pb.DCNT_EZ);
  }
}

// A metal with a free-carrier term ("-Ag") is graded in displacement form,
// a material of resonant poles alone ("-SiO2") is not.  The displacement
// of a part decays and is driven as a vacuum cell of the same depth (the
// same factors, bit for bit, PA + PG = 1), and the part follows it through
// the metal's own interior factors, so that at the region face, where
// sigma = 0, the block repeats the interior update of the metal.
TEST(QxfPml, MetalWithAFreeCarrierTermIsGradedInDisplacementForm) {
  using namespace qxftest;
  Header h;
  h.WDX = 0.1;
  h.NPML = 4;
  LoopRun r(qxfDat(h, {material("", 1.0), material("-SiO2", 1.0), material("-Ag", 1.0)}, {},
                   {layer(1, 0.1), layer(2, 0.04), layer(3, 0.1)}));
  r.prepare();
  const qxf::PmlBlocks& pb = r.s.pml;
  const qxf::Media& md = r.s.media;
  EXPECT_EQ(pb.DFORM(0), 0);
  EXPECT_EQ(pb.DFORM(1), 0);
  EXPECT_EQ(pb.DFORM(2), 0);
  ASSERT_EQ(pb.DFORM(3), 1);
  EXPECT_EQ(pb.DCA(3), md.CA_EX(3));
  EXPECT_EQ(pb.DCC(3), md.CC_EX(3));
  int graded = 0, face = 0;
  for (int q = 0; q < 6; ++q) {
    const auto &PA = pb.PA_E[q], &PB = pb.PB_E[q], &PG = pb.PG_E[q];
    for (long n = PA.lo(2); n <= PA.hi(2); ++n) {
      EXPECT_EQ(PA(-3, n), PA(0, n)) << q << " " << n;
      EXPECT_EQ(PB(-3, n), PB(0, n)) << q << " " << n;
      EXPECT_NEAR(PA(-3, n) + PG(-3, n), 1.0, 1e-15) << q << " " << n;
      if (PG(-3, n) > 0) {
        ++graded;
        EXPECT_LT(PA(-3, n), 1.0);
      } else {
        ++face;
        EXPECT_EQ(PA(-3, n), 1.0);
      }
    }
  }
  EXPECT_GT(graded, 0);
  EXPECT_GT(face, 0);
}

// ---- Absorption -------------------------------------------------------------------

// Copies between the reference lattice (absent axis index 0) and the grid
// arrays (absent axis index 1).
void toGrid(const std::vector<cplx>& v, const qxtest::YeeVacuum& y, qxf::GridArray<cplx>& a) {
  for (long k = a.lo(3); k <= a.hi(3); ++k)
    for (long j = a.lo(2); j <= a.hi(2); ++j)
      for (long i = a.lo(1); i <= a.hi(1); ++i)
        a(i, j, k) = v[y.at(y.present[0] ? i : 0, y.present[1] ? j : 0, k)];
}
void fromGrid(const qxf::GridArray<cplx>& a, const qxtest::YeeVacuum& y, std::vector<cplx>& v) {
  for (long k = a.lo(3); k <= a.hi(3); ++k)
    for (long j = a.lo(2); j <= a.hi(2); ++j)
      for (long i = a.lo(1); i <= a.hi(1); ++i)
        v[y.at(y.present[0] ? i : 0, y.present[1] ? j : 0, k)] = a(i, j, k);
}

// A differentiated Gaussian, free of a static part.
double pulse(int step, double tau) {
  const double u = (step - 5 * tau) / tau;
  return -u * std::exp(-u * u);
}

struct Probe {
  int i, j, k;
};

// Steps the lattice of g (vacuum, uniform steps) with the blocks on its
// absorbing sides (absorb) or without (the reference), a soft source added
// to component src at the node src_at (every node of the row along the
// first present lateral axis when line is set); returns component src at
// each probe per step.
std::vector<std::vector<double>> runPulse(const qxf::Grid& g, int npml, bool absorb, int src,
                                          Probe src_at, bool line, const std::vector<Probe>& probes,
                                          int steps, double tau, bool periodic_x, bool periodic_y) {
  HandRun r(g, npml);
  const Model m = g.model();
  qxtest::YeeVacuum y(qxf::hasX(m) ? g.NX : 0, qxf::hasY(m) ? g.NY : 0, g.NZ, qxf::hasX(m),
                      qxf::hasY(m), r.DT / (EPS0 * g.DZ), r.DT / (MU0 * g.DZ));
  if (absorb) {
    EXPECT_EQ(qxf::PML_SET(r.setupInputs(), r.pb), qxf::PmlStatus::Ok);
  }
  auto in = r.stepInputs();
  qxf::GridArray<cplx>* E[3] = {&r.EX, &r.EY, &r.EZ};
  qxf::GridArray<cplx>* H[3] = {&r.HX, &r.HY, &r.HZ};
  std::vector<Face> faces;
  for (Face f : qxf::ALL_FACES) {
    if (!qxf::modelHasFace(m, f)) continue;
    if (qxf::faceAxis(f) == 0 && periodic_x) continue;
    if (qxf::faceAxis(f) == 1 && periodic_y) continue;
    faces.push_back(f);
  }
  std::vector<std::vector<double>> out(probes.size());
  auto yi = [&](const Probe& p) {
    return y.at(y.present[0] ? p.i : 0, y.present[1] ? p.j : 0, p.k);
  };
  for (int n = 1; n <= steps; ++n) {
    y.stepE();
    const double s = pulse(n, tau);
    if (line) {
      const int a = qxf::hasX(m) ? 0 : 1;
      for (int q = 0; q <= (a == 0 ? g.NX : g.NY); ++q)
        y.E[src][y.at(a == 0 ? q : 0, a == 1 ? q : 0, src_at.k)] += s;
    } else {
      y.E[src][yi(src_at)] += s;
    }
    if (absorb) {
      for (int c = 0; c < 3; ++c) {
        toGrid(y.E[c], y, *E[c]);
        toGrid(y.H[c], y, *H[c]);
      }
      for (Face f : faces) EXPECT_EQ(qxf::EPML(r.pb.block(f), r.pb, in), qxf::PmlStatus::Ok);
      for (int c = 0; c < 3; ++c) fromGrid(*E[c], y, y.E[c]);
    }
    y.stepH();
    if (absorb) {
      for (int c = 0; c < 3; ++c) toGrid(y.H[c], y, *H[c]);
      for (Face f : faces) EXPECT_EQ(qxf::HPML(r.pb.block(f), r.pb, in), qxf::PmlStatus::Ok);
      for (int c = 0; c < 3; ++c) fromGrid(*H[c], y, y.H[c]);
    }
    for (std::size_t p = 0; p < probes.size(); ++p)
      out[p].push_back(y.E[src][yi(probes[p])].real());
  }
  return out;
}

double peak(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

TEST(QxfPml, NormalIncidencePulseReflectsBelowMinus40dB) {
  // A plane pulse along z through 16-cell z blocks, both polarisations
  // (Ex in the x-z model, Ey in the y-z model), against a lattice long
  // enough that nothing returns within the window.
  const int npml = 16, w = 80, steps = 700;
  const double tau = 10;
  for (Model m : {Model::XZ, Model::YZ}) {
    const int src = m == Model::XZ ? 0 : 1;
    const qxf::Grid g = makeGrid(m, w, npml, true, true, 4);
    const int ks = g.RZ0 + 60;
    const std::vector<Probe> probes = {{1, 1, g.RZ0 + 10}, {1, 1, g.RZ1 - 5}};
    const auto got = runPulse(g, npml, true, src, {1, 1, ks}, true, probes, steps, tau, true, true);
    const int margin = 500;
    const qxf::Grid gr = makeGrid(m, w + 2 * margin, 0, true, true, 4);
    const std::vector<Probe> rp = {{1, 1, probes[0].k - npml + margin},
                                   {1, 1, probes[1].k - npml + margin}};
    const auto ref =
        runPulse(gr, 0, false, src, {1, 1, ks - npml + margin}, true, rp, steps, tau, true, true);
    for (std::size_t p = 0; p < probes.size(); ++p) {
      double diff = 0;
      for (int n = 0; n < steps; ++n) diff = std::max(diff, std::abs(got[p][n] - ref[p][n]));
      const double ratio = diff / peak(ref[p]);
      EXPECT_GT(peak(ref[p]), 0.1);
      RecordProperty("reflection_db", std::to_string(20 * std::log10(ratio)));
      EXPECT_LT(20 * std::log10(ratio), -40.0)
          << (m == Model::XZ ? "x-z" : "y-z") << " probe " << p;
    }
  }
}

TEST(QxfPml, ObliquePulseReflectsBelowMinus40dB) {
  // x-z, all four blocks of 16 cells, a point pulse of Ey 20 cells above
  // the -z block; probes 4 cells above it where the ray reflected by that
  // block meets them at 0, 30 and 60 degrees, against a lattice wide enough
  // that nothing returns within the window.
  const int npml = 16, w = 100, steps = 360, margin = 200;
  const double tau = 8;
  const qxf::Grid g = makeGrid(Model::XZ, w, npml);
  const int ic = g.NX / 2, ks = g.RZ0 + 20, kp = g.RZ0 + 4;
  std::vector<Probe> probes;
  for (double deg : {0.0, 30.0, 60.0})
    probes.push_back(
        {ic + static_cast<int>(std::lround(24 * std::tan(deg * 3.141592653589793 / 180))), 1, kp});
  const auto got = runPulse(g, npml, true, 1, {ic, 1, ks}, false, probes, steps, tau, false, false);
  const qxf::Grid gr = makeGrid(Model::XZ, w + 2 * margin + 2 * npml, 0);
  std::vector<Probe> rp;
  for (const Probe& p : probes) rp.push_back({p.i + margin, 1, p.k + margin});
  const auto ref =
      runPulse(gr, 0, false, 1, {ic + margin, 1, ks + margin}, false, rp, steps, tau, false, false);
  for (std::size_t p = 0; p < probes.size(); ++p) {
    double diff = 0;
    for (int n = 0; n < steps; ++n) diff = std::max(diff, std::abs(got[p][n] - ref[p][n]));
    const double db = 20 * std::log10(diff / peak(ref[p]));
    RecordProperty("reflection_db_" + std::to_string(p), std::to_string(db));
    EXPECT_LT(db, -40.0) << "probe " << p;
  }
}

}  // namespace
