// The incident beam on the lateral grid and its spectrum over the harmonic
// box: the sampled profile, the check that it has a nonzero cell, the box
// spectrum read from the transformed profile, and the spectrum of a point
// source or plane wave.
#include <cmath>

#include "constants.h"
#include "incident_beam.h"
#include "parallel.h"

namespace qxr {

namespace {

constexpr double LN4_SINGLE = 1.3862943649291992;

struct Profile {
  double b = 0, c = 0;
};

// exp(-b x^2 - c y^2) with b = ln 4 / (|WX| PX)^2 (0 for WX = 0 or 1), c
// likewise along y.
Profile coefficients(const BeamShape& s) {
  Profile p;
  if (s.WX != 1.0 && s.WX != 0.0)
    p.b = LN4_SINGLE / ((std::fabs(s.WX) * s.PX) * (std::fabs(s.WX) * s.PX));
  if (s.WY != 1.0 && s.WY != 0.0)
    p.c = LN4_SINGLE / ((std::fabs(s.WY) * s.PY) * (std::fabs(s.WY) * s.PY));
  return p;
}

// Sampled profile value of cell (i, j).
double profileAt(const BeamShape& s, const Profile& p, int i, int j, int IC, int JC, double DX,
                 double DY) {
  const double x = static_cast<double>(static_cast<float>(i - IC)) * DX + s.X0;
  const double y = static_cast<double>(static_cast<float>(j - JC)) * DY + s.Y0;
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

}  // namespace

void beamProfile(const BeamShape& shape, int NX, int NY, int IC, int JC, double DX, double DY,
                 qx::FArray<cplx, 2>& W) {
  const Profile p = coefficients(shape);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j) {
    for (int i = 1; i <= NX; ++i) W(i, j) = cplx(profileAt(shape, p, i, j, IC, JC, DX, DY), 0.0);
  }
}

bool beamProfileNonzero(const BeamShape& shape, int NX, int NY, int IC, int JC, double DX,
                        double DY) {
  const Profile p = coefficients(shape);
  bool any = false;
#pragma omp parallel for schedule(static) \
    reduction(||                          \
              : any) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j) {
    for (int i = 1; i <= NX; ++i) any = any || profileAt(shape, p, i, j, IC, JC, DX, DY) != 0.0;
  }
  return any;
}

double boxSpectrum(const qx::FArray<cplx, 2>& W, int NX, int NY, int IC, int JC, int MX, int MY,
                   qx::FArray<cplx, 2>& INC_SPEC) {
  // Summed on the calling thread in the order of the cells, so that the
  // power does not depend on the thread count.
  double P = 0.0;
  for (int j = 1; j <= NY; ++j) {
    const int n = j - JC;
    if (n < -MY || n > MY) continue;
    for (int i = 1; i <= NX; ++i) {
      const int m = i - IC;
      if (m < -MX || m > MX) continue;
      INC_SPEC(m, n) = W(i, j);
      P += std::norm(W(i, j));
    }
  }
  return P;
}

double pointOrPlaneSpectrum(bool point, int MX, int MY, double X0, double Y0, double PX, double PY,
                            qx::FArray<cplx, 2>& INC_SPEC) {
  const cplx I(0.0, 1.0);
  double P = 0.0;
  for (int n = -MY; n <= MY; ++n) {
    for (int m = -MX; m <= MX; ++m) {
      const double a = (point || (m == 0 && n == 0)) ? 1.0 : 0.0;
      const double fm = static_cast<double>(static_cast<float>(m));
      const double fn = static_cast<double>(static_cast<float>(n));
      const cplx ph = std::exp(-2.0 * qx::qxr_const::PI * I * (fm * X0 / PX + fn * Y0 / PY));
      INC_SPEC(m, n) = a * ph;
      P += std::norm(INC_SPEC(m, n));
    }
  }
  return P;
}

}  // namespace qxr
