// Painting the elements of one z plane at one position of the staggered
// grid.
//
// Component codes: 0 the cell node, 1..3 Ex, Ey, Ez, -1..-3 Hx, Hy, Hz.
// Node (i, j) is sampled at x = (i - IC) DX - (XOFF + dx),
// y = (j - JC) DY - (YOFF + dy), the offsets of the position being
//     code   0      1      2      3    -1     -2     -3
//     dx   +DX/2  -DX/2    0      0     0    -DX/2  -DX/2
//     dy   +DY/2    0    -DY/2    0   -DY/2    0    -DY/2
// (0 along the absent axis of a two-dimensional model).  The layer whose
// elements apply: 1 on the planes K <= FBZ1; below, PLANE_LAYER(K) for the
// codes 0, 3, -1, -2 and PLANE_LAYER(K+1) for 1, 2, -3.  Since entry K+1 is
// the layer of the cell just above node K, the four positions of the first
// group take the layer of the cell one further up than the other three;
// the map building relies on exactly this choice and it is kept.
//
// Every element's shape is tested with its sizes as stored (no size
// threshold); POSMAP receives, over the region box, the list position of
// the last element covering each node (0 = background).
#include "phases.h"
#include "profile.h"
#include "raster.h"

namespace qxf {

SampleOffset sampleOffset(int comp, Model m, double DX, double DY) {
  SampleOffset o;
  switch (comp) {
    case 0: o = {DX / 2, DY / 2}; break;
    case 1: o = {-DX / 2, 0}; break;
    case 2: o = {0, -DY / 2}; break;
    case 3: o = {0, 0}; break;
    case -1: o = {0, -DY / 2}; break;
    case -2: o = {-DX / 2, 0}; break;
    case -3: o = {-DX / 2, -DY / 2}; break;
    default: break;
  }
  if (m == Model::XZ)
    o.dy = 0;
  else if (m == Model::YZ)
    o.dx = 0;
  return o;
}

int paintLayer(int comp, int K, int FBZ1, const qx::FArray<int, 1>& PLANE_LAYER) {
  if (K <= FBZ1) return 1;
  const bool upper = comp == 0 || comp == 3 || comp == -1 || comp == -2;
  return upper ? PLANE_LAYER(K) : PLANE_LAYER(K + 1);
}

int IND(QxfState& s, int comp, int K) {
  const Grid& g = s.grid;
  const qx::Structure& st = s.media.st;
  const int LAY = paintLayer(comp, K, g.FBZ1, g.PLANE_LAYER);
  qx::RasterGrid rg;
  rg.NX = g.NX;
  rg.NY = g.NY;
  rg.IC = g.IC;
  rg.JC = g.JC;
  rg.DX = g.DX;
  rg.DY = g.DY;
  rg.XOFF = s.set.XOFF;
  rg.YOFF = s.set.YOFF;
  rg.WIN_I1 = g.RX0;
  rg.WIN_I2 = g.RX1;
  rg.WIN_J1 = g.RY0;
  rg.WIN_J2 = g.RY1;
  qx::RasterOptions opt = qx::qxfProfile().raster;
  const SampleOffset o = sampleOffset(comp, g.model(), g.DX, g.DY);
  opt.sample_dx = o.dx;
  opt.sample_dy = o.dy;
  qx::clearPositions(rg, opt, s.media.POSMAP);
  const int n = st.LAY_NELEM(LAY);
  for (int p = 1; p <= n && p <= qx::MAX_LIST; ++p)
    qx::paintElement(st, st.ELEM_LIST(p, LAY), p, rg, opt, s.media.POSMAP, s.media.SHAPE_MASK,
                     s.media.CUT_MASK);
  return LAY;
}

}  // namespace qxf
