// HNDL: the per-cell results of a step, its powers, mean index and peak,
// the step row; PASS_TOTALS: the row that closes the table of a pass.
//
// Per cell, E = FPROP + FEVAN (the field leaving the step), I = |E|^2:
// INT_STEP := I, INT_PASS(1 forward | 2 backward) += I, ABS_STEP :=
// ABS_DENS, ABS_SUM += ABS_DENS; in coherent mode FLD_STORE(0) := E,
// FLD_STORE(1|2) += FPROP, FLD_SUM(1|2) += E, and the transmitted power is
// that of FLD_SUM.  NEFF = sum n I / PWR_T with n the index of the cell's
// slot material (the last nonzero NEFF of the run when the step carries no
// power).  The absorption inside the window is booked per pass and step
// and per material (MATMAP of the step's layer).
//
// Step row (' * - ',I5,I6,F9.4,F10.5,F10.4,F12.6,5F10.6): step, layer,
// z in um, neff, pk/pk0, Transmitted, Reflected, Absorbed, Scattered,
// Total, Compens.  Pass row (48X,F9.6,5F10.6): PWR_T of the last step,
// CUM_R, CUM_A, PWR_S of the last step, their total, and the power-weighted
// rms deviation of QCOMP from 1 over the compensated steps.
#include <algorithm>
#include <vector>

#include "fortran_format.h"
#include "qxb_phases.h"
#include "phases.h"
#include "report.h"
#include "step_frame.h"
#include "step_phases.h"

namespace qxb {

namespace {

// Step 3 of HNDL over the whole grid; returns the sums PWR_T, PWR_R,
// PWR_A, PWR_S, NEFF and the peak PK.
void cellResults(QxbState& s, int pass, int step, double out[6]) {
  Fields& f = s.fields;
  Results& r = s.results;
  const int L = stepLayer(s, step);
  const int NS = s.steps.NSLOT_MAX;
  std::vector<double> slot_n(static_cast<std::size_t>(NS) + 1);
  for (int q = 0; q <= NS; ++q)
    slot_n[static_cast<std::size_t>(q)] = s.st.MAT_N(slotMaterial(s, L, q));
  const SpectralGeom G = makeGeom(s.grid.NX, s.grid.NY, s.grid.IC, s.grid.JC);
  const bool coh = s.run.COHERENT == 1;
  const int part = pass % 2 == 1 ? 1 : 2;
  double* ist = &r.INT_STEP(1, 1, step);
  double* ipa = &r.INT_PASS(part, 1, 1, step);
  double* ast = &r.ABS_STEP(1, 1, step);
  double* asu = &r.ABS_SUM(1, 1, step);
  cplx* fst = coh ? &r.FLD_STORE(0, 1, 1, step) : nullptr;
  cplx* fsu = coh ? &r.FLD_SUM(part, 1, 1, step) : nullptr;
  const std::int8_t* cur = s.maps.SLOT_CUR.data();
  BlockSums sums(G, 6);
  forBlocks(G, [&](long b) {
    long k0 = 0, k1 = 0;
    blockRange(G, b, &k0, &k1);
    double t = 0, rf = 0, a = 0, sc = 0, ne = 0, pk = 0;
    for (long k = k0; k < k1; ++k) {
      const double fr = f.FPROP_RE.data()[k], fi = f.FPROP_IM.data()[k];
      const cplx E(fr + f.FEVAN_RE.data()[k], fi + f.FEVAN_IM.data()[k]);
      const double I = E.real() * E.real() + E.imag() * E.imag();
      ist[k] = I;
      ipa[2 * k] += I;
      const double ad = f.ABS_DENS.data()[k];
      ast[k] = ad;
      asu[k] += ad;
      if (I > pk) pk = I;
      ne += slot_n[static_cast<std::size_t>(cur[k])] * I;
      a += ad;
      rf += f.REFL_RE.data()[k] * f.REFL_RE.data()[k] + f.REFL_IM.data()[k] * f.REFL_IM.data()[k];
      sc += f.SCAT_RE.data()[k] * f.SCAT_RE.data()[k] + f.SCAT_IM.data()[k] * f.SCAT_IM.data()[k];
      if (coh) {
        fst[3 * k] = E;
        fst[3 * k + part] += cplx(fr, fi);
        fsu[2 * k] += E;
        t += std::norm(fsu[2 * k]);
      } else {
        t += I;
      }
    }
    double* o = sums.at(b);
    o[0] = t;
    o[1] = rf;
    o[2] = a;
    o[3] = sc;
    o[4] = ne;
    o[5] = pk;
  });
  for (int k = 0; k < 5; ++k) out[k] = sums.total(k);
  out[5] = sums.maximum(5);
}

// Absorption inside the window, per pass and step and per material.
void windowAbsorption(QxbState& s, int pass, int step) {
  const Grid& g = s.grid;
  const int L = stepLayer(s, step);
  Results& r = s.results;
  double sum = 0;
  for (int j = g.WIN_J1; j <= g.WIN_J2; ++j)
    for (int i = g.WIN_I1; i <= g.WIN_I2; ++i) {
      const double ad = s.fields.ABS_DENS(i, j);
      sum += ad;
      r.MAT_ABS(pass, s.maps.MATMAP(i, j, L), step) += ad;
    }
  r.STEP_ABS(pass, step) = sum;
}

}  // namespace

std::string STEP_ROW(const QxbState& s, int step) {
  const StepValues& v = s.step;
  return qx::fformat(
      "(' * - ',I5,I6,F9.4,F10.5,F10.4,F12.6,5F10.6)",
      {step, stepLayer(s, step), s.steps.STEP_Z(step) * 1e6, v.NEFF, v.PK / s.beam.PK0, v.PWR_T,
       v.PWR_R, v.PWR_A, v.PWR_S, v.PWR_T + v.PWR_R + v.PWR_A + v.PWR_S, v.QCOMP});
}

std::string PASS_ROW(const QxbState& s) {
  const StepValues& v = s.step;
  return qx::fformat("(48X,F9.6,5F10.6)", {v.PWR_T, v.CUM_R, v.CUM_A, v.PWR_S,
                                           v.PWR_T + v.CUM_R + v.CUM_A + v.PWR_S, v.RMSQ});
}

std::string PASS_HEAD(int pass) {
  return "\n" + qx::editI(pass, 2) + (pass % 2 == 1 ? "-Forward" : "-Backward") + "\n" + STEP_HEAD;
}

void HNDL(QxbState& s, int pass, int step) {
  SET_DXDY(s);
  double o[6];
  cellResults(s, pass, step, o);
  StepValues& v = s.step;
  v.PWR_T = o[0];
  v.PWR_R = o[1];
  v.PWR_A = o[2];
  v.PWR_S = o[3];
  v.NEFF = o[4];
  v.PK = o[5];
  if (v.PWR_T > 0) v.NEFF = v.NEFF / v.PWR_T;
  if (v.NEFF != 0)
    v.NEFF_PREV = v.NEFF;
  else
    v.NEFF = v.NEFF_PREV;
  v.CUM_R += v.PWR_R;
  v.CUM_A += v.PWR_A;
  s.ctl.report->line(STEP_ROW(s, step));
  windowAbsorption(s, pass, step);
}

void PASS_TOTALS(QxbState& s, int pass) {
  StepValues& v = s.step;
  v.RMSQ = v.SUM_T != 0 ? std::sqrt(v.SUM_TQ2 / v.SUM_T) : 0.0;
  s.ctl.report->line(PASS_ROW(s));
  s.results.PASS_T(pass) = v.PWR_T;
}

}  // namespace qxb
