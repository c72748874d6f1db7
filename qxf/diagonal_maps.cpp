// The diagonal planes of the three-dimensional map window: z045 along the
// rising diagonal of the window's central N x N square (N the smaller of
// NWX and NWY, centred along the longer side with c = half the difference
// of the counts to spare), z135 along the falling diagonal moved by one
// node (x or y index NX + 1 - p, NY + 1 - p).  Neighbouring samples are one
// node apart in x and in y, DDIAG apart in space.  Positions are counted
// from the window's own first node along both axes, so that the line stays
// in the window also when the absorbing layers along x and y differ (one
// axis periodic); with equal first nodes this is the plain diagonal.
// The result phase writes one block each to "i_z045.out", "i_z135.out",
// "a_z045.out", "a_z135.out", rows the z nodes MAP_K1..MAP_K2.
#include <algorithm>

#include "map_file.h"
#include "parallel.h"
#include "results.h"

namespace qxf {

long diagonalCount(const Grid& g) { return std::min(g.NWX, g.NWY); }

void diagonalNode(const Grid& g, int diag, long a, int& i, int& j) {
  const int t = static_cast<int>(a);
  if (g.NWX <= g.NWY) {
    const int c = (g.NWY - g.NWX) / 2;
    const int p = g.MAP_I1 + t;
    i = diag == 0 ? p : g.NX + 1 - p;
    j = g.MAP_J1 + c + t;
  } else {
    const int c = (g.NWX - g.NWY) / 2;
    const int p = g.MAP_J1 + t;
    i = g.MAP_I1 + c + t;
    j = diag == 0 ? p : g.NY + 1 - p;
  }
}

void DIAGONAL_MAPS(QxfState& s) {
  const Grid& g = s.grid;
  const Monitors& mo = s.mon;
  const long n1 = std::max(0L, diagonalCount(g)), n2 = std::max(0, g.NWZ);
  const double e1 = (n1 - 1) * g.DDIAG / 1e-6;
  const double e2 = (g.ZK(g.MAP_K2) - g.ZK(g.MAP_K1)) / 1e-6;
  struct Map {
    char prefix;
    int diag;
    const GridArray<double>* sum;
  };
  const Map maps[4] = {
      {'i', 0, &mo.ISUM}, {'i', 1, &mo.ISUM}, {'a', 0, &mo.ASUM}, {'a', 1, &mo.ASUM}};
  for (const Map& mp : maps) {
    std::vector<double> v(static_cast<std::size_t>(n1 * n2));
#pragma omp parallel for schedule(static) if (qx::parallelWorth(n1 * n2))
    for (long b = 0; b < n2; ++b)
      for (long a = 0; a < n1; ++a) {
        int i, j;
        diagonalNode(g, mp.diag, a, i, j);
        v[static_cast<std::size_t>(b * n1 + a)] = (*mp.sum)(i, j, g.MAP_K1 + static_cast<int>(b));
      }
    const qx::MapPlane plane = mp.diag == 0 ? qx::MapPlane::Z045 : qx::MapPlane::Z135;
    appendLevelBlock(s.path(qx::mapFileName(mp.prefix, plane)), v, n1, n2, e1, e2, s.set.DIGITS);
  }
}

}  // namespace qxf
