// Physics of the qxr layer solver and its diffraction efficiencies, against
// references written independently in tests/support: Fresnel, Airy and
// transfer-matrix results for planar stacks, an admittance-matrix coupled-
// wave solver for lamellar gratings, and the laws every result must obey
// (energy balance, mirror symmetry, reciprocity, a source sheet in a
// uniform medium).
//
// qxr raises the real index of both half-spaces by 0.001 while the incident
// wave keeps the direction and admittance of the unshifted medium.  The
// references reproduce that model exactly (qxr_half_spaces = true) for the
// tight comparisons; the textbook formulas without it agree to the few
// 1e-4 the shift moves R and T.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "ref_grating.h"
#include "ref_planar.h"
#include "solver_run.h"
#include "constants.h"

using namespace qxrtest;
using ref::Pol;
using soltest::solveRun;

namespace {

constexpr double TIGHT = 1e-6;  // qxr against the reference with its half-space model
constexpr double SHIFT = 1e-3;  // qxr against the textbook result without it

const char* polName(Pol p) { return p == Pol::TE ? "TE" : "TM"; }

// Header of a planar run: the x orders -1..1 (HM small); TE has the
// electric field along y (PSI = 90), TM in the plane of incidence.
Header planarHeader(double theta, Pol pol) {
  Header h;
  h.HM = 0.1;
  h.PX = 0.5;
  h.DX = 0.05;
  h.DZ = 0.05;
  h.THETA = theta;
  h.PSI = pol == Pol::TE ? 90 : 0;
  return h;
}

// Header of the lamellar grating of period 1 um at 0.6328 um, normal
// incidence, on a fine grid (2048 cells) so that the sampled profile is
// close to the one the reference takes.
Header gratingHeader(double hm, Pol pol) {
  Header h;
  h.HM = hm;
  h.PX = 1.0;
  h.DX = 0.0005;
  h.DZ = 0.05;
  h.PSI = pol == Pol::TE ? 90 : 0;
  return h;
}

// Material line with a name (right-justified in columns 9-16).
std::string namedMaterial(const std::string& name) {
  return std::string(8, ' ') + std::string(8 - name.size(), ' ') + name + "   0" +
         "  0.000000  0.000000  0.000000";
}

// The lossless lamellar grating of the issue: glass ridges (n = 1.5, 0.5 um
// of the 1 um period, 0.2 um deep) in air on glass, between an air layer
// and a glass layer of 0.1 um each.
const std::vector<std::string> GRATING_MATS = {material(1.5)};
const std::vector<std::string> GRATING_ELEMS = {element(1, 0, 1, 0.5, 0, 1.0)};
const std::vector<std::string> GRATING_LAYERS = {layer(0, 0.1), layer(0, 0.2, {1}), layer(1, 0.1)};

ref::GratingCase gratingCase(Pol pol, int M, double fill) {
  ref::GratingCase c;
  c.n_top = 1.0;
  c.n_bot = 1.5;
  c.period_um = 1.0;
  c.lambda_um = 0.6328;
  c.pol = pol;
  c.M = M;
  c.qxr_half_spaces = true;
  c.layers = {{0.1, 1.0, 1.0, 0}, {0.2, 1.0, 1.5, fill}, {0.1, 1.5, 1.5, 0}};
  return c;
}

// Lossless: nothing absorbed in the Total row, R + A + T = 1.
void expectLosslessTotals(soltest::SolvedRun& run) {
  EXPECT_NEAR(run.total(2), 0.0, TIGHT);
  EXPECT_NEAR(run.total(5), 1.0, TIGHT);
  EXPECT_NEAR(run.total(4), 1.0, TIGHT);
}

}  // namespace

TEST(QxrPhysics, SlabOnSubstrateMatchesAiryAndTransferMatrix) {
  struct Case {
    double theta;
    Pol pol;
    double n, k;
  };
  const Case cases[] = {
      {0, Pol::TE, 2.0, 0.0},  {0, Pol::TM, 2.0, 0.0},   {35, Pol::TE, 2.0, 0.0},
      {35, Pol::TM, 2.0, 0.0}, {0, Pol::TE, 2.0, 0.1},   {35, Pol::TE, 2.0, 0.1},
      {35, Pol::TM, 2.0, 0.1}, {60, Pol::TM, 1.3, 0.02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(polName(c.pol)) + " theta " + std::to_string(c.theta) + " k " +
                 std::to_string(c.k));
    // Air layer, the slab (0.25 um), a glass layer; air above, glass below.
    const auto run = solveRun(planarHeader(c.theta, c.pol), {material(c.n, c.k), material(1.5)}, {},
                              {layer(0, 0.1), layer(1, 0.25), layer(2, 0.1)});
    ASSERT_EQ(run->rc, 0) << run->console();
    ref::PlanarCase p;
    p.n_top = 1.0;
    p.n_bot = 1.5;
    p.films = {{1.0, 0.1}, {ref::cplx(c.n, -c.k), 0.25}, {1.5, 0.1}};
    p.theta_deg = c.theta;
    p.pol = c.pol;
    p.qxr_half_spaces = true;
    const ref::RTA r = ref::planarRTA(p);
    EXPECT_NEAR(run->R(0), r.R, TIGHT);
    EXPECT_NEAR(run->T(0), r.T, TIGHT);
    EXPECT_NEAR(run->A(0), r.A, TIGHT);
    EXPECT_NEAR(run->total(5), 1.0, TIGHT);
    // The Airy formula of the bare slab, without the half-space shift.
    const ref::RTA a = ref::airySlab(1.0, ref::cplx(c.n, -c.k), 0.25, 1.5, 0.6328, c.theta, c.pol);
    EXPECT_NEAR(run->R(0), a.R, SHIFT);
    EXPECT_NEAR(run->T(0), a.T, SHIFT);
    if (c.k == 0) {
      expectLosslessTotals(*run);
    } else {
      EXPECT_GT(run->A(0), 0.01);
    }
    // The other orders of a planar stack carry nothing.
    EXPECT_LT(std::fabs(run->R(1)) + std::fabs(run->T(1)) + std::fabs(run->R(-1)), 1e-9);
  }
}

TEST(QxrPhysics, BareInterfaceMatchesFresnel) {
  const double brewster = std::atan(1.5) * 180 / qx::qxr_const::PI;
  for (Pol pol : {Pol::TE, Pol::TM}) {
    for (double theta : {0.0, 30.0, brewster, 70.0}) {
      SCOPED_TRACE(std::string(polName(pol)) + " theta " + std::to_string(theta));
      const auto run =
          solveRun(planarHeader(theta, pol), {material(1.5)}, {}, {layer(0, 0.1), layer(1, 0.1)});
      ASSERT_EQ(run->rc, 0) << run->console();
      const double R = ref::fresnelR(1.0, 1.5, theta, pol);
      EXPECT_NEAR(run->R(0), R, SHIFT);
      EXPECT_NEAR(run->T(0), 1.0 - R, SHIFT);
      ref::PlanarCase p;
      p.n_top = 1.0;
      p.n_bot = 1.5;
      p.films = {{1.0, 0.1}, {1.5, 0.1}};
      p.theta_deg = theta;
      p.pol = pol;
      p.qxr_half_spaces = true;
      const ref::RTA r = ref::planarRTA(p);
      EXPECT_NEAR(run->R(0), r.R, TIGHT);
      EXPECT_NEAR(run->T(0), r.T, TIGHT);
      expectLosslessTotals(*run);
    }
  }
  // At the Brewster angle TM light is not reflected.
  const auto run = solveRun(planarHeader(brewster, Pol::TM), {material(1.5)}, {},
                            {layer(0, 0.1), layer(1, 0.1)});
  EXPECT_LT(run->R(0), 2e-6);
}

TEST(QxrPhysics, GoldFilmOnGlassMatchesTransferMatrix) {
  // 20 nm of the built-in gold model between an air layer and a glass layer.
  for (Pol pol : {Pol::TE, Pol::TM}) {
    for (double theta : {0.0, 45.0}) {
      SCOPED_TRACE(std::string(polName(pol)) + " theta " + std::to_string(theta));
      const auto run = solveRun(planarHeader(theta, pol), {namedMaterial("-Au"), material(1.5)}, {},
                                {layer(0, 0.1), layer(1, 0.02), layer(2, 0.1)});
      ASSERT_EQ(run->rc, 0) << run->console();
      const double n = run->s().st.MAT_N(1), k = run->s().st.MAT_K(1);
      ASSERT_GT(k, 2.0);  // a metal at 0.6328 um
      ref::PlanarCase p;
      p.n_top = 1.0;
      p.n_bot = 1.5;
      p.films = {{1.0, 0.1}, {ref::cplx(n, -k), 0.02}, {1.5, 0.1}};
      p.theta_deg = theta;
      p.pol = pol;
      p.qxr_half_spaces = true;
      const ref::RTA r = ref::planarRTA(p);
      EXPECT_NEAR(run->R(0), r.R, TIGHT);
      EXPECT_NEAR(run->T(0), r.T, TIGHT);
      EXPECT_NEAR(run->A(0), r.A, TIGHT);
      EXPECT_GT(r.A, 0.05);
      EXPECT_NEAR(run->total(5), 1.0, TIGHT);
      p.qxr_half_spaces = false;
      const ref::RTA t = ref::planarRTA(p);
      EXPECT_NEAR(run->R(0), t.R, SHIFT);
      EXPECT_NEAR(run->A(0), t.A, SHIFT);
    }
  }
}

TEST(QxrPhysics, AbsorbingLastLayerLitFromBelowKeepsItsAbsorption) {
  // Light from the glass substrate onto 20 nm of gold painted over the
  // whole last layer (glass background, so the substrate stays glass).
  // The absorbed power of that layer belongs to the balance, not to the
  // source power: R, A and T follow the transfer matrix of the same stack.
  for (Pol pol : {Pol::TE, Pol::TM}) {
    SCOPED_TRACE(polName(pol));
    Header h = planarHeader(180, pol);
    const auto run = solveRun(h, {namedMaterial("-Au"), material(1.5)}, {element(1, 0, 1, 2.0, 0)},
                              {layer(0, 0.1), layer(2, 0.1), layer(2, 0.02, {1})});
    ASSERT_EQ(run->rc, 0) << run->console();
    const double n = run->s().st.MAT_N(1), k = run->s().st.MAT_K(1);
    ref::PlanarCase p;
    p.n_top = 1.0;
    p.n_bot = 1.5;
    p.films = {{1.0, 0.1}, {1.5, 0.1}, {ref::cplx(n, -k), 0.02}};
    p.pol = pol;
    p.from_bottom = true;
    p.qxr_half_spaces = true;
    const ref::RTA r = ref::planarRTA(p);
    // Light from below: the reflected wave leaves through the bottom
    // half-space (+z column), the transmitted one through the top.
    EXPECT_NEAR(run->T(0), r.R, TIGHT);
    EXPECT_NEAR(run->R(0), r.T, TIGHT);
    EXPECT_NEAR(run->total(2), r.A, TIGHT);
    EXPECT_GT(r.A, 0.05);
    EXPECT_NEAR(run->total(5), 1.0, TIGHT);
  }
}

TEST(QxrPhysics, LamellarGratingTEMatchesCoupledWaveReference) {
  for (double hm : {12.0, 25.0}) {
    const auto run =
        solveRun(gratingHeader(hm, Pol::TE), GRATING_MATS, GRATING_ELEMS, GRATING_LAYERS);
    ASSERT_EQ(run->rc, 0) << run->console();
    auto& s = run->s();
    SCOPED_TRACE("MX = " + std::to_string(s.harm.MX));
    const double fill = soltest::paintedCells(s, 2, 1) / static_cast<double>(s.grid.NX);
    EXPECT_NEAR(fill, 0.5, 1e-3);
    const ref::GratingResult r = ref::gratingRTA(gratingCase(Pol::TE, s.harm.MX, fill));
    for (int m = -2; m <= 2; ++m) {
      SCOPED_TRACE("order " + std::to_string(m));
      EXPECT_NEAR(run->R(m), r.r(m), 1e-4);
      EXPECT_NEAR(run->T(m), r.t(m), 1e-4);
      EXPECT_NEAR(run->R(-m), run->R(m), 1e-7);
      EXPECT_NEAR(run->T(-m), run->T(m), 1e-7);
    }
    // Orders +-1 propagate in air and glass, +-2 only in glass.
    EXPECT_GT(run->R(1), 0.01);
    EXPECT_GT(run->T(2), 0.005);
    EXPECT_LT(std::fabs(run->R(2)), 1e-12);
    expectLosslessTotals(*run);
  }
}

TEST(QxrPhysics, LamellarGratingTMConvergesToTheInverseRuleResult) {
  // The TM problem with the permittivity's Toeplitz matrix acting on Ex
  // (Laurent's rule) converges slowly.  At one order count qxr equals the
  // reference with the same rule; with growing order count it approaches
  // the reference with the inverse rule, which converges fast.
  std::vector<double> errors;
  double fill = 0;
  for (double hm : {6.0, 12.0, 25.0, 50.0}) {
    const auto run =
        solveRun(gratingHeader(hm, Pol::TM), GRATING_MATS, GRATING_ELEMS, GRATING_LAYERS);
    ASSERT_EQ(run->rc, 0) << run->console();
    auto& s = run->s();
    SCOPED_TRACE("MX = " + std::to_string(s.harm.MX));
    fill = soltest::paintedCells(s, 2, 1) / static_cast<double>(s.grid.NX);
    const ref::GratingResult same = ref::gratingRTA(gratingCase(Pol::TM, s.harm.MX, fill));
    for (int m = -2; m <= 2; ++m) {
      EXPECT_NEAR(run->R(m), same.r(m), 1e-5);
      EXPECT_NEAR(run->T(m), same.t(m), 1e-5);
      EXPECT_NEAR(run->T(-m), run->T(m), 1e-7);
    }
    expectLosslessTotals(*run);
    ref::GratingCase c = gratingCase(Pol::TM, 60, fill);
    c.rule = ref::TmRule::Inverse;
    const ref::GratingResult conv = ref::gratingRTA(c);
    double e = 0;
    for (int m = -2; m <= 2; ++m)
      e = std::max({e, std::fabs(run->R(m) - conv.r(m)), std::fabs(run->T(m) - conv.t(m))});
    errors.push_back(e);
  }
  for (std::size_t k = 1; k < errors.size(); ++k) EXPECT_LT(errors[k], errors[k - 1]);
  EXPECT_LT(errors.back(), 2e-4);
}

TEST(QxrPhysics, GratingAlongYAndCrossedRunAgreeWithTheXGrating) {
  // The same lamellar grating periodic along y: once as a y-z run (no x
  // period), once as a three-dimensional run that is uniform along x.  The
  // field is along the ridges (x) in both, as TE of the x grating.
  Header hy;
  hy.HM = 12;
  hy.PX = 0;
  hy.PY = 1.0;
  hy.DX = 0.0005;
  hy.DZ = 0.05;
  hy.PSI = 0;  // E along x
  const auto runY = solveRun(hy, GRATING_MATS, {element(1, 0, 1, 0, 0.5, 0, 1.0)}, GRATING_LAYERS);
  ASSERT_EQ(runY->rc, 0) << runY->console();
  auto& sy = runY->s();
  ASSERT_EQ(sy.harm.MX, 0);
  int cells = 0;
  for (int j = 1; j <= sy.grid.NY; ++j) cells += sy.maps.MATMAP(1, j, 2) == 1 ? 1 : 0;
  const double fill = cells / static_cast<double>(sy.grid.NY);
  const ref::GratingResult r = ref::gratingRTA(gratingCase(Pol::TE, sy.harm.MY, fill));
  for (int n = -2; n <= 2; ++n) {
    EXPECT_NEAR(runY->R(0, n), r.r(n), 1e-4);
    EXPECT_NEAR(runY->T(0, n), r.t(n), 1e-4);
  }
  expectLosslessTotals(*runY);

  // Three-dimensional run on a coarser grid, compared with a y-z run on the
  // same grid (same sampled profile, so the same matrices for n orders).
  Header h3 = hy;
  h3.PX = 0.3;
  h3.HM = 6;
  h3.DX = 0.008;
  Header h2 = h3;
  h2.PX = 0;
  const auto run3 =
      solveRun(h3, GRATING_MATS, {element(1, 0, 1, 1.0, 0.5, 0, 1.0)}, GRATING_LAYERS);
  const auto run2 = solveRun(h2, GRATING_MATS, {element(1, 0, 1, 0, 0.5, 0, 1.0)}, GRATING_LAYERS);
  ASSERT_EQ(run3->rc, 0) << run3->console();
  ASSERT_EQ(run2->rc, 0) << run2->console();
  ASSERT_GE(run3->s().harm.MX, 1);
  ASSERT_EQ(run3->s().harm.MY, run2->s().harm.MY);
  ASSERT_EQ(run3->s().grid.NY, run2->s().grid.NY);
  for (int n = -2; n <= 2; ++n) {
    EXPECT_NEAR(run3->R(0, n), run2->R(0, n), TIGHT);
    EXPECT_NEAR(run3->T(0, n), run2->T(0, n), TIGHT);
    for (int m = 1; m <= run3->s().harm.MX; ++m) EXPECT_LT(std::fabs(run3->T(m, n)), 1e-9);
  }
  expectLosslessTotals(*run3);
}

TEST(QxrPhysics, CrossedGratingKeepsTheSymmetriesOfTheLattice) {
  // Square lattice of round holes in a film of n = 2 on glass, normal
  // incidence: mirror-symmetric orders, and x-polarised light diffracts
  // into (m, n) as y-polarised light into (n, m).
  Header h;
  h.HM = 2.6;
  h.PX = h.PY = 1.0;
  h.DX = 0.016;
  h.DZ = 0.05;
  const std::vector<std::string> mats = {material(2.0), material(1.5)};
  const std::vector<std::string> elems = {element(1, 0, 1, 2.0, 2.0),
                                          element(0, 0, 2, 0.5, 0.5, 1.0, 1.0)};
  const std::vector<std::string> layers = {layer(0, 0.1), layer(0, 0.2, {1, 2}), layer(2, 0.1)};
  h.PSI = 0;
  const auto rx = solveRun(h, mats, elems, layers);
  h.PSI = 90;
  const auto ry = solveRun(h, mats, elems, layers);
  ASSERT_EQ(rx->rc, 0) << rx->console();
  ASSERT_EQ(ry->rc, 0) << ry->console();
  const int MX = rx->s().harm.MX;
  ASSERT_GE(MX, 2);
  ASSERT_EQ(rx->s().harm.MY, MX);
  for (int n = -1; n <= 1; ++n) {
    for (int m = -1; m <= 1; ++m) {
      SCOPED_TRACE("order " + std::to_string(m) + "," + std::to_string(n));
      EXPECT_NEAR(rx->R(m, n), rx->R(-m, n), 1e-6);
      EXPECT_NEAR(rx->T(m, n), rx->T(m, -n), 1e-6);
      EXPECT_NEAR(rx->R(m, n), ry->R(n, m), 1e-6);
      EXPECT_NEAR(rx->T(m, n), ry->T(n, m), 1e-6);
    }
  }
  EXPECT_GT(rx->T(1, 0), 1e-3);
  expectLosslessTotals(*rx);
  expectLosslessTotals(*ry);
}

TEST(QxrPhysics, LightFromBelowGivesTheSameZeroOrderTransmission) {
  // A lossless grating on a film of n = 2 on glass, lit from the top and
  // from the bottom at normal incidence.  Both runs match the reference
  // with qxr's half-space model; that reference with unshifted half-spaces
  // is reciprocal to rounding; the shift moves the two qxr values apart by
  // a few 1e-4 only.
  const std::vector<std::string> mats = {material(1.5), material(2.0)};
  const std::vector<std::string> layers = {layer(0, 0.1), layer(0, 0.2, {1}), layer(2, 0.1),
                                           layer(1, 0.1)};
  for (Pol pol : {Pol::TE, Pol::TM}) {
    SCOPED_TRACE(polName(pol));
    double qxrT[2], plainT[2];
    for (int below = 0; below <= 1; ++below) {
      Header h = gratingHeader(12, pol);
      h.THETA = below ? 180 : 0;
      const auto run = solveRun(h, mats, GRATING_ELEMS, layers);
      ASSERT_EQ(run->rc, 0) << run->console();
      auto& s = run->s();
      const double fill = soltest::paintedCells(s, 2, 1) / static_cast<double>(s.grid.NX);
      ref::GratingCase c = gratingCase(pol, s.harm.MX, fill);
      c.layers = {
          {0.1, 1.0, 1.0, 0}, {0.2, 1.0, 1.5, fill}, {0.1, 2.0, 2.0, 0}, {0.1, 1.5, 1.5, 0}};
      c.from_bottom = below;
      const ref::GratingResult r = ref::gratingRTA(c);
      // From below the transmitted light leaves through the top (-z).
      qxrT[below] = below ? run->R(0) : run->T(0);
      EXPECT_NEAR(qxrT[below], r.t(0), TIGHT);
      EXPECT_NEAR(below ? run->T(0) : run->R(0), r.r(0), TIGHT);
      c.qxr_half_spaces = false;
      plainT[below] = ref::gratingRTA(c).t(0);
      expectLosslessTotals(*run);
    }
    EXPECT_NEAR(plainT[0], plainT[1], 1e-9);
    EXPECT_NEAR(qxrT[0], qxrT[1], 5e-4);
    EXPECT_NEAR(qxrT[0], plainT[0], 5e-4);
  }
}

TEST(QxrPhysics, SourceSheetInUniformGlassSendsNothingBack) {
  // Glass half-spaces and three glass layers, one of them the source: light
  // sent down (cos theta >= 0) leaves only through the bottom, light sent
  // up only through the top; the layers absorb nothing.  Sources in the
  // first and last layers put the sheet right at a half-space.
  struct Case {
    double theta;
    Pol pol;
    int source;
    bool down;
  };
  const Case cases[] = {
      {0, Pol::TE, 2, true},    {20, Pol::TE, 2, true},   {20, Pol::TM, 2, true},
      {180, Pol::TE, 2, false}, {160, Pol::TM, 2, false}, {180, Pol::TE, 1, false},
      {0, Pol::TM, 3, true},    {30, Pol::TE, 1, true},   {150, Pol::TE, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(polName(c.pol)) + " theta " + std::to_string(c.theta) + " source " +
                 std::to_string(c.source));
    std::vector<std::string> layers;
    const double d[3] = {0.1, 0.3, 0.2};
    for (int L = 1; L <= 3; ++L) layers.push_back(layer(1, d[L - 1], {}, L == c.source ? 1 : 0));
    const auto run = solveRun(planarHeader(c.theta, c.pol), {material(1.5)}, {}, layers);
    ASSERT_EQ(run->rc, 0) << run->console();
    const double back = c.down ? run->R(0) : run->T(0);
    const double forward = c.down ? run->T(0) : run->R(0);
    EXPECT_LT(std::fabs(back), 1e-6);
    EXPECT_NEAR(forward, 1.0, 1e-6);
    expectLosslessTotals(*run);
  }
}

TEST(QxrPhysics, ObliqueAzimuthKeepsThePlaneOfIncidence) {
  // The slab on glass in a three-dimensional run, lit at 30 degrees in the
  // diagonal plane (azimuth 45): field normal to that plane (PSI = 135) is
  // TE, field in it (PSI = 45) is TM, as in the planar reference.
  for (Pol pol : {Pol::TE, Pol::TM}) {
    SCOPED_TRACE(polName(pol));
    Header h;
    h.HM = 0.5;
    h.PX = h.PY = 0.5;
    h.DX = 0.05;
    h.THETA = 30;
    h.PHI = 45;
    h.PSI = pol == Pol::TE ? 135 : 45;
    const auto run = solveRun(h, {material(2.0, 0.05), material(1.5)}, {},
                              {layer(0, 0.1), layer(1, 0.25), layer(2, 0.1)});
    ASSERT_EQ(run->rc, 0) << run->console();
    ASSERT_GE(run->s().harm.MY, 1);
    ref::PlanarCase p;
    p.n_top = 1.0;
    p.n_bot = 1.5;
    p.films = {{1.0, 0.1}, {ref::cplx(2.0, -0.05), 0.25}, {1.5, 0.1}};
    p.theta_deg = 30;
    p.pol = pol;
    p.qxr_half_spaces = true;
    const ref::RTA r = ref::planarRTA(p);
    EXPECT_NEAR(run->R(0, 0), r.R, TIGHT);
    EXPECT_NEAR(run->T(0, 0), r.T, TIGHT);
    EXPECT_NEAR(run->total(2), r.A, TIGHT);
    EXPECT_NEAR(run->total(5), 1.0, TIGHT);
  }
}

TEST(QxrPhysics, SourceSheetAboveAGratingBalancesItsPower) {
  // A source layer of air above the lamellar grating: its light goes down
  // into the grating and what the grating reflects leaves through the top.
  // The powers are those of the same grating lit from the air half-space
  // above it (the sheet is transparent to the light coming back), within
  // the 1e-4 that the half-space shift moves them.
  Header h = gratingHeader(12, Pol::TE);
  const auto src =
      solveRun(h, GRATING_MATS, GRATING_ELEMS,
               {layer(0, 0.1), layer(0, 0.1, {}, 1), layer(0, 0.2, {1}), layer(1, 0.1)});
  const auto top = solveRun(h, GRATING_MATS, GRATING_ELEMS,
                            {layer(0, 0.1), layer(0, 0.1), layer(0, 0.2, {1}), layer(1, 0.1)});
  ASSERT_EQ(src->rc, 0) << src->console();
  ASSERT_EQ(top->rc, 0) << top->console();
  for (int m = -2; m <= 2; ++m) {
    EXPECT_NEAR(src->R(m), top->R(m), 5e-4);
    EXPECT_NEAR(src->T(m), top->T(m), 5e-4);
  }
  expectLosslessTotals(*src);
}

TEST(QxrPhysics, BundledGratingExampleShowsItsEfficiencies) {
  soltest::SolvedRun run;
  copyFolder(std::string(QX_EXAMPLES) + "/grating", run.dir);
  run.rs = std::make_unique<ReadState>(run.dir.path());
  ASSERT_EQ(runTable(run.s(), "OUTPUT_RESET", "LOWEST_ORDER_FILE"), qx::PhaseStatus::Next)
      << run.console();
  const std::string out = run.console();
  EXPECT_NE(out.find("* Diffractive power distributions..."), std::string::npos);
  EXPECT_TRUE(std::regex_search(out, std::regex("\n    0    0  .*E.*\n")));
  EXPECT_TRUE(std::regex_search(out, std::regex("\n    Total     0\\.\\d{6}  0\\.0000")));
  expectLosslessTotals(run);
  EXPECT_GT(run.T(1), 0.01);
  EXPECT_EQ(readLines(run.dir.file("qxr2.out")).size(), 2u);
}
