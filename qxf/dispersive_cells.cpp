// Dispersive-cell numbering.
//
// A cell of an electric component is dispersive when its map entry is
// negative.  The walk of a node box (X0..X1, Y0..Y1, Z0..Z1) visits, for
//   Ex  x X0..X1-1,   y Y0+1..Y1-1, z Z0+1..Z1-1
//   Ey  x X0+1..X1-1, y Y0..Y1-1,   z Z0+1..Z1-1
//   Ez  x X0+1..X1-1, y Y0+1..Y1-1, z Z0..Z1-1
// all Ex cells, then all Ey, then all Ez, x fastest, then y, then z; the
// absent axis of a two-dimensional model is the single index 1.
//
// The slab boxes of the six faces (-x, +x, -y, +y, -z, +z, those the
// model has) are counted first, the counts adding up (cells where two slab
// boxes overlap count once per box); they size the pole arrays of the
// absorbing blocks.  The interior box (the region box widened by one node
// on each side that has room) is then numbered 1, 2, ... per component in
// walk order into DIDX_EX, DIDX_EY, DIDX_EZ, and the interior pole states
// (1:MAX_POLE_TERMS, 1:n) and previous values (1:n) are allocated, all starting at
// zero (extent 1 when a count is 0).
#include <algorithm>
#include <cstdint>

#include "phases.h"

namespace qxf {

namespace {

template <Model M, class Visit>
void walkComponent(int c, const NodeBox& b, const GridArray<std::int8_t>& map, Visit&& visit) {
  int x0 = b.X0 + (c == 0 ? 0 : 1), x1 = b.X1 - 1;
  int y0 = b.Y0 + (c == 1 ? 0 : 1), y1 = b.Y1 - 1;
  const int z0 = b.Z0 + (c == 2 ? 0 : 1), z1 = b.Z1 - 1;
  if constexpr (M == Model::XZ) y0 = y1 = 1;
  if constexpr (M == Model::YZ) x0 = x1 = 1;
  for (int k = z0; k <= z1; ++k)
    for (int j = y0; j <= y1; ++j)
      for (int i = x0; i <= x1; ++i)
        if (map(i, j, k) < 0) visit(i, j, k);
}

template <Model M, class Visit>
void walkBox(const NodeBox& b, const Media& md, Visit&& visit) {
  walkComponent<M>(0, b, md.MATEX, [&](int i, int j, int k) { visit(0, i, j, k); });
  walkComponent<M>(1, b, md.MATEY, [&](int i, int j, int k) { visit(1, i, j, k); });
  walkComponent<M>(2, b, md.MATEZ, [&](int i, int j, int k) { visit(2, i, j, k); });
}

}  // namespace

NodeBox slabBox(Face f, const Grid& g) {
  const int X0r = std::max(g.RX0, 0), X1r = std::min(g.RX1, g.NX);
  const int Y0r = std::max(g.RY0, 0), Y1r = std::min(g.RY1, g.NY);
  const int Z0r = std::max(g.RZ0, 0), Z1r = std::min(g.RZ1, g.NZ);
  const Model m = g.model();
  const int xl = m == Model::YZ ? 1 : 0, xh = m == Model::YZ ? 1 : g.NX;
  const int yl = m == Model::XZ ? 1 : 0, yh = m == Model::XZ ? 1 : g.NY;
  switch (f) {
    case Face::MinusX: return {0, X0r, yl, yh, 0, g.NZ};
    case Face::PlusX: return {X1r, g.NX, yl, yh, 0, g.NZ};
    case Face::MinusY: return {xl, xh, 0, Y0r, 0, g.NZ};
    case Face::PlusY: return {xl, xh, Y1r, g.NY, 0, g.NZ};
    case Face::MinusZ: return {xl, xh, yl, yh, 0, Z0r};
    case Face::PlusZ: break;
  }
  return {xl, xh, yl, yh, Z1r, g.NZ};
}

NodeBox numberingBox(const Grid& g) {
  NodeBox b{std::max(g.RX0 - 1, 0),    std::min(g.RX1 + 1, g.NX), std::max(g.RY0 - 1, 0),
            std::min(g.RY1 + 1, g.NY), std::max(g.RZ0 - 1, 0),    std::min(g.RZ1 + 1, g.NZ)};
  const Model m = g.model();
  if (m == Model::XZ) b.Y0 = b.Y1 = 1;
  if (m == Model::YZ) b.X0 = b.X1 = 1;
  return b;
}

void DSP_CNT(const Grid& g, const Media& md, const NodeBox& b, int cnt[3]) {
  dispatchModel(g.model(), [&](auto tag) {
    walkBox<decltype(tag)::value>(b, md, [&](int c, int, int, int) { ++cnt[c]; });
  });
}

void DSP_NUM(const Grid& g, Media& md, const NodeBox& b, int cnt[3]) {
  GridArray<std::int32_t>* idx[3] = {&md.DIDX_EX, &md.DIDX_EY, &md.DIDX_EZ};
  dispatchModel(g.model(), [&](auto tag) {
    walkBox<decltype(tag)::value>(
        b, md, [&](int c, int i, int j, int k) { (*idx[c])(i, j, k) = ++cnt[c]; });
  });
}

qx::PhaseStatus DISPERSIVE_CELLS(QxfState& s) {
  const Grid& g = s.grid;
  Media& md = s.media;
  int cnt[3] = {0, 0, 0};
  for (Face f : ALL_FACES)
    if (modelHasFace(g.model(), f)) DSP_CNT(g, md, slabBox(f, g), cnt);
  PmlBlocks& pb = s.pml;
  for (int c = 0; c < 3; ++c) {
    pb.SLAB_CNT[c] = cnt[c];
    const long m = std::max(cnt[c], 1);
    for (int q = 0; q < 4; ++q)
      pb.PMLPC[static_cast<std::size_t>(4 * c + q)].allocate(MAX_POLE_TERMS, m);
    for (int p = 0; p < 2; ++p) pb.PMLEOLD[static_cast<std::size_t>(2 * c + p)].allocate(m);
    for (int p = 0; p < 2; ++p)
      pb.PMLPSI[static_cast<std::size_t>(2 * c + p)].allocate(MAX_POLE_TERMS, m);
  }
  const NodeBox B = numberingBox(g);
  for (auto* a : {&md.DIDX_EX, &md.DIDX_EY, &md.DIDX_EZ})
    a->allocate(qx::Range(B.X0, B.X1), qx::Range(B.Y0, B.Y1), qx::Range(B.Z0, B.Z1));
  int num[3] = {0, 0, 0};
  DSP_NUM(g, md, B, num);
  md.DCNT_EX = num[0];
  md.DCNT_EY = num[1];
  md.DCNT_EZ = num[2];
  md.EOLD_EX.allocate(std::max(num[0], 1));
  md.PSI_EX.allocate(MAX_POLE_TERMS, std::max(num[0], 1));
  md.EOLD_EY.allocate(std::max(num[1], 1));
  md.PSI_EY.allocate(MAX_POLE_TERMS, std::max(num[1], 1));
  md.EOLD_EZ.allocate(std::max(num[2], 1));
  md.PSI_EZ.allocate(MAX_POLE_TERMS, std::max(num[2], 1));
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
