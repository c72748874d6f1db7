// Painter of outline polygons ("sub.dat" outlines, elements of kind +-1).
//
// The outline |sub| (triangles SUB_X/SUB_Y(1..3, t, N), t = 1..SUB_NTRI(N),
// metres, relative to the element centre) is placed at the record's centre
// (XC, YC), turned by its angle about that centre and repeated with its
// periods.  Only the cells of a box of about one period around the grid
// centre (IC, JC) are tested:
//   x = (i - IC)*DX - XC - x0,  y = (j - JC)*DY - YC - y0,
//   u = x cos(ang) + y sin(ang), v = -x sin(ang) + y cos(ang),
// against every triangle shifted by (k PX, l PY), k, l = -1, 0, 1.  Each
// cell found inside is copied to the cells (i - di, j - dj) of the window,
// di = nint(k2 PX / DX), k2 = -NRX..NRX, dj = nint(l2 PY / DY),
// l2 = -NRY..NRY (halves away from zero), so beyond the box the copies move
// along the grid axes whatever the angle.
//
// Counts (quotients truncated toward zero): NRX = (0.5 NX DX / PX) + 1,
// HPX = (0.5 PX / DX) + 1 (box half-width in columns), NRY, HPY likewise;
// a window of the single row 1 has NRY = HPY = 0, otherwise one of the
// single column 1 has NRX = HPX = 0.
//
// The triangle test is made in single precision with the tolerances
// lo = -1e-6 and hi = 1 + 2^-20, so points on the two edges at the first
// vertex and on the opposite edge count as inside, while the first vertex
// itself (and the line through it parallel to the opposite edge) does not.
#pragma once

#include <cstdint>

#include "farray.h"
#include "raster.h"
#include "shapes.h"
#include "structure.h"

namespace qx {

// Whether the point (u, v) lies inside the triangle (V[0], V[1], V[2]),
// V[n][0] = x, V[n][1] = y.
bool triangleHolds(double u, double v, const double V[3][2]);

struct OutlineCounts {
  long long NRX = 0, NRY = 0, HPX = 0, HPY = 0;
};
OutlineCounts outlineCounts(const ShapeRecord& r, const RasterGrid& g);

// Sets mask to 1 on every window cell covered by the outline of record r;
// never clears a cell.  x0, y0: the painting origin (XOFF and YOFF plus the
// sample offsets).  An outline number outside 1..400 or without triangles
// paints nothing.
void paintOutline(const Structure& st, const ShapeRecord& r, const RasterGrid& g, double x0,
                  double y0, FArray<std::int8_t, 2>& mask);

}  // namespace qx
