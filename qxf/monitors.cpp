// OUT_DTC(J), the last work of time step J (TNOW = (J - 1/2) DT):
//   1. on an output step (J a multiple of NOUT, the quotient formed in
//      single precision; every step of a pulse; every step J > NSTEP -
//      2 NPER) the per-plane pass renews PSUM, SRCPLANE, the balance terms
//      HIST(J, 1..6), HISTM(J, 1..6, m), EIN_T(J) and, for a pulse or from
//      step 2 NPER - 1 on, adds to ISUM and ASUM; the frame files follow
//      when J is a multiple of NOUT.  On any other step the balance terms
//      of the last output step LASTOUT are carried forward and the pass
//      forms the region energy alone;
//   2. HIST(J, 0) and HISTM(J, 0, m): the sums of columns 1..6;
//   3. continuous wave, the last NPER planned steps n = 0..NPER-1: the
//      plane phasors FARPL1 += SRCPLANE(., ., 2) u / NPER and FARPL2 +=
//      SRCPLANE(., ., 1) u / NPER, u = exp(-i n 2 PI / NPER);
//   4. AMPIN_T(J): the incident E at the source node, cos PSI Ex + sin PSI Ey;
//   5. EREG_T(J): the region energy;
//   6. the stability value and the stop test (STOP_FLAG = 1, NSTEP = J);
//   7. MONAVG(n, 0..6) = HISTM(J, 0..6, MONLIST(n));
//   8. the rows: console, report, "mnt.out".
// At the first call the series STAB_T, EREG_T, AMPIN_T and EIN_T are
// cleared, PSUM is cleared once over the whole grid (later passes write
// only the region box) and the planes of the source region are marked.
#include <cmath>
#include <cstring>
#include <memory>

#include "constants.h"
#include "loop_hooks.h"
#include "monitors.h"
#include "parallel.h"
#include "report.h"
#include "saturate.h"

namespace qxf {

namespace {

// Every value of a grid array set to 0, plane by plane (static split).
void clearPlanes(GridArray<double>& a) {
  if (a.empty()) return;
  const long planes = a.extent(3);
  const std::size_t plane = static_cast<std::size_t>(a.stride(3)) * sizeof(double);
  char* p = reinterpret_cast<char*>(a.data());
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(a.size())))
  for (long k = 0; k < planes; ++k) std::memset(p + static_cast<std::size_t>(k) * plane, 0, plane);
}

MonitorScratch& monitorScratch(QxfState& s) {
  Monitors& mo = s.mon;
  if (mo.scratch) return *mo.scratch;
  mo.scratch = std::make_shared<MonitorScratch>();
  MonitorScratch& sc = *mo.scratch;
  for (auto* a : {&mo.STAB_T, &mo.EREG_T, &mo.AMPIN_T, &mo.EIN_T}) a->fill(0.0);
  clearPlanes(mo.PSUM);
  sc.psum_cleared = true;
  const Grid& g = s.grid;
  const qx::Structure& st = s.media.st;
  sc.RZ0 = g.RZ0;
  sc.RZ1 = g.RZ1;
  const int nk = std::max(g.RZ1 - g.RZ0 + 1, 0);
  sc.events.resize(static_cast<std::size_t>(nk));
  sc.source_plane.assign(static_cast<std::size_t>(nk), 0);
  const double d = 0.25 * s.set.LAMBDA / st.MAT_N(s.media.INC_MAT);
  for (int k = g.RZ0; k <= g.RZ1; ++k)
    sc.source_plane[static_cast<std::size_t>(k - g.RZ0)] = sourceRegionLayer(
        g.PLANE_LAYER(k + 1), st.NL, d, st.THICK, g.ZCUM, s.set.ZSRC, s.set.SRC_LAYER);
  return sc;
}

bool isFrameStep(int J, int NOUT) {
  if (NOUT <= 0) return false;
  const long long q =
      truncSat(static_cast<double>(static_cast<float>(J) / static_cast<float>(NOUT)));
  return static_cast<long long>(J) == static_cast<long long>(NOUT) * q;
}

bool isOutputStep(int J, const SetupValues& h) {
  return isFrameStep(J, h.NOUT) || h.WAVE_KIND != 0 || J > h.NSTEP - 2 * h.NPER;
}

void carryForward(Monitors& mo, int J, int NMAT) {
  const int L = mo.LASTOUT;
  mo.EIN_T(J) = mo.EIN_T(L);
  for (int c = 1; c <= 6; ++c) mo.HIST(J, c) = mo.HIST(L, c);
  for (int m = 0; m <= NMAT; ++m)
    for (int c = 1; c <= 6; ++c) mo.HISTM(J, c, m) = mo.HISTM(L, c, m);
}

void columnSums(Monitors& mo, int J, int NMAT) {
  double t = 0;
  for (int c = 1; c <= 6; ++c) t += mo.HIST(J, c);
  mo.HIST(J, 0) = t;
  for (int m = 0; m <= NMAT; ++m) {
    double a = 0;
    for (int c = 1; c <= 6; ++c) a += mo.HISTM(J, c, m);
    mo.HISTM(J, 0, m) = a;
  }
}

cplx times(const cplx& a, const cplx& b) {
  return cplx(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

// One-period Fourier sums of Ez on the first and last plane of the region box.
void planePhasors(QxfState& s, int J) {
  const SetupValues& h = s.set;
  const int n = J - (h.NSTEP - h.NPER + 1);
  if (n < 0 || n > h.NPER - 1) return;
  const double w =
      (qx::qxf_const::PI + qx::qxf_const::PI) / static_cast<double>(static_cast<float>(h.NPER));
  const double phi = static_cast<double>(static_cast<float>(n)) * w;
  const cplx u(std::cos(phi), -std::sin(phi));
  const double N = h.NPER;
  const Grid& g = s.grid;
  const qx::FArray<cplx, 3>& SP = s.mon.SRCPLANE;
  FarField& f = s.far;
  const long work = static_cast<long>(g.RX1 - g.RX0 + 1) * (g.RY1 - g.RY0 + 1);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(work))
  for (int j = g.RY0; j <= g.RY1; ++j)
    for (int i = g.RX0; i <= g.RX1; ++i) {
      f.FARPL1(i, j) += times(SP(i, j, 2), u) / N;
      f.FARPL2(i, j) += times(SP(i, j, 1), u) / N;
    }
}

void writeRows(QxfState& s, int J) {
  const Monitors& mo = s.mon;
  MonitorRow r;
  r.J = J;
  r.D = s.step.TNOW * qx::qxf_const::C0 / qx::qxf_const::UM;
  r.STAB = mo.STAB_T(J);
  r.AMPIN = mo.AMPIN_T(J);
  r.EREG = mo.EREG_T(J);
  r.EIN = mo.EIN_T(J);
  for (int c = 0; c <= 6; ++c) r.HIST[c] = mo.HIST(J, c);
  for (int n = 1; n <= mo.NMON; ++n)
    for (int c = 0; c <= 6; ++c) r.MONAVG.push_back(mo.MONAVG(n, c));
  const Model m = s.grid.model();
  s.report().line(monitorTableRow(m, r));
  appendMonitorRow(s.path("mnt.out"), monitorFileRow(m, r));
}

}  // namespace

void OUT_DTC(QxfState& s, int J) {
  Monitors& mo = s.mon;
  // The series hold the planned steps 1..NSTEP; a caller stepping the
  // fields past them (a test driving the updates alone) gets no monitor.
  if (J < 1 || J > mo.HIST.hi(1) || J > mo.EREG_T.hi(1)) return;
  MonitorScratch& sc = monitorScratch(s);
  SetupValues& h = s.set;
  const Grid& g = s.grid;
  const int NMAT = s.media.st.NMAT;
  if (isOutputStep(J, h)) {
    mo.LASTOUT = J;
    const bool accumulate = h.WAVE_KIND != 0 || J >= 2 * h.NPER - 1;
    s.fields.visit([&](const auto& F) {
      mapSumPass(cellInputs(s, F), g, accumulate, mo.PSUM, mo.ISUM, mo.ASUM, mo.SRCPLANE, sc);
    });
    for (int col = 1; col <= 6; ++col) {
      mo.HIST(J, col) = 0;
      for (int m = 0; m <= NMAT; ++m) mo.HISTM(J, col, m) = 0;
    }
    mo.EIN_T(J) = 0;
    applyBalance(sc, J, mo.HIST, mo.HISTM, mo.EIN_T(J));
    if (isFrameStep(J, h.NOUT)) FRAMES(s);
  } else {
    s.fields.visit([&](const auto& F) { energyPass(cellInputs(s, F), g, sc); });
    carryForward(mo, J, NMAT);
  }
  columnSums(mo, J, NMAT);
  if (h.WAVE_KIND == 0) planePhasors(s, J);
  const IncidentWave& w = s.step.inc;
  const double TNOW = s.step.TNOW;
  mo.AMPIN_T(J) = w.EINC_X(h.ISRC, h.JSRC, h.KSRC, TNOW) * std::cos(h.PSI) +
                  w.EINC_Y(h.ISRC, h.JSRC, h.KSRC, TNOW) * std::sin(h.PSI);
  mo.EREG_T(J) = regionEnergy(sc);
  const StopInputs si{h.RUN_MODE, h.CYC_LIM, h.STOP_EXP, h.NPER, h.WAVE_KIND};
  if (STAB_TEST(si, J, mo.EREG_T, mo.EREG_MAX, mo.STAB_MAX, mo.CYC_CNT, mo.STAB_T)) {
    s.ctl.STOP_FLAG = 1;
    h.NSTEP = J;
  }
  for (int n = 1; n <= mo.NMON; ++n)
    for (int col = 0; col <= 6; ++col) mo.MONAVG(n, col) = mo.HISTM(J, col, mo.MONLIST(n));
  writeRows(s, J);
}

}  // namespace qxf
