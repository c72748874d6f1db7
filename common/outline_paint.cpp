// Outline polygon painter; see outline_paint.h.
//
// The copy step is made race-free in two passes: the cells of the box are
// tested into a private hit map (one parallel loop over the box rows), then
// every target row of the window looks back at the box rows that copy into
// it (one parallel loop over the window rows), so each thread writes only
// its own rows.
#include "outline_paint.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx {

namespace {

constexpr double COUNT_LIMIT = 1099511627776.0;  // 2^40

inline long long truncClamped(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  return static_cast<long long>(std::max(-COUNT_LIMIT, std::min(COUNT_LIMIT, v)));
}

inline long long shiftCells(long long k, double P, double D) {
  double v = std::round(static_cast<double>(k) * P / D);
  if (std::isnan(v)) return 0;
  return static_cast<long long>(std::max(-COUNT_LIMIT, std::min(COUNT_LIMIT, v)));
}

// The distinct whole-cell shifts nint(k P / D), k = -NR..NR, that lie in
// dlo..dhi, ascending.  The shift is monotone in k; when |P/D| < 1/2 two
// neighbouring k differ by at most one cell, so every shift between the
// end values occurs.
std::vector<long long> shiftList(long long NR, double P, double D, long long dlo, long long dhi) {
  std::vector<long long> out;
  if (NR < 0 || dlo > dhi) return out;
  const double r = P / D;
  if (!(std::fabs(r) >= 0.5)) {
    const long long a = shiftCells(-NR, P, D), b = shiftCells(NR, P, D);
    for (long long d = std::max(std::min(a, b), dlo); d <= std::min(std::max(a, b), dhi); ++d)
      out.push_back(d);
    return out;
  }
  const double k1 = static_cast<double>(dlo) / r, k2 = static_cast<double>(dhi) / r;
  const double klo = std::max(-static_cast<double>(NR), std::floor(std::min(k1, k2)) - 2);
  const double khi = std::min(static_cast<double>(NR), std::ceil(std::max(k1, k2)) + 2);
  for (long long k = static_cast<long long>(klo); k <= static_cast<long long>(khi); ++k) {
    const long long d = shiftCells(k, P, D);
    if (d >= dlo && d <= dhi) out.push_back(d);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

bool triangleHolds(double u, double v, const double V[3][2]) {
  const double N1 = (u - V[0][0]) * (V[1][1] - V[2][1]) - (v - V[0][1]) * (V[1][0] - V[2][0]);
  const double N2 = (u - V[0][0]) * (V[2][1] - V[0][1]) - (v - V[0][1]) * (V[2][0] - V[0][0]);
  const double D =
      (V[2][1] - V[0][1]) * (V[1][0] - V[2][0]) - (V[2][0] - V[0][0]) * (V[1][1] - V[2][1]);
  const float a = static_cast<float>(N1);
  const float b = static_cast<float>(N2);
  const float c = static_cast<float>(D);
  const float d = static_cast<float>(-D);
  if (c == 0.0f || a == 0.0f || d == 0.0f) return false;
  const float lo = -1e-6f;
  const float hi = 1.00000095367431640625f;  // 1 + 2^-20
  const float T = a / d;
  const float S = ((b / c) * d) / a;
  return lo < T && T < hi && lo < S && S < hi;
}

OutlineCounts outlineCounts(const ShapeRecord& r, const RasterGrid& g) {
  OutlineCounts n;
  const bool x_counts = g.WIN_J2 == 1 || g.WIN_I2 != 1;
  const bool y_counts = g.WIN_J2 != 1;
  if (x_counts) {
    n.NRX = truncClamped(0.5 * g.NX * g.DX / r.PX) + 1;
    n.HPX = truncClamped(0.5 * r.PX / g.DX) + 1;
  }
  if (y_counts) {
    n.NRY = truncClamped(0.5 * g.NY * g.DY / r.PY) + 1;
    n.HPY = truncClamped(0.5 * r.PY / g.DY) + 1;
  }
  return n;
}

void paintOutline(const Structure& st, const ShapeRecord& r, const RasterGrid& g, double x0,
                  double y0, FArray<std::int8_t, 2>& mask) {
  const long id = std::labs(static_cast<long>(r.sub));
  if (id < 1 || id > MAX_OUTLINES || st.SUB_NTRI.empty() || id < st.SUB_NTRI.lo(1) ||
      id > st.SUB_NTRI.hi(1))
    return;
  long ntri = st.SUB_NTRI(id);
  if (ntri <= 0 || st.SUB_X.empty() || st.SUB_Y.empty()) return;
  // A count beyond the stored triangles cannot be honoured; the reader
  // refuses it, so only the stored ones are used here.
  ntri = std::min(ntri, std::min(st.SUB_X.hi(2), st.SUB_Y.hi(2)));
  if (id > st.SUB_X.hi(3) || id > st.SUB_Y.hi(3)) return;

  const OutlineCounts n = outlineCounts(r, g);
  const long long ib1 = std::max<long long>(g.WIN_I1, g.IC - n.HPX);
  const long long ib2 = std::min<long long>(g.WIN_I2, g.IC + n.HPX);
  const long long jb1 = std::max<long long>(g.WIN_J1, g.JC - n.HPY);
  const long long jb2 = std::min<long long>(g.WIN_J2, g.JC + n.HPY);
  if (ib1 > ib2 || jb1 > jb2) return;

  // Triangles of the nine images, in the order of the tests: l outer, k
  // inner, triangles innermost.
  std::vector<double> tri;
  tri.reserve(static_cast<std::size_t>(9 * ntri * 6));
  for (int l = -1; l <= 1; ++l)
    for (int k = -1; k <= 1; ++k)
      for (long t = 1; t <= ntri; ++t)
        for (int vtx = 1; vtx <= 3; ++vtx) {
          tri.push_back(st.SUB_X(vtx, t, id) + k * r.PX);
          tri.push_back(st.SUB_Y(vtx, t, id) + l * r.PY);
        }
  const long ntests = 9 * ntri;

  const double c = std::cos(r.ang), s = std::sin(r.ang);
  const long long bw = ib2 - ib1 + 1;
  const long long bh = jb2 - jb1 + 1;
  std::vector<std::uint8_t> hit(static_cast<std::size_t>(bw * bh), 0);

  // The work of the test loop is one triangle test per cell and triangle.
#pragma omp parallel for schedule(static) if (parallelWorth(bw * bh * ntests))
  for (long long j = jb1; j <= jb2; ++j) {
    for (long long i = ib1; i <= ib2; ++i) {
      const double x = (i - g.IC) * g.DX - r.XC - x0;
      const double y = (j - g.JC) * g.DY - r.YC - y0;
      const double u = x * c + y * s;
      const double v = -x * s + y * c;
      for (long t = 0; t < ntests; ++t) {
        const double* p = &tri[static_cast<std::size_t>(t * 6)];
        const double V[3][2] = {{p[0], p[1]}, {p[2], p[3]}, {p[4], p[5]}};
        if (triangleHolds(u, v, V)) {
          hit[static_cast<std::size_t>((j - jb1) * bw + (i - ib1))] = 1;
          break;
        }
      }
    }
  }

  // Copies: target (i - di, j - dj) inside the window.
  const std::vector<long long> dis = shiftList(n.NRX, r.PX, g.DX, ib1 - g.WIN_I2, ib2 - g.WIN_I1);
  const std::vector<long long> djs = shiftList(n.NRY, r.PY, g.DY, jb1 - g.WIN_J2, jb2 - g.WIN_J1);
  if (dis.empty() || djs.empty()) return;

#pragma omp parallel for schedule(                                               \
    static) if (parallelWorth(static_cast <long long>(g.WIN_J2 - g.WIN_J1 + 1) * \
                              (g.WIN_I2 - g.WIN_I1 + 1)))
  for (long long jt = g.WIN_J1; jt <= g.WIN_J2; ++jt) {
    for (long long dj : djs) {
      const long long j = jt + dj;
      if (j < jb1 || j > jb2) continue;
      const std::uint8_t* row = &hit[static_cast<std::size_t>((j - jb1) * bw)];
      for (long long di : dis) {
        const long long i1 = std::max(ib1, g.WIN_I1 + di), i2 = std::min(ib2, g.WIN_I2 + di);
        for (long long i = i1; i <= i2; ++i)
          if (row[i - ib1]) mask(i - di, jt) = 1;
      }
    }
  }
}

}  // namespace qx
