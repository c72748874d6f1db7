// Wave-number check: the wave-vector components of every kept harmonic r
// with orders (m, n), in units of the vacuum wave number,
//   KX(r) = KX0 - m LAMBDA / WIDTH_X,   KY(r) = KY0 - n LAMBDA / WIDTH_Y,
//   KZ(r, L) = root of q = CONV_EPS(r, r, L) - KX(r)^2 - KY(r)^2,
// for L = 0 (top half-space), 1..NL, NL+1 (bottom half-space).  An exactly
// zero q (a harmonic grazing along a layer) moves the wavelength by 1e-12 m,
// is reported, and restarts the check from L = 0 with the new wavelength.
//
// Branch of the root: fields vary as exp(-i KZ k0 z) towards +z and
// absorption has Im(eps) < 0, so the forward wave has Re(KZ) > 0, and on
// the cut (q real and negative, an evanescent order of a lossless medium)
// the decaying root KZ = -i sqrt(-q).  The rule is written out instead of
// leaning on the sign of a zero imaginary part of q, which the transform
// of the permittivity leaves to chance.
#include <cmath>

#include "fortran_format.h"
#include "phases.h"
#include "report.h"

namespace qxr {

cplx KZ_BRANCH(cplx q) {
  const cplx root = std::sqrt(q);
  if (root.real() > 0) return root;
  // q on the negative real axis: the negative of the root above the cut.
  return cplx(-0.0, -std::sqrt(-q.real()));
}

void WAVENUMBER_CHECK(QxrState& s) {
  const int NH = s.harm.NH, NL = s.st.NL;
restart:
  for (int L = 0; L <= NL + 1; ++L) {
    for (int r = 1; r <= NH; ++r) {
      s.harm.KX(r) = s.inc.KX0 - static_cast<double>(s.harm.HARM_M(r)) * s.inc.LAMBDA / s.grid.WIDTH_X;
      s.harm.KY(r) = s.inc.KY0 - static_cast<double>(s.harm.HARM_N(r)) * s.inc.LAMBDA / s.grid.WIDTH_Y;
      const cplx q = s.layers.CONV_EPS(r, r, L) - s.harm.KX(r) * s.harm.KX(r) - s.harm.KY(r) * s.harm.KY(r);
      if (q.real() == 0 && q.imag() == 0) {
        s.inc.LAMBDA = s.inc.LAMBDA + 1e-12;
        s.inc.K0 = 2 * qx::qxr_const::PI / s.inc.LAMBDA;
        s.run.report->line(qx::fformat("('*** kzp(',I3,')=0!! Lamda was changed to ',F10.6,' (um).')",
                                   {L, s.inc.LAMBDA * 1e6}));
        goto restart;
      }
      s.harm.KZ(r, L) = KZ_BRANCH(q);
    }
  }
}

}  // namespace qxr
