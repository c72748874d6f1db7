// Angular far field: the box and its bins (a worked example, an odd box,
// the two-dimensional nodes, storage that holds every bin a cell reaches),
// the bin rule, single cells and the signs of all twelve face routines,
// thread-count identity, the far field of plane pulses, runs of the y-z
// model and of narrow periodic grids, and the records of "360far.out".
#include "qxf_loop_testing.h"

#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>

#include "constants.h"
#include "far_field.h"
#include "input_error.h"
#include "loop_hooks.h"

using namespace qxftest;
using qxf::Face;
using qxf::FarBox;
using qxf::Model;

namespace {

qx::FArray<double, 1> angles(int NANG) {
  qx::FArray<double, 1> a(qx::Range(0, NANG));
  for (int n = 0; n <= NANG; ++n) a(n) = n * 360.0 / NANG * qx::qxf_const::DEG;
  return a;
}

// ---- Box and bins ----------------------------------------------------------

struct BoxCase {
  const char* name;
  Model m;
  int R0[3], R1[3];
  int I1, I2, J1, J2, K1, K2, IC, JC, KC;
  int N0, N1_less_NSTEP;
};

TEST(QxfFarBox, FacesCentreAndNominalBins) {
  // DX = DY = DZ, C_DT = DX / 2.
  const BoxCase cases[] = {
      // 40 cells per axis: 30 between faces, r = 15 sqrt(3) * 2 = 51.96.
      {"worked example",
       Model::D3,
       {10, 10, 10},
       {50, 50, 50},
       15,
       45,
       15,
       45,
       15,
       45,
       30,
       30,
       30,
       -51,
       53},
      // 41 cells along z: centre half a cell nearer -z, r from the -z side
      // (15 cells): the same r as above.
      {"odd z", Model::D3, {10, 10, 10}, {50, 50, 51}, 15, 45, 15, 45, 15, 46, 30, 30, 30, -51, 53},
      // x-z: y nodes 1 and 2, centre 1, no y term: r = 15 sqrt(2) * 2 = 42.43,
      // so FF_N0 = BIN_FLOOR(-41.43) = -42 and FF_N1 = 43 + NSTEP.
      {"x-z", Model::XZ, {10, 1, 10}, {50, 1, 50}, 15, 45, 1, 2, 15, 45, 30, 1, 30, -42, 43},
      {"y-z", Model::YZ, {1, 10, 10}, {1, 50, 50}, 1, 2, 15, 45, 15, 45, 1, 30, 30, -42, 43},
  };
  const double dx = 2e-8, DT = 0.5 * dx / qx::qxf_const::C0;
  const double step3[3] = {dx, dx, dx}, step_xz[3] = {dx, 1, dx}, step_yz[3] = {1, dx, dx};
  const int NSTEP = 700;
  for (const BoxCase& c : cases) {
    const double* st = c.m == Model::XZ ? step_xz : c.m == Model::YZ ? step_yz : step3;
    const double phi = c.m == Model::YZ ? 90 * qx::qxf_const::DEG : 0.0;
    const FarBox b =
        qxf::farBox(c.m, c.R0, c.R1, st, qx::qxf_const::C0, DT, NSTEP, angles(36), 36, phi);
    EXPECT_EQ(b.I1, c.I1) << c.name;
    EXPECT_EQ(b.I2, c.I2) << c.name;
    EXPECT_EQ(b.J1, c.J1) << c.name;
    EXPECT_EQ(b.J2, c.J2) << c.name;
    EXPECT_EQ(b.K1, c.K1) << c.name;
    EXPECT_EQ(b.K2, c.K2) << c.name;
    EXPECT_EQ(b.IC, c.IC) << c.name;
    EXPECT_EQ(b.JC, c.JC) << c.name;
    EXPECT_EQ(b.KC, c.KC) << c.name;
    EXPECT_NEAR(b.C_DT, dx / 2, 1e-20) << c.name;
    EXPECT_EQ(b.N0, c.N0) << c.name;
    EXPECT_EQ(b.N1, c.N1_less_NSTEP + NSTEP) << c.name;
    EXPECT_EQ(b.NWIN, c.N0 + NSTEP) << c.name;
    EXPECT_LE(b.B0, b.N0) << c.name;
    EXPECT_GE(b.B1, b.N1) << c.name;
  }
}

// Every bin that a face cell of the box reaches, at any angle, from the
// first electric sample (t = 0) to the last magnetic one (NSTEP - 1/2),
// lies in the stored bins; the y-z model (its 1 m x step against the
// small x part of rhat at 90 degrees azimuth) and an odd box reach beyond
// the nominal bins.
TEST(QxfFarBox, StoredBinsHoldEveryBinThatACellReaches) {
  struct Case {
    const char* name;
    Model m;
    int R0[3], R1[3];
    double step[3], phi_deg;
    bool beyond;  // some bin lies outside FF_N0..FF_N1
  };
  const double dx = 2e-8;
  const Case cases[] = {
      {"odd 3-D", Model::D3, {4, 4, 4}, {27, 26, 31}, {dx, dx, dx}, 30, true},
      {"y-z", Model::YZ, {1, 0, 10}, {1, 40, 51}, {1, dx, dx}, 90, true},
      {"x-z", Model::XZ, {0, 1, 10}, {40, 1, 50}, {dx, 1, dx}, 0, false},
  };
  const int NSTEP = 50, NANG = 360;
  const qx::FArray<double, 1> ang = angles(NANG);
  for (const Case& c : cases) {
    const double DT = 0.5 * dx / qx::qxf_const::C0 / std::sqrt(3.0);
    const double phi = c.phi_deg * qx::qxf_const::DEG;
    const FarBox b =
        qxf::farBox(c.m, c.R0, c.R1, c.step, qx::qxf_const::C0, DT, NSTEP, ang, NANG, phi);
    const int lo[3] = {b.I1, b.J1, b.K1}, hi[3] = {b.I2, b.J2, b.K2}, cn[3] = {b.IC, b.JC, b.KC};
    long nmin = 1L << 40, nmax = -(1L << 40);
    for (int a = 0; a <= NANG; ++a) {
      const double th = ang(a);
      const double rh[3] = {std::sin(th) * std::cos(phi), std::sin(th) * std::sin(phi),
                            std::cos(th)};
      for (int d = 0; d < 3; ++d)
        for (int side = 0; side < 2; ++side) {
          const int ao = d == 2 ? 1 : 2, ai = d == 0 ? 1 : 0;
          for (int o = lo[ao]; o < hi[ao]; ++o)
            for (int i = lo[ai]; i < hi[ai]; ++i) {
              double r[3];
              r[d] = ((side ? hi[d] : lo[d]) - cn[d]) * c.step[d];
              r[ao] = (o - cn[ao] + 0.5) * c.step[ao];
              r[ai] = (i - cn[ai] + 0.5) * c.step[ai];
              const double dot = (rh[0] * r[0] + rh[1] * r[1] + rh[2] * r[2]) / b.C_DT;
              nmin = std::min(nmin, qxf::BIN_FLOOR(0 - dot));
              nmax = std::max(nmax, qxf::BIN_FLOOR(NSTEP - 0.5 - dot) + 1);
            }
        }
    }
    EXPECT_GE(nmin, b.B0) << c.name;
    EXPECT_LE(nmax, b.B1) << c.name;
    EXPECT_EQ(c.beyond, nmin < b.N0 || nmax > b.N1) << c.name << " " << nmin << " " << nmax;
  }
}

TEST(QxfFarBox, BinFloor) {
  const struct {
    double x;
    long n;
    double f;
  } cases[] = {{10.25, 10, 0.25}, {5, 5, 0}, {-3, -4, 1}, {-0.5, -1, 0.5}};
  for (const auto& c : cases) {
    EXPECT_EQ(qxf::BIN_FLOOR(c.x), c.n) << c.x;
    EXPECT_EQ(c.x - static_cast<double>(qxf::BIN_FLOOR(c.x)), c.f) << c.x;
  }
}

// ---- Single cells and signs --------------------------------------------------

// A three-dimensional state with a box of one cell per face (nodes 1 and 2
// on every axis, centre 1), one angle theta = 0 (rhat = z), DT = 1 s, so
// that t = TNOW and R = TNOW - z' / C_DT, z' = +DZ/2 or 0 or DZ.
struct CellState {
  qxf::QxfState s;
  CellState(double DX, double DY, double DZ, double C_DT) {
    qxf::Grid& g = s.grid;
    g.MODE_XZ = g.MODE_YZ = 7;
    g.NX = g.NY = g.NZ = 3;
    g.DX = DX, g.DY = DY, g.DZ = DZ;
    const qx::Range r(0, 3);
    qxf::Fields& f = s.fields;
    f.allocate(false, r, r, r);
    s.set.DT = 1;
    s.set.NANG = 0;
    s.set.FAR_PHI = 0;
    s.far.FAR_ANG.allocate(qx::Range(0, 0));
    qxf::FarField& ff = s.far;
    ff.HB_I1 = ff.HB_J1 = ff.HB_K1 = 1;
    ff.HB_I2 = ff.HB_J2 = ff.HB_K2 = 2;
    ff.HB_IC = ff.HB_JC = ff.HB_KC = 1;
    ff.C_DT = C_DT;
    ff.FF_B0 = -5, ff.FF_B1 = 30;
    for (auto* a : {&ff.FF_U[0], &ff.FF_U[1], &ff.FF_U[2], &ff.FF_W[0], &ff.FF_W[1], &ff.FF_W[2]})
      a->allocate(qx::Range(-5, 30), qx::Range(0, 0));
  }
  void fill(qxf::GridArray<qxf::cplx>& a, double v) {
    for (std::size_t n = 0; n < a.size(); ++n) a.data()[n] = v;
  }
  double sum(const qx::FArray<float, 2>& a) const {
    double t = 0;
    for (long n = -5; n <= 30; ++n) t += a(n, 0);
    return t;
  }
};

TEST(QxfFarSurface, SingleCellOnTheMinusXFace) {
  // E side: R = 10.25, Ez = 2 V/m, A = DY DZ = 1e-16 m^2: -1.5e-16 into
  // bin 10 and -5e-17 into bin 11 of FF_U y.  The cell centre lies at
  // z' = DZ/2 = C_DT/2.
  {
    CellState c(1e-8, 1e-8, 1e-8, 1e-8);
    c.fill(c.s.fields.CX.EZ, 2);
    c.s.step.TNOW = 10.75;
    qxf::MSUR1(c.s);
    EXPECT_FLOAT_EQ(c.s.far.FF_U[1](10, 0), -1.5e-16f);
    EXPECT_FLOAT_EQ(c.s.far.FF_U[1](11, 0), -5e-17f);
    EXPECT_EQ(c.sum(c.s.far.FF_U[1]),
              static_cast<double>(c.s.far.FF_U[1](10, 0)) + c.s.far.FF_U[1](11, 0));
    EXPECT_EQ(c.sum(c.s.far.FF_U[0]), 0.0);
    EXPECT_EQ(c.sum(c.s.far.FF_U[2]), 0.0);
  }
  // H side: uniform Hz = 1 A/m, A = 1e-16 m^2, R = 7.5: +5e-17 into bins
  // 7 and 8 of FF_W y.
  {
    CellState c(1e-8, 1e-8, 1e-8, 1e-8);
    c.fill(c.s.fields.CX.HZ, 1);
    c.s.step.TNOW = 8;
    qxf::JSUR1(c.s);
    EXPECT_FLOAT_EQ(c.s.far.FF_W[1](7, 0), 5e-17f);
    EXPECT_FLOAT_EQ(c.s.far.FF_W[1](8, 0), 5e-17f);
  }
  // Whole retarded indices: R = 5 puts everything into bin 5, R = -3 into
  // bin -3 (with a zero weight on bin -4).
  for (double R : {5.0, -3.0}) {
    CellState c(1e-8, 1e-8, 1e-8, 1e-8);
    c.fill(c.s.fields.CX.EZ, 2);
    c.s.step.TNOW = R + 0.5;
    qxf::MSUR1(c.s);
    const long n = static_cast<long>(R);
    EXPECT_FLOAT_EQ(c.s.far.FF_U[1](n, 0), -2e-16f) << R;
    EXPECT_EQ(c.sum(c.s.far.FF_U[1]), static_cast<double>(c.s.far.FF_U[1](n, 0))) << R;
  }
}

// A constant E = (1, 2, 3) V/m and H = (4, 5, 6) A/m: each routine adds
// A times these components with the signs of M = E x n and J = n x H for
// the outward normal; A = DY DZ on x faces, DX DZ on y faces, DX DY on z
// faces, with DX, DY, DZ = 1, 2, 3 (x 1e-8 m).
TEST(QxfFarSurface, SignsOfAllTwelveFaceRoutinesForAConstantField) {
  using Fn = void (*)(qxf::QxfState&);
  const struct {
    const char* name;
    Fn fn;
    bool e;
    double area;  // in 1e-16 m^2
    double x, y, z;
  } table[] = {
      {"MSUR1", qxf::MSUR1, true, 6, 0, -3, 2},  {"MSUR2", qxf::MSUR2, true, 6, 0, 3, -2},
      {"MSUR3", qxf::MSUR3, true, 3, 3, 0, -1},  {"MSUR4", qxf::MSUR4, true, 3, -3, 0, 1},
      {"MSUR5", qxf::MSUR5, true, 2, -2, 1, 0},  {"MSUR6", qxf::MSUR6, true, 2, 2, -1, 0},
      {"JSUR1", qxf::JSUR1, false, 6, 0, 6, -5}, {"JSUR2", qxf::JSUR2, false, 6, 0, -6, 5},
      {"JSUR3", qxf::JSUR3, false, 3, -6, 0, 4}, {"JSUR4", qxf::JSUR4, false, 3, 6, 0, -4},
      {"JSUR5", qxf::JSUR5, false, 2, 5, -4, 0}, {"JSUR6", qxf::JSUR6, false, 2, -5, 4, 0},
  };
  for (const auto& row : table) {
    CellState c(1e-8, 2e-8, 3e-8, 1e-8);
    qxf::Fields& f = c.s.fields;
    c.fill(f.CX.EX, 1), c.fill(f.CX.EY, 2), c.fill(f.CX.EZ, 3);
    c.fill(f.CX.HX, 4), c.fill(f.CX.HY, 5), c.fill(f.CX.HZ, 6);
    c.s.step.TNOW = 12.3;
    row.fn(c.s);
    const auto& acc = row.e ? c.s.far.FF_U : c.s.far.FF_W;
    const auto& other = row.e ? c.s.far.FF_W : c.s.far.FF_U;
    const double want[3] = {row.x, row.y, row.z};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(c.sum(acc[static_cast<std::size_t>(k)]), want[k] * row.area * 1e-16, 1e-6 * 6e-16)
          << row.name << " component " << k;
      EXPECT_EQ(c.sum(other[static_cast<std::size_t>(k)]), 0.0) << row.name;
    }
  }
}

// ---- Thread-count identity -------------------------------------------------

// The face routines one face per call and the pass over all faces of a
// half step that the time loop calls, on one and four threads: the same
// accumulators to the bit.
TEST(QxfFarSurface, AccumulatorsAreBitForBitTheSameOnOneAndFourThreads) {
  auto run = [](int threads, bool one_pass) {
    omp_set_num_threads(threads);
    qxf::QxfState s;
    qxf::Grid& g = s.grid;
    g.MODE_XZ = g.MODE_YZ = 9;
    g.NX = g.NY = g.NZ = 24;
    g.DX = 2e-8, g.DY = 3e-8, g.DZ = 2.5e-8;
    const qx::Range r(0, 24);
    qxf::Fields& f = s.fields;
    f.allocate(false, r, r, r);
    s.set.NANG = 120;
    s.set.FAR_PHI = 0.4;
    s.far.FAR_ANG = angles(120);
    const int NSTEP = 6;
    s.set.DT = 0.5 * g.DX / qx::qxf_const::C0 / std::sqrt(3.0);
    const int R0[3] = {2, 1, 3}, R1[3] = {22, 23, 24};
    const double st[3] = {g.DX, g.DY, g.DZ};
    const FarBox b = qxf::farBox(Model::D3, R0, R1, st, qx::qxf_const::C0, s.set.DT, NSTEP,
                                 s.far.FAR_ANG, 120, 0.4);
    qxf::FarField& ff = s.far;
    ff.HB_I1 = b.I1, ff.HB_I2 = b.I2, ff.HB_J1 = b.J1, ff.HB_J2 = b.J2, ff.HB_K1 = b.K1,
    ff.HB_K2 = b.K2;
    ff.HB_IC = b.IC, ff.HB_JC = b.JC, ff.HB_KC = b.KC, ff.C_DT = b.C_DT, ff.FF_B0 = b.B0,
    ff.FF_B1 = b.B1;
    for (auto* a : {&ff.FF_U[0], &ff.FF_U[1], &ff.FF_U[2], &ff.FF_W[0], &ff.FF_W[1], &ff.FF_W[2]})
      a->allocate(qx::Range(b.B0, b.B1), qx::Range(0, 120));
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int J = 1; J <= NSTEP; ++J) {
      for (auto* a : {&f.CX.EX, &f.CX.EY, &f.CX.EZ, &f.CX.HX, &f.CX.HY, &f.CX.HZ})
        for (std::size_t n = 0; n < a->size(); ++n) a->data()[n] = u(gen);
      s.step.TNOW = (J - 1) * s.set.DT;
      if (one_pass)
        qxf::MSUR_ALL(s);
      else
        for (Face fc : qxf::ALL_FACES) qxf::MSUR(s, fc);
      s.step.TNOW += 0.5 * s.set.DT;
      if (one_pass)
        qxf::JSUR_ALL(s);
      else
        for (Face fc : qxf::ALL_FACES) qxf::JSUR(s, fc);
    }
    std::vector<float> out;
    for (auto* a : {&ff.FF_U[0], &ff.FF_U[1], &ff.FF_U[2], &ff.FF_W[0], &ff.FF_W[1], &ff.FF_W[2]})
      out.insert(out.end(), a->data(), a->data() + a->size());
    return out;
  };
  const std::vector<float> one = run(1, false), four = run(4, false);
  const std::vector<float> pass1 = run(1, true), pass4 = run(4, true);
  omp_set_num_threads(4);
  ASSERT_EQ(one.size(), four.size());
  ASSERT_EQ(one.size(), pass1.size());
  ASSERT_EQ(one.size(), pass4.size());
  double mag = 0;
  for (float v : one) mag = std::max(mag, std::fabs(static_cast<double>(v)));
  EXPECT_GT(mag, 0);
  EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(one.data(), pass1.data(), one.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(one.data(), pass4.data(), one.size() * sizeof(float)), 0);
}

// The face kernel against the plain rule, one angle and one cell at a
// time: rhat . r' with its terms in x, y, z order, R = t - (rhat . r') /
// C_DT, n = BIN_FLOOR(R), and each value added as (1 - f) v into bin n and
// f v into bin n + 1 in double precision on the stored single-precision
// value, cells in the face's order.  Boxes with odd, thin and one-cell
// sides, angle counts that fill no whole group, early and late clock
// values (bins below 0 and past NSTEP), one and three threads, the widest
// vectors of the processor and the narrower kernels: the accumulators must
// agree to the bit.
TEST(QxfFarSurface, FaceKernelEqualsTheCellByCellRuleBitForBit) {
  struct Case {
    Model m;
    int R0[3], R1[3];
    int NANG;
    double phi;
    double step[3];
  };
  const Case cases[] = {
      {Model::D3, {0, 0, 0}, {31, 24, 27}, 37, 0.3, {2e-8, 2e-8, 2e-8}},
      {Model::D3, {1, 2, 0}, {26, 13, 40}, 8, 1.1, {2e-8, 3e-8, 2.5e-8}},
      {Model::D3, {0, 0, 0}, {11, 12, 13}, 1, -0.7, {1e-8, 1e-8, 4e-8}},
      {Model::XZ, {0, 0, 0}, {33, 1, 22}, 90, 0.0, {2e-8, 1, 2e-8}},
      {Model::YZ, {0, 0, 0}, {1, 29, 18}, 61, 0.5, {1, 1.5e-8, 2e-8}},
  };
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const Case& k : cases) {
    const int NSTEP = 7;
    const qx::FArray<double, 1> ang = angles(k.NANG);
    const double DT = 0.5 * k.step[0] / qx::qxf_const::C0 / std::sqrt(3.0);
    const FarBox b =
        qxf::farBox(k.m, k.R0, k.R1, k.step, qx::qxf_const::C0, DT, NSTEP, ang, k.NANG, k.phi);
    const int lo[3] = {b.I1, b.J1, b.K1}, hi[3] = {b.I2, b.J2, b.K2}, cn[3] = {b.IC, b.JC, b.KC};
    auto make = [&] {
      std::array<qx::FArray<float, 2>, 3> a;
      for (auto& x : a) x.allocate(qx::Range(b.B0, b.B1), qx::Range(0, k.NANG));
      return a;
    };
    std::array<qx::FArray<float, 2>, 3> want = make(), got1 = make(), got3 = make();
    // The kernels of every vector width (capped at 256 bits and at none),
    // on three threads.
    const int widths[] = {256, 0};
    std::array<qx::FArray<float, 2>, 3> capped[] = {make(), make()};
    for (int J = 0; J <= NSTEP; ++J)
      for (Face f : qxf::ALL_FACES) {
        long no, ni;
        qxf::faceCells(f, b, no, ni);
        std::vector<double> v0(static_cast<std::size_t>(no * ni)), v1(v0.size());
        for (std::size_t n = 0; n < v0.size(); ++n) v0[n] = u(gen), v1[n] = u(gen) * 1e-3;
        qxf::FaceCall c;
        c.box = &b;
        for (int ax = 0; ax < 3; ++ax) c.step[ax] = k.step[ax];
        c.t = J == NSTEP ? NSTEP + 0.5 : J * 0.5 + (J % 2 ? 0.125 : 0.0);
        c.FAR_ANG = &ang;
        c.NANG = k.NANG;
        c.FAR_PHI = k.phi;
        const int d = qxf::faceAxis(f), a0 = (d + 1) % 3, a1 = (d + 2) % 3;
        const int ao = d == 2 ? 1 : 2, ai = d == 0 ? 1 : 0;
        const int mnode = qxf::facePlus(f) ? hi[d] : lo[d];
        for (int a = 0; a <= k.NANG; ++a) {
          const double th = ang(a);
          const double rh[3] = {std::sin(th) * std::cos(k.phi), std::sin(th) * std::sin(k.phi),
                                std::cos(th)};
          for (long o = 0; o < no; ++o)
            for (long i = 0; i < ni; ++i) {
              double r[3];
              r[d] = static_cast<double>(mnode - cn[d]) * k.step[d];
              r[ao] = (static_cast<double>(lo[ao] + o - cn[ao]) + 0.5) * k.step[ao];
              r[ai] = (static_cast<double>(lo[ai] + i - cn[ai]) + 0.5) * k.step[ai];
              const double R = c.t - (rh[0] * r[0] + rh[1] * r[1] + rh[2] * r[2]) / b.C_DT;
              const long n = qxf::BIN_FLOOR(R);
              const double fr = R - static_cast<double>(n);
              const std::size_t cell = static_cast<std::size_t>(o * ni + i);
              for (int q = 0; q < 2; ++q) {
                qx::FArray<float, 2>& acc = want[static_cast<std::size_t>(q == 0 ? a0 : a1)];
                const double v = q == 0 ? v0[cell] : v1[cell];
                acc(n, a) = static_cast<float>(static_cast<double>(acc(n, a)) + (1 - fr) * v);
                acc(n + 1, a) = static_cast<float>(static_cast<double>(acc(n + 1, a)) + fr * v);
              }
            }
        }
        omp_set_num_threads(1);
        qxf::addFaceCurrents(f, c, v0.data(), v1.data(), got1[static_cast<std::size_t>(a0)],
                             got1[static_cast<std::size_t>(a1)]);
        omp_set_num_threads(3);
        qxf::addFaceCurrents(f, c, v0.data(), v1.data(), got3[static_cast<std::size_t>(a0)],
                             got3[static_cast<std::size_t>(a1)]);
        for (std::size_t w = 0; w < std::size(widths); ++w) {
          qxf::capFarVectorWidth(widths[w]);
          qxf::addFaceCurrents(f, c, v0.data(), v1.data(), capped[w][static_cast<std::size_t>(a0)],
                               capped[w][static_cast<std::size_t>(a1)]);
        }
        qxf::capFarVectorWidth(-1);
      }
    omp_set_num_threads(4);
    for (std::size_t q = 0; q < 3; ++q) {
      double mag = 0;
      for (std::size_t n = 0; n < want[q].size(); ++n)
        mag = std::max(mag, std::fabs(static_cast<double>(want[q].data()[n])));
      EXPECT_GT(mag, 0) << static_cast<int>(k.m) << " component " << q;
      EXPECT_EQ(std::memcmp(want[q].data(), got1[q].data(), want[q].size() * sizeof(float)), 0)
          << static_cast<int>(k.m) << " component " << q << " on one thread";
      EXPECT_EQ(std::memcmp(want[q].data(), got3[q].data(), want[q].size() * sizeof(float)), 0)
          << static_cast<int>(k.m) << " component " << q << " on three threads";
      for (std::size_t w = 0; w < std::size(widths); ++w)
        EXPECT_EQ(std::memcmp(want[q].data(), capped[w][q].data(), want[q].size() * sizeof(float)),
                  0)
            << static_cast<int>(k.m) << " component " << q << " vectors of at most " << widths[w]
            << " bits";
    }
  }
}

}  // namespace

namespace {

// ---- Records of "360far.out" ---------------------------------------------------

TEST(QxfFarFile, HeaderAndRowLayout) {
  EXPECT_EQ(qxf::farRecords({}), "     Theta    Delta(E**2)");
  EXPECT_EQ(qxf::farRecords({{0.0, 1.2345674e-5}, {357.5, 0.0}}),
            "     Theta    Delta(E**2)\n"
            "       0.0   1.234567E-05\n"
            "     357.5   0.000000E+00");
}

// A far field that never changes: constant accumulators give D = 0 at
// every angle, and the angle column is FAR_ANG in degrees.
TEST(QxfFarFile, ConstantFieldGivesZero) {
  qxf::FarField ff;
  ff.FAR_ANG = angles(8);
  ff.C_DT = 1e-8;
  ff.FF_N0 = -3, ff.FF_NWIN = 7, ff.FF_N1 = 9, ff.FF_B0 = -5, ff.FF_B1 = 12;
  for (auto& a : ff.FF_U) a.allocate(qx::Range(-5, 12), qx::Range(0, 8)), a.fill(2.5f);
  for (auto& a : ff.FF_W) a.allocate(qx::Range(-5, 12), qx::Range(0, 8)), a.fill(-0.01f);
  ff.FF_ETH.allocate(qx::Range(-5, 12), qx::Range(0, 8));
  ff.FF_EPH.allocate(qx::Range(-5, 12), qx::Range(0, 8));
  for (int kind : {0, 1}) {
    const std::vector<qxf::FarRow> rows = qxf::farRows(ff, 8, 0.3, kind, 10, 4);
    ASSERT_EQ(rows.size(), 9u);
    for (int a = 0; a <= 8; ++a) {
      EXPECT_EQ(rows[static_cast<std::size_t>(a)].D, 0.0);
      EXPECT_NEAR(rows[static_cast<std::size_t>(a)].theta_deg, a * 45.0, 1e-4);
    }
  }
  // One step in the theta field of bin 2 (pulse window -3..7): D is the
  // squared swing of its derivative over N^2, N = 11.
  for (auto& a : ff.FF_U) a.fill(0.0f);
  for (auto& a : ff.FF_W) a.fill(0.0f);
  for (long n = 3; n <= 12; ++n) ff.FF_U[1](n, 0) = 1.0f;  // U.phi-hat = 1 at phi = 0
  const std::vector<qxf::FarRow> rows = qxf::farRows(ff, 8, 0.0, 1, 10, 4);
  const double S = 1 / (4 * qx::qxf_const::PI * 1e-8);
  EXPECT_DOUBLE_EQ(rows[0].D, S * S / 121.0);
}

// ---- Runs ----------------------------------------------------------------

std::vector<qxf::FarRow> readRows(const std::string& text) {
  std::vector<qxf::FarRow> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "     Theta    Delta(E**2)");
  while (std::getline(in, line)) {
    EXPECT_EQ(line.size(), 25u) << line;
    rows.push_back({std::stod(line.substr(0, 10)), std::stod(line.substr(10))});
  }
  return rows;
}

// Index of the largest D among the angles within `half` degrees of `deg`.
double peakNear(const std::vector<qxf::FarRow>& rows, double deg, double half) {
  double best = -1, at = -1;
  for (const qxf::FarRow& r : rows) {
    const double d = std::fabs(std::remainder(r.theta_deg - deg, 360.0));
    if (d <= half && r.D > best) best = r.D, at = r.theta_deg;
  }
  return at;
}
double dAt(const std::vector<qxf::FarRow>& rows, double deg) {
  for (const qxf::FarRow& r : rows)
    if (std::fabs(std::remainder(r.theta_deg - deg, 360.0)) < 1e-3) return r.D;
  return -1;
}

// An x-z pulse from a plane source in vacuum above a glass slab, the
// source inside the far-field box.  `open`: a beam of 3.2 um in a 6 um
// window with absorbing layers (skipped when the run has no absorbing
// blocks), run over 8 um of light travel; else Bloch walls along x and
// closed z walls (no absorbing layers), where a wall echo enters and
// leaves the box and so adds no far field of its own, over 4 um.  Returns
// the rows of "360far.out", or nothing when skipped.
//
// The run length matters for the oblique beam: the pulse lasts 2 um of
// travel (T0 = PULSE), the far edge of a tilted source plane starts it
// later by the projection of the plane's width (sin 30 deg times the
// width), and the window of the file ends about one box reach (2.6 um in
// a 5 um window, 3 um in this one) before the last step.  A 1.6 um beam
// in a 5 um window run over 4 um is still on the faces when the window
// ends, and the rows show the lobes of that cut (-35, 102.5 and 172.5
// degrees at 30 degrees incidence, the specular angle near a minimum)
// instead of the beams.  From 7 um on the pattern no longer changes (D
// only scales with the window length).  The wider beam narrows the lobes:
// a 1.6 um beam, run long enough, peaks at 27.5 and 152.5 degrees, but its
// forward lobe is only 26 times its mirror side.
std::vector<qxf::FarRow> slabRun(double theta_deg, int NANG, bool open, bool& skipped) {
  Header h;
  h.NPML = open ? 12 : 0;
  h.BCX = open ? '0' : '1';
  h.WDX = open ? 6.0 : 3.0;
  h.DX = h.DZ = 0.025;
  h.LAMBDA = 0.6;
  h.THETA = theta_deg;
  h.WAVE_KIND = 1;
  h.PULSE = 1.0;
  h.DIST = open ? 8.0 : 4.0;
  h.SRC_WX = open ? 3.2 : 20;
  h.SRC_A1 = 1;
  h.FAR_ON = 1;
  h.NANG = NANG;
  LoopRun r(
      qxfDat(h, {material("", 1.5)}, {}, {layer(0, 0.8, {}, 1), layer(1, 0.4), layer(0, 0.8)}));
  // The plane 0.4 um below the top of the stack, inside the box.
  r.prepare([&](qxf::QxfState& st) { st.set.KSRC = st.grid.NPMLZ + 16; });
  qxf::QxfState& s = r.s;
  skipped = open && !s.pml.PMLB[4].built;
  if (skipped) return {};
  EXPECT_EQ(s.grid.model(), Model::XZ);
  EXPECT_GT(s.set.KSRC, s.far.HB_K1);
  EXPECT_LT(s.set.KSRC, s.far.HB_K2);
  r.steps(s.set.NSTEP);
  qxf::FAR360(s);
  return readRows(r.file("360far.out"));
}

// Transmitted pulse along theta = 0, the reflected one along 180 degrees
// with the slab's reflectance: two interfaces of R = 0.04 each, whose
// echoes of a pulse shorter than the slab's round trip stay apart.
TEST(QxfFarRun, NormalPulsePeaksAtZeroAndAtOneHundredEightyDegrees) {
  bool skipped = false;
  const std::vector<qxf::FarRow> rows = slabRun(0, 72, false, skipped);
  ASSERT_EQ(rows.size(), 73u);
  EXPECT_EQ(std::remainder(peakNear(rows, 0, 90), 360.0), 0.0);
  EXPECT_EQ(peakNear(rows, 180, 85), 180.0);
  EXPECT_GT(dAt(rows, 0), 100 * dAt(rows, 90));
  EXPECT_GT(dAt(rows, 180), 10 * dAt(rows, 90));
  const double ratio = dAt(rows, 180) / dAt(rows, 0);
  EXPECT_GT(ratio, 0.02);
  EXPECT_LT(ratio, 0.08);
  // The two sides of the normal are mirror images.
  EXPECT_NEAR(dAt(rows, 30), dAt(rows, 330), 1e-3 * dAt(rows, 0));
}

// A beam at 30 degrees through the slab: the light refracted in the glass
// leaves it parallel to the incident beam, so the forward lobe lies at the
// incidence angle (on the side that the model's orientation gives) and
// the reflected lobe at its specular mirror, each within one angle step.
// Measured: forward lobe at 30 degrees (D = 6.32e4, 561 on its mirror
// side), reflected lobe at 150 (D = 2.18e3, 0.034 of the forward one).
TEST(QxfFarRun, ObliquePulsePeaksAtItsTransmittedAndSpecularAngles) {
  const double theta = 30, step = 2.5;
  bool skipped = false;
  const std::vector<qxf::FarRow> rows = slabRun(theta, 144, true, skipped);
  if (skipped)
    GTEST_SKIP() << "the absorbing blocks are not stepped in this build: an open grid is needed";
  ASSERT_EQ(rows.size(), 145u);
  const double fwd = peakNear(rows, 0, 85);
  EXPECT_NEAR(std::fabs(std::remainder(fwd, 360.0)), theta, step) << fwd;
  const double specular = 180 - std::remainder(fwd, 360.0);
  EXPECT_NEAR(std::remainder(peakNear(rows, 180, 85) - specular, 360.0), 0.0, step);
  EXPECT_GT(dAt(rows, fwd), 30 * dAt(rows, -fwd));
}

}  // namespace

namespace {

// A y-z pulse run with the far field on: the bins that its faces reach lie
// in the stored range (the bounds-checked build aborts on any other), the
// box takes x nodes 1 and 2, and the file holds one row per angle.
TEST(QxfFarRun, YzModelRunsInsideItsArrays) {
  Header h;
  h.NPML = 0;
  h.WDX = 0;
  h.WDY = 1.0;
  h.DX = h.DZ = 0.025;
  h.LAMBDA = 0.6;
  h.WAVE_KIND = 1;
  h.PULSE = 0.6;
  h.DIST = 1.0;
  h.SRC_WY = 0.5;
  h.SRC_A1 = 1;
  h.FAR_ON = 1;
  h.NANG = 36;
  h.FAR_ANG0 = 2.5;
  LoopRun r(qxfDat(h, {material("", 1.5)}, {}, {layer(0, 0.5, {}, 1), layer(1, 0.3)}));
  r.prepare();
  qxf::QxfState& s = r.s;
  ASSERT_EQ(s.grid.model(), Model::YZ);
  EXPECT_EQ(s.far.HB_I1, 1);
  EXPECT_EQ(s.far.HB_I2, 2);
  EXPECT_EQ(s.far.HB_IC, 1);
  r.steps(s.set.NSTEP);
  qxf::FAR360(s);
  const std::vector<qxf::FarRow> rows = readRows(r.file("360far.out"));
  ASSERT_EQ(rows.size(), 37u);
  EXPECT_NEAR(rows[0].theta_deg, 2.5, 1e-9);
  double mx = 0;
  for (const qxf::FarRow& row : rows) mx = std::max(mx, row.D);
  EXPECT_GT(mx, 0);
}

// Narrow periodic grids: a region box of 11 cells along the periodic x
// axis holds the far-field box (faces at nodes 5 and 6, H read from node
// 4); one of 9 cells leaves no cell between the faces and is refused
// with a message naming the input file.
TEST(QxfFarRun, NarrowPeriodicGrids) {
  for (int cells : {11, 9}) {
    Header h;
    h.NPML = 0;
    h.BCX = '1';
    h.DX = h.DZ = 0.02;
    h.WDX = (cells - 1) * h.DX;
    h.LAMBDA = 0.6;
    h.WAVE_KIND = 1;
    h.PULSE = 0.6;
    h.DIST = 0.5;
    h.SRC_WX = 10;
    h.SRC_A1 = 1;
    h.FAR_ON = 1;
    h.NANG = 12;
    LoopRun r(qxfDat(h, {material("", 1.5)}, {}, {layer(0, 0.5, {}, 1), layer(1, 0.3)}));
    r.run("dispersive_cells");
    const int width = r.s.grid.RX1 - r.s.grid.RX0;
    if (width >= 11) {
      r.prepare([](qxf::QxfState&) {});
      EXPECT_EQ(r.s.far.HB_I1, r.s.grid.RX0 + 5);
      r.steps(r.s.set.NSTEP);
      qxf::FAR360(r.s);
      EXPECT_EQ(readRows(r.file("360far.out")).size(), 13u);
    } else {
      try {
        qxf::FAR_SET(r.s);
        ADD_FAILURE() << "a region box of " << width << " cells was accepted";
      } catch (const qx::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("qxf.dat"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("along x"), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(width, cells) << "the grid was not built as meant";
  }
}

}  // namespace

namespace {

// The bundled pulse example writes "360far.out": the header and one row
// for each of its 361 angles, 0 to 360 degrees, with light along the
// normal (the pattern itself depends on the walls of the build).
TEST(QxfFarRun, BundledPulseExampleWritesTheAngularFarField) {
  TempDir dir("qxf_far_example");
  writeFile(dir.file("qxf.dat"), readFile(std::string(QX_EXAMPLES) + "/qxf-pulse/qxf.dat"));
  const RunResult r = runQxf(dir);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::vector<qxf::FarRow> rows = readRows(readFile(dir.file("360far.out")));
  ASSERT_EQ(rows.size(), 361u);
  EXPECT_EQ(rows.front().theta_deg, 0.0);
  EXPECT_EQ(rows.back().theta_deg, 360.0);
  for (const qxf::FarRow& row : rows) EXPECT_TRUE(std::isfinite(row.D)) << row.theta_deg;
  EXPECT_GT(rows.front().D, 0);
  // The last row is 360 degrees of the program's single-precision pi,
  // 2 PI = 2 pi + 1.75e-7 rad: nearly the normal, but not exactly it.  The
  // small x part of its direction shifts the retarded times of the face
  // cells by up to about 2e-5 of a bin across the box, which moves the
  // sampled peak-to-peak swing by about 1e-5 of itself (measured 82961.9
  // against 82962.9), so the two rows agree closely but not bit for bit.
  EXPECT_NEAR(rows.back().D, rows.front().D, 1e-4 * rows.front().D);
}

}  // namespace
