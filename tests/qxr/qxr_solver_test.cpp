// The layer solver of qxr routine by routine: compressed stores, the branch of
// the propagation constants, the mode reordering, the eigenmodes of
// homogeneous and mixed layers, the incident beam, the three sweeps with
// their progress lines, the failure exits, the order table and
// "qxr2.out".
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstring>
#include <random>
#include <regex>
#include <tuple>

#include "efficiencies.h"
#include "incident_beam.h"
#include "layer_modes.h"
#include "layer_solution.h"
#include "mode_store.h"
#include "solver_run.h"
#include "sweep_kernel.h"
#include "sweeps.h"
#include "constants.h"

using namespace qxrtest;
using qxr::cplx;
using soltest::solveRun;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

// Lines of the text that match the regular expression.
std::vector<std::string> grep(const std::string& text, const std::string& re) {
  std::vector<std::string> v;
  const std::regex r(re);
  for (const auto& l : lines(text))
    if (std::regex_search(l, r)) v.push_back(l);
  return v;
}

// A state read from a folder and prepared up to the wave-number check.
struct Prepared {
  TempDir dir;
  std::unique_ptr<ReadState> rs;
  Prepared(const Header& h, const std::vector<std::string>& mats,
           const std::vector<std::string>& elems, const std::vector<std::string>& layers) {
    writeFile(dir.file("qxr.dat"), qxrDat(h, mats, elems, layers));
    init();
  }
  explicit Prepared(const std::string& fixture, double theta = -1) {
    copyFolder(std::string(QX_FIXTURES) + "/qxr_solver/" + fixture, dir);
    if (theta >= 0) {  // rewrite the angle field (line 7, columns 11-20)
      auto ls = readLines(dir.file("qxr.dat"));
      ls[6] = ls[6].substr(0, 10) + fmt("%10.5f", theta) + ls[6].substr(20);
      std::string t;
      for (const auto& l : ls) t += l + "\n";
      writeFile(dir.file("qxr.dat"), t);
    }
    init();
  }
  void init() {
    rs = std::make_unique<ReadState>(dir.path());
    runFront(rs->s);
  }
  qxr::QxrState& s() { return rs->s; }
  std::string console() const { return rs->console.str(); }
};

// Planar stack air / film / glass with the x orders -1..1.
Header smallHeader(double theta = 0, double psi = 90) {
  Header h;
  h.HM = 0.1;
  h.PX = 0.5;
  h.DX = 0.05;
  h.THETA = theta;
  h.PSI = psi;
  return h;
}

// A small lamellar grating (period 1 um, MX = 3) between air and glass.
Header smallGratingHeader(double psi = 90) {
  Header h;
  h.HM = 2;
  h.PX = 1;
  h.DX = 0.02;
  h.PSI = psi;
  return h;
}
const std::vector<std::string> G_MATS = {material(1.5)};
const std::vector<std::string> G_ELEMS = {element(1, 0, 1, 0.5, 0, 1.0)};
const std::vector<std::string> G_LAYERS = {layer(0, 0.1), layer(0, 0.2, {1}), layer(1, 0.1)};

}  // namespace

// ---------------------------------------------------------------------------
// Compressed stores

TEST(QxrModeStore, AppendKeepsNonzeroEntriesColumnByColumn) {
  const int n = 3;
  std::vector<cplx> a(9, 0.0);
  a[0] = cplx(1, 2);     // (1,1)
  a[5] = cplx(-3, 0);    // (3,2)
  a[7] = cplx(0, 0.25);  // (2,3)
  a[8] = cplx(NaN, 1);   // (3,3): not a number, dropped
  qxr::ModeStore st;
  std::int64_t start = 0;
  EXPECT_EQ(qxr::STORE_APPEND(st, a.data(), n, n, start), 3);
  EXPECT_EQ(start, 1);
  ASSERT_EQ(st.count(), 3);
  EXPECT_EQ(st.ROW[1], 3);
  EXPECT_EQ(st.COL[1], 2);
  EXPECT_EQ(st.ROW[2], 2);
  EXPECT_EQ(st.COL[2], 3);
  // A second matrix follows the first; its start is its first entry.
  std::vector<cplx> b(9, 0.0);
  b[4] = cplx(1e-300, 0);  // below single precision: stored as 0, still counted
  b[6] = cplx(7, 7);
  std::int64_t start2 = 0;
  EXPECT_EQ(qxr::STORE_APPEND(st, b.data(), n, n, start2), 2);
  EXPECT_EQ(start2, 4);
  std::vector<cplx> e(9, cplx(9, 9));
  EXPECT_EQ(qxr::STORE_EXPAND(st, start, 3, e.data(), n, n), start2);  // read position
  for (int k = 0; k < 9; ++k) EXPECT_EQ(e[k], k == 8 ? cplx(0, 0) : a[k]) << k;
  EXPECT_EQ(qxr::STORE_EXPAND(st, start2, 2, e.data(), n, n), 6);
  EXPECT_EQ(e[4], cplx(0, 0));
  EXPECT_EQ(e[6], cplx(7, 7));
  EXPECT_DOUBLE_EQ(qxr::STORE_RATE(2, n), 2.0f / 9.0f);
  // Values are single precision.
  std::vector<cplx> c(1, cplx(0.1, 0));
  std::int64_t s3 = 0;
  qxr::STORE_APPEND(st, c.data(), 1, 1, s3);
  EXPECT_EQ(st.VAL.back().real(), 0.1f);
  // y = M x straight from the store.
  const std::vector<cplx> x = {1.0, 2.0, cplx(0, 1)};
  std::vector<cplx> y(3);
  qxr::STORE_MATVEC(st, start, 3, x.data(), y.data(), n);
  EXPECT_EQ(y[0], cplx(1, 2));
  EXPECT_EQ(y[1], cplx(0, 0.25) * cplx(0, 1));
  EXPECT_EQ(y[2], cplx(-6, 0));
}

TEST(QxrModeStore, EmptyMatrixLeavesItsStartAndExpandsToZero) {
  qxr::ModeStore st;
  std::vector<cplx> z(16, 0.0);
  std::int64_t start = 0;
  EXPECT_EQ(qxr::STORE_APPEND(st, z.data(), 4, 4, start), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(st.count(), 0);
  EXPECT_EQ(qxr::STORE_RATE(0, 4), 0.0);
  std::vector<cplx> e(16, 1.0);
  qxr::STORE_EXPAND(st, start, 0, e.data(), 4, 4);
  for (const auto& v : e) EXPECT_EQ(v, cplx(0, 0));
}

TEST(QxrModeStore, StoresGrowPastAnyEstimateAndRefuseLargeOrders) {
  // The capacities of the run are estimates; the store grows on demand.
  qxr::ModeStore st;
  std::vector<cplx> m(64 * 64, cplx(1, 0));
  std::int64_t start = 0;
  for (int k = 0; k < 10; ++k) qxr::STORE_APPEND(st, m.data(), 64, 64, start);
  EXPECT_EQ(st.count(), 10 * 64 * 64);
  EXPECT_THROW(qxr::STORE_APPEND(st, m.data(), 32768, 1, start), std::length_error);
  EXPECT_NO_THROW(qxr::REFUSE_LARGE_NH(16383));
  try {
    qxr::REFUSE_LARGE_NH(16384);
    FAIL() << "no refusal";
  } catch (const qx::InputError& e) {
    EXPECT_NE(std::string(e.what()).find("16384"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("qxr.dat"), std::string::npos);
  }
}

TEST(QxrModeStore, ReservedStoreKeepsItsPlaceAndAnyReservationLeavesItUsable) {
  std::vector<cplx> m(48 * 48);
  for (std::size_t k = 0; k < m.size(); ++k) m[k] = k % 3 == 0 ? cplx(0, 0) : cplx(k, -0.5 * k);
  qxr::ModeStore plain, reserved;
  reserved.reserve(5 * 48 * 48);
  const qxr::cplxf* at = reserved.VAL.data();
  std::int64_t s1 = 0, s2 = 0;
  for (int k = 0; k < 5; ++k) {
    qxr::STORE_APPEND(plain, m.data(), 48, 48, s1);
    qxr::STORE_APPEND(reserved, m.data(), 48, 48, s2);
  }
  // Within its reservation the store never moved, and holds what a store
  // grown on demand holds.
  EXPECT_EQ(reserved.VAL.data(), at);
  EXPECT_EQ(reserved.VAL, plain.VAL);
  EXPECT_EQ(reserved.ROW, plain.ROW);
  EXPECT_EQ(reserved.COL, plain.COL);
  // A reservation the system cannot give is skipped: the store keeps its
  // entries and still grows.
  EXPECT_NO_THROW(reserved.reserve(std::int64_t(1) << 60));
  EXPECT_EQ(reserved.VAL, plain.VAL);
  qxr::STORE_APPEND(reserved, m.data(), 48, 48, s2);
  EXPECT_EQ(reserved.count(), plain.count() + plain.count() / 5);
}

// ---------------------------------------------------------------------------
// Propagation constants and mode order

TEST(QxrLayerModes, BranchOfThePropagationConstant) {
  struct Case {
    cplx w, gamma;
  };
  const double mz = -0.0;
  const Case cases[] = {
      {cplx(-4, 0), cplx(0, 2)},   // lossless propagating mode: towards +z
      {cplx(-4, mz), cplx(0, 2)},  // whatever the sign of the zero
      {cplx(4, 0), cplx(2, 0)},    // evanescent
      {cplx(4, mz), cplx(2, 0)},   {cplx(0, 0), cplx(0, 0)},
      {cplx(-3, -4), cplx(1, -2)},  // lossy: real part positive
      {cplx(-3, 4), cplx(1, 2)},
  };
  for (const auto& c : cases) {
    const cplx g = qxr::MODE_GAMMA(c.w);
    EXPECT_NEAR(g.real(), c.gamma.real(), 1e-15) << c.w;
    EXPECT_NEAR(g.imag(), c.gamma.imag(), 1e-15) << c.w;
    EXPECT_GE(g.real(), 0.0);
  }
}

TEST(QxrLayerModes, ReorderingBringsDominantEntriesOntoTheDiagonal) {
  // W given by its columns (real parts), eigenvalues 1, 2, 3; the result is
  // read from the order of the eigenvalues.
  auto order = [](std::vector<double> re) {
    std::vector<cplx> W(re.begin(), re.end());
    std::vector<cplx> ew = {1.0, 2.0, 3.0};
    qxr::REORDER_MODES(W.data(), ew.data(), 3);
    return std::vector<double>{ew[0].real(), ew[1].real(), ew[2].real()};
  };
  using V = std::vector<double>;
  // Row 1 is dominated by column 3 (first pass), then rows 2, 3 by the
  // pair rule of the second pass.
  EXPECT_EQ(order({0.1, 0.0, 0.2, 0.0, 0.1, 0.9, 0.9, 0.0, 0.1}), (V{3, 1, 2}));
  // A tie |W(1,2)| = |W(1,1)| = 0.5 moves column 2 to position 1 because
  // |W(2,2)| = 0.7 > |W(2,1)| = 0.1; the second pass then prefers column 3.
  EXPECT_EQ(order({0.5, 0.1, 0.0, 0.5, 0.7, 2.0, 0.0, 0.0, 0.1}), (V{3, 1, 2}));
  // The same tie with |W(2,2)| = 0.05 < |W(2,1)| moves nothing in the first
  // pass; the second pass swaps 1 and 2.
  EXPECT_EQ(order({0.5, 0.1, 0.0, 0.5, 0.05, 2.0, 0.0, 0.0, 0.1}), (V{2, 1, 3}));
  // Every comparison with a NaN is false: nothing moves.
  EXPECT_EQ(order({NaN, 0.0, 0.0, NaN, 1.0, 0.0, 0.0, 0.0, 1.0}), (V{1, 2, 3}));
}

// ---------------------------------------------------------------------------
// Eigenmodes of one layer

TEST(QxrLayerModes, HomogeneousLayerHasIdentityModesInClosedForm) {
  Prepared p(smallHeader(20), {material(2.0), material(1.5)}, {},
             {layer(0, 0.1), layer(1, 0.25), layer(2, 0.1)});
  auto& s = p.s();
  s.sv.allocate(s.harm.NH, s.st.NL);
  const int NH = s.harm.NH, n = 2 * NH, L = 2;
  int ierr = 0;
  qxr::LAYER_MODES(s, L, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(s.sv.CW_COUNT(L), n);  // the identity: 2NH diagonal entries
  for (int j = 1; j <= n; ++j)
    for (int r = 1; r <= n; ++r) EXPECT_EQ(s.sv.MODE_W(r, j), cplx(r == j ? 1.0 : 0.0));
  // gamma^2 = kx^2 + ky^2 - eps for both polarisations, in harmonic order.
  for (int i = 1; i <= NH; ++i) {
    const cplx kz2 =
        s.layers.CONV_EPS(i, i, L) - s.harm.KX(i) * s.harm.KX(i) - s.harm.KY(i) * s.harm.KY(i);
    for (int j : {i, NH + i}) {
      const cplx g = s.sv.EIG_VAL(j, L);
      EXPECT_NEAR(std::abs(g * g + kz2), 0.0, 1e-12);
      EXPECT_GE(g.real(), 0.0);
      // PROP = exp(-gamma K0 d); lossless propagating modes keep |PROP| = 1.
      const cplx pr = std::exp(-g * s.inc.K0 * s.st.THICK(L));
      EXPECT_NEAR(std::abs(s.sv.PROP(j, L) - pr), 0.0, 1e-12);
      if (kz2.real() > 0) {
        EXPECT_NEAR(std::abs(s.sv.PROP(j, L)), 1.0, 1e-12);
      }
    }
  }
  // With ky = 0 the V entries (i, i) and (NH+i, NH+i) are exactly zero and
  // not stored: two entries per harmonic.
  EXPECT_EQ(s.sv.CV_COUNT(L), n);
  // A layer of thickness 0 has PROP = 1.
  s.st.THICK(1) = 0;
  qxr::LAYER_MODES(s, 1, ierr);
  for (int j = 1; j <= n; ++j) EXPECT_EQ(s.sv.PROP(j, 1), cplx(1.0));
}

TEST(QxrLayerModes, ZeroEigenvalueStopsTheLayerButNaNDoesNot) {
  Prepared p(smallHeader(0), {material(2.0), material(1.5)}, {},
             {layer(0, 0.1), layer(1, 0.25), layer(2, 0.1)});
  auto& s = p.s();
  s.sv.allocate(s.harm.NH, s.st.NL);
  // A permittivity of 0 makes the x mode of the zero order exactly zero.
  for (int r = 1; r <= s.harm.NH; ++r) {
    s.layers.CONV_EPS(r, r, 2) = 0.0;
    s.layers.CONV_INV(r, r, 2) = 1.0;
  }
  int ierr = 0;
  qxr::LAYER_MODES(s, 2, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(grep(p.console(), "^ w=0\\.0!!  Lamda must be shifted\\.$").size(), 1u);
  EXPECT_EQ(s.stores.CW_START(2), 0);  // nothing of the layer stored
  // A NaN eigenvalue is no failure.
  s.layers.CONV_EPS(2, 2, 3) = cplx(NaN, 0);
  ierr = 0;
  qxr::LAYER_MODES(s, 3, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_TRUE(std::isnan(s.sv.EIG_VAL(2, 3).real()) || std::isnan(s.sv.EIG_VAL(2, 3).imag()));
}

TEST(QxrLayerModes, MixedLayerSolvesItsEigenproblem) {
  Prepared p(smallGratingHeader(), G_MATS, G_ELEMS, G_LAYERS);
  auto& s = p.s();
  s.sv.allocate(s.harm.NH, s.st.NL);
  const int NH = s.harm.NH, n = 2 * NH, L = 2;
  int ierr = 0;
  qxr::LAYER_MODES(s, L, ierr);
  ASSERT_EQ(ierr, 0);
  // Omega^2 = P Q and Q built here from the block definitions.
  auto P = [&](int r, int c) -> cplx {
    const bool ry = r > NH, cy = c > NH;
    const int i = ry ? r - NH : r, j = cy ? c - NH : c;
    const cplx C = s.layers.CONV_INV(i, j, L), I = (i == j) ? 1.0 : 0.0;
    if (!ry && !cy) return s.harm.KX(i) * C * s.harm.KY(j);
    if (!ry && cy) return I - s.harm.KX(i) * C * s.harm.KX(j);
    if (ry && !cy) return s.harm.KY(i) * C * s.harm.KY(j) - I;
    return -(s.harm.KY(i) * C * s.harm.KX(j));
  };
  auto Q = [&](int r, int c) -> cplx {
    const bool ry = r > NH, cy = c > NH;
    const int i = ry ? r - NH : r, j = cy ? c - NH : c;
    const cplx E = s.layers.CONV_EPS(i, j, L), I = (i == j) ? 1.0 : 0.0;
    if (!ry && !cy) return s.harm.KX(i) * I * s.harm.KY(j);
    if (!ry && cy) return E - s.harm.KX(i) * I * s.harm.KX(j);
    if (ry && !cy) return s.harm.KY(i) * I * s.harm.KY(j) - E;
    return -(s.harm.KY(i) * I * s.harm.KX(j));
  };
  std::vector<cplx> QW(static_cast<std::size_t>(n) * n);
  double worst = 0, worstV = 0;
  for (int j = 1; j <= n; ++j) {
    const cplx g = s.sv.EIG_VAL(j, L);
    EXPECT_GE(g.real(), 0.0);
    EXPECT_LE(std::abs(s.sv.PROP(j, L)), 1.0 + 1e-12);
    for (int r = 1; r <= n; ++r) {
      cplx qw = 0;
      for (int k = 1; k <= n; ++k) qw += Q(r, k) * s.sv.MODE_W(k, j);
      QW[(j - 1) * n + (r - 1)] = qw;
      worstV =
          std::max(worstV, std::abs(s.sv.MODE_V(r, j) - qw / g) / std::max(1.0, std::abs(qw / g)));
    }
  }
  for (int j = 1; j <= n; ++j) {
    const cplx g = s.sv.EIG_VAL(j, L);
    for (int r = 1; r <= n; ++r) {
      cplx pqw = 0;
      for (int k = 1; k <= n; ++k) pqw += P(r, k) * QW[(j - 1) * n + (k - 1)];
      worst = std::max(worst, std::abs(pqw - g * g * s.sv.MODE_W(r, j)));
    }
  }
  EXPECT_LT(worst, 1e-10);
  EXPECT_LT(worstV, 1e-12);
  EXPECT_GT(s.sv.CW_COUNT(L), n);  // a mixed layer stores more than a diagonal
}

TEST(QxrLayerModes, NonFiniteMixedLayerFailsCleanly) {
  Prepared p(smallGratingHeader(), G_MATS, G_ELEMS, G_LAYERS);
  auto& s = p.s();
  s.sv.allocate(s.harm.NH, s.st.NL);
  s.layers.CONV_INV(1, 2, 2) = cplx(NaN, 0);
  int ierr = 0;
  testing::internal::CaptureStdout();
  qxr::LAYER_MODES(s, 2, ierr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out, "");  // no message of the linear-algebra library
  EXPECT_EQ(s.stores.CW_START(2), 0);
}

// ---------------------------------------------------------------------------
// Incident beam

TEST(QxrIncidentBeam, PlaneWaveAndPointSourceSpectra) {
  Header h = smallGratingHeader();
  h.X0 = 0.3;
  {
    Prepared p(h, G_MATS, G_ELEMS, G_LAYERS);
    auto& s = p.s();
    s.sv.allocate(s.harm.NH, s.st.NL);
    qxr::INCIDENT_BEAM(s, 0);
    for (int m = -s.harm.MX; m <= s.harm.MX; ++m) {
      if (m == 0) {
        EXPECT_GT(std::abs(s.orders.INC_SPEC(0, 0)), 0.0);
        EXPECT_NEAR(s.orders.INC_SPEC(0, 0).imag(), 0.0, 1e-15);  // the phase at (0, 0) is 1
      } else {
        EXPECT_EQ(s.orders.INC_SPEC(m, 0), cplx(0.0));
      }
    }
    for (int k = 1; k <= 4 * s.harm.NH; ++k) {
      const bool zeroOrder = (k - 1) % s.harm.NH + 1 == s.harm.MX + 1;
      if (!zeroOrder) {
        EXPECT_EQ(s.sv.AMP_RHS(k), cplx(0.0)) << k;
      }
    }
  }
  h.WX = h.WY = 0;  // point source
  Prepared p(h, G_MATS, G_ELEMS, G_LAYERS);
  auto& s = p.s();
  s.sv.allocate(s.harm.NH, s.st.NL);
  qxr::INCIDENT_BEAM(s, 0);
  const double a0 = std::abs(s.orders.INC_SPEC(0, 0));
  for (int m = -s.harm.MX; m <= s.harm.MX; ++m) {
    const cplx a = s.orders.INC_SPEC(m, 0);
    EXPECT_NEAR(std::abs(a), a0, 1e-14);
    const cplx ph = std::exp(cplx(0, -2 * qx::qxr_const::PI * m * 0.3 / 1.0));
    EXPECT_NEAR(std::abs(a / a0 - ph), 0.0, 1e-12) << m;
  }
}

TEST(QxrIncidentBeam, SampledBeamCarriesUnitPowerAndEmptyProfileIsRefused) {
  Header h = smallGratingHeader();
  h.WX = h.WY = 0.4;  // Gaussian of 0.4 periods
  Prepared p(h, G_MATS, G_ELEMS, G_LAYERS);
  auto& s = p.s();
  s.sv.allocate(s.harm.NH, s.st.NL);
  qxr::INCIDENT_BEAM(s, 0);
  // The z power of the kept harmonics with the final amplitudes is 1.
  const cplx I(0, 1);
  const cplx Hx0 = I * (s.inc.POL2 * s.inc.KZ0 - s.inc.POL3 * s.inc.KY0),
             Hy0 = I * (s.inc.POL3 * s.inc.KX0 - s.inc.POL1 * s.inc.KZ0);
  double Pz = 0;
  for (int k = 1; k <= s.harm.NH; ++k) {
    const cplx a = s.orders.INC_SPEC(k - 1 - s.harm.MX, 0);
    const cplx Ex = s.inc.POL1 * a, Ey = s.inc.POL2 * a, Hx = Hx0 * a, Hy = Hy0 * a;
    const cplx C = s.layers.CONV_INV(k, k, 0), q = s.harm.KZ(k, 0) / s.inc.KZ0;
    const cplx Ez = I * C * (s.harm.KY(k) * Hx - s.harm.KX(k) * Hy),
               Hz = I * (s.harm.KY(k) * Ex - s.harm.KX(k) * Ey);
    Pz += 0.5 * (std::fabs((C * q).real()) * (std::norm(Hx) + std::norm(Hy) + std::norm(Hz)) +
                 std::fabs(q.real()) * (std::norm(Ex) + std::norm(Ey) + std::norm(Ez)));
  }
  EXPECT_NEAR(Pz, 1.0, 1e-12);
  // A Gaussian spectrum: largest at the zero order, falling off, symmetric.
  EXPECT_GT(std::abs(s.orders.INC_SPEC(0, 0)), std::abs(s.orders.INC_SPEC(1, 0)));
  EXPECT_GT(std::abs(s.orders.INC_SPEC(1, 0)), std::abs(s.orders.INC_SPEC(2, 0)));
  EXPECT_NEAR(std::abs(s.orders.INC_SPEC(1, 0)), std::abs(s.orders.INC_SPEC(-1, 0)), 1e-9);

  // A line beam (WX = 0) whose coordinate 0 falls between grid points
  // (x = -X0 + (i - IC) DX never 0) has no nonzero cell: refused.
  Header hl;
  hl.HM = 1;
  hl.PX = hl.PY = 1;
  hl.DX = 0.05;
  hl.WX = 0;
  hl.WY = 0.5;
  hl.X0 = 0.013;
  Prepared pl(hl, G_MATS, {element(1, 0, 2, 0.5, 0.5, 1.0, 1.0)}, G_LAYERS);
  ASSERT_EQ(pl.s().grid.WX, 0.0);
  EXPECT_THROW(qxr::BEAM_CHECK(pl.s()), qx::InputError);
}

TEST(QxrIncidentBeam, SampledSpectrumIsTheSameForEveryThreadCount) {
  // Crossed runs on grids of 64 x 64 up to 256 x 256 cells, so that the
  // profile and spectrum loops run on a team of threads; the spectrum and
  // the right-hand side must agree bit for bit with the one-thread run.
  struct Case {
    double dx, wx, wy;
  };
  const Case cases[] = {{0.02, 0.4, 0.4}, {0.005, 0.3, -0.6}, {0.01, -0.5, 1.0}};
  const int before = omp_get_max_threads();
  for (const Case& c : cases) {
    std::vector<cplx> first;
    for (int threads : {1, 4, 7}) {
      omp_set_num_threads(threads);
      Header h;
      h.HM = 6;
      h.PX = h.PY = 1;
      h.DX = c.dx;
      h.WX = c.wx;
      h.WY = c.wy;
      h.X0 = 0.05;
      Prepared p(h, G_MATS, {element(1, 0, 1, 0.5, 0.5, 1.0, 1.0)}, G_LAYERS);
      auto& s = p.s();
      ASSERT_GE(static_cast<long>(s.grid.NX) * s.grid.NY, 4096L);
      s.sv.allocate(s.harm.NH, s.st.NL);
      qxr::INCIDENT_BEAM(s, 0);
      std::vector<cplx> v;
      for (int n = -s.harm.MY; n <= s.harm.MY; ++n)
        for (int m = -s.harm.MX; m <= s.harm.MX; ++m) v.push_back(s.orders.INC_SPEC(m, n));
      for (int k = 1; k <= 4 * s.harm.NH; ++k) v.push_back(s.sv.AMP_RHS(k));
      if (first.empty()) {
        first = v;
        continue;
      }
      ASSERT_EQ(v.size(), first.size());
      for (std::size_t k = 0; k < v.size(); ++k) {
        EXPECT_EQ(v[k].real(), first[k].real())
            << "dx " << c.dx << " threads " << threads << " entry " << k;
        EXPECT_EQ(v[k].imag(), first[k].imag())
            << "dx " << c.dx << " threads " << threads << " entry " << k;
      }
    }
  }
  omp_set_num_threads(before);
}

// ---------------------------------------------------------------------------
// Sweeps and the run-order lines of the layer solution

TEST(QxrLayerSolution, ProgressLinesFollowTheSweepDirection) {
  struct Case {
    double theta;
    std::vector<int> order;
  };
  // The five-layer fixture has its source flag on layer 3.
  const Case cases[] = {
      {0, {1, 2, 3, 5, 4}},    // FRM, sheet at the bottom of layer 3
      {180, {1, 2, 5, 4, 3}},  // FRM, sheet at its top
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("theta " + std::to_string(c.theta));
    Prepared p("source_stack", c.theta);
    ASSERT_EQ(qxr::LAYER_SOLUTION(p.s()), 0) << p.console();
    const auto prog = grep(p.console(), "^    L = +\\d / +5 +\\d\\.\\d{6}$");
    ASSERT_EQ(prog.size(), 5u) << p.console();
    for (int k = 0; k < 5; ++k) EXPECT_EQ(std::stoi(prog[k].substr(7, 3)), c.order[k]);
  }
  // A source in the first layer sending up has no upper sweep (layers 5..1
  // from below); one in the last layer sending down no lower sweep.
  for (const auto& [src, theta, order] :
       {std::tuple<int, double, std::vector<int>>{1, 180.0, {5, 4, 3, 2, 1}},
        std::tuple<int, double, std::vector<int>>{5, 0.0, {1, 2, 3, 4, 5}}}) {
    SCOPED_TRACE("source " + std::to_string(src));
    std::vector<std::string> layers;
    for (int L = 1; L <= 5; ++L) layers.push_back(layer(L % 2 ? 1 : 2, 0.1, {}, L == src ? 1 : 0));
    const auto run = solveRun(smallHeader(theta), {material(1.5), material(2.1)}, {}, layers);
    ASSERT_EQ(run->rc, 0);
    const auto prog = grep(run->console(), "^    L = +\\d / +5 +\\d\\.\\d{6}$");
    ASSERT_EQ(prog.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(std::stoi(prog[k].substr(7, 3)), order[k]);
    EXPECT_NEAR(run->total(5), 1.0, 1e-6);
  }
  // Without a source layer: FRM0 counts down, FRMR up.
  for (double theta : {0.0, 180.0}) {
    const auto run =
        solveRun(smallHeader(theta), {material(1.5), material(2.1)}, {},
                 {layer(1, 0.1), layer(2, 0.08), layer(1, 0.2), layer(2, 0.08), layer(1, 0.1)});
    ASSERT_EQ(run->rc, 0);
    const auto prog = grep(run->console(), "^    L = +\\d / +5 +\\d\\.\\d{6}$");
    ASSERT_EQ(prog.size(), 5u);
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(std::stoi(prog[k].substr(7, 3)), theta == 0 ? 5 - k : k + 1);
    EXPECT_NEAR(run->total(5), 1.0, 1e-6);
  }
}

TEST(QxrLayerSolution, ReportLinesOfASuccessfulSolution) {
  Prepared p("gold_film");
  ASSERT_EQ(qxr::LAYER_SOLUTION(p.s()), 0);
  const auto ls = lines(p.console());
  auto at = [&](const std::string& l) { return std::find(ls.begin(), ls.end(), l) - ls.begin(); };
  const long heading = at("* Structural matrixes...");
  ASSERT_LT(heading, static_cast<long>(ls.size()));
  const std::regex timeLine("^    L =  \\d /   3   Homogeneous index layer  +\\d+\\.\\d\\dsec$");
  for (int k = 1; k <= 3; ++k)
    EXPECT_TRUE(std::regex_match(ls[heading + k], timeLine)) << ls[heading + k];
  EXPECT_EQ(ls[heading + 4], "* Compressed memory rates...");
  // A planar stack with ky = 0: every matrix holds one entry per row.
  for (int k = 5; k <= 7; ++k) EXPECT_EQ(ls[heading + k].substr(16), "   0.166667");
  EXPECT_EQ(ls[heading + 8], "    Average" + std::string(7, ' ') + " 0.166667");
  EXPECT_EQ(ls[heading + 9], "* Diffractive power distributions...");
  EXPECT_EQ(static_cast<long>(ls.size()), heading + 10);
  EXPECT_EQ(p.s().layers.CONV_EPS.size(), 0u);  // released after the sweep
}

TEST(QxrLayerSolution, EigenFailureEndsWithFxError) {
  Prepared p(smallGratingHeader(), G_MATS, G_ELEMS,
             {layer(0, 0.1), layer(0, 0.2, {1}), layer(0, 0.2, {1}), layer(1, 0.1)});
  p.s().layers.CONV_EPS(2, 1, 3) = cplx(NaN, 0);  // layer 3 of 4 is mixed
  EXPECT_EQ(qxr::LAYER_SOLUTION(p.s()), 1);
  qxr::END_STAGE(p.s());
  const auto ls = lines(p.console());
  const auto fx = std::find(ls.begin(), ls.end(), " *** Fx error");
  ASSERT_NE(fx, ls.end());
  EXPECT_TRUE(std::regex_match(*(fx - 1), std::regex("^    L =  2 /   4   .*sec$")));
  EXPECT_EQ(grep(p.console(), "Compressed memory").size(), 0u);
  EXPECT_EQ(ls.back().substr(0, 10), "  It took ");
  EXPECT_EQ(readFile(p.dir.file("qxr2.out")), "");
}

TEST(QxrLayerSolution, SweepFailureEndsWithFrmErrorAfterTheAverageLine) {
  for (double theta : {0.0, 180.0}) {
    SCOPED_TRACE("theta " + std::to_string(theta));
    Header h = smallGratingHeader();
    h.THETA = theta;
    Prepared p(h, G_MATS, G_ELEMS, G_LAYERS);
    auto& s = p.s();
    ASSERT_EQ(qxr::EIGEN_LOOP(s), 0);
    // W of the mixed layer 2 made singular in its store.
    for (std::int64_t k = s.stores.CW_START(2); k < s.stores.CW_START(2) + s.sv.CW_COUNT(2); ++k)
      s.sv.CW.VAL[k - 1] = 0.0f;
    EXPECT_EQ(qxr::SWEEP_SELECTION(s), 1);
    const auto ls = lines(p.console());
    const long n = static_cast<long>(ls.size());
    ASSERT_GE(n, 4);
    EXPECT_EQ(ls[n - 1], " *** Frm error");
    EXPECT_EQ(ls[n - 2], "* Diffractive power distributions...");
    EXPECT_EQ(ls[n - 3].substr(0, 11), "    Average");
    // One layer was folded in before the failing one.
    EXPECT_EQ(grep(p.console(), "^    L =  \\d /   3 +\\d\\.\\d{6}$").size(), 1u);
    EXPECT_EQ(s.layers.CONV_EPS.size(), 0u);
  }
}

TEST(QxrLayerSolution, ResultsDoNotDependOnTheThreadCount) {
  const int before = omp_get_max_threads();
  std::vector<double> first;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    Header h = smallGratingHeader();
    h.PY = 1;  // crossed: a three-dimensional run
    h.HM = 1.6;
    const auto run = solveRun(h, {material(2.0), material(1.5)},
                              {element(1, 0, 1, 2.0, 2.0), element(0, 0, 2, 0.5, 0.5, 1.0, 1.0)},
                              {layer(0, 0.1), layer(0, 0.2, {1, 2}), layer(2, 0.1)});
    ASSERT_EQ(run->rc, 0);
    std::vector<double> v;
    for (int n = -run->s().harm.MY; n <= run->s().harm.MY; ++n)
      for (int m = -run->s().harm.MX; m <= run->s().harm.MX; ++m)
        v.push_back(run->T(m, n)), v.push_back(run->R(m, n));
    if (first.empty()) {
      first = v;
    } else {
      ASSERT_EQ(v.size(), first.size());
      for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], first[k], 1e-12);
    }
  }
  omp_set_num_threads(before);
}

// ---------------------------------------------------------------------------
// Order table and "qxr2.out"

TEST(QxrEfficiencies, OrderLinesListOrdersWithPowerMFastestThenTheTotalRow) {
  Header h;
  h.HM = 1;
  h.PX = h.PY = 1;
  h.DX = 0.05;
  const auto run = solveRun(h, {material(1.5)}, {element(1, 0, 2, 0.5, 0.5, 1.0, 1.0)},
                            {layer(0, 0.1), layer(0, 0.2, {1}), layer(1, 0.1)});
  ASSERT_EQ(run->rc, 0);
  auto& s = run->s();
  ASSERT_EQ(s.harm.MX, 1);
  ASSERT_EQ(s.harm.MY, 1);
  const auto ls = lines(run->console());
  const auto head = std::find(ls.begin(), ls.end(), "* Diffractive power distributions...");
  ASSERT_NE(head, ls.end());
  const std::regex orderLine(
      "^( {3}[ -]\\d){2}  ( [ -]\\d\\.\\d\\dE[+-]\\d\\d){4}   [ -]\\d\\.\\d\\dE[+-]\\d\\d$");
  std::vector<std::pair<int, int>> listed;
  auto it = head + 1;
  for (; it != ls.end() && std::regex_match(*it, orderLine); ++it)
    listed.emplace_back(std::stoi(it->substr(0, 5)), std::stoi(it->substr(5, 5)));
  std::vector<std::pair<int, int>> expected;
  for (int n = -1; n <= 1; ++n)
    for (int m = -1; m <= 1; ++m)
      if (std::fabs(run->R(m, n)) > 1e-6 || std::fabs(run->A(m, n)) > 1e-6 ||
          std::fabs(run->T(m, n)) > 1e-6)
        expected.emplace_back(m, n);
  EXPECT_EQ(listed, expected);
  EXPECT_GE(listed.size(), 5u);
  ASSERT_NE(it, ls.end());
  EXPECT_EQ(*it, "    m    n     Ref(-z)      Absp   Trn(+z)       R+T       R+A+T    Guided");
  ASSERT_NE(it + 1, ls.end());
  const std::string total = *(it + 1);
  ASSERT_EQ(total.size(), 4u + 5 + 3 + 40 + 12 + 10) << total;
  EXPECT_EQ(total.substr(0, 12), "    Total   ");
  EXPECT_NEAR(std::stod(total.substr(12, 10)), run->total(1), 1e-6);
  EXPECT_NEAR(std::stod(total.substr(42, 10)), run->total(4), 1e-6);
  EXPECT_NEAR(std::stod(total.substr(52, 12)), run->total(5), 1e-6);
  EXPECT_NEAR(std::stod(total.substr(64, 10)), 1 - run->total(5), 1e-6);
  // Each order line's values are those of ORD_POWER.
  const std::string& first = *(head + 1);
  EXPECT_NEAR(std::stod(first.substr(12, 10)), run->R(listed[0].first, listed[0].second), 5e-3);
}

TEST(QxrEfficiencies, LowestOrderFileLayouts) {
  struct Case {
    int MX, MY;
    std::string head, row;
  };
  // ORD_POWER(m, n, 1) = 0.1 + 0.01 m + 0.001 n (clipped to the table),
  // ORD_POWER(m, n, 3) = 0.5 + 0.01 m + 0.001 n.
  const Case cases[] = {
      {3, 0, "  R(-1, 0)  R( 0, 0)  R( 1, 0)  T(-1, 0)  T( 0, 0)  T( 1, 0)",
       "  0.090000  0.100000  0.110000  0.490000  0.500000  0.510000"},
      {3, 1, "  R(-1, 0)  R( 0, 0)  R( 1, 0)  T(-1, 0)  T( 0, 0)  T( 1, 0)",
       "  0.090000  0.100000  0.110000  0.490000  0.500000  0.510000"},
      {1, 4, "  R( 0,-1)  R( 0, 0)  R( 0, 1)  T( 0,-1)  T( 0, 0)  T( 0, 1)",
       "  0.099000  0.100000  0.101000  0.499000  0.500000  0.501000"},
      {0, 0, "  R(-1, 0)  R( 0, 0)  R( 1, 0)  T(-1, 0)  T( 0, 0)  T( 1, 0)",
       "  0.000000  0.100000  0.000000  0.000000  0.500000  0.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.MX) + "," + std::to_string(c.MY));
    TempDir dir;
    qxr::QxrState s;
    s.run.dir = dir.path();
    s.harm.MX = c.MX;
    s.harm.MY = c.MY;
    s.orders.ORD_POWER.allocate(c.MX ? qx::Range(-c.MX, c.MX) : qx::Range(0, 1),
                                c.MY ? qx::Range(-c.MY, c.MY) : qx::Range(0, 1), qx::Range(1, 5));
    for (int n = -c.MY; n <= c.MY; ++n)
      for (int m = -c.MX; m <= c.MX; ++m) {
        s.orders.ORD_POWER(m, n, 1) = 0.1 + 0.01 * m + 0.001 * n;
        s.orders.ORD_POWER(m, n, 3) = 0.5 + 0.01 * m + 0.001 * n;
      }
    writeFile(dir.file("qxr2.out"), "");
    qxr::LOWEST_ORDER_FILE(s);
    EXPECT_EQ(readFile(dir.file("qxr2.out")), c.head + "\n" + c.row + "\n");
  }
  // Both axes: nine pairs, m fastest; the fifth R and T belong to (0, 0).
  TempDir dir;
  qxr::QxrState s;
  s.run.dir = dir.path();
  s.harm.MX = s.harm.MY = 2;
  s.orders.ORD_POWER.allocate(qx::Range(-2, 2), qx::Range(-2, 2), qx::Range(1, 5));
  for (int n = -2; n <= 2; ++n)
    for (int m = -2; m <= 2; ++m) {
      s.orders.ORD_POWER(m, n, 1) = 0.1 + 0.01 * m + 0.001 * n;
      s.orders.ORD_POWER(m, n, 3) = 0.5 + 0.01 * m + 0.001 * n;
    }
  writeFile(dir.file("qxr2.out"), "");
  qxr::LOWEST_ORDER_FILE(s);
  const auto ls = readLines(dir.file("qxr2.out"));
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_EQ(ls[0].substr(0, 30), "  R(-1,-1)  R( 0,-1)  R( 1,-1)");
  EXPECT_EQ(ls[0].substr(90, 10), "  T(-1,-1)");
  EXPECT_EQ(ls[0].size(), 180u);
  EXPECT_EQ(ls[1].size(), 180u);
  EXPECT_EQ(ls[1].substr(40, 10), "  0.100000");
  EXPECT_EQ(ls[1].substr(130, 10), "  0.500000");
}

TEST(QxrLayerSolution, LayerTimeLinesNameTheKindOfLayer) {
  Prepared p(smallGratingHeader(), G_MATS, G_ELEMS, G_LAYERS);
  ASSERT_EQ(qxr::EIGEN_LOOP(p.s()), 0);
  const auto ls = lines(p.console());
  const auto at = std::find(ls.begin(), ls.end(), "* Structural matrixes...");
  ASSERT_NE(at, ls.end());
  ASSERT_GE(ls.end() - at, 4);
  const std::regex homogeneous(
      "^    L =  [13] /   3   Homogeneous index layer  [ 0-9]{5}\\.\\d\\dsec$");
  const std::regex mixed("^    L =  2 /   3   Mixed index layer        [ 0-9]{5}\\.\\d\\dsec$");
  EXPECT_TRUE(std::regex_match(at[1], homogeneous)) << at[1];
  EXPECT_TRUE(std::regex_match(at[2], mixed)) << at[2];
  EXPECT_TRUE(std::regex_match(at[3], homogeneous)) << at[3];
  EXPECT_EQ(at[1].substr(0, 10), "    L =  1");
  EXPECT_EQ(at[3].substr(0, 10), "    L =  3");
  EXPECT_EQ(at[1].size(), at[2].size());
  EXPECT_EQ(at[1].size(), 4u + 3 + 3 + 3 + 3 + 26 + 2 + 8 + 3);
}

TEST(QxrEfficiencies, OrderLineRecordsTheFivePowersOfItsOrder) {
  // (2I5,2X,1P,4E10.2,1P,E12.2): m, n, then R, A, T, R+T and R+A+T with
  // one digit before the decimal point.
  const auto run = solveRun(smallGratingHeader(0), G_MATS, G_ELEMS, G_LAYERS);
  ASSERT_EQ(run->rc, 0);
  auto& s = run->s();
  auto e = [](int w, double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%*.2E", w, v);
    return std::string(b);
  };
  std::vector<std::string> expect;
  for (int n = -s.harm.MY; n <= s.harm.MY; ++n)
    for (int m = -s.harm.MX; m <= s.harm.MX; ++m) {
      if (!(std::fabs(run->R(m, n)) > 1e-6 || std::fabs(run->A(m, n)) > 1e-6 ||
            std::fabs(run->T(m, n)) > 1e-6))
        continue;
      expect.push_back(fmtI("%5ld", m) + fmtI("%5ld", n) + "  " +
                       e(10, s.orders.ORD_POWER(m, n, 1)) + e(10, s.orders.ORD_POWER(m, n, 2)) +
                       e(10, s.orders.ORD_POWER(m, n, 3)) + e(10, s.orders.ORD_POWER(m, n, 4)) +
                       e(12, s.orders.ORD_POWER(m, n, 5)));
    }
  ASSERT_GE(expect.size(), 3u);
  const auto ls = lines(run->console());
  const auto head = std::find(ls.begin(), ls.end(), "* Diffractive power distributions...");
  ASSERT_NE(head, ls.end());
  ASSERT_GT(ls.end() - head, static_cast<long>(expect.size()) + 2);
  for (std::size_t k = 0; k < expect.size(); ++k)
    EXPECT_EQ(head[1 + static_cast<long>(k)], expect[k]);
  EXPECT_EQ(head[1 + static_cast<long>(expect.size())],
            "    m    n     Ref(-z)      Absp   Trn(+z)       R+T       R+A+T    Guided");
}

TEST(QxrJointSolve, HalfSpaceGroupHeldApartGivesTheSolutionOfTheWholeSystem) {
  // The joint system of a sweep from a half-space: group 0 the half-space's
  // plane waves, group 1 a swept pair.  Solved with group 0 held apart
  // (sigma and four entries per harmonic) it must give the bits of the
  // solve on the whole 4NH x 4NH system.
  struct Case {
    int NH;
    double upper, sign;
  };
  const Case cases[] = {{3, -1.0, 1.0}, {3, -1.0, -1.0}, {70, -1.0, 1.0}, {70, 1.0, -1.0}};
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE("NH = " + std::to_string(c.NH));
    const int NH = c.NH, n = 2 * NH, N4 = 4 * NH;
    std::vector<cplx> kx(NH), ky(NH), kz(NH);
    for (int g = 0; g < NH; ++g) {
      kx[g] = cplx(u(rng), 0.0);
      ky[g] = cplx(u(rng), 0.0);
      kz[g] = cplx(1.5 + u(rng), 0.1 * u(rng));
    }
    std::vector<cplx> S(static_cast<std::size_t>(N4) * N4), x(N4);
    qxr::halfSpaceColumns(NH, kx.data(), ky.data(), kz.data(), c.upper, c.sign, S.data());
    for (std::size_t q = static_cast<std::size_t>(n) * N4; q < S.size(); ++q)
      S[q] = cplx(u(rng), u(rng));
    for (cplx& v : x) v = cplx(u(rng), u(rng));
    std::vector<cplx> swept(S.begin() + static_cast<std::ptrdiff_t>(n) * N4, S.end());
    std::vector<cplx> pairs(4 * static_cast<std::size_t>(NH));
    qxr::halfSpacePairs(NH, kx.data(), ky.data(), kz.data(), c.sign, pairs.data());
    std::vector<cplx> xWhole = x, xApart = x, schur(static_cast<std::size_t>(n) * n);
    std::vector<int> ipiv(N4);
    ASSERT_EQ(qxr::jointSolve(NH, S.data(), xWhole.data(), schur.data(), ipiv.data()), 0);
    ASSERT_EQ(qxr::jointSolveHalfSpace(NH, static_cast<int>(c.upper), pairs.data(), swept.data(),
                                       xApart.data(), schur.data(), ipiv.data()),
              0);
    for (int r = 0; r < N4; ++r)
      ASSERT_EQ(std::memcmp(&xWhole[r], &xApart[r], sizeof(cplx)), 0) << r;
  }
}
