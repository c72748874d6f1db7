// Field of every z plane of qxr and the cells of its slices: the spectrum
// and plane-store loops on small hand-made states, the face flows of plane
// waves, the field of a planar stack against a transfer-matrix field
// written here, the planes of the walk and their timing lines, and the
// same files with 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <complex>
#include <regex>
#include <vector>

#include "efficiencies.h"
#include "layer_solution.h"
#include "results.h"
#include "solver_run.h"
#include "constants.h"

using namespace qxrtest;
using cplx = std::complex<double>;

namespace {

// A state with an x-z grid (NY = 1) of NX points and the orders -MX..MX,
// its order arrays, the field store and the backward plan.
// The next draw in [-0.5, 0.5) of a linear congruential sequence.
double uniformDraw(std::uint64_t& seed) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
}

struct SmallState {
  qxr::QxrState s;
  SmallState(int NX, int MX, int NY = 1, int MY = 0) {
    s.grid.NX = NX;
    s.grid.NY = NY;
    s.grid.IC = NX / 2 + 1;
    s.grid.JC = NY / 2 + 1;
    s.harm.MX = MX;
    s.harm.MY = MY;
    s.grid.DX = 0.1e-6;
    s.grid.DY = NY == 1 ? 1.0 : 0.1e-6;
    qx::Range ox(-MX, MX), oy = MY == 0 ? qx::Range(0, 1) : qx::Range(-MY, MY);
    for (auto* a : {&s.orders.ORD_A1, &s.orders.ORD_A2, &s.orders.ORD_A3, &s.orders.ORD_B1,
                    &s.orders.ORD_B2, &s.orders.ORD_B3, &s.rs.ORDW_A1, &s.rs.ORDW_A2, &s.rs.ORDW_A3,
                    &s.rs.ORDW_B1, &s.rs.ORDW_B2, &s.rs.ORDW_B3})
      a->allocate(ox, oy);
    s.fft.FFTWORK.allocate(qx::Range(NX), qx::Range(NY));
    s.fft.FFTSAVE.allocate(qx::Range(NX), qx::Range(NY));
    for (auto* f : {&s.field.FLD_A, &s.field.FLD_B, &s.field.FLD_C})
      f->allocate(qx::Range(2), qx::Range(NX), qx::Range(NY), qx::Range(0, 1));
    s.fft.PLAN_BWD = qx::Transform2D::plan(s.fft.FFTWORK, qx::Transform2D::Backward);
  }
  void transform() {
    qxr::SFTW(s);
    s.fft.PLAN_BWD.execute();
    qxr::SFTW(s);
  }
  // Random orders (-4..4 x -3..3) in eight of the twelve spectra, from a
  // seed (ORD_B1, ORD_A2, ORDW_B2, ORDW_A2 stay empty), and slot 1 of the
  // stores holding a value that the transforms add to.
  void fillPlane(std::uint64_t seed) {
    auto next = [&seed]() { return uniformDraw(seed); };
    for (auto* a : {&s.orders.ORD_B3, &s.orders.ORD_B2, &s.orders.ORD_A3, &s.orders.ORD_A1,
                    &s.rs.ORDW_B3, &s.rs.ORDW_B1, &s.rs.ORDW_A3, &s.rs.ORDW_A1})
      for (int n = -3; n <= 3; ++n)
        for (int m = -4; m <= 4; ++m) (*a)(m, n) = cplx(next(), next());
    clearStores();
  }
  void clearStores() {
    for (auto* f : {&s.field.FLD_A, &s.field.FLD_B, &s.field.FLD_C}) f->fill(cplx(0.25, -0.5));
  }
  // The serial field loop: each spectrum with power filled, transformed in
  // two dimensions and added into the stores.
  void serialPlaneField() {
    for (int kind = 1; kind <= 2; ++kind)
      for (int c : {qxr::COMP_X, qxr::COMP_Y, qxr::COMP_Z}) {
        float pf, pb;
        if (qxr::FILL_SPECTRUM(s, c, kind, true, pf, pb)) {
          transform();
          qxr::ADD_FIELD(s, c, kind);
        }
      }
  }
  // The plane's spectra as the field phase hands them on.
  qxr::PlaneOrderSpectra spectra() const {
    qxr::PlaneOrderSpectra sp;
    const qx::FArray<cplx, 2>* fwd[2][3] = {{&s.orders.ORD_B1, &s.orders.ORD_B2, &s.orders.ORD_B3},
                                            {&s.orders.ORD_A1, &s.orders.ORD_A2, &s.orders.ORD_A3}};
    const qx::FArray<cplx, 2>* bwd[2][3] = {{&s.rs.ORDW_B1, &s.rs.ORDW_B2, &s.rs.ORDW_B3},
                                            {&s.rs.ORDW_A1, &s.rs.ORDW_A2, &s.rs.ORDW_A3}};
    for (int k = 0; k < 2; ++k)
      for (int c = 0; c < 3; ++c) {
        sp.fwd[k][c] = fwd[k][c];
        sp.bwd[k][c] = bwd[k][c];
      }
    return sp;
  }
};

struct FullRun {
  TempDir dir;
  std::unique_ptr<ReadState> rs;
  qxr::QxrState& s() { return rs->s; }
  std::string console() const { return rs->console.str(); }
};

// The phases up to the field (and, with all, to the end stage).
void runPhases(FullRun& run, bool all) {
  run.rs = std::make_unique<ReadState>(run.dir.path());
  qxr::QxrState& s = run.s();
  ASSERT_EQ(runTable(s, "OUTPUT_RESET", "LAYER_SOLUTION"), qx::PhaseStatus::Next) << run.console();
  runTable(s, "DIFFRACTION_EFFICIENCIES", all ? "END_STAGE" : "FIELD_RECONSTRUCTION");
}

std::unique_ptr<FullRun> fieldRun(const Header& h, const std::vector<std::string>& mats,
                                  const std::vector<std::string>& layers, bool all = false) {
  auto run = std::make_unique<FullRun>();
  writeFile(run->dir.file("qxr.dat"), qxrDat(h, mats, {}, layers));
  runPhases(*run, all);
  return run;
}

// Lines of the field section of a report: from its heading to the table.
std::vector<std::string> fieldLines(const std::string& console) {
  std::vector<std::string> out;
  std::istringstream in(console);
  std::string l;
  bool on = false;
  while (std::getline(in, l)) {
    if (l == "* Intensity distributions...")
      on = true;
    else if (l.rfind("* Divergence", 0) == 0)
      on = false;
    else if (on)
      out.push_back(l);
  }
  return out;
}

}  // namespace

TEST(QxrFieldLoops, SingleOrderGivesItsAmplitudeOnEveryCell) {
  SmallState st(16, 3);
  qxr::QxrState& s = st.s;
  // Order (0, 0) alone: unit modulus everywhere, no normalisation.
  s.orders.ORD_B3(0, 0) = cplx(0.6, -0.8);
  float pf = -1, pb = -1;
  ASSERT_TRUE(qxr::FILL_SPECTRUM(s, qxr::COMP_X, 1, true, pf, pb));
  EXPECT_FLOAT_EQ(pf, 1.0f);
  EXPECT_EQ(pb, 0.0f);
  EXPECT_EQ(s.fft.FFTWORK(s.grid.IC, 1), cplx(0.6, -0.8));
  st.transform();
  for (int i = 1; i <= s.grid.NX; ++i) {
    EXPECT_NEAR(s.fft.FFTWORK(i, 1).real(), 0.6, 1e-14);
    EXPECT_NEAR(s.fft.FFTWORK(i, 1).imag(), -0.8, 1e-14);
  }
  // The magnetic kind takes i A / Z0: 1 gives (0, 1/Z0), i gives (-1/Z0, 0).
  s.orders.ORD_A2(0, 0) = cplx(1, 0);
  s.rs.ORDW_A2(1, 0) = cplx(0, 1);
  ASSERT_TRUE(qxr::FILL_SPECTRUM(s, qxr::COMP_Y, 2, true, pf, pb));
  EXPECT_DOUBLE_EQ(s.fft.FFTWORK(s.grid.IC, 1).imag(), 1 / 376.7303161621094);
  EXPECT_EQ(s.fft.FFTWORK(s.grid.IC, 1).real(), 0.0);
  EXPECT_DOUBLE_EQ(s.fft.FFTWORK(s.grid.IC + 1, 1).real(), -1 / 376.7303161621094);
  // Order (1, 0) is a wave exp(+2 pi i (i - IC)/NX) on the grid.
  st.transform();
  const double d = 2 * qx::qxr_const::PI / s.grid.NX;
  for (int i = 1; i <= s.grid.NX; ++i) {
    const cplx want = cplx(0, 1 / 376.7303161621094) +
                      cplx(-1 / 376.7303161621094, 0) * std::exp(cplx(0, d * (i - s.grid.IC)));
    EXPECT_NEAR(std::abs(s.fft.FFTWORK(i, 1) - want), 0.0, 1e-15);
  }
}

TEST(QxrFieldLoops, SpectraWithoutPowerAreLeftOut) {
  SmallState st(8, 1);
  qxr::QxrState& s = st.s;
  float pf, pb;
  // All zero: nothing to transform.
  EXPECT_FALSE(qxr::FILL_SPECTRUM(s, qxr::COMP_Z, 1, true, pf, pb));
  EXPECT_EQ(pf, 0.0f);
  // A forward half of power 1e-21 is left out, the backward half is kept.
  s.orders.ORD_B1(-1, 0) = cplx(std::sqrt(1e-21), 0);
  s.rs.ORDW_B1(1, 0) = cplx(2, 0);
  ASSERT_TRUE(qxr::FILL_SPECTRUM(s, qxr::COMP_Z, 1, true, pf, pb));
  EXPECT_NEAR(pf, 1e-21f, 1e-27f);
  EXPECT_FLOAT_EQ(pb, 4.0f);
  EXPECT_EQ(s.fft.FFTWORK(s.grid.IC - 1, 1), cplx(0, 0));
  EXPECT_EQ(s.fft.FFTWORK(s.grid.IC + 1, 1), cplx(2, 0));
  // Orders beyond MX never reach the grid although it is wider.
  for (int i = 1; i <= s.grid.NX; ++i) {
    if (std::abs(i - s.grid.IC) > 1) {
      EXPECT_EQ(s.fft.FFTWORK(i, 1), cplx(0, 0));
    }
  }
}

// The six transforms of a plane run concurrently on their own work arrays
// give, bit for bit, what the serial loop gives (FILL_SPECTRUM, the shifted
// transform, ADD_FIELD), for every number of work arrays, on even and odd
// grids, with some spectra left out and one taking only its backward half.
TEST(QxrFieldLoops, ConcurrentPlaneTransformsGiveTheSerialLoopsField) {
  for (const int N : {24, 21}) {
    const int NY = N == 24 ? 18 : 15;
    SmallState ref(N, 4, NY, 3), got(N, 4, NY, 3);
    for (SmallState* st : {&ref, &got}) st->fillPlane(7);
    ref.serialPlaneField();
    qxr::QxrState& r = ref.s;
    qxr::QxrState& s = got.s;
    const qxr::PlaneOrderSpectra sp = got.spectra();
    qxr::FieldStore* const store[3] = {&s.field.FLD_A, &s.field.FLD_B, &s.field.FLD_C};
    qx::FArray<cplx, 2> extra(qx::Range(N * NY + 3), qx::Range(5));
    for (const int nwork : {1, 3, 6}) {
      cplx* work[6] = {s.fft.FFTWORK.data()};
      for (int t = 1; t < nwork; ++t) {
        work[t] = qxr::ALIGNED_LIKE(&extra(1, t), s.fft.FFTWORK.data());
        ASSERT_NE(work[t], nullptr);
      }
      got.clearStores();
      omp_set_num_threads(6);
      qxr::PLANE_FIELD_TRANSFORMS(s.fft.PLAN_BWD, work, nwork, sp, store, 4, 3, s.grid.IC,
                                  s.grid.JC, N, NY, qx::qxr_const::Z0);
      for (int q = 0; q < 3; ++q) {
        const qxr::FieldStore& a = *store[q];
        const qxr::FieldStore& b =
            q == 0 ? r.field.FLD_A : (q == 1 ? r.field.FLD_B : r.field.FLD_C);
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(cplx)))
            << "grid " << N << " x " << NY << ", " << nwork << " work arrays, store " << q;
      }
    }
    // The spectra with power changed the stores at all.
    EXPECT_NE(r.field.FLD_C(1, 2, 3, 1), cplx(0.25, -0.5));
    EXPECT_EQ(r.field.FLD_B(2, 2, 3, 1), cplx(0.25, -0.5));  // ORD_A2 and ORDW_A2 empty
  }
}

// The line transforms of a plane (the columns that hold orders along y,
// then every row along x) give the two-dimensional transform of the serial
// loop up to rounding, and the same bits on one and on four threads: even
// and odd grids, a grid narrower than the orders (some fall off it), some
// spectra without power and one taking only its backward half.
TEST(QxrFieldLoops, LineTransformsOfAPlaneGiveTheTwoDimensionalTransformOnAnyThreadCount) {
  struct Case {
    int NX, NY;
  };
  const Case cases[] = {{128, 96}, {45, 27}, {6, 40}};
  for (const Case& g : cases) {
    SCOPED_TRACE(std::to_string(g.NX) + " x " + std::to_string(g.NY));
    SmallState ref(g.NX, 4, g.NY, 3), got(g.NX, 4, g.NY, 3);
    for (SmallState* st : {&ref, &got}) st->fillPlane(3);
    // The serial loop with the two-dimensional transform.
    ref.serialPlaneField();
    qxr::QxrState& r = ref.s;
    qxr::QxrState& s = got.s;
    const qxr::PlaneOrderSpectra sp = got.spectra();
    qxr::FieldStore* const store[3] = {&s.field.FLD_A, &s.field.FLD_B, &s.field.FLD_C};
    std::vector<cplx> first[3];
    for (const int threads : {1, 4}) {
      got.clearStores();
      qxr::PlaneLines w;
      qxr::PLANE_LINES_ALLOCATE(w, 4, g.NX, g.NY, threads);
      omp_set_num_threads(threads);
      qxr::PLANE_FIELD_LINES(w, sp, store, 4, 3, s.grid.IC, s.grid.JC, g.NX, g.NY,
                             qx::qxr_const::Z0);
      qxr::PLANE_LINES_RELEASE(w);
      for (int q = 0; q < 3; ++q) {
        const qxr::FieldStore& a = *store[q];
        const qxr::FieldStore& b =
            q == 0 ? r.field.FLD_A : (q == 1 ? r.field.FLD_B : r.field.FLD_C);
        double peak = 0.0, diff = 0.0;
        for (std::size_t e = 0; e < a.size(); ++e) {
          peak = std::max(peak, std::abs(b.data()[e]));
          diff = std::max(diff, std::abs(a.data()[e] - b.data()[e]));
        }
        EXPECT_LT(diff, 1e-13 * peak) << "store " << q << ", " << threads << " threads";
        if (threads == 1)
          first[q].assign(a.data(), a.data() + a.size());
        else
          EXPECT_EQ(0, std::memcmp(first[q].data(), a.data(), a.size() * sizeof(cplx)))
              << "store " << q << " differs on 4 threads";
      }
    }
    // The spectra with power changed the stores, the empty ones did not.
    EXPECT_NE(s.field.FLD_C(1, 2, 3, 1), cplx(0.25, -0.5));
    EXPECT_EQ(s.field.FLD_B(2, 2, 3, 1), cplx(0.25, -0.5));
    // Overwriting a slot 1 that holds anything gives the bits of the
    // additions into a cleared slot 1 and leaves slot 0 alone; the point
    // values of S come with it.
    std::vector<cplx> added[3];
    qxr::PlaneLines w;
    qxr::PLANE_LINES_ALLOCATE(w, 4, g.NX, g.NY, 4);
    for (auto* f : {&s.field.FLD_A, &s.field.FLD_B, &s.field.FLD_C}) f->fill(cplx(0.0, 0.0));
    qxr::PLANE_FIELD_LINES(w, sp, store, 4, 3, s.grid.IC, s.grid.JC, g.NX, g.NY, qx::qxr_const::Z0);
    for (int q = 0; q < 3; ++q)
      added[q].assign(store[q]->data(), store[q]->data() + store[q]->size());
    std::uint64_t seed = 5;
    for (auto* f : {&s.field.FLD_A, &s.field.FLD_B, &s.field.FLD_C})
      for (std::size_t e = 0; e < f->size(); ++e) {
        const double re = uniformDraw(seed);
        f->data()[e] = cplx(re, uniformDraw(seed));
      }
    const std::size_t half = s.field.FLD_A.size() / 2;
    std::vector<cplx> slot0(s.field.FLD_B.data(), s.field.FLD_B.data() + half);
    qx::FArray<cplx, 3> S{qx::Range(3), qx::Range(g.NX), qx::Range(g.NY)},
        plain{qx::Range(3), qx::Range(g.NX), qx::Range(g.NY)};
    qxr::PLANE_FIELD_LINES(w, sp, store, 4, 3, s.grid.IC, s.grid.JC, g.NX, g.NY, qx::qxr_const::Z0,
                           true, S.data());
    qxr::PLANE_LINES_RELEASE(w);
    // The point values of S formed with the rows are those of the plain pass.
    qxr::PLANE_POYNTING(s.field.FLD_A, s.field.FLD_B, s.field.FLD_C, g.NX, g.NY, 1, plain);
    EXPECT_EQ(0, std::memcmp(S.data(), plain.data(), S.size() * sizeof(cplx)));
    for (int q = 0; q < 3; ++q)
      EXPECT_EQ(0,
                std::memcmp(added[q].data() + half, store[q]->data() + half, half * sizeof(cplx)))
          << "store " << q << " overwritten";
    EXPECT_EQ(0, std::memcmp(slot0.data(), s.field.FLD_B.data(), half * sizeof(cplx)));
  }
}

TEST(QxrFieldLoops, ShiftMovesTheCurrentPlaneUpAndClearsIt) {
  SmallState st(4, 1, 4, 1);
  qxr::QxrState& s = st.s;
  s.field.FLD_A(2, 3, 4, 1) = cplx(1, 2);
  s.field.FLD_C(1, 1, 1, 1) = cplx(3, 0);
  s.field.FLD_B(1, 2, 2, 0) = cplx(9, 9);
  qxr::FLD_SHIFT(s);
  EXPECT_EQ(s.field.FLD_A(2, 3, 4, 0), cplx(1, 2));
  EXPECT_EQ(s.field.FLD_C(1, 1, 1, 0), cplx(3, 0));
  EXPECT_EQ(s.field.FLD_B(1, 2, 2, 0), cplx(0, 0));
  EXPECT_EQ(s.field.FLD_A(2, 3, 4, 1), cplx(0, 0));
  // Two additions into slot 1 add up; clearing leaves slot 0.
  s.fft.FFTWORK.fill(cplx(1, 1));
  qxr::ADD_FIELD(s, qxr::COMP_Y, 2);
  qxr::ADD_FIELD(s, qxr::COMP_Y, 2);
  EXPECT_EQ(s.field.FLD_B(2, 4, 3, 1), cplx(2, 2));
  EXPECT_EQ(s.field.FLD_B(1, 4, 3, 1), cplx(0, 0));
  qxr::FLD_CLEAR(s);
  EXPECT_EQ(s.field.FLD_B(2, 4, 3, 1), cplx(0, 0));
  EXPECT_EQ(s.field.FLD_A(2, 3, 4, 0), cplx(1, 2));
}

TEST(QxrCellFlows, PlaneWavesGiveTheirPoyntingFlux) {
  // A plane wave in a medium of index n, travelling at angle a in the x-z
  // plane: E = (cos a, 0, -sin a) e, H = (0, n/Z0, 0) e with the phase
  // e = exp(-i k0 n (x sin a + z cos a)) sampled on the grid.  The face
  // flows are the Poynting vector (n/Z0)(sin a, 0, cos a) times the face
  // areas over DX DY, nothing is absorbed, and the wrap of the grid makes
  // cell NX take its +x corners from column 1.
  const double Z0 = 376.7303161621094, n = 1.5, a = 0.3, t = 0.02e-6;
  const int NX = 8;
  SmallState st(NX, 1, 4, 1);
  qxr::QxrState& s = st.s;
  // The period of the grid holds one wavelength along x.
  const double k0x = 2 * qx::qxr_const::PI / (NX * s.grid.DX);
  const double k0 = k0x / (n * std::sin(a));
  for (int slot = 0; slot <= 1; ++slot)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= NX; ++i) {
        const double x = (i - 1) * s.grid.DX, z = slot * t;
        const cplx e = std::exp(cplx(0, -k0 * n * (x * std::sin(a) + z * std::cos(a))));
        s.field.FLD_C(1, i, j, slot) = std::cos(a) * e;
        s.field.FLD_A(1, i, j, slot) = -std::sin(a) * e;
        s.field.FLD_B(2, i, j, slot) = (n / Z0) * e;
      }
  for (int i : {1, 4, NX}) {
    const qxr::CellFlows f = qxr::CELL_FLOWS(s, i, 2, t, true);
    const double S = n / Z0;
    // Corner means of a wave are not its samples, but the flux through a
    // face averages |e|^2 = 1 exactly.
    EXPECT_NEAR(f.Fz0.real(), S * std::cos(a), 1e-15);
    EXPECT_NEAR(f.Fz1.real(), S * std::cos(a), 1e-15);
    EXPECT_NEAR(f.Fmx.real(), S * std::sin(a) * t / s.grid.DX, 1e-15);
    EXPECT_NEAR(f.Fpx.real(), S * std::sin(a) * t / s.grid.DX, 1e-15);
    EXPECT_NEAR(std::abs(f.Fmy), 0.0, 1e-15);  // no flow along y
    EXPECT_NEAR(std::abs((f.Fmx - f.Fpx) + (f.Fmy - f.Fpy) + (f.Fz0 - f.Fz1)), 0.0, 1e-15);
  }
  // Cell NX's +x face is cell 1's -x face.
  EXPECT_EQ(qxr::CELL_FLOWS(s, NX, 3, t, false).Fpx, qxr::CELL_FLOWS(s, 1, 3, t, false).Fmx);
  // Without a y axis there are no y flows, and the x flows carry t/DX.
  SmallState xz(NX, 1);
  xz.s.field.FLD_B(1, 2, 1, 0) = xz.s.field.FLD_B(1, 2, 1, 1) = 1.0;  // Ey
  xz.s.field.FLD_A(2, 2, 1, 0) = xz.s.field.FLD_A(2, 2, 1, 1) = 1.0;  // Hz
  const qxr::CellFlows g = qxr::CELL_FLOWS(xz.s, 2, 1, t, false);
  EXPECT_EQ(g.Fmy, cplx(0, 0));
  // With one row, the corners (2, j) and (2, jp) are the same point.
  EXPECT_NEAR(g.Fmx.real(), t / xz.s.grid.DX, 1e-15);
  EXPECT_EQ(g.Fpx, cplx(0, 0));
  EXPECT_EQ(g.Fz1, cplx(0, 0));
}

TEST(QxrField, PlanarStackFieldFollowsTheTransferMatrixField) {
  // Normal incidence, TE (E along y): air layer 0.1 um | n = 2 - 0.1i,
  // 0.2 um | glass layer 0.1 um on glass.  With OPT_MAP3 = 2 the
  // intensity of a slice is N n/(2 Z0) |mean of Ey over its 8 corners|^2
  // with n the index of the layer of its lower plane; the field along z
  // comes from the characteristic matrices of the stack with the outgoing
  // wave alone in the substrate (index raised by 0.001 as qxr raises the
  // half-spaces).  The bottom half-space plane holds the outgoing wave at
  // the lower surface.
  Header h;
  h.HM = 0.1;
  h.PX = 0.5;
  h.DX = 0.05;
  h.DZ = 0.02;
  h.PSI = 90;
  h.MAP3 = 2;
  auto run = fieldRun(h, {material(2.0, 0.1), material(1.5)},
                      {layer(0, 0.1), layer(1, 0.2), layer(2, 0.1)});
  qxr::QxrState& s = run->s();
  ASSERT_EQ(s.slices.NZ, 20);
  const double k0 = 2 * qx::qxr_const::PI / 0.6328;  // 1/um
  struct Film {
    cplx n;
    double top, bot;
  };
  const Film films[3] = {{1.0, 0.0, 0.1}, {cplx(2.0, -0.1), 0.1, 0.3}, {1.5, 0.3, 0.4}};
  const cplx ysub = 1.5 + 0.0010000000474974513;
  // (E, H) at depth z (um) from (1, ysub) at the bottom surface z = 0.4:
  // d/dz E = -i k0 H, d/dz H = -i k0 n^2 E for the wave exp(-i k0 n z).
  auto field = [&](double z) {
    cplx E = 1.0, H = ysub;
    double zb = 0.4;
    for (int f = 2; f >= 0; --f) {
      const Film& fl = films[f];
      const double z0 = std::max(z, fl.top);
      const double d = zb - z0;  // go up from zb to z0
      const cplx c = std::cos(k0 * fl.n * d), sn = std::sin(k0 * fl.n * d);
      const cplx E2 = c * E + cplx(0, 1) * sn * H / fl.n;
      const cplx H2 = cplx(0, 1) * fl.n * sn * E + c * H;
      E = E2;
      H = H2;
      zb = z0;
      if (z >= fl.top) break;
    }
    return E;
  };
  const double N = static_cast<double>(s.grid.NX) * s.grid.NY * s.slices.NZ, Z0 = 376.7303161621094;
  auto expected = [&](int d) {
    // Slice d lies between planes d+1 (z = 0.02 d) and d+2.
    const double z1 = 0.02 * d, z2 = d < s.slices.NZ ? 0.02 * (d + 1) : 0.4;
    const cplx mean = 0.5 * (field(z1) + field(z2));
    const double n = s.st.MAT_N(s.maps.MATMAP(1, 1, s.rs.SLICE_LAYER(d + 2)));
    return 0.5 * N * n / Z0 * std::norm(mean);
  };
  const double scale = s.field.I_MAP(3, 1, 0) / expected(0);
  for (int d = 0; d <= s.slices.NZ; ++d) {
    SCOPED_TRACE(d);
    EXPECT_NEAR(s.field.I_MAP(5, 1, d) / (scale * expected(d)), 1.0, 1e-5);
    // A uniform stack gives the same value in every column.
    EXPECT_NEAR(s.field.I_MAP(1, 1, d), s.field.I_MAP(s.grid.NX, 1, d),
                1e-9 * s.field.I_MAP(1, 1, d));
  }
}

TEST(QxrField, PlanesOfTheWalkAndTheirTimingLines) {
  Header h;
  h.HM = 0.1;
  h.PX = 0.5;
  h.DX = 0.05;
  h.DZ = 0.05;
  // NL = 1: only planes 0, 1, NZ+1 and NZ+2 are flagged; one timing line.
  {
    auto run = fieldRun(h, {material(1.5)}, {layer(1, 0.2)});
    qxr::QxrState& s = run->s();
    ASSERT_EQ(s.slices.NZ, 4);
    const int want[] = {0, 1, 1, 1, 1, 1, 2};
    for (int k = 0; k <= 6; ++k) EXPECT_EQ(s.rs.SLICE_LAYER(k), want[k]) << k;
    const auto lines = fieldLines(run->console());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("    L =  1 /  1  [ \\d]{5}\\.\\d\\dsec")));
  }
  // A layer of one slice between two layers: its top surface is its first
  // plane; the layers of two or more slices get their last plane one slice
  // above their lower surface (the bottom layer: the lower surface).
  {
    auto run = fieldRun(h, {material(2.0), material(1.5)},
                        {layer(0, 0.1), layer(1, 0.04), layer(2, 0.15)});
    qxr::QxrState& s = run->s();
    ASSERT_EQ(s.slices.NZ, 2 + 1 + 3);
    // Planes 0..8: 0 | 1 (top), 2 | 3 (top of the film) | 4 (top of layer 3),
    // 5, 6, 7 (lower surface) | 8.
    const int want[] = {0, 1, 1, 2, 3, 3, 3, 3, 4};
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(s.rs.SLICE_LAYER(k), want[k]) << k;
    // The slices of the balance follow the layers: slice k-1..k.
    const int bal[] = {0, 0, 1, 1, 2, 3, 3, 3, 4};
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(s.rs.BAL_LAYER(k), bal[k]) << k;
    const int iface[] = {-1, 0, -1, 1, 2, -1, -1, 3, -1};
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(s.rs.IFACE_PLANE(k), iface[k]) << k;
    const auto lines = fieldLines(run->console());
    ASSERT_EQ(lines.size(), 3u);
    for (int L = 1; L <= 3; ++L)
      EXPECT_EQ(lines[L - 1].substr(0, 15), "    L =  " + std::to_string(L) + " /  3");
  }
}

TEST(QxrField, SameFilesWithOneAndEightThreads) {
  // The three-dimensional lattice of pillars, every phase, in two folders.
  std::string files[2][32];
  const char* names[] = {"i_xz.out", "a_xz.out",  "i_yz.out",   "a_yz.out",   "i_xy.out",
                         "a_xy.out", "m_xy.out",  "i_z045.out", "a_z135.out", "n_z045.out",
                         "k_yz.out", "i_far.out", "qxr1.out",   "qxr2.out",   "eps.out"};
  double matflow[2] = {0, 0};
  const int saved = omp_get_max_threads();
  for (int r = 0; r < 2; ++r) {
    omp_set_num_threads(r == 0 ? 1 : 8);
    FullRun run;
    copyFolder(std::string(QX_EXAMPLES) + "/pillars", run.dir);
    runPhases(run, true);
    int q = 0;
    for (const char* n : names) files[r][q++] = readFile(run.dir.file(n));
    matflow[r] = run.s().balance.MATFLOW(0, 1, 3);
  }
  omp_set_num_threads(saved);
  for (int q = 0; q < 15; ++q) {
    EXPECT_FALSE(files[0][q].empty()) << names[q];
    EXPECT_TRUE(files[0][q] == files[1][q]) << names[q];
  }
  EXPECT_EQ(matflow[0], matflow[1]);
}
