// Incident beam (MEN) and incident spectrum (CUT): unit power, the edge
// intensity, the cut of directions that do not propagate in the top
// medium, the tilt, the thread-count identity and the run header.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

#include "beam_kernels.h"
#include "phases.h"
#include "qxb_testing.h"
#include "field_pairs.h"

namespace {

using qxbtest::HeaderValues;
using qxbtest::inputText;
using qxbtest::layer;
using qxbtest::material;
using qxbtest::QxbRun;

const double PI = 3.141592653589793;

std::string input(const HeaderValues& h, double n_top = 1.0) {
  return inputText(h, material(n_top) + material(1.5), "", "", layer(1, 0, 0.5) + layer(2, 0, 0.5));
}

// |spectrum|^2 of FPROP by a bracketed forward transform (unit-scaled), and
// the direction-sine steps of the samples.
struct Spectrum {
  qx::FArray<double, 2> re, im;
  double da = 0, db = 0;
};
Spectrum spectrumOf(qxb::QxbState& s) {
  Spectrum sp;
  sp.re.allocate(s.grid.NX, s.grid.NY);
  sp.im.allocate(s.grid.NX, s.grid.NY);
  qxb::EXCG(s.fields.FPROP_RE, s.fields.FPROP_IM, s.fields.FFTWORK);
  s.fields.PLAN_FWD.shifted(s.fields.FFTSAVE);
  qxb::unpackScaled(s.fields.FFTWORK, sp.re, sp.im);
  sp.da = s.run.LAMBDA / (s.grid.DX * s.grid.NX);
  sp.db = s.run.LAMBDA / (s.grid.DY * s.grid.NY);
  return sp;
}

TEST(QxbBeam, EdgeIntensityRatioOfTheProfile) {
  for (double edge : {0.0, 0.1, 0.5, 1.0}) {
    qxb::BeamShape b;
    b.WX = 4e-6;
    b.WY = 2e-6;
    b.EX = (2 / PI) * std::acos(std::sqrt(edge));
    b.EY = static_cast<float>(b.EX);
    const double a = qxb::beamAmplitude(b, 2e-6, 0);
    EXPECT_NEAR(a * a, edge, 1e-15) << edge;
    EXPECT_EQ(qxb::beamAmplitude(b, 0, 0), 1.0);
    EXPECT_EQ(qxb::beamAmplitude(b, 2.0001e-6, 0), 0.0);
    const double c = qxb::beamAmplitude(b, 0, 1e-6);
    EXPECT_NEAR(c * c, edge, 1e-7) << edge;  // EY held in single precision
  }
  qxb::BeamShape e;
  e.WX = e.WY = 2e-6;
  e.ellipse = true;
  EXPECT_EQ(qxb::beamAmplitude(e, 0.8e-6, 0.8e-6), 0.0);  // outside the inscribed circle
  e.ellipse = false;
  EXPECT_EQ(qxb::beamAmplitude(e, 0.8e-6, 0.8e-6), 1.0);
}

TEST(QxbBeam, UnitPowerAndNothingOutsideTheConeOfTheTopMedium) {
  for (double n_top : {1.0, 1.5}) {
    HeaderValues h;
    h.edge_x = 0.1;  // a step at the edge: power in every direction
    h.wx = 3;
    QxbRun r(input(h, n_top));
    r.upTo("incident_spectrum");
    qxb::QxbState& s = r.s;
    EXPECT_NEAR(qxb::pairPower(s.fields.FPROP_RE, s.fields.FPROP_IM), 1.0, 1e-12);
    // DX, DY hold the grid steps again.
    EXPECT_NEAR(s.grid.DX, s.grid.DX_UM * 1e-6, 1e-22);
    const Spectrum sp = spectrumOf(s);
    double inside = 0, outside = 0;
    for (int i = 1; i <= s.grid.NX; ++i) {
      const double a = (i - s.grid.IC) * sp.da;
      const double p = sp.re(i, 1) * sp.re(i, 1) + sp.im(i, 1) * sp.im(i, 1);
      (a * a <= n_top * n_top ? inside : outside) += p;
    }
    EXPECT_LT(outside, 1e-26) << n_top;
    EXPECT_NEAR(inside, 1.0, 1e-12);
    // Some power was cut: the profile before the cut had unit power too.
    EXPECT_LT(s.beam.PWR_T, 1.0);
    EXPECT_GT(s.beam.PWR_T, 0.9);
  }
}

TEST(QxbBeam, EdgeRatioSurvivesTheCutOfASmoothWideBeam) {
  // A wide beam on a fine grid loses almost nothing in the cut.
  HeaderValues h;
  h.range_x = 40;
  h.grid = 0.1;
  h.wx = 20.0;
  h.edge_x = 0.25;
  QxbRun r(input(h));
  r.upTo("incident_spectrum");
  const qxb::QxbState& s = r.s;
  // 2 um inside the beam edge (x = 10 um), clear of the ringing that the cut
  // leaves at the edge's step, the intensity follows the profile.
  const int i0 = s.grid.IC, ie = s.grid.IC + static_cast<int>(8 / s.grid.DX_UM);
  const double x = (ie - i0) * s.grid.DX;
  const double expect = std::pow(std::cos(PI * s.beam.EDGE_EXP_X * x / s.run.SRC_WX), 2);
  auto I = [&](int i) {
    return std::pow(s.fields.FPROP_RE(i, 1), 2) + std::pow(s.fields.FPROP_IM(i, 1), 2);
  };
  EXPECT_NEAR(I(ie) / I(i0), expect, 0.01 * expect);
  EXPECT_NEAR(s.beam.PK0, I(i0), 0.02 * I(i0));
}

TEST(QxbBeam, TiltedBeamPeaksAtMinusNSinTheta) {
  for (double theta : {-20.0, 15.0}) {
    for (double n_top : {1.0, 1.5}) {
      HeaderValues h;
      h.range_x = 20;
      h.grid = 0.05;
      h.wx = 10;
      h.theta = theta;
      QxbRun r(input(h, n_top));
      r.upTo("incident_spectrum");
      const Spectrum sp = spectrumOf(r.s);
      int best = 1;
      for (int i = 1; i <= r.s.grid.NX; ++i)
        if (std::hypot(sp.re(i, 1), sp.im(i, 1)) > std::hypot(sp.re(best, 1), sp.im(best, 1)))
          best = i;
      const double a = (best - r.s.grid.IC) * sp.da;
      EXPECT_NEAR(a, -n_top * std::sin(theta * PI / 180), sp.da) << theta << " " << n_top;
    }
  }
}

TEST(QxbBeam, ZShiftKeepsThePowerAndTheDirection) {
  HeaderValues h;
  h.range_x = 20;
  h.wx = 6;
  h.edge_x = 0.2;
  h.zshift = 2;
  QxbRun r(input(h));
  r.upTo("incident_spectrum");
  EXPECT_NEAR(qxb::pairPower(r.s.fields.FPROP_RE, r.s.fields.FPROP_IM), 1.0, 1e-12);
  // A shift changes phases only: the intensity spectrum stays that of the
  // unshifted beam.
  HeaderValues h0 = h;
  h0.zshift = 0;
  QxbRun r0(input(h0));
  r0.upTo("incident_spectrum");
  const Spectrum a = spectrumOf(r.s), b = spectrumOf(r0.s);
  for (int i = 1; i <= r.s.grid.NX; ++i)
    EXPECT_NEAR(std::hypot(a.re(i, 1), a.im(i, 1)), std::hypot(b.re(i, 1), b.im(i, 1)), 1e-9) << i;
  // and a nonzero shift does change the field.
  EXPECT_GT(std::fabs(r.s.fields.FPROP_IM(r.s.grid.IC, 1)), 1e-6);
}

TEST(QxbBeam, ThreeDimensionalBeamIsIndependentOfTheThreadCount) {
  HeaderValues h;
  h.range_x = h.range_y = 12.8;
  h.grid = 0.05;  // 256 x 256
  h.wx = h.wy = 6;
  h.edge_x = h.edge_y = 0.3;
  h.ellipse = 1;
  h.theta = 8;
  h.phi = 30;
  h.x0 = 0.5;
  std::vector<double> out[2];
  const int saved = omp_get_max_threads();
  for (int k = 0; k < 2; ++k) {
    omp_set_num_threads(k == 0 ? 1 : 4);
    QxbRun r(input(h));
    r.upTo("incident_spectrum");
    EXPECT_NEAR(qxb::pairPower(r.s.fields.FPROP_RE, r.s.fields.FPROP_IM), 1.0, 1e-12);
    out[k].assign(r.s.fields.FPROP_RE.data(),
                  r.s.fields.FPROP_RE.data() + r.s.fields.FPROP_RE.size());
    out[k].push_back(r.s.beam.PK0);
  }
  omp_set_num_threads(saved);
  EXPECT_TRUE(out[0] == out[1]);
}

TEST(QxbRunHeader, ByteForByteForAPointSource) {
  // A beam of width 0 is one cell: its spectrum is flat, the cut keeps the
  // K = 39 samples with |a| <= 1 (a step of 0.6328 / (256 * 12/255) um),
  // and the peak after the cut is K / N = 39/256.
  HeaderValues h;
  h.range_x = 10;
  h.margin = 1;
  h.wx = 0;
  h.dz = 0.05;
  QxbRun r(input(h));
  r.upTo("incident_spectrum");
  EXPECT_DOUBLE_EQ(r.s.beam.PK0, 39.0 / 256);
  const std::string head =
      "    Analyzed range(x/y/z)=  12.00/   0.00/   1.00(um)\n"
      "    Grid size (dx/dy/dz) = 0.0471/ 0.0471/ 0.0500(um), m= 8\n"
      "    Lamda= 0.633(um), Source-size=   0.00/   0.00(um), pk0= 1.5234E-01\n"
      "      Step Layer        z(um)  neff    pk/pk0 Transmitted Reflected  Absorbed Scattered     "
      "Total   Compens\n";
  const std::string rep = r.report();
  ASSERT_GE(rep.size(), head.size());
  EXPECT_EQ(rep.substr(rep.size() - head.size()), head);
  EXPECT_EQ(r.console.str().substr(r.console.str().size() - head.size()), head);
}

TEST(QxbRunHeader, YzRunPrintsTheStepOfThePresentAxis) {
  HeaderValues h;
  h.range_x = 0;
  h.range_y = 6.35;
  h.grid = 0.05;
  h.wy = 2;
  h.wx = 0;
  QxbRun r(input(h));
  r.upTo("incident_spectrum");
  const std::string rep = r.report();
  EXPECT_NE(rep.find("    Analyzed range(x/y/z)=   0.00/   6.35/   1.00(um)\n"
                     "    Grid size (dx/dy/dz) = 0.0500/ 0.0500/ 0.0500(um), m= 7\n"
                     "    Lamda= 0.633(um), Source-size=   0.00/   2.00(um), pk0="),
            std::string::npos)
      << rep;
}

}  // namespace
