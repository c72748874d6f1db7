// INCIDENT_BEAM: spectrum of the incident beam and the sweep's right-hand
// side.
//
// Beam kinds by the header widths WX, WY (relative to the periods):
//   WX = WY = 0   point source: amplitude 1 for every harmonic of the box,
//   WX = WY = 1   plane wave: amplitude 1 for (0, 0) only,
//                 both times the phase exp(-2 pi i (m X0/PX + n Y0/PY));
//   otherwise     sampled beam: the profile f(x, y) on the lateral grid
//                 (x = (i - IC) DX + X0, y = (j - JC) DY + Y0), per axis
//                 uniform (w = 1), a line at coordinate 0 (w = 0) or
//                 exp(-g x^2), g = ln 4 (single precision)/(|w| P)^2, with an
//                 aperture where w < 0; backward transform (sign +1,
//                 bracketed by the half-size shift), harmonic (m, n) read at
//                 cell (IC + m, JC + n).
// Normalisation: first by the box power P = sum |a|^2, then by the z power
// flux Pz of the kept harmonics in the incidence medium (its kz values and
// the diagonal of its inverse-permittivity matrix), so that the kept
// harmonics carry unit power.  AMP_RHS(k), (NH+k), (2NH+k), (3NH+k) =
// POL1 s, POL2 s, Hx0 s, Hy0 s with the zero order's magnetic direction
// Hx0 = i (POL2 KZ0 - POL3 KY0), Hy0 = i (POL3 KX0 - POL1 KZ0).
#include "incident_beam.h"

#include <cmath>
#include <sstream>

#include "input_error.h"
#include "phases.h"

namespace qxr {

namespace {

BeamShape beamShape(const QxrState& s) {
  BeamShape b;
  b.WX = s.grid.WX;
  b.WY = s.grid.WY;
  b.PX = s.grid.PX;
  b.PY = s.grid.PY;
  b.X0 = s.grid.X0;
  b.Y0 = s.grid.Y0;
  return b;
}

bool pointOrPlane(const QxrState& s) {
  return (s.grid.WX == 0.0 && s.grid.WY == 0.0) || (s.grid.WX == 1.0 && s.grid.WY == 1.0);
}

}  // namespace

void BEAM_CHECK(QxrState& s) {
  if (s.inc.KZ0 == cplx(0.0, 0.0)) {
    std::ostringstream m;
    m << "the incidence direction has no z component (KZ0 = 0 for THETA = "
      << s.inc.THETA / qx::qxr_const::DEG << " degrees): the incident beam carries no power";
    throw qx::InputError("qxr.dat", 7, m.str());
  }
  if (pointOrPlane(s)) return;
  const bool any = beamProfileNonzero(beamShape(s), s.grid.NX, s.grid.NY, s.grid.IC, s.grid.JC,
                                      s.grid.DX, s.grid.DY);
  if (!any) {
    std::ostringstream m;
    m << "the sampled beam (WX = " << s.grid.WX << ", WY = " << s.grid.WY
      << ", X0 = " << s.grid.X0 / qx::qxr_const::UM << " um, Y0 = " << s.grid.Y0 / qx::qxr_const::UM
      << " um) has no nonzero cell on the grid";
    throw qx::InputError("qxr.dat", 9, m.str());
  }
}

void INCIDENT_BEAM(QxrState& s, int SRC) {
  const int MX = s.harm.MX, MY = s.harm.MY, NH = s.harm.NH;
  double P = 0.0;

  if (pointOrPlane(s)) {
    P = pointOrPlaneSpectrum(s.grid.WX == 0.0, MX, MY, s.grid.X0, s.grid.Y0, s.grid.PX, s.grid.PY,
                             s.orders.INC_SPEC);
  } else {
    beamProfile(beamShape(s), s.grid.NX, s.grid.NY, s.grid.IC, s.grid.JC, s.grid.DX, s.grid.DY,
                s.fft.FFTWORK);
    SFTW(s);
    s.fft.PLAN_BWD.execute();
    SFTW(s);
    P = boxSpectrum(s.fft.FFTWORK, s.grid.NX, s.grid.NY, s.grid.IC, s.grid.JC, MX, MY,
                    s.orders.INC_SPEC);
  }

  const cplx pol[3] = {s.inc.POL1, s.inc.POL2, s.inc.POL3};
  const cplx kdir[3] = {s.inc.KX0, s.inc.KY0, s.inc.KZ0};
  beamRightHandSide(MX, MY, s.harm.HMASK.data(), NH, P, pol, kdir, s.harm.KX.data(),
                    s.harm.KY.data(), &s.harm.KZ(1, SRC), &s.layers.CONV_INV(1, 1, SRC),
                    s.layers.NN_WORK.data(), s.orders.INC_SPEC, s.sv.AMP_RHS.data());
}

void beamRightHandSide(int MX, int MY, const std::int8_t* hmask, int NH, double P,
                       const cplx pol[3], const cplx kdir[3], const cplx* kx, const cplx* ky,
                       const cplx* kz, const cplx* C, const cplx* N, qx::FArray<cplx, 2>& INC_SPEC,
                       cplx* rhs) {
  const cplx I(0.0, 1.0);
  auto diag = [NH](const cplx* A, int k) { return A[static_cast<std::size_t>(k) * NH + k]; };
  // First normalisation and the z power of the kept harmonics.
  const cplx Hx0 = I * (pol[1] * kdir[2] - pol[2] * kdir[1]);
  const cplx Hy0 = I * (pol[2] * kdir[0] - pol[0] * kdir[2]);
  const double rootP = std::sqrt(P);
  double Pz = 0.0;
  int k = 0, h = 0;
  for (int n = -MY; n <= MY; ++n) {
    for (int m = -MX; m <= MX; ++m) {
      const cplx sv = INC_SPEC(m, n) / rootP;
      INC_SPEC(m, n) = sv;
      if (hmask[h++] == 0) continue;
      const cplx Ex = pol[0] * sv, Ey = pol[1] * sv, Hx = Hx0 * sv, Hy = Hy0 * sv;
      const cplx kxk = kx[k], kyk = ky[k];
      const cplx Ck = diag(C, k), Nk = diag(N, k);
      const cplx q = kz[k] / kdir[2];
      const cplx Ez = I * Ck * (kyk * Hx - kxk * Hy);
      const cplx Hz = I * Nk * (kyk * Ex - kxk * Ey);
      Pz =
          Pz + 0.5 * (std::fabs((Ck * q).real()) * (std::norm(Hx) + std::norm(Hy) + std::norm(Hz)) +
                      std::fabs((q * Nk).real()) * (std::norm(Ex) + std::norm(Ey) + std::norm(Ez)));
      ++k;
    }
  }

  // Second normalisation and the right-hand side.
  const double rootPz = std::sqrt(Pz);
  k = 0;
  h = 0;
  for (int n = -MY; n <= MY; ++n) {
    for (int m = -MX; m <= MX; ++m) {
      const cplx sv = INC_SPEC(m, n) / rootPz;
      INC_SPEC(m, n) = sv;
      if (hmask[h++] == 0) continue;
      rhs[k] = pol[0] * sv;
      rhs[NH + k] = pol[1] * sv;
      rhs[2 * NH + k] = Hx0 * sv;
      rhs[3 * NH + k] = Hy0 * sv;
      ++k;
    }
  }
}

}  // namespace qxr
