// Frame files: snapshots of the cell power PSUM of the latest output step
// on the model's planes, one map block per plane, appended to the frame
// file of the plane (which the set-up created):
//   x-z      "i_xz_t.out"  PSUM(a, 1, b)
//   y-z      "i_yz_t.out"  PSUM(1, a, b)
//   3-D      "i_yz_t.out"  PSUM(MAP_IX, a, b), then "i_xz_t.out"
//            PSUM(a, MAP_JY, b), then "i_xy_t.out" PSUM(a, b, K) for each
//            selected z node K, ascending
// a runs over the window nodes along the row (MAP_I1..MAP_I2 or
// MAP_J1..MAP_J2), b over the rows (MAP_K1..MAP_K2, or MAP_J1..MAP_J2 in
// an x-y block).  Selected x-y nodes K of RZ0..RZ1, with L the layer of
// the z cell ending at K, Lprev that of K-1 (0 at FBZ1 and above) and
// Lnext that of K+1 (NL+1 at FBZ2 and below): K = KSRC, or a layer flagged
// 2 whose last node K is (L differs from Lnext), or a layer flagged 3
// whose first node K is (L differs from Lprev).
//
// Level scaling of a block: the minimum is a single-precision value that
// starts at 1e10 and takes a smaller value rounded to single precision,
// the maximum a double from -1e10; span R = maximum - minimum; E = 0 when
// R < 1e-20, else DIGITS - trunc(log10 R) (capped to the single-precision
// powers); x = v 10^E (the power rounded to single precision); L0 =
// min(1410065408, trunc(x)); level trunc(x - L0).  The conversions
// saturate at the 32-bit bounds.  Header: N1, N2, the extents in
// micrometres (F10.4), -E, L0.
#include <string>

#include "constants.h"
#include "map_file.h"
#include "monitors.h"

namespace qxf {

namespace {

// Layer of the z cell ending at node k.
int layerOf(const Grid& g, int k) { return g.PLANE_LAYER(k + 1); }

}  // namespace

std::vector<int> frameXyPlanes(const Grid& g, int NL, const qx::FArray<int, 1>& LAY_SRC, int KSRC) {
  std::vector<int> out;
  for (int K = g.RZ0; K <= g.RZ1; ++K) {
    const int L = layerOf(g, K);
    const int Lprev = K > g.FBZ1 ? layerOf(g, K - 1) : 0;
    const int Lnext = K < g.FBZ2 ? layerOf(g, K + 1) : NL + 1;
    bool take = K == KSRC;
    if (!take && L >= 1 && L <= NL)
      take = (LAY_SRC(L) == 2 && L != Lnext) || (LAY_SRC(L) == 3 && L != Lprev);
    if (take) out.push_back(K);
  }
  return out;
}

int frameLevels(const qx::FArray<double, 3>& PLANEBUF, int a0, long n1, int b0, long n2, int DIGITS,
                std::int32_t& L0, std::vector<std::int32_t>& levels) {
  float vmin = 1e10f;
  double vmax = -1e10;
  for (long b = 0; b < n2; ++b)
    for (long a = 0; a < n1; ++a) {
      const double v = PLANEBUF(2, a0 + a, b0 + b);
      if (v < static_cast<double>(vmin)) vmin = static_cast<float>(v);
      if (v > vmax) vmax = v;
    }
  const int E = qx::levelExponent(vmax - static_cast<double>(vmin), DIGITS);
  const double s = qx::powerOfTen(E);
  levels.resize(static_cast<std::size_t>(n1 > 0 && n2 > 0 ? n1 * n2 : 0));
  std::int32_t base = qx::LEVEL_BASE_START;
  for (long b = 0; b < n2; ++b)
    for (long a = 0; a < n1; ++a)
      base = std::min(base, qx::truncLevel(PLANEBUF(2, a0 + a, b0 + b) * s));
  for (long b = 0; b < n2; ++b)
    for (long a = 0; a < n1; ++a)
      levels[static_cast<std::size_t>(b * n1 + a)] =
          qx::writtenLevel(PLANEBUF(2, a0 + a, b0 + b) * s, base);
  L0 = base;
  return E;
}

namespace {

// One block of the plane whose value a, b (node indices) is v(a, b).
template <class Value>
void frameBlock(QxfState& s, const char* name, int a0, int a1, int b0, int b1, double ext1,
                double ext2, Value v) {
  qx::FArray<double, 3>& P = s.media.PLANEBUF;
  for (int b = b0; b <= b1; ++b)
    for (int a = a0; a <= a1; ++a) P(2, a, b) = v(a, b);
  const long n1 = a1 - a0 + 1, n2 = b1 - b0 + 1;
  std::int32_t L0 = 0;
  std::vector<std::int32_t>& levels = s.mon.scratch->frame_levels;
  const int E = frameLevels(P, a0, n1, b0, n2, s.set.DIGITS, L0, levels);
  qx::MapHeader h;
  h.n1 = n1;
  h.n2 = n2;
  h.extent1 = ext1;
  h.extent2 = ext2;
  h.minus_e = -E;
  h.base = L0;
  qx::appendMapBlock(s.path(name), h, qx::MapForm::qxf(s.set.DIGITS), levels.data());
}

}  // namespace

void FRAMES(QxfState& s) {
  const Grid& g = s.grid;
  const GridArray<double>& PS = s.mon.PSUM;
  const double UM = qx::qxf_const::UM;
  const double ex = (g.NWX - 1) * g.DX / UM, ey = (g.NWY - 1) * g.DY / UM;
  const double ez = (g.ZK(g.MAP_K2) - g.ZK(g.MAP_K1)) / UM;
  const Model m = g.model();
  if (m == Model::XZ) {
    frameBlock(s, "i_xz_t.out", g.MAP_I1, g.MAP_I2, g.MAP_K1, g.MAP_K2, ex, ez,
               [&](int a, int b) { return PS(a, 1, b); });
    return;
  }
  if (m == Model::YZ) {
    frameBlock(s, "i_yz_t.out", g.MAP_J1, g.MAP_J2, g.MAP_K1, g.MAP_K2, ey, ez,
               [&](int a, int b) { return PS(1, a, b); });
    return;
  }
  frameBlock(s, "i_yz_t.out", g.MAP_J1, g.MAP_J2, g.MAP_K1, g.MAP_K2, ey, ez,
             [&](int a, int b) { return PS(g.MAP_IX, a, b); });
  frameBlock(s, "i_xz_t.out", g.MAP_I1, g.MAP_I2, g.MAP_K1, g.MAP_K2, ex, ez,
             [&](int a, int b) { return PS(a, g.MAP_JY, b); });
  for (int K : frameXyPlanes(g, s.media.st.NL, s.media.st.LAY_SRC, s.set.KSRC))
    frameBlock(s, "i_xy_t.out", g.MAP_I1, g.MAP_I2, g.MAP_J1, g.MAP_J2, ex, ey,
               [&](int a, int b) { return PS(a, b, K); });
}

}  // namespace qxf
