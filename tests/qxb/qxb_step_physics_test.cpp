// Physics of the z step: a Gaussian beam in uniform media against its
// spreading law and a one-shot angular-spectrum propagation, Fresnel
// reflection at index steps (normal, oblique s and p, total internal
// reflection), attenuation in an absorbing medium, and the power balance
// of lossless runs.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "qxb_testing.h"
#include "ref_angular.h"
#include "step_phases.h"

namespace {

using qxbtest::HeaderValues;
using qxbtest::inputText;
using qxbtest::layer;
using qxbtest::material;
using C = std::complex<double>;
const double PI = 3.141592653589793;

struct Medium {
  double n1, n2;  // index above and below the interface
  double k = 0;
};

// An x-z run: layer 1 of material 1 (n1) and layer 2 of material 2 (n2),
// one pass.
std::string twoLayers(const Medium& m, double thick1, double thick2, double range, double grid,
                      double dz, int pol) {
  HeaderValues h;
  h.npass = 1;
  h.range_x = range;
  h.grid = grid;
  h.dz = dz;
  h.pol = pol;
  h.wx = 4;
  return inputText(h, material(m.n1, m.k) + material(m.n2, m.k), "", "",
                   layer(1, 0, thick1) + layer(2, 0, thick2));
}

// FPROP := a Gaussian exp(-(x/w0)^2) exp(i k0 a0 x), unit power; PK0 its peak.
void gaussian(qxb::QxbState& s, double w0_um, double a0) {
  qxb::SET_DXDY(s);
  const auto& g = s.grid;
  double p = 0, pk = 0;
  for (int i = 1; i <= g.NX; ++i) {
    const double x = (i - g.IC) * g.DX;
    const C v = std::exp(-std::pow(x / (w0_um * 1e-6), 2)) * std::polar(1.0, s.run.K0 * a0 * x);
    s.fields.FPROP_RE(i, 1) = v.real();
    s.fields.FPROP_IM(i, 1) = v.imag();
    p += std::norm(v);
  }
  for (int i = 1; i <= g.NX; ++i) {
    s.fields.FPROP_RE(i, 1) /= std::sqrt(p);
    s.fields.FPROP_IM(i, 1) /= std::sqrt(p);
    pk = std::max(pk, std::pow(s.fields.FPROP_RE(i, 1), 2) + std::pow(s.fields.FPROP_IM(i, 1), 2));
  }
  s.beam.PK0 = pk;
}

// Pass 1 over the structure from the Gaussian; returns the run.
std::unique_ptr<qxbtest::QxbRun> runGaussian(const std::string& input, double w0, double a0) {
  auto r = std::make_unique<qxbtest::QxbRun>(input);
  r->upTo("run_init");
  gaussian(r->s, w0, a0);
  qxb::STEP_WORK_INIT(r->s);
  qxb::FORWARD_PASS(r->s, 1);
  return r;
}

double stepPower(const qxb::QxbState& s, int step) {
  double p = 0;
  for (int i = 1; i <= s.grid.NX; ++i) p += s.results.INT_STEP(i, 1, step);
  return p;
}

// The x grid step in metres.  DX itself holds the direction-sine step of
// the far field after a pass, so the tests take the step from DX_UM.
double gridStep(const qxb::QxbState& s) { return s.grid.DX_UM * 1e-6; }

// 1/e^2 intensity radius from the second moment of INT_STEP.
double width(const qxb::QxbState& s, int step) {
  double p = 0, m1 = 0, m2 = 0;
  for (int i = 1; i <= s.grid.NX; ++i) {
    const double x = (i - s.grid.IC) * gridStep(s), I = s.results.INT_STEP(i, 1, step);
    p += I;
    m1 += x * I;
    m2 += x * x * I;
  }
  const double mean = m1 / p;
  return 2 * std::sqrt(m2 / p - mean * mean);
}

TEST(QxbStepPhysics, GaussianBeamSpreadsInUniformLosslessMedia) {
  for (double n : {1.0, 1.5}) {
    const double w0 = 3, lambda = 0.6328;
    auto r = runGaussian(twoLayers({n, n}, 30, 30, 40, 0.05, 1, 1), w0, 0);
    const qxb::QxbState& s = r->s;
    const double zR = PI * w0 * w0 * n / lambda;
    double z = 0, qmax = 0;
    for (int k = 0; k <= s.steps.NZSTEP; ++k) {
      z += s.steps.STEP_DZ(k) * 1e6;
      const double w = width(s, k) * 1e6;
      EXPECT_NEAR(w / (w0 * std::sqrt(1 + (z / zR) * (z / zR))), 1.0, 5e-3)
          << "n " << n << " step " << k;
    }
    EXPECT_GT(z, 0.9 * zR);
    qmax = std::fabs(s.step.QCOMP - 1);
    EXPECT_LT(qmax, 1e-12);
    EXPECT_LT(s.step.RMSQ, 1e-12);
    EXPECT_LT(s.step.CUM_R, 1e-12) << "nothing is reflected";
    EXPECT_EQ(s.step.CUM_A, 0.0);

    // The field after the last step against one transform over the whole distance.
    std::vector<C> f0(static_cast<std::size_t>(s.grid.NX));
    qxbtest::QxbRun start(twoLayers({n, n}, 30, 30, 40, 0.05, 1, 1));
    start.upTo("run_init");
    gaussian(start.s, w0, 0);
    for (int i = 1; i <= s.grid.NX; ++i)
      f0[static_cast<std::size_t>(i - 1)] =
          C(start.s.fields.FPROP_RE(i, 1), start.s.fields.FPROP_IM(i, 1));
    const auto ref = qxtest::angularPropagate(f0, gridStep(s), s.run.LAMBDA, n, z * 1e-6);
    double err = 0;
    for (int i = 1; i <= s.grid.NX; ++i)
      err = std::max(err, std::abs(C(s.fields.FPROP_RE(i, 1), s.fields.FPROP_IM(i, 1)) -
                                   ref[static_cast<std::size_t>(i - 1)]));
    EXPECT_LT(err, 1e-9) << "n " << n;
  }
}

double fresnelR(double n1, double n2, double theta, bool s_pol) {
  const double c1 = std::cos(theta), s2 = n1 * std::sin(theta) / n2;
  if (s2 >= 1) return 1;
  const double c2 = std::sqrt(1 - s2 * s2);
  const double r =
      s_pol ? (n1 * c1 - n2 * c2) / (n1 * c1 + n2 * c2) : (n2 * c1 - n1 * c2) / (n2 * c1 + n1 * c2);
  return r * r;
}

TEST(QxbStepPhysics, FresnelReflectionAtAnIndexStep) {
  const struct {
    double n1, n2, theta_deg;
    int pol;  // 1: E in the plane of incidence (p), 2: normal to it (s)
  } cases[] = {{1, 1.5, 0, 1},  {1.5, 1, 0, 1},  {1, 3.5, 0, 1}, {1, 1.5, 45, 1},
               {1, 1.5, 45, 2}, {1.5, 1, 30, 1}, {1.5, 1, 30, 2}};
  for (const auto& c : cases) {
    const double th = c.theta_deg * PI / 180;
    auto r =
        runGaussian(twoLayers({c.n1, c.n2}, 1, 1, 80, 0.1, 0.05, c.pol), 8, c.n1 * std::sin(th));
    const double R = fresnelR(c.n1, c.n2, th, c.pol == 2);
    EXPECT_NEAR(r->s.step.CUM_R, R, 1e-3)
        << c.n1 << " -> " << c.n2 << " at " << c.theta_deg << " pol " << c.pol;
    EXPECT_NEAR(r->s.step.PWR_T + r->s.step.CUM_R, 1.0, 1e-9);
  }
}

TEST(QxbStepPhysics, TotalInternalReflection) {
  const double th = 60 * PI / 180;
  for (int pol : {1, 2}) {
    auto r = runGaussian(twoLayers({1.5, 1.0}, 1, 1, 80, 0.1, 0.05, pol), 8, 1.5 * std::sin(th));
    EXPECT_GT(r->s.step.CUM_R, 0.999) << pol;
    EXPECT_LT(r->s.step.PWR_T, 1e-3) << pol;
    EXPECT_NEAR(r->s.step.PWR_T + r->s.step.CUM_R, 1.0, 1e-9);
  }
}

TEST(QxbStepPhysics, AbsorbingMediumAttenuatesExponentially) {
  const double k = 1e-3, n = 1.5;
  auto r = runGaussian(twoLayers({n, n, k}, 10, 10, 80, 0.1, 0.5, 1), 8, 0);
  const qxb::QxbState& s = r->s;
  double z = 0;
  for (int q = 0; q <= s.steps.NZSTEP; ++q) {
    z += s.steps.STEP_DZ(q);
    const double expect = std::exp(-4 * PI * k * z / s.run.LAMBDA);
    EXPECT_NEAR(stepPower(s, q) / expect, 1.0, 1e-4) << q;
  }
  // Transmitted, reflected and absorbed power add up to the incident power.
  EXPECT_NEAR(s.step.PWR_T + s.step.CUM_R + s.step.CUM_A, 1.0, 1e-9);
}

TEST(QxbStepPhysics, AbsorbingUniformSlotReflectsItsFresnelShareEveryStep) {
  // Between n and n + ik the normal-incidence reflectance is
  // k^2 / (4 n^2 + k^2): each step of the slot returns that share.
  for (double k : {1e-3, 1e-2}) {
    const double n = 1.5;
    auto r = runGaussian(twoLayers({n, n, k}, 2, 2, 80, 0.1, 0.5, 1), 8, 0);
    const qxb::QxbState& s = r->s;
    const int NZ = s.steps.NZSTEP;
    const double share = s.step.PWR_R / stepPower(s, NZ - 1);
    EXPECT_NEAR(share / (k * k / (4 * n * n + k * k)), 1.0, 1e-3) << k;
  }
}

TEST(QxbStepPhysics, LosslessSlabBalancesEveryPass) {
  HeaderValues h;
  h.npass = 3;
  h.theta = 10;
  h.edge_x = 0.1;
  const std::string in =
      inputText(h, material(1.5), "", "", layer(0, 0, 0.5) + layer(1, 0, 0.5) + layer(0, 0, 0.5));
  qxbtest::QxbRun r(in);
  r.upTo("passes");
  const auto lines = qxtest::readLines(r.dir.file("qxb.out"));
  // Pass rows: the first pass returns all of the incident power, every
  // later pass all the power the pass before reflected into it.
  std::vector<std::string> rows;
  for (const auto& l : lines)
    if (l.rfind(std::string(48, ' '), 0) == 0) rows.push_back(l);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].substr(87, 10), "  1.000000") << rows[0];
  for (std::size_t p = 0; p < rows.size(); ++p) {
    EXPECT_EQ(rows[p].substr(67, 10), "  0.000000") << rows[p];  // Absorbed
    if (p > 0) EXPECT_EQ(rows[p].substr(87, 10), rows[p - 1].substr(57, 10)) << rows[p];
  }
  EXPECT_EQ(r.s.step.CUM_A, 0.0);
}

}  // namespace
