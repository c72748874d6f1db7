// Sources: the plane source launches one wave (the field behind it stays
// small and falls with the grid step); the total-field box in vacuum
// leaves no scattered field; an oblique plane wave between Bloch walls
// keeps a uniform amplitude; incident-wave constants and time forms.
#include "qxf_loop_testing.h"

#include <cmath>

#include "constants.h"

using namespace qxftest;
using qxf::cplx;

namespace {

// Amplitudes of a continuous wave from the source plane in a uniform
// medium with closed walls, taken while only the launched wave and what
// leaks backwards are on the grid: at `d` um ahead of the plane and `d`
// behind it.  KDR 0: z-normal plane, x periodic; KDR 1: x-normal plane
// between the z walls, Ez polarised.
struct Leak {
  double ahead = 0, behind = 0;
};
Leak planeLeak(int kdr, double cells_per_lambda, double n_medium, bool from_below = false) {
  const double lam = 0.6;
  const double d = 0.5, before = 1.0, after = 5.0;  // um
  Header h;
  h.NPML = 0;
  h.LAMBDA = lam;
  h.DX = h.DZ = lam / n_medium / cells_per_lambda;
  h.PULSE = 3 * lam;  // a ramp of three periods
  h.SRC_A1 = h.SRC_A2 = 1;
  if (from_below) h.THETA = 180;  // a z-normal plane then launches towards -z
  std::vector<std::string> layers;
  if (kdr == 0) {
    h.BCX = '1';
    h.WDX = 4 * h.DX;
    h.SRC_WX = 10 * h.WDX;
    layers = {layer(1, before + after)};
  } else {
    h.KDR = 1;
    h.BCX = '0';
    h.WDX = before + after;
    h.SRC_WX = 20;  // z extent: the whole column
    layers = {layer(1, 4 * h.DZ)};
  }
  LoopRun r(qxfDat(h, {material("", n_medium)}, {}, layers));
  const double D = h.DX * 1e-6;
  r.prepare([&](qxf::QxfState& s) {
    if (kdr == 0)  // the long side ahead of the plane
      s.set.KSRC = static_cast<int>(std::lround((from_below ? after : before) * 1e-6 / D));
    else
      s.set.ISRC = static_cast<int>(std::lround(before * 1e-6 / D));
  });
  qxf::QxfState& s = r.s;
  const int src = kdr == 0 ? s.set.KSRC : s.set.ISRC;
  const int off = static_cast<int>(std::lround(d * 1e-6 / D));
  const double v = qx::qxf_const::C0 / n_medium;
  const double t_from = s.set.T0 + 1.5 * d * 1e-6 / v, t_to = (2 * after - d) * 0.9e-6 / v;
  Leak out;
  const int nsteps = static_cast<int>(t_to / s.set.DT);
  for (int n = 0; n < nsteps; ++n) {
    r.steps(1);
    if (s.step.TNOW < t_from) continue;
    const qxf::Fields& f = s.fields;
    double a, b;
    if (kdr == 0) {
      a = std::abs(f.value(0, 1, 1, src + off));
      b = std::abs(f.value(0, 1, 1, src - off));
    } else {
      const int k = s.grid.NZ / 2;
      a = std::abs(f.value(2, src + off, 1, k));
      b = std::abs(f.value(2, src - off, 1, k));
    }
    if (from_below) std::swap(a, b);
    out.ahead = std::max(out.ahead, a);
    out.behind = std::max(out.behind, b);
  }
  return out;
}

TEST(QxfSources, PlaneSourceLaunchesOneWaveWhoseBackLobeFallsWithTheStep) {
  for (int kdr : {0, 1}) {
    const Leak a = planeLeak(kdr, 30, 1.0), b = planeLeak(kdr, 60, 1.0);
    ASSERT_GT(a.ahead, 0);
    EXPECT_LT(a.behind / a.ahead, 1e-2) << "KDR " << kdr;
    // At least second order in the step.
    EXPECT_GT((a.behind / a.ahead) / (b.behind / b.ahead), 3.5)
        << "KDR " << kdr << " " << a.behind / a.ahead << " " << b.behind / b.ahead;
  }
  // In glass as well, and for light sent upwards.
  const Leak g = planeLeak(0, 30, 1.5);
  EXPECT_LT(g.behind / g.ahead, 1e-2);
  const Leak u = planeLeak(0, 30, 1.0, true);
  ASSERT_GT(u.ahead, 0);
  EXPECT_LT(u.behind / u.ahead, 1e-2);
}

}  // namespace

namespace {

// Total-field box in vacuum, x periodic, normal incidence: the incident
// wave fills the box and the field outside stays below 1% of it at 30
// cells per wavelength for a box of a third of a wavelength; what leaks is
// the drift of the grid's wave from the analytic incident wave (grid
// dispersion), so it falls as dz^2 for a longer box.
double boxLeak(double box_um, double dz_um) {
  Header h;
  h.NPML = 0;
  h.BCX = '1';
  h.WDX = 0.2;
  h.DX = h.DZ = dz_um;
  h.TFSF = 1;
  h.TFSF_MZ = static_cast<int>(std::lround((1.0 - box_um) / 2 / dz_um));
  h.LAMBDA = 0.6;
  h.PULSE = 1.8;
  LoopRun r(qxfDat(h, {material("", 1.0)}, {}, {layer(1, 1.0)}));
  r.prepare();
  qxf::QxfState& s = r.s;
  const qxf::IncidentWave& w = s.step.inc;
  EXPECT_EQ(w.SBZ0, h.TFSF_MZ);
  double inside = 0, outside = 0;
  const int n = static_cast<int>(1.4e-6 / qx::qxf_const::C0 / s.set.DT + s.set.T0 / s.set.DT);
  for (int q = 0; q < n; ++q) {
    r.steps(1);
    for (int k = 0; k <= s.grid.NZ; ++k)
      for (int i = 0; i <= s.grid.NX; ++i) {
        const double e =
            std::abs(s.fields.value(0, i, 1, k)) + std::abs(s.fields.value(2, i, 1, k));
        if (k > w.SBZ0 && k < w.SBZ1) inside = std::max(inside, e);
        if (k < w.SBZ0 - 1 || k > w.SBZ1 + 1) outside = std::max(outside, e);
      }
  }
  EXPECT_GT(inside, 0);
  return outside / inside;
}

TEST(QxfSources, TotalFieldBoxInVacuumLeavesNoScatteredField) {
  EXPECT_LT(boxLeak(0.2, 0.02), 1e-2);
  const double coarse = boxLeak(0.6, 0.02), fine = boxLeak(0.6, 0.01);
  EXPECT_GT(coarse / fine, 3.5) << coarse << " " << fine;
}

// An oblique plane wave between Bloch walls (a complex periodic phase):
// the complex source keeps its amplitude uniform across x.
TEST(QxfSources, ObliquePlaneWaveBetweenBlochWallsHasAUniformAmplitude) {
  Header h;
  h.NPML = 0;
  h.BCX = '1';
  h.WDX = 0.5;
  h.LAMBDA = 0.6;
  h.THETA = 25;
  h.PULSE = 1.8;
  h.SRC_WX = 5;
  h.SRC_A1 = 1;
  LoopRun r(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 3.0)}));
  r.prepare([](qxf::QxfState& s) { s.set.KSRC = 40; });
  qxf::QxfState& s = r.s;
  ASSERT_FALSE(s.step.REAL_FIELDS);
  ASSERT_NE(s.set.PHASEX.imag(), 0.0);
  // Lateral wave number of the incidence medium in the walls' phase.
  const double kx = 2 * qx::qxf_const::PI / 0.6e-6 * 1.5 * std::sin(25 * qx::qxf_const::DEG);
  EXPECT_NEAR(std::fabs(std::arg(s.set.PHASEX)),
              std::fabs(std::remainder(kx * (s.grid.NX - 1) * s.grid.DX, 2 * qx::qxf_const::PI)),
              1e-6);
  const int k = 40 + 50;
  std::vector<double> amp(static_cast<std::size_t>(s.grid.NX), 0.0);  // Ex of i = 0..NX-1
  const int n = static_cast<int>((s.set.T0 + 2.5e-6 * 1.5 / qx::qxf_const::C0) / s.set.DT);
  for (int q = 0; q < n; ++q) {
    r.steps(1);
    if (s.step.TNOW < s.set.T0 + 2e-6 * 1.5 / qx::qxf_const::C0) continue;
    for (int i = 0; i < s.grid.NX; ++i)
      amp[static_cast<std::size_t>(i)] =
          std::max(amp[static_cast<std::size_t>(i)], std::abs(s.fields.value(0, i, 1, k).real()));
  }
  const double mx = *std::max_element(amp.begin(), amp.end()),
               mn = *std::min_element(amp.begin(), amp.end());
  ASSERT_GT(mx, 0);
  EXPECT_LT((mx - mn) / mx, 1e-2) << mn << " " << mx;
}

}  // namespace
