// Incidence and retained harmonics: the cell windows of the grid, the
// incidence direction and polarisation, the harmonics the layer problem
// keeps, the run header and the harmonic tables of the layer problem.
//
//   analysed window  WIN_I1 = nint(MARGIN_X/DX) + 1, WIN_I2 = NX - nint(MARGIN_X/DX),
//                    likewise WIN_J1, WIN_J2 (nint: halves away from zero);
//                    1..1 along an absent axis
//   cut indices      ICUT = min(NX, max(1, int(XCUT/DX + IC))), JCUT likewise
//   incidence        KX0 = Re(NINC) sin(THETA) cos(PHI), KY0 = Re(NINC) sin(THETA) sin(PHI),
//                    KZ0 = Re(NINC) cos(THETA) (units of k0, imaginary parts 0)
//   polarisation     (cos PSI, sin PSI, POL3) transverse to (KX0, KY0, KZ0),
//                    divided by the principal root of the sum of complex squares
//   kept harmonics   (m, n), m = -MX..MX inner, n = -MY..MY outer; with both axes
//                    present and TRC > 0 those with |m/MX|^(2/TRC) + |n/MY|^(2/TRC) <= 1,
//                    all of them otherwise (TRC = 0 or an absent axis)
#include <algorithm>
#include <cmath>

#include "fortran_format.h"
#include "input_error.h"
#include "mode_store.h"
#include "phases.h"
#include "report.h"

namespace qxr {

std::string RUN_HEADER(const QxrState& s) {
  const float rate =
      static_cast<float>(s.harm.NH) / static_cast<float>((2 * s.harm.MY + 1) * (2 * s.harm.MX + 1));
  return qx::fformat(
      "(4X,'Analyzed range (x/y/z) =',F7.2,'/',F7.2,'/',F7.2,' (um)',/,"
      "4X,'Grid size   (dx/dy/dz) =',F7.4,'/',F7.4,'/',F7.4,'(um), m=',I2,/,"
      "4X,'Harmonics factor hm/trc=',F4.1,'/',F4.2,',',3X,'Harmonics number (x/y)=',I4,'/',I4,/,"
      "4X,'Matrix size (1D)=',I4,',',3X,'Truncation rate=',F5.3)",
      {s.grid.PX / qx::qxr_const::UM, s.grid.PY / qx::qxr_const::UM,
       s.slices.ZCUM(s.st.NL) / qx::qxr_const::UM, s.grid.DX / qx::qxr_const::UM,
       s.grid.DY / qx::qxr_const::UM, s.slices.DZ / qx::qxr_const::UM, s.grid.MEXP, s.hdr.HM,
       s.hdr.TRC, s.harm.MX, s.harm.MY, s.harm.NH, static_cast<double>(rate)});
}

// Unit polarisation (cos PSI, sin PSI, POL3) transverse to the incidence
// direction (KX0, KY0, KZ0), divided by the principal root of the sum of
// its complex squares; POL3 = 0 for grazing incidence (|KZ0| < 1e-8).
void POLARISATION(double PSI, cplx KX0, cplx KY0, cplx KZ0, cplx& POL1, cplx& POL2, cplx& POL3) {
  POL1 = cplx(std::cos(PSI), 0.0);
  POL2 = cplx(std::sin(PSI), 0.0);
  if (std::fabs(KZ0.real()) < 1e-8)
    POL3 = cplx(0.0, 0.0);
  else
    POL3 = -(KX0 * POL1 + KY0 * POL2) / KZ0.real();
  const cplx w = std::sqrt(POL1 * POL1 + POL2 * POL2 + POL3 * POL3);
  POL1 /= w;
  POL2 /= w;
  POL3 /= w;
}

// HMASK(k), k = 1..(2MX+1)(2MY+1) for (m, n), n outer: 1 for a kept
// harmonic, else 0 (the rule at the head of this file; TRC >= 0).
// Returns the number kept.
int HARMONIC_MASK(int MX, int MY, double TRC, qx::FArray<std::int8_t, 1>& HMASK) {
  int NH = 0;
  long k = 0;
  for (int n = -MY; n <= MY; ++n) {
    for (int m = -MX; m <= MX; ++m) {
      const bool keep = KEEPS_HARMONIC(m, n, MX, MY, TRC);
      HMASK(++k) = keep ? 1 : 0;
      if (keep) ++NH;
    }
  }
  return NH;
}

// HARM_M(r), HARM_N(r), r = 1..NH: the orders of the kept harmonics of
// HMASK in mask order (allocated here).
void HARMONIC_TABLE(const qx::FArray<std::int8_t, 1>& HMASK, int MX, int MY, int NH,
                    qx::FArray<int, 1>& HARM_M, qx::FArray<int, 1>& HARM_N) {
  HARM_M.allocate(qx::Range(NH));
  HARM_N.allocate(qx::Range(NH));
  int r = 0;
  long k = 0;
  for (int n = -MY; n <= MY; ++n)
    for (int m = -MX; m <= MX; ++m)
      if (HMASK(++k) == 1) {
        ++r;
        HARM_M(r) = m;
        HARM_N(r) = n;
      }
}

void RETAINED_HARMONICS(QxrState& s) {
  const int NX = s.grid.NX, NY = s.grid.NY;

  // 1. Analysed window.
  const long mx = std::lround(s.grid.MARGIN_X / s.grid.DX),
             my = std::lround(s.grid.MARGIN_Y / s.grid.DY);
  s.grid.WIN_I1 = static_cast<int>(mx) + 1;
  s.grid.WIN_I2 = NX - static_cast<int>(mx);
  s.grid.WIN_J1 = static_cast<int>(my) + 1;
  s.grid.WIN_J2 = NY - static_cast<int>(my);

  // 2. Cut indices: clamped before the truncation, which gives the same
  // index as truncating first for every position inside the grid and keeps
  // positions far outside it defined.
  auto cut = [](double v, int n) {
    return static_cast<int>(std::min(static_cast<double>(n), std::max(1.0, v)));
  };
  s.grid.ICUT = cut(s.grid.XCUT / s.grid.DX + s.grid.IC, NX);
  s.grid.JCUT = cut(s.grid.YCUT / s.grid.DY + s.grid.JC, NY);

  // 3. Absent axes.
  if (s.harm.MY == 0) {
    s.grid.WIN_J1 = s.grid.WIN_J2 = s.grid.JCUT = 1;
  } else if (s.harm.MX == 0) {
    s.grid.WIN_I1 = s.grid.WIN_I2 = s.grid.ICUT = 1;
  }

  // 4. Map window.
  if (s.hdr.OPT_FULLMAP != 0) {
    s.grid.MAP_I1 = s.grid.MAP_J1 = 1;
    s.grid.MAP_I2 = NX;
    s.grid.MAP_J2 = NY;
  } else {
    s.grid.MAP_I1 = s.grid.WIN_I1;
    s.grid.MAP_I2 = s.grid.WIN_I2;
    s.grid.MAP_J1 = s.grid.WIN_J1;
    s.grid.MAP_J2 = s.grid.WIN_J2;
  }
  s.grid.NWX = s.grid.MAP_I2 - s.grid.MAP_I1 + 1;
  s.grid.NWY = s.grid.MAP_J2 - s.grid.MAP_J1 + 1;

  // 5. Incidence direction from the real part of the incidence medium.
  const double ninc = s.inc.NINC.real();
  s.inc.KX0 = cplx(ninc * std::sin(s.inc.THETA) * std::cos(s.inc.PHI), 0.0);
  s.inc.KY0 = cplx(ninc * std::sin(s.inc.THETA) * std::sin(s.inc.PHI), 0.0);
  s.inc.KZ0 = cplx(ninc * std::cos(s.inc.THETA), 0.0);

  // 6. Polarisation.
  POLARISATION(s.inc.PSI, s.inc.KX0, s.inc.KY0, s.inc.KZ0, s.inc.POL1, s.inc.POL2, s.inc.POL3);

  // 7. Retained harmonics.
  const bool both = s.harm.MX != 0 && s.harm.MY != 0;
  if (both && s.hdr.TRC < 0)
    throw qx::InputError("qxr.dat", 3,
                         "the truncation parameter TRC = " + std::to_string(s.hdr.TRC) +
                             " is negative: it keeps no harmonic");
  s.harm.NH = HARMONIC_MASK(s.harm.MX, s.harm.MY, s.hdr.TRC, s.harm.HMASK);
  HARMONIC_TABLE(s.harm.HMASK, s.harm.MX, s.harm.MY, s.harm.NH, s.harm.HARM_M, s.harm.HARM_N);

  // 8. Run header.
  s.run.report->lines(RUN_HEADER(s));

  // 9. Harmonic tables of the layer problem.  The mode stores number the
  // rows of the layer matrices in 16 bits: refuse a count they cannot hold
  // before the matrices are allocated.
  REFUSE_LARGE_NH(s.harm.NH);
  const int NH = s.harm.NH, NL = s.st.NL;
  s.layers.CONV_EPS.allocate(qx::Range(NH), qx::Range(NH), qx::Range(0, NL + 1));
  s.layers.CONV_INV.allocate(qx::Range(NH), qx::Range(NH), qx::Range(0, NL + 1));
  s.layers.NN_WORK.allocate(qx::Range(NH), qx::Range(NH));
  s.harm.KX.allocate(qx::Range(NH));
  s.harm.KY.allocate(qx::Range(NH));
  s.harm.KZ.allocate(qx::Range(NH), qx::Range(0, NL + 1));
}

}  // namespace qxr
