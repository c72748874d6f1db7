// Open boundaries of the whole time loop: pulses leave the grid through the
// absorbing blocks (normal and oblique incidence, six blocks of a 3-D run),
// dispersive media through the blocks stay stable, the results do not
// depend on the thread count, and continuous waves on slabs and
// half-spaces reflect and transmit what the planar references give.
//
// R and T of a continuous wave come from the complex amplitude of Ex at a
// field probe (a discrete Fourier sum over whole periods once the field is
// steady) in the run with the structure and in the same run with the
// structure replaced by vacuum: that run gives the incident wave, and its
// field behind the source plane (the source's own small back lobe) is
// subtracted from the reflected field.
#include "qxf_loop_testing.h"

#include <omp.h>

#include <cmath>
#include <complex>
#include <memory>

#include "constants.h"
#include "loop_hooks.h"
#include "dispersion.h"
#include "ref_planar.h"

using namespace qxftest;
using qx::qxf_const::C0;
using qx::qxf_const::PI;
using qxf::cplx;

namespace {

// ---- Continuous waves on planar stacks (x-z, periodic x, absorbing z) -----------

struct Stack {
  std::vector<std::string> mats;               // material 1 is the vacuum above
  std::vector<std::pair<int, double>> layers;  // (material, thickness um) below the first
  double lambda = 0.6;                         // um
  double dz = 0.01;                            // um
  double n_max = 1;                            // slowest medium, for the settling time
  int npml = 16;                               // absorbing cells
};

struct Amplitudes {
  cplx behind, ahead, bottom;  // KSRC - 2, KSRC + 2, RZ1 - 3
};

// Complex amplitudes of Ex at the three probes of a continuous wave.
Amplitudes cwAmplitudes(const Stack& st, bool vacuum) {
  Header h;
  h.NPML = st.npml;
  h.BCX = '1';
  h.LAMBDA = st.lambda;
  h.DX = h.DZ = st.dz;
  h.WDX = 4 * st.dz;
  h.SRC_WX = 100;
  h.SRC_A1 = 1;
  h.PULSE = 3 * st.lambda;  // a ramp of three periods
  std::vector<std::string> mats = st.mats;
  std::vector<std::string> layers = {layer(1, 0.3)};
  double length = 0.3;
  for (const auto& l : st.layers) {
    layers.push_back(layer(vacuum ? 1 : l.first, l.second));
    length += l.second;
  }
  LoopRun r(qxfDat(h, mats, {}, layers));
  r.prepare();
  qxf::QxfState& s = r.s;
  const int K = s.set.KSRC, kb = s.grid.RZ1 - 3;
  EXPECT_GT(K - 2, s.grid.RZ0);
  const int per = s.set.NPER;
  EXPECT_GT(per, 10);
  // Settle: the ramp, then a few passes through the stack at its slowest speed.
  const double settle = s.set.T0 + 8 * length * 1e-6 * st.n_max / C0;
  const int n0 = static_cast<int>(std::ceil(settle / s.set.DT / per)) * per;
  r.steps(n0);
  Amplitudes a;
  const int window = 4 * per;
  for (int n = 1; n <= window; ++n) {
    r.steps(1);
    const cplx w = std::exp(cplx(0, 2 * PI * n / per)) * (2.0 / window);
    a.behind += w * s.fields.value(0, 1, 1, K - 2);
    a.ahead += w * s.fields.value(0, 1, 1, K + 2);
    a.bottom += w * s.fields.value(0, 1, 1, kb);
  }
  return a;
}

struct RT {
  double R = 0, T = 0;
};
// R into the vacuum above, T into the last medium (index n_out, real).
RT measureRT(const Stack& st, double n_out) {
  const Amplitudes inc = cwAmplitudes(st, true), got = cwAmplitudes(st, false);
  const double I = std::norm(inc.ahead);
  RT out;
  out.R = std::norm(got.behind - inc.behind) / I;
  out.T = n_out * std::norm(got.bottom) / I;
  return out;
}

// Index n - ik of a built-in model at the wavelength.
cplx builtinIndex(int model, double lambda_um) {
  return std::sqrt(qxf::builtinPermittivity(model, 2 * PI * C0 / (lambda_um * 1e-6)));
}

TEST(QxfOpen, GlassAndFusedSilicaSlabsTransmitAndReflectTheAiryValues) {
  struct Case {
    const char* name;
    double n;  // plain glass index, 0 for the built-in model
    double d_um;
  };
  const double lam = 0.6;
  for (const Case& c : {Case{"", 1.5, 0.3}, Case{"", 1.5, 0.2}, Case{"-SiO2", 0, 0.3}}) {
    const cplx n1 = c.n > 0 ? cplx(c.n, 0) : builtinIndex(1, lam);
    Stack st;
    st.mats = {material("", 1.0), material(c.name, c.n > 0 ? c.n : 1.0)};
    st.layers = {{2, c.d_um}, {1, 0.3}};
    st.lambda = lam;
    st.dz = lam / n1.real() / 40;  // 40 cells per wavelength in the slab
    st.dz = std::floor(st.dz * 1e5) / 1e5;
    st.n_max = n1.real();
    const ref::RTA a = ref::airySlab(1.0, n1, c.d_um, 1.0, lam, 0, ref::Pol::TE);
    const RT m = measureRT(st, 1.0);
    RecordProperty(std::string("R_") + (c.n > 0 ? "glass" : "SiO2"), std::to_string(m.R));
    EXPECT_NEAR(m.R, a.R, 0.01) << c.name << " " << c.d_um << " Airy " << a.R;
    EXPECT_NEAR(m.T, a.T, 0.01) << c.name << " " << c.d_um << " Airy " << a.T;
    EXPECT_NEAR(m.R + m.T, 1.0, 0.01) << c.name;
  }
}

// Reflectance of a half-space of index nk below the vacuum against Fresnel;
// the half-space runs on through the bottom block.
double halfSpaceR(const std::string& name, cplx nk, double dz, double thick_um, double lam,
                  int npml = 16) {
  Stack st;
  st.npml = npml;
  st.mats = {material("", 1.0),
             material(name, name.empty() ? nk.real() : 1.0, name.empty() ? -nk.imag() : 0.0)};
  st.layers = {{2, thick_um}};
  st.lambda = lam;
  st.dz = dz;
  st.n_max = std::max(1.0, nk.real());
  return measureRT(st, 1.0).R;
}

double fresnel(cplx nk) {
  ref::PlanarCase c;
  c.n_top = 1.0;
  c.n_bot = nk;
  return ref::planarRTA(c).R;
}

TEST(QxfOpen, LossyHalfSpaceReflectsTheFresnelValue) {
  const cplx nk(2.0, -0.5);
  const double lam = 0.6, Rf = fresnel(nk);
  const double R = halfSpaceR("", nk, 0.005, 0.5, lam);
  RecordProperty("R", std::to_string(R));
  EXPECT_NEAR(R / Rf, 1.0, 0.01) << R << " Fresnel " << Rf;
}

// A gold mirror reflects the Fresnel value of its (n, k) and comes closer
// to it as the grid is refined (a magnetic loss in the metal would move it
// away).  The gold is thick enough that nothing returns from the block.
TEST(QxfOpen, MetalMirrorsReflectTheFresnelValueAndConvergeWithTheGridSlow) {
  const double lam = 0.6328;
  const cplx au = builtinIndex(4, lam);
  const double Rf = fresnel(au);
  double err[3];
  const double steps[3] = {0.002, 0.001, 0.0005};
  for (int q = 0; q < 3; ++q) {
    const double R = halfSpaceR("-Au", au, steps[q], 0.2, lam);
    err[q] = std::fabs(R / Rf - 1);
    RecordProperty("R_Au_" + std::to_string(q), std::to_string(R));
    EXPECT_LT(err[q], 0.01) << "dz " << steps[q] << " R " << R << " Fresnel " << Rf;
  }
  EXPECT_LT(err[2], err[0]) << err[0] << " " << err[1] << " " << err[2];
}

// A 20 nm silver film on silver, the silver running on through the bottom
// block, reflects what the half-space does.  In the block the metal must
// keep its whole permittivity eps(w), about -16, Drude term included: the
// block grades a metal with a free-carrier term in displacement form
// (pml_profile.cpp).  The field in the metal is evanescent, and no
// absorbing layer of this kind damps an evanescent field (its graded
// conductivity turns the decay into a phase); only the metal's own decay
// over the block's depth keeps the field from the end of the grid.  So
// the reflection converges to Fresnel as the block gets deeper: within 1%
// with 16 cells (32 nm, the field's decay length is 25 nm), within 0.2%
// with 32.
TEST(QxfOpen, SilverSubstrateRunsOnThroughTheBottomBlockWithoutReflection) {
  const double lam = 0.6328;
  const cplx ag = builtinIndex(2, lam);
  const double Rfa = fresnel(ag);
  const double R16 = halfSpaceR("-Ag", ag, 0.002, 0.02, lam, 16);
  const double R32 = halfSpaceR("-Ag", ag, 0.002, 0.02, lam, 32);
  RecordProperty("R_Ag_16", std::to_string(R16));
  RecordProperty("R_Ag_32", std::to_string(R32));
  EXPECT_NEAR(R16 / Rfa, 1.0, 0.01) << R16 << " Fresnel " << Rfa;
  EXPECT_NEAR(R32 / Rfa, 1.0, 0.002) << R32 << " Fresnel " << Rfa;
  EXPECT_LT(std::fabs(R32 / Rfa - 1), std::fabs(R16 / Rfa - 1));
}

// A plane wave launched at normal incidence inside a medium that fills the
// grid crosses the x blocks as if they were not there: the source plane
// runs on into them through the block source corrections, and a laterally
// uniform wave has no x difference for the x grading to act on.  Ex two
// cells beneath the source, deep in an x block and on the region's axis,
// agree to 1e-6 of the field (vacuum, a material of resonant poles, a
// metal graded in displacement form; the block sums the pole states of a
// material of resonant poles in single precision).
TEST(QxfOpen, PlaneSourceRunsOnIntoTheSideBlocksInEveryKindOfMedium) {
  for (const char* name : {"", "-SiO2", "-Ag"}) {
    Header h;
    h.NPML = 8;
    h.LAMBDA = 0.6;
    h.DX = h.DZ = 0.01;
    h.WDX = 0.2;
    h.SRC_WX = 100;
    h.SRC_A1 = 1;
    h.PULSE = 1.2;
    LoopRun r(qxfDat(h, {material(name, 1.0)}, {}, {layer(1, 0.2), layer(1, 0.2)}));
    r.prepare();
    qxf::QxfState& s = r.s;
    ASSERT_EQ(s.set.BCX, '0');
    const int k = s.set.KSRC + 2, ic = (s.grid.RX0 + s.grid.RX1) / 2, ib = s.grid.RX0 / 2;
    double diff = 0, peak = 0;
    for (int n = 1; n <= 600; ++n) {
      r.steps(1);
      const cplx a = s.fields.value(0, ic, 1, k), b = s.fields.value(0, ib, 1, k);
      peak = std::max(peak, std::abs(a));
      diff = std::max(diff, std::abs(a - b));
    }
    EXPECT_GT(peak, 1e-3) << name;
    EXPECT_LT(diff, 1e-6 * peak) << name << " " << diff << " " << peak;
  }
}

// The same in a complex run: a 3-D wave oblique along the Bloch-periodic x,
// uniform along y, crosses the y blocks, and its imaginary part follows the
// interior there as closely as its real part does, since the source
// corrections in the blocks carry the complex incident field of such a
// run (with the real parts alone the imaginary part in the blocks missed
// its source: a difference of 0.8 of the peak).  Both parts differ from
// the interior by 0.4% of the peak, a smooth change across the whole
// width: the end of the grid beyond each y block holds the tangential Ex
// at zero, and a wave uniform along y runs along the blocks, not into
// them, so they cannot take that disturbance away (at normal incidence
// the real field shows the same).
TEST(QxfOpen, ComplexPlaneSourceRunsOnIntoTheYBlocks) {
  Header h;
  h.NPML = 8;
  h.BCX = '1';
  h.LAMBDA = 0.6;
  h.DX = h.DZ = 0.02;
  h.WDX = 0.1;
  h.WDY = 0.2;
  h.SRC_WX = h.SRC_WY = 100;
  h.SRC_A1 = h.SRC_A2 = 1;
  h.PULSE = 1.2;
  h.THETA = 25;
  LoopRun r(qxfDat(h, {material("", 1.0)}, {}, {layer(1, 0.2), layer(1, 0.2)}));
  r.prepare();
  qxf::QxfState& s = r.s;
  ASSERT_EQ(s.grid.model(), qxf::Model::D3);
  ASSERT_FALSE(s.step.REAL_FIELDS);
  ASSERT_EQ(s.set.BCY, '0');
  const int k = s.set.KSRC + 2, i = s.grid.NX / 2;
  const int jc = (s.grid.RY0 + s.grid.RY1) / 2, jb = s.grid.RY0 / 2;
  double peak = 0, imag = 0, dre = 0, dim = 0;
  for (int n = 1; n <= 300; ++n) {
    r.steps(1);
    const cplx a = s.fields.value(0, i, jc, k), b = s.fields.value(0, i, jb, k);
    peak = std::max(peak, std::abs(a));
    imag = std::max(imag, std::fabs(a.imag()));
    dre = std::max(dre, std::fabs((a - b).real()));
    dim = std::max(dim, std::fabs((a - b).imag()));
  }
  EXPECT_GT(imag, 0.1 * peak);
  EXPECT_LT(dim, 1.5 * dre + 1e-9 * peak) << dim << " " << dre;
  EXPECT_LT(dim, 0.01 * peak) << dim << " " << peak;
}

// ---- Pulses through the blocks ------------------------------------------------

// Ex, Ey, Ez at the probe node per step, an x-z run, periodic x at the
// angle theta, a pulse with a carrier from the plane source in vacuum of
// `below` um beneath it.
std::vector<cplx> obliquePulse(double theta, double below, int probe_from_source, int steps,
                               double pulse) {
  Header h;
  h.NPML = 16;
  h.BCX = '1';
  h.LAMBDA = 0.6;
  h.DX = h.DZ = 0.02;
  h.WDX = 4 * h.DX;
  h.SRC_WX = 100;
  h.SRC_A1 = 1;
  h.WAVE_KIND = 5;
  h.PULSE = pulse;
  h.THETA = theta;
  LoopRun r(qxfDat(h, {material("", 1.0)}, {}, {layer(1, 0.3), layer(1, below)}));
  r.prepare();
  qxf::QxfState& s = r.s;
  const int k = s.set.KSRC + probe_from_source;
  std::vector<cplx> out;
  for (int n = 0; n < steps; ++n) {
    r.steps(1);
    for (int c = 0; c < 3; ++c) out.push_back(s.fields.value(c, 1, 1, k));
  }
  return out;
}

// Largest difference of the run under test from the reference over the
// peak of the reference, in dB.  The probe lies 1 um beneath the source;
// the bottom block 1.4 um beneath it in the run under test and ref_below um
// in the reference, so that within the window only the first has a
// reflection.
//
// The Bloch phase of the periodic x fixes kx = k0 sin(theta) at the
// carrier, so a spectral part at the frequency w travels at
// asin(sin(theta) w0 / w): the parts of the pulse below the carrier run
// steeper, and those near w0 sin(theta) graze the block, where no
// absorbing layer absorbs.  The envelope's width is a quarter of PULSE, so
// at 60 degrees the pulse must be long enough that its spectrum has no
// weight left near the grazing frequency 0.87 w0.
double obliqueReflectionDb(double theta, double pulse, int steps, double ref_below) {
  const auto got = obliquePulse(theta, 1.4, 50, steps, pulse),
             ref = obliquePulse(theta, ref_below, 50, steps, pulse);
  double diff = 0, peak = 0;
  for (std::size_t q = 0; q < got.size(); ++q) {
    diff = std::max(diff, std::abs(got[q] - ref[q]));
    peak = std::max(peak, std::abs(ref[q]));
  }
  EXPECT_GT(peak, 0.1) << theta;
  return 20 * std::log10(diff / peak);
}

TEST(QxfOpen, PulseLeavesThroughTheZBlocksBelowMinus40dBAtZeroAndThirtyDegrees) {
  for (double theta : {0.0, 30.0}) {
    const double db = obliqueReflectionDb(theta, 3.0, 2200, 9.0);
    RecordProperty("reflection_db_" + std::to_string(static_cast<int>(theta)), std::to_string(db));
    EXPECT_LT(db, -40.0) << "theta " << theta;
  }
}

// At 60 degrees a pulse of 3 um (envelope 0.75 um, 1.25 periods) holds
// about -2 dB of its spectral peak at the grazing frequency and measures
// -40.1 dB over 2200 steps, -34 dB once the slow grazing parts reach the
// probe in a longer window; a pulse of 12 um (envelope 5 periods, the
// grazing part near -38 dB) measures -53 dB, 18 um -56 dB, on the way to
// the -60 dB the graded layer gives a plane wave at 60 degrees.
TEST(QxfOpen, PulseLeavesThroughTheZBlocksBelowMinus40dBAtSixtyDegrees) {
  const double db = obliqueReflectionDb(60.0, 12.0, 4500, 20.0);
  RecordProperty("reflection_db_60", std::to_string(db));
  EXPECT_LT(db, -40.0);
}

// A 3-D run with blocks on all six sides: a windowed plane source whose
// pulse reaches the x and y blocks; the largest field on the grid falls
// below 1e-6 of its peak and does not grow again.
std::string sixBlockRun(const std::string& substrate = "") {
  Header h;
  h.NPML = 8;
  h.WDX = h.WDY = 0.32;
  h.LAMBDA = 0.6;
  h.DX = h.DZ = 0.04;
  h.WAVE_KIND = 4;
  h.PULSE = 0.6;
  h.SRC_WX = h.SRC_WY = 0.24;
  h.SRC_A1 = h.SRC_A2 = 0.5;
  h.THETA = 20;
  h.PHI = 30;
  h.PSI = 45;
  std::vector<std::string> mats = {material("", 1.0)};
  std::vector<std::string> layers = {layer(1, 0.3), layer(1, 0.2)};
  if (!substrate.empty()) {
    mats.push_back(material(substrate, 1.0));
    layers.back() = layer(2, 0.2);
  }
  return qxfDat(h, mats, {}, layers);
}

struct Decay {
  double final_over_peak = 0, late_rise = 0;
};
Decay sixBlockDecay(int steps) {
  LoopRun r(sixBlockRun());
  r.prepare();
  qxf::QxfState& s = r.s;
  EXPECT_EQ(s.grid.model(), qxf::Model::D3);
  double peak = 0, last = 0, late_min = 1e300, late_rise = 0;
  for (int n = 1; n <= steps; ++n) {
    r.steps(1);
    last = std::max({maxAbs(s.fields, 0), maxAbs(s.fields, 1), maxAbs(s.fields, 2)});
    peak = std::max(peak, last);
    if (n > steps / 2) {
      late_min = std::min(late_min, last);
      late_rise = std::max(late_rise, last / late_min);
    }
  }
  EXPECT_GT(peak, 0.1);
  return {last / peak, late_rise};
}

TEST(QxfOpen, ThreeDimensionalPulseLeavesThroughSixBlocksWithoutLateGrowth) {
  const Decay d = sixBlockDecay(2500);
  RecordProperty("final_over_peak", std::to_string(d.final_over_peak));
  EXPECT_LT(d.final_over_peak, 1e-5);
  EXPECT_LT(d.late_rise, 10.0);
}

// The pulse of kind 4 is cut at four envelope widths either side of its
// centre, where it is still 1.3e-5 of its peak, so the sum of its samples
// over the steps is not zero: up to 1.3e-5 of the peak, depending on the
// sampling phase, which the oblique plane source varies across the plane.
// The windowed source therefore leaves a charge on its plane, and the
// static field of that charge (1.6e-6 of the peak, on the source plane,
// Ez of opposite signs either side of it) stays: no absorbing layer takes
// a static field away.  What must leave is the part that still changes:
// the field after 2500 steps differs from the field after 5000 by less
// than 1e-6 of the peak (4.2e-7).
TEST(QxfOpen, ThreeDimensionalPulseDecaysBelowAMillionthThroughSixBlocks) {
  LoopRun r(sixBlockRun());
  r.prepare();
  qxf::QxfState& s = r.s;
  auto snapshot = [&s] {
    std::vector<cplx> v;
    for (int c = 0; c < 3; ++c) {
      const std::vector<cplx> a = fieldValues(s.fields, c);
      v.insert(v.end(), a.begin(), a.end());
    }
    return v;
  };
  double peak = 0;
  std::vector<cplx> half;
  for (int n = 1; n <= 5000; ++n) {
    r.steps(1);
    peak = std::max({peak, maxAbs(s.fields, 0), maxAbs(s.fields, 1), maxAbs(s.fields, 2)});
    if (n == 2500) half = snapshot();
  }
  const std::vector<cplx> last = snapshot();
  ASSERT_EQ(half.size(), last.size());
  double change = 0, left = 0;
  for (std::size_t q = 0; q < last.size(); ++q) {
    change = std::max(change, std::abs(half[q] - last[q]));
    left = std::max(left, std::abs(last[q]));
  }
  EXPECT_GT(peak, 0.1);
  RecordProperty("change_over_peak", std::to_string(change / peak));
  RecordProperty("static_over_peak", std::to_string(left / peak));
  EXPECT_LT(change / peak, 1e-6);
  // The static field is that of the charge left by the cut pulse, below the
  // largest sum of its samples.
  EXPECT_LT(left / peak, 1.4e-5);
}

// The fields after a 3-D run with six blocks, source corrections in the x
// and y blocks and a dispersive substrate through the bottom block are the
// same bit for bit with one thread, with four, and with four whose paces
// are set before every step so that the planes are cut otherwise.
TEST(QxfOpen, BlockResultsDoNotDependOnTheThreadCount) {
  const std::string dat = sixBlockRun("-Ag");
  std::vector<cplx> out[3];
  for (int t = 0; t < 3; ++t) {
    omp_set_num_threads(t == 0 ? 1 : 4);
    LoopRun r(dat);
    r.prepare();
    if (t < 2) {
      r.steps(300);
    } else {
      for (int n = 0; n < 300; ++n) {
        const std::vector<double> pace = {n % 2 ? 0.5 : 2.0, 1.3, n % 3 ? 0.7 : 1.9, 1.0};
        r.s.step.paceE.setPace(pace);
        r.s.step.paceH.setPace({pace[3], pace[2], pace[1], pace[0]});
        r.steps(1);
      }
    }
    for (int c = 0; c < 6; ++c) {
      const std::vector<cplx> a = fieldValues(r.s.fields, c);
      out[t].insert(out[t].end(), a.begin(), a.end());
    }
    for (qxf::Face f : qxf::ALL_FACES) {
      auto& B = r.s.pml.block(f);
      for (const auto* a : {&B.ePartOf<double>(0, 0), &B.hPartOf<double>(2, 1)})
        out[t].insert(out[t].end(), a->data(), a->data() + a->size());
    }
  }
  omp_set_num_threads(4);
  ASSERT_EQ(out[0].size(), out[1].size());
  ASSERT_EQ(out[0].size(), out[2].size());
  double ref = 0;
  for (std::size_t q = 0; q < out[0].size(); ++q) {
    ASSERT_EQ(out[0][q], out[1][q]) << q;
    ASSERT_EQ(out[0][q], out[2][q]) << q;
    ref = std::max(ref, std::abs(out[0][q]));
  }
  EXPECT_GT(ref, 0);
}

// ---- The x blocks' rows inside the other passes ------------------------------

// Everything one E or H half step writes: the fields of that side, the
// split parts of that side of every block, and on the E side the pole
// states and displacements of the blocks and the interior's pole states.
std::vector<cplx> halfStepState(const qxf::QxfState& s, bool electric) {
  std::vector<cplx> out;
  for (int c = electric ? 0 : 3; c < (electric ? 3 : 6); ++c) {
    const std::vector<cplx> a = fieldValues(s.fields, c);
    out.insert(out.end(), a.begin(), a.end());
  }
  auto put = [&out](const auto& a) { out.insert(out.end(), a.data(), a.data() + a.size()); };
  for (qxf::Face f : qxf::ALL_FACES) {
    auto& B = const_cast<qxf::PmlBlock&>(s.pml.PMLB[static_cast<std::size_t>(int(f) - 1)]);
    for (int c = 0; c < 3; ++c)
      for (int p = 0; p < 2; ++p) {
        put(electric ? B.ePart(c, p) : B.hPart(c, p));
        put(electric ? B.ePartOf<double>(c, p) : B.hPartOf<double>(c, p));
      }
  }
  if (electric) {
    for (const auto& a : s.pml.PMLPSI) put(a);
    for (const auto& a : s.pml.PMLEOLD) put(a);
    for (const auto& a : s.pml.PMLD) put(a);
    for (const auto* a : {&s.media.PSI_EX, &s.media.PSI_EY, &s.media.PSI_EZ}) put(*a);
    for (const auto* a : {&s.media.EOLD_EX, &s.media.EOLD_EY, &s.media.EOLD_EZ}) put(*a);
  }
  return out;
}

// How one half step updates the x blocks: on their own after the interior
// (Own); their rows inside the interior sweep and the y and z blocks, the
// rest last (Passes); inside the interior sweep, the rest right after it
// (Sweep); inside the one pass over the z planes that does each plane's
// interior rows and then its rows of the y and z blocks and the x rows
// left (Planes, the time loop's way).
enum class XWay { Own, Passes, Sweep, Planes };

// One half step of the interior and the blocks in face order.
void halfStep(qxf::QxfState& s, bool electric, XWay way) {
  using qxf::Face;
  const bool yBlocks = s.grid.model() != qxf::Model::XZ && s.set.BCY == '0';
  std::unique_ptr<qxf::XBlockRows> xr;
  if (way != XWay::Own) xr = electric ? qxf::EPML_XROWS(s) : qxf::HPML_XROWS(s);
  ASSERT_EQ(way != XWay::Own, xr != nullptr);
  const qxf::SweepRows* passes = way == XWay::Passes ? xr.get() : nullptr;
  if (way == XWay::Planes) {
    const auto planes = electric ? qxf::EPML_PLANES(s, xr.get()) : qxf::HPML_PLANES(s, xr.get());
    ASSERT_NE(planes, nullptr);
    if (electric)
      qxf::E_CAL(s.grid, s.step, s.media, s.fields, xr.get(), planes.get());
    else
      qxf::H_CAL(s.grid, s.step, s.media, s.fields, xr.get(), planes.get());
    return;
  }
  auto block = [&](Face f, const qxf::SweepRows* rows) {
    if (electric)
      qxf::EPML(s, f, rows);
    else
      qxf::HPML(s, f, rows);
  };
  if (electric)
    qxf::E_CAL(s.grid, s.step, s.media, s.fields, xr.get());
  else
    qxf::H_CAL(s.grid, s.step, s.media, s.fields, xr.get());
  if (!xr) {
    block(Face::MinusX, nullptr);
    block(Face::PlusX, nullptr);
  }
  if (way == XWay::Sweep) xr->rest();
  if (yBlocks) {
    block(Face::MinusY, passes);
    block(Face::PlusY, passes);
  }
  block(Face::MinusZ, passes);
  block(Face::PlusZ, passes);
  if (way == XWay::Passes) xr->rest();
}

// The rows of the x blocks done inside the interior sweep and the y and z
// blocks, inside the sweep with the rest after it, or inside the one pass
// over the z planes with the y and z blocks (the time loop's way), give
// every field, split part and pole state bit for bit what the x blocks
// updated on their own give: a 3-D run with six blocks and one with
// Bloch-periodic y (complex fields, no y blocks), each over a material of
// resonant poles and a metal graded in displacement form under vacuum,
// and an x-z run; the dispersive cells of the interior on the layer the x
// blocks overwrite included.
TEST(QxfOpen, XBlockRowsInsideTheOtherPassesGiveTheBlocksOwnUpdate) {
  struct Case {
    const char* name;
    std::string dat;
    bool complex;
  };
  std::vector<Case> cases;
  for (const char* sub : {"-SiO2", "-Ag"}) {
    cases.push_back({sub, sixBlockRun(sub), false});
    Header h;
    h.NPML = 6;
    h.BCY = '1';
    h.WDX = h.WDY = 0.32;
    h.DX = h.DZ = 0.04;
    h.WAVE_KIND = 4;
    h.PULSE = 0.6;
    h.SRC_WX = h.SRC_WY = 0.24;
    h.SRC_A1 = h.SRC_A2 = 0.5;
    h.THETA = 25;
    h.PHI = 90;
    std::vector<std::string> mats = {material("", 1.0)};
    std::vector<std::string> layers = {layer(1, 0.3), layer(1, 0.2)};
    if (*sub) {
      mats.push_back(material(sub, 1.0));
      layers.back() = layer(2, 0.2);
    }
    cases.push_back({sub, qxfDat(h, mats, {}, layers), true});
  }
  {
    Header h;
    h.NPML = 8;
    h.DX = h.DZ = 0.01;
    h.WDX = 0.2;
    h.SRC_WX = 0.1;
    h.SRC_A1 = 0.5;
    h.PULSE = 1.2;
    cases.push_back(
        {"x-z -Ag",
         qxfDat(h, {material("", 1.0), material("-Ag", 1.0)}, {}, {layer(1, 0.2), layer(2, 0.2)}),
         false});
  }
  for (const Case& c : cases) {
    const std::string what = std::string(c.name) + (c.complex ? " complex" : "");
    LoopRun own(c.dat), passes(c.dat), sweep(c.dat), planes(c.dat);
    for (LoopRun* r : {&own, &passes, &sweep, &planes}) {
      r->prepare();
      r->steps(120);
    }
    ASSERT_EQ(own.s.step.REAL_FIELDS, !c.complex) << what;
    for (bool electric : {true, false}) {
      halfStep(own.s, electric, XWay::Own);
      halfStep(passes.s, electric, XWay::Passes);
      halfStep(sweep.s, electric, XWay::Sweep);
      halfStep(planes.s, electric, XWay::Planes);
      const std::vector<cplx> va = halfStepState(own.s, electric);
      double peak = 0;
      for (const cplx& v : va) peak = std::max(peak, std::abs(v));
      EXPECT_GT(peak, 0) << what;
      for (LoopRun* r : {&passes, &sweep, &planes}) {
        const std::vector<cplx> vb = halfStepState(r->s, electric);
        ASSERT_EQ(va.size(), vb.size()) << what;
        const char* way = r == &sweep    ? ", rows in the sweep"
                          : r == &planes ? ", one pass over the planes"
                                         : ", rows in the passes";
        for (std::size_t q = 0; q < va.size(); ++q)
          ASSERT_EQ(va[q], vb[q]) << what << way << (electric ? " E" : " H") << " element " << q;
      }
    }
  }
}

// A continuous wave on a dispersive substrate that runs through the bottom
// block stays bounded for 5 x 10^4 steps: the largest field of the last
// thousand steps is that of the steady state reached early.
TEST(QxfOpen, DispersiveSubstratesThroughTheBlocksStayStableSlow) {
  for (const char* name : {"-SiO2", "-Ag", "-Al"}) {
    Header h;
    h.NPML = 16;
    h.BCX = '1';
    h.LAMBDA = 0.6;
    h.DX = h.DZ = 0.005;
    h.WDX = 4 * h.DX;
    h.SRC_WX = 100;
    h.SRC_A1 = 1;
    h.PULSE = 1.8;
    LoopRun r(
        qxfDat(h, {material("", 1.0), material(name, 1.0)}, {}, {layer(1, 0.2), layer(2, 0.1)}));
    r.prepare();
    qxf::QxfState& s = r.s;
    double early = 0, late = 0;
    for (int n = 1; n <= 50000; ++n) {
      r.steps(1);
      if (n % 10 != 0 && n < 49000) continue;
      const double m = std::max(maxAbs(s.fields, 0), maxAbs(s.fields, 2));
      if (n > 5000 && n <= 10000) early = std::max(early, m);
      if (n > 49000) late = std::max(late, m);
    }
    ASSERT_GT(early, 0.1) << name;
    EXPECT_TRUE(std::isfinite(late)) << name;
    EXPECT_LT(late, 1.01 * early) << name << " " << early << " " << late;
  }
}

}  // namespace
