// Kernels of the incident beam; see beam_kernels.h.
#include "beam_kernels.h"

#include <cmath>
#include <vector>

#include "constants.h"
#include "parallel.h"

namespace qxb {

namespace {
using qx::qxb_const::PI;

double coord(long i, long c, double d) {
  // The cast to float is exact for differences up to 2^24, so it changes larger ones only. The
  // centre index gives exactly 0, which beamAmplitude tests for.
  return static_cast<double>(static_cast<float>(i - c)) * d;
}

// (re, im) := (re c - im s, re s + im c).
inline void rotate(double& re, double& im, double phase) {
  const double c = std::cos(phase), s = std::sin(phase);
  // The new real part waits in r because the next line still needs the old re.
  const double r = re * c - im * s;
  im = re * s + im * c;
  re = r;
}

// Adding the row sums serially in row order keeps the rounded total independent of the thread
// count, which an OpenMP reduction would not promise.
double sumRows(const std::vector<double>& rows) {
  double p = 0;
  for (double r : rows) p += r;
  return p;
}
}  // namespace

double beamAmplitude(const BeamShape& b, double u, double v) {
  const double hx = b.WX / 2, hy = b.WY / 2;
  bool inside;
  if (b.ellipse) {
    const double a = u / hx, c = v / hy;
    inside = a * a + c * c <= 1;
  } else {
    inside = std::fabs(u) <= hx && std::fabs(v) <= hy;
  }
  if (!inside) return 0;
  // For the rectangle, a width of 0 leaves only u = 0 inside, and taking the factor as 1 there
  // avoids 0/0. With EX = 2/3 the factor at u = WX/2 is cos(PI/3) = 0.5, a quarter of the central
  // intensity.
  const double fx = u == 0 ? 1.0 : std::cos(PI * b.EX * u / b.WX);
  const double fy = v == 0 ? 1.0 : std::cos(PI * static_cast<double>(b.EY) * v / b.WY);
  return fx * fy;
}

double fillBeamProfile(const BeamShape& b, const GridPoints& g, double X0, double Y0,
                       qx::FArray<double, 2>& RE, qx::FArray<double, 2>& IM) {
  const long NX = g.NX, NY = g.NY;
  std::vector<double> rows(static_cast<std::size_t>(NY), 0.0);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(NX * NY))
  for (long j = 1; j <= NY; ++j) {
    const double y = coord(j, g.JC, g.DY);
    double p = 0;
    for (long i = 1; i <= NX; ++i) {
      const double a = beamAmplitude(b, coord(i, g.IC, g.DX), y);
      p += a * a;
    }
    rows[static_cast<std::size_t>(j - 1)] = p;
  }
  const double P = sumRows(rows);
  // P comes from the unshifted profile, so X0 and Y0 do not alter the scale: a beam moved partly
  // off the grid ends with less power instead of being scaled up.
  const double r = std::sqrt(P);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(NX * NY))
  for (long j = 1; j <= NY; ++j) {
    const double v = coord(j, g.JC, g.DY) - Y0;
    for (long i = 1; i <= NX; ++i) {
      RE(i, j) = beamAmplitude(b, coord(i, g.IC, g.DX) - X0, v) / r;
      IM(i, j) = 0;
    }
  }
  return P;
}

void sphericalPhase(const GridPoints& g, double Z0, double z, double k0, qx::FArray<double, 2>& RE,
                    qx::FArray<double, 2>& IM) {
  const long NX = g.NX, NY = g.NY;
  // z = 0 counts as positive. The sign of k0 is dropped, so z alone sets the direction of the
  // phase.
  const double sign = z < 0 ? -1.0 : 1.0, ak0 = std::fabs(k0);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(NX * NY))
  for (long j = 1; j <= NY; ++j) {
    const double y = coord(j, g.JC, g.DY);
    for (long i = 1; i <= NX; ++i) {
      const double x = coord(i, g.IC, g.DX);
      const double r2 = x * x + y * y;
      const double q = r2 / (Z0 * Z0);
      // For x = 0.6 Z0, y = 0, z = Z0: q = 0.36, r2 / (1 - q) = 0.5625 Z0^2 and L = 1.25 Z0. The
      // test on q keeps the divisor positive.
      const double L = q < 1 ? std::sqrt(r2 / (1 - q) + z * z) : std::sqrt(r2 + z * z);
      rotate(RE(i, j), IM(i, j), sign * ak0 * L);
    }
  }
}

void tiltPhase(const GridPoints& g, double kt, double phi, qx::FArray<double, 2>& RE,
               qx::FArray<double, 2>& IM) {
  const long NX = g.NX, NY = g.NY;
  const double c = std::cos(phi), s = std::sin(phi);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(NX * NY))
  for (long j = 1; j <= NY; ++j) {
    const double y = coord(j, g.JC, g.DY);
    for (long i = 1; i <= NX; ++i)
      rotate(RE(i, j), IM(i, j), kt * (coord(i, g.IC, g.DX) * c + y * s));
  }
}

double cutToCone(const GridPoints& g, double n_top, qx::FArray<double, 2>& RE,
                 qx::FArray<double, 2>& IM) {
  const long NX = g.NX, NY = g.NY;
  const double n2 = n_top * n_top;
  std::vector<double> rows(static_cast<std::size_t>(NY), 0.0);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(NX * NY))
  for (long j = 1; j <= NY; ++j) {
    const double b = coord(j, g.JC, g.DY);
    double p = 0;
    for (long i = 1; i <= NX; ++i) {
      const double a = coord(i, g.IC, g.DX);
      // The grid coordinates are compared with n_top directly, so they must be direction sines,
      // not metres. With n_top = 1.5, the sample (1, 1) leaves 0.25 and stays, while (1.5, 0.5)
      // leaves -0.25 and is cleared.
      if (n2 - b * b - a * a >= 0) {
        p += RE(i, j) * RE(i, j) + IM(i, j) * IM(i, j);
      } else {
        RE(i, j) = 0;
        IM(i, j) = 0;
      }
    }
    rows[static_cast<std::size_t>(j - 1)] = p;
  }
  return sumRows(rows);
}

void scalePair(double f, qx::FArray<double, 2>& RE, qx::FArray<double, 2>& IM) {
  // The count comes from RE alone, so IM must hold at least as many elements.
  const long n = static_cast<long>(RE.size());
  double* re = RE.data();
  double* im = IM.data();
#pragma omp parallel for schedule(static) if (qx::parallelWorth(n))
  for (long k = 0; k < n; ++k) {
    re[k] *= f;
    im[k] *= f;
  }
}

}  // namespace qxb
