// The lateral x-y grid of the spectral programs (qxr, qxb).
//
// N = 2^m points along each present axis, one along an absent axis; cell
// (i, j), i = 1..NX, j = 1..NY, sits at x = (i - IC) DX, y = (j - JC) DY
// metres from the centre point (IC, JC) = (NX/2 + 1, NY/2 + 1) (index 1 on
// an absent axis).  The analysed window WIN_I1..WIN_I2 x WIN_J1..WIN_J2 is
// the grid without its margins; XOFF, YOFF shift the structure against the
// grid.  The rasteriser's grid is made from it, so that the two never
// drift apart.
#pragma once

#include "raster.h"

namespace qx {

struct LateralGrid {
  int NX = 1, NY = 1, IC = 1, JC = 1;
  double DX = 1, DY = 1;
  double XOFF = 0, YOFF = 0;
  int WIN_I1 = 1, WIN_I2 = 1, WIN_J1 = 1, WIN_J2 = 1;

  long cells() const { return static_cast<long>(NX) * NY; }
  bool xPresent() const { return NX > 1; }
  bool yPresent() const { return NY > 1; }

  RasterGrid raster() const {
    RasterGrid g;
    g.NX = NX;
    g.NY = NY;
    g.IC = IC;
    g.JC = JC;
    g.DX = DX;
    g.DY = DY;
    g.XOFF = XOFF;
    g.YOFF = YOFF;
    g.WIN_I1 = WIN_I1;
    g.WIN_I2 = WIN_I2;
    g.WIN_J1 = WIN_J1;
    g.WIN_J2 = WIN_J2;
    return g;
  }
};

}  // namespace qx
