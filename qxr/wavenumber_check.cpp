// Wave-number check: the wave-vector components of every kept harmonic r
// with orders (m, n), in units of the vacuum wave number,
//   KX(r) = KX0 - m LAMBDA / WIDTH_X,   KY(r) = KY0 - n LAMBDA / WIDTH_Y,
//   KZ(r, L) = root of q = CONV_EPS(r, r, L) - KX(r)^2 - KY(r)^2,
// for L = 0 (top half-space), 1..NL, NL+1 (bottom half-space).  An exactly
// zero q (a harmonic grazing along a layer) moves the wavelength by 1e-12 m,
// is reported, and restarts the check from L = 0 with the new wavelength.
// A zero that no move can change (the order (0, 0), whose q does not depend
// on the wavelength) and one that outlasts MAX_WAVELENGTH_MOVES moves refuse
// the run with the angle of incidence.
//
// Branch of the root: fields vary as exp(-i KZ k0 z) towards +z and
// absorption has Im(eps) < 0, so the forward wave has Re(KZ) > 0, and on
// the cut (q real and negative, an evanescent order of a lossless medium)
// the decaying root KZ = -i sqrt(-q).  The rule is written out instead of
// leaning on the sign of a zero imaginary part of q, which the transform
// of the permittivity leaves to chance.
#include <cmath>
#include <cstdio>
#include <string>

#include "fortran_format.h"
#include "input_error.h"
#include "phases.h"
#include "profile.h"
#include "report.h"

namespace qxr {

cplx KZ_BRANCH(cplx q) {
  const cplx root = std::sqrt(q);
  if (root.real() > 0) return root;
  // q on the negative real axis: the negative of the root above the cut.
  return cplx(-0.0, -std::sqrt(-q.real()));
}

// KX(r), KY(r) and KZ(r, L) for the kept harmonics r = 1..NH with orders
// (HARM_M(r), HARM_N(r)) and the layers L = 0..NL+1, from the diagonal of
// CONV_EPS(., ., L) at the wavelength LAMBDA; layer by layer, harmonic by
// harmonic.  Returns -1, or the first layer with an exactly zero q (KZ of
// that harmonic and of the ones after it then unset).
int WAVE_NUMBERS(const qx::FArray<cplx, 3>& CONV_EPS, const qx::FArray<int, 1>& HARM_M,
                 const qx::FArray<int, 1>& HARM_N, int NH, int NL, cplx KX0, cplx KY0,
                 double LAMBDA, double WIDTH_X, double WIDTH_Y, qx::FArray<cplx, 1>& KX,
                 qx::FArray<cplx, 1>& KY, qx::FArray<cplx, 2>& KZ) {
  for (int L = 0; L <= NL + 1; ++L) {
    for (int r = 1; r <= NH; ++r) {
      KX(r) = KX0 - static_cast<double>(HARM_M(r)) * LAMBDA / WIDTH_X;
      KY(r) = KY0 - static_cast<double>(HARM_N(r)) * LAMBDA / WIDTH_Y;
      const cplx q = CONV_EPS(r, r, L) - KX(r) * KX(r) - KY(r) * KY(r);
      if (q.real() == 0 && q.imag() == 0) return L;
      KZ(r, L) = KZ_BRANCH(q);
    }
  }
  return -1;
}

namespace {

std::string degrees(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// The first kept harmonic whose q is exactly 0 in layer L (the wave numbers
// of the layers before it are set).
int grazingHarmonic(const QxrState& s, int L) {
  for (int r = 1; r <= s.harm.NH; ++r) {
    const cplx q =
        s.layers.CONV_EPS(r, r, L) - s.harm.KX(r) * s.harm.KX(r) - s.harm.KY(r) * s.harm.KY(r);
    if (q.real() == 0 && q.imag() == 0) return r;
  }
  return 1;
}

}  // namespace

void WAVENUMBER_CHECK(QxrState& s) {
  for (int moves = 0;; ++moves) {
    const int L = WAVE_NUMBERS(s.layers.CONV_EPS, s.harm.HARM_M, s.harm.HARM_N, s.harm.NH, s.st.NL,
                               s.inc.KX0, s.inc.KY0, s.inc.LAMBDA, s.grid.WIDTH_X, s.grid.WIDTH_Y,
                               s.harm.KX, s.harm.KY, s.harm.KZ);
    if (L < 0) return;
    // Moving the wavelength helps only when it changes the grazing order:
    // the order (0, 0) keeps KX0, KY0 and the layer's permittivity at every
    // wavelength, and a wavelength too large for 1e-12 m to change stays
    // where it is.  Such a run, or one that still grazes after
    // MAX_WAVELENGTH_MOVES moves, is refused instead of moved for ever.
    const int r = grazingHarmonic(s, L);
    const int m = s.harm.HARM_M(r), n = s.harm.HARM_N(r);
    const std::string where = "the order (" + std::to_string(m) + ", " + std::to_string(n) +
                              ") in " +
                              (L == 0             ? std::string("the top half-space")
                               : L == s.st.NL + 1 ? std::string("the bottom half-space")
                                                  : "layer " + std::to_string(L));
    const std::string angle = "the angle of incidence THETA = " + degrees(s.hdr.THETA) + " degrees";
    if ((m == 0 && n == 0) || s.inc.LAMBDA + 1e-12 == s.inc.LAMBDA)
      throw qx::InputError(qx::qxrProfile().input_name, 7,
                           angle + " makes " + where +
                               " graze: its z wave number is exactly 0 at every wavelength, so "
                               "moving the wavelength cannot help");
    if (moves >= MAX_WAVELENGTH_MOVES)
      throw qx::InputError(qx::qxrProfile().input_name, 7,
                           angle + " leaves " + where +
                               " with a z wave number of exactly 0 after " +
                               std::to_string(MAX_WAVELENGTH_MOVES) + " moves of the wavelength");
    s.inc.LAMBDA = s.inc.LAMBDA + 1e-12;
    s.inc.K0 = 2 * qx::qxr_const::PI / s.inc.LAMBDA;
    s.run.report->line(qx::fformat("('*** kzp(',I3,')=0!! Lamda was changed to ',F10.6,' (um).')",
                                   {L, s.inc.LAMBDA * 1e6}));
  }
}

}  // namespace qxr
