// Final i_ and a_ maps of the cut planes: the map quantity summed over the
// output steps (ISUM) and the net inflow summed likewise (ASUM), as they
// stand, one block per plane.  x-z model: "i_xz.out", "a_xz.out" at y = 1;
// y-z model: "i_yz.out", "a_yz.out" at x = 1; three-dimensional: the x-z
// pair at MAP_JY, the y-z pair at MAP_IX, the diagonal planes, then one
// "i_xy.out" and one "a_xy.out" block per selected z node (the nodes of
// the set-up's x-y maps).  Vertical rows are the z nodes MAP_K1..MAP_K2
// from the top down; their extent is the true distance ZK(MAP_K2) -
// ZK(MAP_K1).  Each block is scaled on its own (plane_levels.cpp).
#include <algorithm>

#include "map_file.h"
#include "parallel.h"
#include "phases.h"
#include "profile.h"
#include "results.h"

namespace qxf {

namespace {

constexpr double UM = 1e-6;

// The n1 x n2 values value(a, b), rows split over the threads.
template <class ValueOf>
std::vector<double> gatherPlane(long n1, long n2, ValueOf&& value) {
  n1 = std::max(0L, n1);
  n2 = std::max(0L, n2);
  std::vector<double> v(static_cast<std::size_t>(n1 * n2));
#pragma omp parallel for schedule(static) if (qx::parallelWorth(n1 * n2))
  for (long b = 0; b < n2; ++b)
    for (long a = 0; a < n1; ++a) v[static_cast<std::size_t>(b * n1 + a)] = value(a, b);
  return v;
}

// The i_ and a_ blocks of one plane; node(a, b, i, j, k) gives the node.
template <class NodeOf>
void writePair(QxfState& s, qx::MapPlane plane, long n1, long n2, double e1, double e2,
               NodeOf&& node) {
  const Monitors& mo = s.mon;
  const int digits = s.set.DIGITS;
  auto of = [&](const GridArray<double>& sum) {
    return gatherPlane(n1, n2, [&](long a, long b) {
      int i, j, k;
      node(a, b, i, j, k);
      return sum(i, j, k);
    });
  };
  n1 = std::max(0L, n1);
  n2 = std::max(0L, n2);
  appendLevelBlock(s.path(qx::mapFileName('i', plane)), of(mo.ISUM), n1, n2, e1, e2, digits);
  appendLevelBlock(s.path(qx::mapFileName('a', plane)), of(mo.ASUM), n1, n2, e1, e2, digits);
}

}  // namespace

void appendLevelBlock(const std::string& path, const std::vector<double>& v, long n1, long n2,
                      double ext1_um, double ext2_um, int digits) {
  const PlaneLevels p = planeLevels(v, n1, n2, digits);
  qx::MapHeader h;
  h.n1 = n1;
  h.n2 = n2;
  h.extent1 = ext1_um;
  h.extent2 = ext2_um;
  h.minus_e = -p.E;
  h.base = p.L0;
  qx::appendMapBlock(path, h, qx::qxfProfile().mapForm(digits), p.levels.data());
}

void FINAL_MAPS(QxfState& s) {
  const Grid& g = s.grid;
  const Model m = g.model();
  const double ez = (g.ZK(g.MAP_K2) - g.ZK(g.MAP_K1)) / UM;
  if (m != Model::YZ)
    writePair(s, qx::MapPlane::XZ, g.NWX, g.NWZ, (g.NWX - 1) * g.DX / UM, ez,
              [&](long a, long b, int& i, int& j, int& k) {
                i = g.MAP_I1 + static_cast<int>(a);
                j = g.MAP_JY;
                k = g.MAP_K1 + static_cast<int>(b);
              });
  if (m != Model::XZ)
    writePair(s, qx::MapPlane::YZ, g.NWY, g.NWZ, (g.NWY - 1) * g.DY / UM, ez,
              [&](long a, long b, int& i, int& j, int& k) {
                i = g.MAP_IX;
                j = g.MAP_J1 + static_cast<int>(a);
                k = g.MAP_K1 + static_cast<int>(b);
              });
  if (m != Model::D3) return;
  DIAGONAL_MAPS(s);
  const double e1 = (g.NWX - 1) * g.DX / UM, e2 = (g.NWY - 1) * g.DY / UM;
  for (int kz : xyMapPlanes(g, s.media.st.NL, s.set.KSRC))
    writePair(s, qx::MapPlane::XY, g.NWX, g.NWY, e1, e2,
              [&](long a, long b, int& i, int& j, int& k) {
                i = g.MAP_I1 + static_cast<int>(a);
                j = g.MAP_J1 + static_cast<int>(b);
                k = kz;
              });
}

}  // namespace qxf
