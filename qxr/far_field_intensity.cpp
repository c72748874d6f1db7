// FRE: far-field intensity of one lateral field component.
//
// The component on the NX x NY grid (FFTWORK, unchanged) is divided by
// sqrt(NX NY) and placed in the middle of the far grid FARBUF (FX x FY =
// 8NX x 8NY, 1 along an absent axis) at (i + 4NX, j + 4NY), the rest 0;
// PLAN_FAR (forward, sign -1) between two half-size shifts gives its
// spectrum with the zero direction at (cx, cy) = (FX/2 + 1, FY/2 + 1).
// Far-grid column i stands for the direction cosine offset (i - cx) e with
// e = (LAMBDA/DX)/FX (d likewise along y).
//
// Window: a, b := the largest trunc(2|kx|/e), trunc(2|ky|/d) over the
// far-grid points with n^2 - kx^2 - ky^2 >= 0 (the directions that
// propagate in the medium of index n); WX = 2 floor(a/2) + 2 (0 along an
// absent axis), NI = WX + 1, likewise WY, NJ.  The window follows the
// incidence direction (ax, ay) = Re(NINC) sin(THETA) (cos PHI, sin PHI):
// window column i reads far column i - i0 + cx with
// i0 = trunc(WX/2 + 1 - ax/e) (1 along an absent axis), so that it spans
// the direction cosines -(i - WX/2 - 1) e of the outgoing waves.
//   INTENSITY_MAP(i, j) += |FARBUF(i - i0 + cx, j - j0 + cy)|^2 / (FX FY)
// for i = 1..NI, j = 1..NJ.  A window wider than INTENSITY_MAP (4NX x 4NY)
// is narrowed symmetrically to the widest odd size that fits, and far-grid
// columns or rows outside 1..FX, 1..FY add nothing.
//
// On a fine grid (FAR_WINDOW_ONLY) the far grid is not formed: only the
// far-grid values the window reads are computed, from the grid's nonzero
// rows (far_window_lines.cpp) or straight from the order spectrum
// (far_order_window.cpp), the same values up to rounding.
#include <algorithm>
#include <cmath>

#include "results.h"

namespace qxr {

// FARBUF over 1..FX x 1..FY := 0, then FARBUF(i + offx, j + offy) =
// W(i, j) / sqrt(NX NY) for the grid cells 1..NX x 1..NY, with the offsets
// 4NX and 4NY (0 along an absent axis).
void FAR_PAD(const qx::FArray<cplx, 2>& W, int NX, int NY, qx::FArray<cplx, 2>& FARBUF, int FX,
             int FY) {
  {
    cplx* f = FARBUF.data();
    const long total = static_cast<long>(FX) * FY;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(total))
    for (long q = 0; q < total; ++q) f[q] = cplx(0.0, 0.0);
  }
  const double scale = std::sqrt(static_cast<double>(NX) * NY);
  const int offx = NX == 1 ? 0 : 4 * NX, offy = NY == 1 ? 0 : 4 * NY;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) FARBUF(i + offx, j + offy) = W(i, j) / scale;
}

// a, b := the largest trunc(2|kx|/e), trunc(2|ky|/d) over the far-grid
// points (i, j) of 1..FX x 1..FY with kx = (i - cx) e, ky = (j - cy) d (the
// offsets in single precision), cx = FX/2 + 1, cy = FY/2 + 1, where
// n^2 - kx^2 - ky^2 >= 0; 0 when no point propagates.
void FAR_WINDOW_SEARCH(double n, double e, double d, int FX, int FY, long& a, long& b) {
  const int cx = FX / 2 + 1, cy = FY / 2 + 1;
  const double n2 = n * n;
  a = b = 0;
  // Only offsets with |kx| <= n and |ky| <= n can propagate: the search
  // walks those columns and rows (two more on each side for the rounding
  // of the offsets), which finds the same a and b as a walk of the grid.
  auto reach = [n](double step, int N) {
    const double q = std::fabs(n) / step;
    return (std::isfinite(q) && q < N) ? static_cast<long>(q) + 2 : static_cast<long>(N);
  };
  const long ri = reach(e, FX), rj = reach(d, FY);
  const int i1 = static_cast<int>(std::max<long>(1, cx - ri)),
            i2 = static_cast<int>(std::min<long>(FX, cx + ri));
  const int j1 = static_cast<int>(std::max<long>(1, cy - rj)),
            j2 = static_cast<int>(std::min<long>(FY, cy + rj));
  for (int j = j1; j <= j2; ++j) {
    const double ky = static_cast<double>(static_cast<float>(j - cy)) * d;
    for (int i = i1; i <= i2; ++i) {
      const double kx = static_cast<double>(static_cast<float>(i - cx)) * e;
      if (n2 - kx * kx - ky * ky >= 0) {
        const long ta = static_cast<long>(2.0 * std::fabs(kx) / e);
        const long tb = static_cast<long>(2.0 * std::fabs(ky) / d);
        if (ta > a) a = ta;
        if (tb > b) b = tb;
      }
    }
  }
}

// MAP(i, j) += |FARBUF(i - i0 + cx, j - j0 + cy)|^2 / (FX FY) over the
// window 1..NI x 1..NJ; far-grid points outside 1..FX x 1..FY add nothing.
void FAR_ACCUMULATE(const qx::FArray<cplx, 2>& FARBUF, int FX, int FY, long i0, long j0, int NI,
                    int NJ, qx::FArray<double, 2>& MAP) {
  const int cx = FX / 2 + 1, cy = FY / 2 + 1;
  const double norm = static_cast<double>(static_cast<long long>(FX) * FY);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NI) * NJ))
  for (int j = 1; j <= NJ; ++j) {
    const long fj = j - j0 + cy;
    if (fj < 1 || fj > FY) continue;
    for (int i = 1; i <= NI; ++i) {
      const long fi = i - i0 + cx;
      if (fi < 1 || fi > FX) continue;
      MAP(i, j) += std::norm(FARBUF(fi, fj)) / norm;
    }
  }
}

namespace {

// Steps 4-6 of FRE: the window NI x NJ of the far field in a medium of
// index n and the far-grid offsets i0, j0 of the incidence direction.
void farWindow(QxrState& s, double n, int& NI, int& NJ, long& i0, long& j0) {
  const int NX = s.grid.NX, NY = s.grid.NY, FX = s.grid.FX, FY = s.grid.FY;
  // 4. Window search (the window depends only on n and the grid, so the
  // result of the last search is kept for the next component).
  const double e = (s.inc.LAMBDA / s.grid.DX) / FX, d = (s.inc.LAMBDA / s.grid.DY) / FY;
  ResultArrays& r = s.rs;
  long a = 0, b = 0;
  if (r.FRE_VALID && r.FRE_N == n && r.FRE_E == e && r.FRE_D == d && r.FRE_FX == FX &&
      r.FRE_FY == FY) {
    a = r.FRE_A;
    b = r.FRE_B;
  } else {
    FAR_WINDOW_SEARCH(n, e, d, FX, FY, a, b);
    r.FRE_VALID = true;
    r.FRE_N = n;
    r.FRE_E = e;
    r.FRE_D = d;
    r.FRE_FX = FX;
    r.FRE_FY = FY;
    r.FRE_A = a;
    r.FRE_B = b;
  }

  // 5. Window sizes, narrowed to the accumulator.
  long WX = NX == 1 ? 0 : 2 * (a / 2) + 2;
  long WY = NY == 1 ? 0 : 2 * (b / 2) + 2;
  const long capx = NX == 1 ? 1 : 4L * NX, capy = NY == 1 ? 1 : 4L * NY;  // INTENSITY_MAP's extents
  if (WX + 1 > capx) WX = ((capx - 1) / 2) * 2;
  if (WY + 1 > capy) WY = ((capy - 1) / 2) * 2;
  NI = static_cast<int>(WX + 1);
  NJ = static_cast<int>(WY + 1);

  // 6. Offsets of the incidence direction.
  const double ninc = s.inc.NINC.real();
  const double ax = ninc * std::sin(s.inc.THETA) * std::cos(s.inc.PHI);
  const double ay = ninc * std::sin(s.inc.THETA) * std::sin(s.inc.PHI);
  i0 = NX == 1 ? 1 : static_cast<long>(std::trunc(WX / 2 + 1 - ax / e));
  j0 = NY == 1 ? 1 : static_cast<long>(std::trunc(WY / 2 + 1 - ay / d));
}

// 7 on a fine grid: the far-grid values the window reads, from the grid
// component W read through the half-size shifts hx, hy (0 for a grid in
// natural order), added into INTENSITY_MAP.
void accumulateWindow(QxrState& s, const cplx* W, int hx, int hy, int NI, int NJ, long i0,
                      long j0) {
  const int NX = s.grid.NX, NY = s.grid.NY, FX = s.grid.FX, FY = s.grid.FY;
  const int cx = FX / 2 + 1, cy = FY / 2 + 1;
  const long c1 = std::max<long>(1, 1 - i0 + cx), c2 = std::min<long>(FX, NI - i0 + cx);
  const long r1 = std::max<long>(1, 1 - j0 + cy), r2 = std::min<long>(FY, NJ - j0 + cy);
  if (c2 < c1 || r2 < r1) return;
  qx::FArray<cplx, 2> G;
  FAR_WINDOW_SPECTRUM(W, hx, hy, NX, NY, FX, FY, c1, c2, r1, r2, G);
  FAR_ACCUMULATE(G, FX, FY, i0, j0, NI, NJ, s.field.INTENSITY_MAP);
}

}  // namespace

void FRE(QxrState& s, double n, int& I1, int& I2, int& J1, int& J2, int& NI, int& NJ) {
  const int NX = s.grid.NX, NY = s.grid.NY, FX = s.grid.FX, FY = s.grid.FY;

  // 1-3. Padded field and its spectrum: on the whole far grid, or on a
  // fine grid only over the window (after the window is known).
  const bool windowOnly = FAR_WINDOW_ONLY(FX, FY);
  if (!windowOnly) {
    FAR_PAD(s.fft.FFTWORK, NX, NY, s.fft.FARBUF, FX, FY);
    s.fft.PLAN_FAR.shifted(s.fft.FARSAVE);
  }

  // 4-6. Window and offsets.
  long i0 = 1, j0 = 1;
  farWindow(s, n, NI, NJ, i0, j0);
  I1 = 1;
  I2 = NI;
  J1 = 1;
  J2 = NJ;

  // 7. Accumulate (a fine grid's map, held for its window alone, is
  // allocated here when it does not yet hold the window).
  if (!windowOnly) {
    FAR_ACCUMULATE(s.fft.FARBUF, FX, FY, i0, j0, NI, NJ, s.field.INTENSITY_MAP);
  } else {
    qx::FArray<double, 2>& MAP = s.field.INTENSITY_MAP;
    if (MAP.extent(1) < NI || MAP.extent(2) < NJ)
      MAP.allocate(qx::Range(std::max(1, NI)), qx::Range(std::max(1, NJ)));
    accumulateWindow(s, s.fft.FFTWORK.data(), 0, 0, NI, NJ, i0, j0);
  }
}

void FRE_ORDERS(QxrState& s, double n, const qx::FArray<cplx, 2>& F, bool clear, int& NI, int& NJ) {
  long i0 = 1, j0 = 1;
  farWindow(s, n, NI, NJ, i0, j0);
  qx::FArray<double, 2>& MAP = s.field.INTENSITY_MAP;
  if (clear && (MAP.extent(1) < NI || MAP.extent(2) < NJ))
    MAP.allocate(qx::Range(std::max(1, NI)), qx::Range(std::max(1, NJ)));
  if (clear) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NI) * NJ))
    for (int j = 1; j <= NJ; ++j)
      for (int i = 1; i <= NI; ++i) MAP(i, j) = 0.0;
  }
  const int FX = s.grid.FX, FY = s.grid.FY, cx = FX / 2 + 1, cy = FY / 2 + 1;
  const long c1 = std::max<long>(1, 1 - i0 + cx), c2 = std::min<long>(FX, NI - i0 + cx);
  const long r1 = std::max<long>(1, 1 - j0 + cy), r2 = std::min<long>(FY, NJ - j0 + cy);
  if (c2 < c1 || r2 < r1) return;
  qx::FArray<cplx, 2> G;
  FAR_ORDER_WINDOW(F, s.harm.MX, s.harm.MY, s.grid.IC, s.grid.JC, s.grid.NX, s.grid.NY, FX, FY, c1,
                   c2, r1, r2, G);
  FAR_ACCUMULATE(G, FX, FY, i0, j0, NI, NJ, MAP);
}

}  // namespace qxr
