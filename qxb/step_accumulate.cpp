// HNDL0: local direction cosines of the field leaving a step and the z
// flow booked per material where the light crosses into another material.
//
// W is the propagating part FPROP after the hand-over (in coherent mode
// the sum of the propagating parts of the earlier passes of the same
// direction, FLD_STORE part 1 or 2).  Per cell (i, j):
//   rx = W(i+1, j) / W(i-1, j) on a present x axis, 2 <= i <= NX - 1 and
//   W(i-1, j) != 0, else 1; ry likewise along y;
//   px = arccos(Re rx / |rx|), py likewise (argument clamped to [-1, 1]);
//   a(n) = px LAMBDA / (4 pi n DX_UM 1e-6), b(n) likewise (0 on an absent
//   axis): the transverse wave number px / (2 dx) over 2 pi n / LAMBDA;
//   cos2 = max(0, 1 - a^2 - b^2) with the index of the cell's material at
//   the step (m), cos2_nb with that at the neighbour step (m_nb); a ratio
//   of 0 (no phase) gives cos2 = cos2_nb = 0;
//   P = |W|^2 forward, -|W|^2 backward (signed along +z);
//   MAT_ZFLOW2(pass, m, step) += P cos2 and MAT_ZFLOW1(pass, m_nb, step)
//   += P cos2_nb where m_nb != m (forward step 0: ZFLOW2 of every cell;
//   forward step NZSTEP: ZFLOW1 of every cell; backward step NZSTEP: ZFLOW2
//   of every cell); the flow is weighted with the squared cosines;
//   ZCOS := sqrt(cos2), or 1 where cos2 = 0.
// The cells are evaluated in parallel; the flows are summed per block and
// the blocks added in order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "constants.h"
#include "step_frame.h"
#include "step_phases.h"

namespace qxb {

namespace {

enum class Booking { None, Changed, AllEnter, AllLeave };

Booking bookingOf(const QxbState& s, int step, int L, int Lnb) {
  const int NZ = s.steps.NZSTEP;
  if (s.step.DIRECTION == 1) {
    if (step == 0) return Booking::AllEnter;
    if (step == NZ) return Booking::AllLeave;
  } else if (step == NZ) {
    return Booking::AllEnter;
  }
  return L != Lnb ? Booking::Changed : Booking::None;
}

double phaseStep(cplx r) {
  const double m = std::abs(r);
  return std::acos(std::min(1.0, std::max(-1.0, r.real() / m)));
}

}  // namespace

void HNDL0(QxbState& s, int pass, int step) {
  const int nb = s.step.DIRECTION == 1 ? std::max(step - 1, 0) : step + 1;
  const int L = stepLayer(s, step), Lnb = stepLayer(s, nb);
  Fields& f = s.fields;
  const long NX = s.grid.NX, NY = s.grid.NY;
  const SpectralGeom G = makeGeom(NX, NY, s.grid.IC, s.grid.JC);
  const double* wr = f.FPROP_RE.data();
  const double* wi = f.FPROP_IM.data();
  if (s.run.COHERENT == 1) {
    const int part = pass % 2 == 1 ? 1 : 2;
    const cplx* fs = &s.results.FLD_STORE(0, 1, 1, step);
    forBlocks(G, [&](long b) {
      long k0 = 0, k1 = 0;
      blockRange(G, b, &k0, &k1);
      for (long k = k0; k < k1; ++k) {
        f.WORK_RE.data()[k] = fs[3 * k + part].real();
        f.WORK_IM.data()[k] = fs[3 * k + part].imag();
      }
    });
    wr = f.WORK_RE.data();
    wi = f.WORK_IM.data();
  }
  const Booking book = bookingOf(s, step, L, Lnb);
  const int NM = s.st.NMAT + 1;
  std::vector<double> flows(
      book == Booking::None ? 0 : static_cast<std::size_t>(G.nblocks) * 2 * NM, 0.0);
  const bool xs = s.grid.DX_UM != 0, ys = s.grid.DY_UM != 0;
  const double LAMBDA = s.run.LAMBDA, PI = qx::qxb_const::PI;
  const double DXU = s.grid.DX_UM, DYU = s.grid.DY_UM;
  const std::int32_t* mm = &s.maps.MATMAP(1, 1, L);
  const std::int32_t* mnb = &s.maps.MATMAP(1, 1, Lnb);
  const double* MAT_N = &s.st.MAT_N(0);
  const double sign = pass % 2 == 1 ? 1.0 : -1.0;
  double* zc = f.ZCOS.data();
  forBlocks(G, [&](long b) {
    long k0 = 0, k1 = 0;
    blockRange(G, b, &k0, &k1);
    double* fl =
        book == Booking::None ? nullptr : flows.data() + static_cast<std::size_t>(b) * 2 * NM;
    for (long k = k0; k < k1; ++k) {
      const long i = k % NX + 1, j = k / NX + 1;
      cplx rx(1, 0), ry(1, 0);
      if (xs && i >= 2 && i <= NX - 1 && (wr[k - 1] != 0 || wi[k - 1] != 0))
        rx = cplx(wr[k + 1], wi[k + 1]) / cplx(wr[k - 1], wi[k - 1]);
      if (ys && j >= 2 && j <= NY - 1 && (wr[k - NX] != 0 || wi[k - NX] != 0))
        ry = cplx(wr[k + NX], wi[k + NX]) / cplx(wr[k - NX], wi[k - NX]);
      const int m = mm[k], m_nb = mnb[k];
      double cos2 = 0, cos2_nb = 0;
      if (rx != cplx(0, 0) && ry != cplx(0, 0)) {
        const double px = phaseStep(rx), py = phaseStep(ry);
        auto c2 = [&](double n) {
          const double a = xs ? px * LAMBDA / (4 * PI * n * DXU * 1e-6) : 0.0;
          const double bb = ys ? py * LAMBDA / (4 * PI * n * DYU * 1e-6) : 0.0;
          return std::max(0.0, 1 - a * a - bb * bb);
        };
        cos2 = c2(MAT_N[m]);
        cos2_nb = c2(MAT_N[m_nb]);
      }
      zc[k] = cos2 != 0 ? std::sqrt(cos2) : 1.0;
      if (!fl) continue;
      const double P = sign * (wr[k] * wr[k] + wi[k] * wi[k]);
      switch (book) {
        case Booking::AllEnter: fl[NM + m] += P * cos2; break;
        case Booking::AllLeave: fl[m_nb] += P * cos2_nb; break;
        case Booking::Changed:
          if (m_nb != m) {
            fl[NM + m] += P * cos2;
            fl[m_nb] += P * cos2_nb;
          }
          break;
        case Booking::None: break;
      }
    }
  });
  if (book == Booking::None) return;
  Results& r = s.results;
  for (long b = 0; b < G.nblocks; ++b) {
    const double* fl = flows.data() + static_cast<std::size_t>(b) * 2 * NM;
    for (int m = 0; m < NM; ++m) {
      r.MAT_ZFLOW1(pass, m, step) += fl[m];
      r.MAT_ZFLOW2(pass, m, step) += fl[NM + m];
    }
  }
}

}  // namespace qxb
