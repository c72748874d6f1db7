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

constexpr double LN4_SINGLE = 1.3862943649291992;

struct Profile {
  double b = 0, c = 0;
};

Profile coefficients(const QxrState& s) {
  Profile p;
  if (s.WX != 1.0 && s.WX != 0.0) p.b = LN4_SINGLE / ((std::fabs(s.WX) * s.PX) * (std::fabs(s.WX) * s.PX));
  if (s.WY != 1.0 && s.WY != 0.0) p.c = LN4_SINGLE / ((std::fabs(s.WY) * s.PY) * (std::fabs(s.WY) * s.PY));
  return p;
}

// Sampled profile value of cell (i, j).
double profileAt(const QxrState& s, const Profile& p, int i, int j) {
  const double x = static_cast<double>(static_cast<float>(i - s.IC)) * s.DX + s.X0;
  const double y = static_cast<double>(static_cast<float>(j - s.JC)) * s.DY + s.Y0;
  double f;
  if (s.WX == 0.0) {
    f = (x == 0.0) ? std::exp(-p.c * y * y) : 0.0;
  } else if (s.WY == 0.0) {
    f = (y == 0.0) ? std::exp(-p.b * x * x) : 0.0;
  } else {
    f = std::exp(-p.b * x * x - p.c * y * y);
  }
  const double ax = x / (s.PX * s.WX), ay = y / (s.PY * s.WY);
  if (s.WX < 0.0 && s.WY < 0.0) {
    if (ax * ax + ay * ay > 1.0) f = 0.0;
  } else if (s.WX < 0.0) {
    if (ax * ax > 1.0) f = 0.0;
  } else if (s.WY < 0.0) {
    if (ay * ay > 1.0) f = 0.0;
  }
  return f;
}

bool pointOrPlane(const QxrState& s) {
  return (s.WX == 0.0 && s.WY == 0.0) || (s.WX == 1.0 && s.WY == 1.0);
}

}  // namespace

void BEAM_CHECK(QxrState& s) {
  if (s.KZ0 == cplx(0.0, 0.0)) {
    std::ostringstream m;
    m << "the incidence direction has no z component (KZ0 = 0 for THETA = " << s.THETA / s.DEG
      << " degrees): the incident beam carries no power";
    throw qx::InputError("qxr.dat", 7, m.str());
  }
  if (pointOrPlane(s)) return;
  const Profile p = coefficients(s);
  bool any = false;
#pragma omp parallel for schedule(static) reduction(|| : any) if (s.NY >= 8)
  for (int j = 1; j <= s.NY; ++j) {
    for (int i = 1; i <= s.NX; ++i) any = any || profileAt(s, p, i, j) != 0.0;
  }
  if (!any) {
    std::ostringstream m;
    m << "the sampled beam (WX = " << s.WX << ", WY = " << s.WY << ", X0 = " << s.X0 / s.UM
      << " um, Y0 = " << s.Y0 / s.UM << " um) has no nonzero cell on the grid";
    throw qx::InputError("qxr.dat", 9, m.str());
  }
}

void INCIDENT_BEAM(QxrState& s, int SRC) {
  const int MX = s.MX, MY = s.MY, NH = s.NH;
  const cplx I(0.0, 1.0);
  double P = 0.0;

  if (pointOrPlane(s)) {
    const bool point = s.WX == 0.0;
    for (int n = -MY; n <= MY; ++n) {
      for (int m = -MX; m <= MX; ++m) {
        const double a = (point || (m == 0 && n == 0)) ? 1.0 : 0.0;
        const double fm = static_cast<double>(static_cast<float>(m));
        const double fn = static_cast<double>(static_cast<float>(n));
        const cplx ph = std::exp(-2.0 * s.PI * I * (fm * s.X0 / s.PX + fn * s.Y0 / s.PY));
        s.INC_SPEC(m, n) = a * ph;
        P += std::norm(s.INC_SPEC(m, n));
      }
    }
  } else {
    const Profile p = coefficients(s);
#pragma omp parallel for schedule(static) if (s.NY >= 8)
    for (int j = 1; j <= s.NY; ++j) {
      for (int i = 1; i <= s.NX; ++i) s.FFTWORK(i, j) = cplx(profileAt(s, p, i, j), 0.0);
    }
    SFTW(s);
    s.PLAN_BWD.execute();
    SFTW(s);
#pragma omp parallel for schedule(static) reduction(+ : P) if (s.NY >= 8)
    for (int j = 1; j <= s.NY; ++j) {
      const int n = j - s.JC;
      if (n < -MY || n > MY) continue;
      for (int i = 1; i <= s.NX; ++i) {
        const int m = i - s.IC;
        if (m < -MX || m > MX) continue;
        s.INC_SPEC(m, n) = s.FFTWORK(i, j);
        P += std::norm(s.FFTWORK(i, j));
      }
    }
  }

  // First normalisation and the z power of the kept harmonics.
  const cplx Hx0 = I * (s.POL2 * s.KZ0 - s.POL3 * s.KY0);
  const cplx Hy0 = I * (s.POL3 * s.KX0 - s.POL1 * s.KZ0);
  const double rootP = std::sqrt(P);
  double Pz = 0.0;
  int k = 0, h = 0;
  for (int n = -MY; n <= MY; ++n) {
    for (int m = -MX; m <= MX; ++m) {
      ++h;
      const cplx sv = s.INC_SPEC(m, n) / rootP;
      s.INC_SPEC(m, n) = sv;
      if (s.HMASK(h) == 0) continue;
      ++k;
      const cplx Ex = s.POL1 * sv, Ey = s.POL2 * sv, Hx = Hx0 * sv, Hy = Hy0 * sv;
      const cplx kx = s.KX(k), ky = s.KY(k);
      const cplx C = s.CONV_INV(k, k, SRC), N = s.NN_WORK(k, k);
      const cplx q = s.KZ(k, SRC) / s.KZ0;
      const cplx Ez = I * C * (ky * Hx - kx * Hy);
      const cplx Hz = I * N * (ky * Ex - kx * Ey);
      Pz = Pz + 0.5 * (std::fabs((C * q).real()) * (std::norm(Hx) + std::norm(Hy) + std::norm(Hz)) +
                       std::fabs((q * N).real()) * (std::norm(Ex) + std::norm(Ey) + std::norm(Ez)));
    }
  }

  // Second normalisation and the right-hand side.
  const double rootPz = std::sqrt(Pz);
  k = 0;
  h = 0;
  for (int n = -MY; n <= MY; ++n) {
    for (int m = -MX; m <= MX; ++m) {
      ++h;
      const cplx sv = s.INC_SPEC(m, n) / rootPz;
      s.INC_SPEC(m, n) = sv;
      if (s.HMASK(h) == 0) continue;
      ++k;
      s.sv.AMP_RHS(k) = s.POL1 * sv;
      s.sv.AMP_RHS(NH + k) = s.POL2 * sv;
      s.sv.AMP_RHS(2 * NH + k) = Hx0 * sv;
      s.sv.AMP_RHS(3 * NH + k) = Hy0 * sv;
    }
  }
}

}  // namespace qxr
