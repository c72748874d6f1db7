// Header conversions, lateral grid and z-step table of the input reader.
#include "run_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "constants.h"

namespace qxb {

namespace {
using qx::qxb_const::PI;

// NINT(log10(w / req) / log10 2), half away from zero; false when w <= 0
// (the axis then asks for no points).
bool widthExponent(double w, double req, long& e) {
  if (!(w > 0)) return false;
  // Exponent of the power of two nearest in ratio to w / req: w = 10 and req = 0.1 give log2(100)
  // = 6.64, so e = 7 and 128 points.
  const double x = std::log10(w / req) / 0.3010299956639812;
  // A zero req gives an infinity and a negative one a NaN; both end here, and the 1e6 bound keeps
  // lround within long.
  if (!std::isfinite(x) || std::fabs(x) > 1e6) return false;
  e = std::lround(x);
  return true;
}

int clampCell(double v, long N) {
  // trunc, then 1..N; a value beyond the int range clamps too.
  if (!(v >= 1)) return 1;
  // Compared as doubles before the cast, because converting a double outside the int range is
  // undefined.
  if (v >= static_cast<double>(N)) return static_cast<int>(N);
  return static_cast<int>(std::trunc(v));
}
}  // namespace

int mapStepOf(int n) { return (n >= 0 && n <= 30) ? (1 << n) : 0; }

double polarisationAngle(int code) {
  switch (code) {
    case 1: return 0;
    case 2: return PI / 2;
    case 3: return PI / 4;
    case 4: return 3 * PI / 4;
    default: return 0;
  }
}

GridStatus planGrid(double RANGE_X, double RANGE_Y, double MARGIN, double GRID_REQ, double phi_deg,
                    double XCUT, double YCUT, GridPlan& g) {
  g = GridPlan();
  const double WX = RANGE_X + 2 * MARGIN, WY = RANGE_Y + 2 * MARGIN;
  long ex = 0, ey = 0;
  const bool hx = widthExponent(WX, GRID_REQ, ex), hy = widthExponent(WY, GRID_REQ, ey);
  if (!hx && !hy) return GridStatus::NoWidth;
  // Both axes share one N, so the axis that needs more points decides and the other gets a finer
  // step than requested.
  const long m = hx && hy ? std::max(ex, ey) : (hx ? ex : ey);
  // Stored before the range check, so the caller still finds the exponent when the status is
  // ExponentOutOfRange.
  g.MEXP = static_cast<int>(std::clamp<long>(m, INT_MIN / 2, INT_MAX / 2));
  // m = 0 would give N = 1 and a division by N - 1 = 0 below; up to 30, N still fits an int.
  if (m < 1 || m > 30) return GridStatus::ExponentOutOfRange;
  const long N = 1L << m;
  g.N = N;
  if (RANGE_Y == 0) {
    // N points span N - 1 intervals, so the first and last points lie on the edges of the width.
    g.DX_UM = WX / static_cast<double>(N - 1);
    g.DY_UM = 0;
    g.phi_deg = 0;
  } else if (RANGE_X == 0) {
    g.DX_UM = 0;
    g.DY_UM = WY / static_cast<double>(N - 1);
    g.phi_deg = 90;
  } else {
    g.DX_UM = WX / static_cast<double>(N - 1);
    g.DY_UM = WY / static_cast<double>(N - 1);
    g.phi_deg = phi_deg;
  }
  g.DDIAG_UM = std::sqrt(g.DX_UM * g.DX_UM + g.DY_UM * g.DY_UM);
  const double centre = static_cast<double>(N / 2 + 1);
  const int n = static_cast<int>(N);
  // x side: present whenever the y axis is absent (an x-z run), else when
  // DX_UM is not 0.
  auto xSide = [&]() {
    g.NX = n;
    g.IC = n / 2 + 1;
    g.MRG_NX = static_cast<int>(std::min<double>(std::trunc(MARGIN / g.DX_UM), n));
    g.ICUT = clampCell(XCUT / g.DX_UM + centre, N);
    // With NX = 128 and 3 margin cells the window runs from 4 to 125.
    g.WIN_I1 = g.MRG_NX + 1;
    g.WIN_I2 = g.NX - g.MRG_NX;
  };
  if (g.DY_UM == 0) {
    g.NY = 1;
    g.JC = g.JCUT = g.WIN_J1 = g.WIN_J2 = 1;
    g.MRG_NY = 0;
    xSide();
  } else {
    g.NY = n;
    g.JC = n / 2 + 1;
    g.MRG_NY = static_cast<int>(std::min<double>(std::trunc(MARGIN / g.DY_UM), n));
    g.JCUT = clampCell(YCUT / g.DY_UM + centre, N);
    g.WIN_J1 = g.MRG_NY + 1;
    g.WIN_J2 = g.NY - g.MRG_NY;
    if (g.DX_UM == 0) {
      g.NX = 1;
      g.IC = g.ICUT = g.WIN_I1 = g.WIN_I2 = 1;
      g.MRG_NX = 0;
    } else {
      xSide();
    }
  }
  return GridStatus::Ok;
}

bool buildStepTable(const std::vector<LayerSteps>& layers, double dz_um, StepTable& t,
                    int* bad_layer) {
  const int NL = static_cast<int>(layers.size()) - 1;  // layers[1..NL]
  std::vector<int> count(static_cast<std::size_t>(std::max(NL, 0)) + 1, 0);
  long long total = 0;
  for (int L = 1; L <= NL; ++L) {
    const LayerSteps& l = layers[static_cast<std::size_t>(L)];
    long long n = l.kp;
    if (n == 0) {
      n = 1;
      if (dz_um > 0) {
        // Rounding up keeps a step from exceeding dz: 1 um at dz = 0.3 um gives 4 steps of 0.25
        // um.
        const double q = std::ceil(l.thick_um / dz_um);
        // Written negated so that a NaN quotient is refused too.
        if (!(q <= static_cast<double>(INT_MAX))) {
          if (bad_layer) *bad_layer = L;
          return false;
        }
        n = std::max(1LL, static_cast<long long>(q));
      }
    }
    count[static_cast<std::size_t>(L)] = static_cast<int>(n);
    if (l.thick_um > 0 && n > 0) total += n;
    // Leaves room for the two additions below, total + 1 for NZSTEP and one more for the table
    // size.
    if (total > INT_MAX - 2) {
      if (bad_layer) *bad_layer = L;
      return false;
    }
  }
  t.NZSTEP = static_cast<int>(total) + 1;
  const std::size_t size = static_cast<std::size_t>(t.NZSTEP) + 1;
  t.layer.assign(size, 0);
  t.dz.assign(size, 0.0);
  t.z.assign(size, 0.0);
  std::size_t b = 0;
  for (int L = 1; L <= NL; ++L) {
    const double thick = layers[static_cast<std::size_t>(L)].thick_um * 1e-6;
    const int n = count[static_cast<std::size_t>(L)];
    if (!(thick > 0) || n <= 0) continue;
    const double h = thick / n;
    for (int k = 0; k < n; ++k) {
      ++b;
      t.layer[b] = L;
      t.dz[b] = h;
      t.z[b] = t.z[b - 1] + h;
    }
  }
  const std::size_t last = b + 1;
  t.dz[last] = t.dz[b];
  t.z[last] = t.z[b] + t.dz[b];
  t.layer[last] = t.layer[b];
  // Set last on purpose: with no layer step b is 0, and the closing step above must copy the zero
  // length, not dz.
  t.dz[0] = dz_um * 1e-6;
  return true;
}

}  // namespace qxb
