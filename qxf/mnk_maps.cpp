// The m_, n_ and k_ map files of the node map MATC.
//
// Each block of a plane goes to its m_, n_ and k_ files in that order:
// header (2I10,2F10.4,2I10) and one row record per row.  Levels: m_ the
// material number (exponent and base 0); n_ and k_ trunc(value x 10^DIGITS)
// with the single-precision power of ten, through the saturating
// conversion (header -DIGITS, base 0).
//   xy    three-dimensional runs only, written before the periodic-edge
//         correction: the top of the stack (RZ0), the source plane KSRC
//         and the lower boundary of every layer other than the source
//         layer LS (the layer of the cell above KSRC); nothing at all when
//         that cell lies in the top or bottom medium.  A box-source run has
//         its source node at RZ0, so its xy files stay empty.
//   xz    row k = MAP_K1..MAP_K2, nodes (i, MAP_JY, k), i = MAP_I1..MAP_I2
//   yz    nodes (MAP_IX, j, k), j = MAP_J1..MAP_J2
//   z045, z135  (three-dimensional) along the diagonals of the window's
//         central square, at the nodes the result phase samples for its
//         own diagonal maps (diagonalNode, results.h), so that the blocks
//         overlay cell for cell.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "map_file.h"
#include "phases.h"
#include "profile.h"
#include "results.h"

namespace qxf {

namespace {

struct NodeIndex {
  int i, j, k;
};

// One block in each of m_<plane>, n_<plane>, k_<plane>; node(a, b) gives the
// node of value a (0..n1-1) of row b (0..n2-1).
template <class NodeOf>
void writeMnkBlocks(QxfState& s, qx::MapPlane plane, long n1, long n2, double ext1, double ext2,
                    NodeOf&& node) {
  const Media& md = s.media;
  const qx::MapForm form = qx::qxfProfile().mapForm(s.set.DIGITS);
  const int NMAT = md.st.NMAT;
  auto material = [&](long a, long b) {
    const NodeIndex n = node(a, b);
    const int m = md.MATC(n.i, n.j, n.k);
    return std::min(std::max(m, 0), NMAT);
  };
  qx::MapHeader h;
  h.n1 = n1;
  h.n2 = n2;
  h.extent1 = ext1;
  h.extent2 = ext2;
  h.minus_e = 0;
  h.base = 0;
  qx::appendMapBlockOf(s.path(qx::mapFileName('m', plane)), h, form, [&](long a, long b) {
    const NodeIndex n = node(a, b);
    return static_cast<std::int32_t>(md.MATC(n.i, n.j, n.k));
  });
  h.minus_e = -form.index_exponent;
  qx::appendMapBlockOf(s.path(qx::mapFileName('n', plane)), h, form, [&](long a, long b) {
    return form.indexLevel(md.st.MAT_N(material(a, b)));
  });
  qx::appendMapBlockOf(s.path(qx::mapFileName('k', plane)), h, form, [&](long a, long b) {
    return form.indexLevel(md.st.MAT_K(material(a, b)));
  });
}

}  // namespace

std::vector<int> xyMapPlanes(const Grid& g, int NL, int KSRC) {
  std::vector<int> out;
  const auto& PL = g.PLANE_LAYER;
  if (KSRC + 1 < PL.lo(1) || KSRC + 1 > PL.hi(1)) return out;
  const int LS = PL(KSRC + 1);
  if (LS == PL(g.RZ0 + 1) || LS == PL(g.RZ1 + 1)) return out;
  for (int k = g.RZ0; k <= g.RZ1; ++k) {
    const int L = PL(k + 1), LN = PL(k + 2);
    if (L < 0 || L > NL) continue;
    if (k == g.RZ0 || k == KSRC || (L != LN && L != LS)) out.push_back(k);
  }
  return out;
}

void MNK_MAPS_XY(QxfState& s) {
  const Grid& g = s.grid;
  if (g.model() != Model::D3) return;
  const double e1 = (g.NWX - 1) * g.DX / 1e-6, e2 = (g.NWY - 1) * g.DY / 1e-6;
  for (int k : xyMapPlanes(g, s.media.st.NL, s.set.KSRC))
    writeMnkBlocks(s, qx::MapPlane::XY, g.NWX, g.NWY, e1, e2, [&](long a, long b) {
      return NodeIndex{g.MAP_I1 + static_cast<int>(a), g.MAP_J1 + static_cast<int>(b), k};
    });
}

void MNK_MAPS_VERTICAL(QxfState& s) {
  const Grid& g = s.grid;
  const Model m = g.model();
  const double ez = (g.ZK(g.MAP_K2) - g.ZK(g.MAP_K1)) / 1e-6;
  if (m != Model::YZ)
    writeMnkBlocks(s, qx::MapPlane::XZ, g.NWX, g.NWZ, (g.NWX - 1) * g.DX / 1e-6, ez,
                   [&](long a, long b) {
                     return NodeIndex{g.MAP_I1 + static_cast<int>(a), g.MAP_JY,
                                      g.MAP_K1 + static_cast<int>(b)};
                   });
  if (m != Model::XZ)
    writeMnkBlocks(s, qx::MapPlane::YZ, g.NWY, g.NWZ, (g.NWY - 1) * g.DY / 1e-6, ez,
                   [&](long a, long b) {
                     return NodeIndex{g.MAP_IX, g.MAP_J1 + static_cast<int>(a),
                                      g.MAP_K1 + static_cast<int>(b)};
                   });
  if (m != Model::D3) return;
  const long n1 = diagonalCount(g);
  const double e1 = (n1 - 1) * g.DDIAG / 1e-6;
  for (int diag = 0; diag < 2; ++diag) {
    const qx::MapPlane plane = diag == 0 ? qx::MapPlane::Z045 : qx::MapPlane::Z135;
    writeMnkBlocks(s, plane, n1, g.NWZ, e1, ez, [&](long a, long b) {
      int i, j;
      diagonalNode(g, diag, a, i, j);
      return NodeIndex{i, j, g.MAP_K1 + static_cast<int>(b)};
    });
  }
}

qx::PhaseStatus MNK_MAPS(QxfState& s) {
  MNK_MAPS_XY(s);
  PBC_EDGE(s);
  MNK_MAPS_VERTICAL(s);
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
