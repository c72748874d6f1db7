// IND: the slot map of a step.  Every cell of the whole grid, margins
// included, gets slot 0 (the layer background); then the elements at list
// positions s = 1..LAY_NSLOT(L) of the step's layer L are painted in order
// over the window by the shared rasteriser (qxb variants of the profile),
// each writing s where its shape and its mask both cover the cell, so the
// last listed element wins.  An entry of 0 or above NELEM is skipped and
// the other positions keep their numbers.  DX, DY must hold the grid steps
// (SET_DXDY) when it is called.
#include "phases.h"
#include "profile.h"
#include "raster.h"

namespace qxb {

void IND(QxbState& s, int step) {
  const qx::Profile& p = qx::qxbProfile();
  const int L = s.steps.STEP_LAYER(step);
  const qx::RasterGrid g = s.grid.raster();
  qx::clearPositions(g, p.raster, s.maps.SLOT_CUR);
  const int n = s.layers.LAY_NSLOT(L);
  for (int k = 1; k <= n; ++k) {
    const int e = s.layers.LAYER_ELEM(k, L);
    if (e < 1 || e > s.st.NELEM) continue;
    qx::paintElement(s.st, e, k, g, p.raster, s.maps.SLOT_CUR, s.maps.SHAPE_MASK, s.maps.CUT_MASK);
  }
}

}  // namespace qxb
