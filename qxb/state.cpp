// Grid steps of the run state.
#include "state.h"

namespace qxb {

void SET_DXDY(QxbState& s) {
  Grid& g = s.grid;
  const double UM = s.run.UM;
  if (g.DY_UM == 0) {
    g.DX = g.DX_UM * UM;
    g.DY = g.DX_UM * UM;
  } else if (g.DX_UM == 0) {
    g.DX = g.DY_UM * UM;
    g.DY = g.DY_UM * UM;
  } else {
    g.DX = g.DX_UM * UM;
    g.DY = g.DY_UM * UM;
  }
}

}  // namespace qxb
