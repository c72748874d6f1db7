// Material maps in the absorbing slabs.
//
// Every node outside the region box, and the box's own boundary nodes on a
// side with absorbing cells, takes the materials of the flux-box node
// nearest to it: indices clamped to FBX1..FBX2, FBY1..FBY2, FBZ1..FBZ2
// along the axes that carry slabs (R0 > 0), in all seven maps, sign
// included.  Two loops in order: the lateral slabs on the planes RZ0..RZ1
// (split over k; in three dimensions the x slabs over the inner y range
// first, then the y slabs over the full x range), then the z slabs over
// the full x-y plane (split over the outermost present lateral axis).
// Within a line the minus side is copied before the plus side, so an axis
// whose box nodes are neighbours ends with the values painted on R1.
#include <cstdint>

#include "parallel.h"
#include "phases.h"

namespace qxf {

namespace {

struct Maps7 {
  GridArray<std::int8_t>* m[7];
  void copy(long di, long dj, long dk, long si, long sj, long sk) const {
    for (auto* a : m) (*a)(di, dj, dk) = (*a)(si, sj, sk);
  }
};

// The minus and plus slab of one face pair along a line: nodes lo..R0 take
// the node F1, then nodes R1..hi the node F2, through copy(node, source).
template <class Copy>
void fillLine(int R0, int R1, int F1, int F2, int hi, Copy&& copy) {
  if (R0 <= 0) return;
  for (int n = 0; n <= R0; ++n) copy(n, F1);
  for (int n = R1; n <= hi; ++n) copy(n, F2);
}

template <Model M>
void slabMaps(const Grid& g, const Maps7& maps) {
  const long plane = static_cast<long>(g.NX + 1) * (g.NY + 1);
  // Loop 1: lateral slabs, planes RZ0..RZ1.
#pragma omp parallel for schedule(static) if (qx::parallelWorth(plane * (g.RZ1 - g.RZ0 + 1)))
  for (int k = g.RZ0; k <= g.RZ1; ++k) {
    if constexpr (M == Model::XZ) {
      fillLine(g.RX0, g.RX1, g.FBX1, g.FBX2, g.NX,
               [&](int i, int si) { maps.copy(i, 1, k, si, 1, k); });
    } else if constexpr (M == Model::YZ) {
      fillLine(g.RY0, g.RY1, g.FBY1, g.FBY2, g.NY,
               [&](int j, int sj) { maps.copy(1, j, k, 1, sj, k); });
    } else {
      for (int j = g.RY0; j <= g.RY1; ++j)
        fillLine(g.RX0, g.RX1, g.FBX1, g.FBX2, g.NX,
                 [&](int i, int si) { maps.copy(i, j, k, si, j, k); });
      for (int i = 0; i <= g.NX; ++i)
        fillLine(g.RY0, g.RY1, g.FBY1, g.FBY2, g.NY,
                 [&](int j, int sj) { maps.copy(i, j, k, i, sj, k); });
    }
  }
  // Loop 2: z slabs over the whole lateral plane.
  if (g.RZ0 <= 0) return;
  const int outer_hi = M == Model::YZ ? g.NY : g.NX;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(plane * (g.RZ0 + 1) * 2))
  for (int a = 0; a <= outer_hi; ++a) {
    const int jlo = M == Model::D3 ? 0 : 1, jhi = M == Model::D3 ? g.NY : 1;
    for (int b = jlo; b <= jhi; ++b) {
      const int i = M == Model::YZ ? 1 : a;
      const int j = M == Model::YZ ? a : b;
      fillLine(g.RZ0, g.RZ1, g.FBZ1, g.FBZ2, g.NZ,
               [&](int k, int sk) { maps.copy(i, j, k, i, j, sk); });
    }
  }
}

}  // namespace

void PML_MAPS(const Grid& g, Media& md) {
  const Maps7 maps{{&md.MATC, &md.MATEX, &md.MATEY, &md.MATEZ, &md.MATHX, &md.MATHY, &md.MATHZ}};
  dispatchModel(g.model(), [&](auto tag) { slabMaps<decltype(tag)::value>(g, maps); });
}

qx::PhaseStatus SLAB_MAPS(QxfState& s) {
  PML_MAPS(s.grid, s.media);
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
