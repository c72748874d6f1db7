// Face flows of one cell of a slice of the field walk.
//
// Cell (i, j) of the slice between plane slot 0 (plane k-1) and slot 1
// (plane k) is the box on the grid points (i, j), (ip, j), (i, jp),
// (ip, jp) of both planes, ip = i + 1 and jp = j + 1 except ip = 1 for
// i = NX and jp = 1 for j = NY (the grid is periodic).  With the point
// values of S = E x conj(H),
//     Sx = Ey conj(Hz) - Ez conj(Hy), Sy = Ez conj(Hx) - Ex conj(Hz),
//     Sz = Ex conj(Hy) - Ey conj(Hx),
// the face flows are the face means of the normal component times the
// face area over the cell's x-y area DX DY:
//     Fmx = RX/4 (Sx over (i, j), (i, jp) on both planes), Fpx the same on
//           column ip; Fmy, Fpy likewise with Sy on rows j and jp;
//     Fz0 = 1/4 (Sz over the four corners of plane k-1), Fz1 on plane k;
// RX = t/DX and RY = t/DY (1 along an axis with the step 1, that is an
// absent axis), t the slice thickness PLANE_STEP(k).  Each flow is positive
// towards +x, +y, +z.  An absent axis (NX = 1 or NY = 1) has no lateral
// flows.

#include "cell_flows.h"
#include "parallel.h"
#include "results.h"

namespace qxr {

using namespace cells;

// Face flows (and corner means) of cell (i, j), 1..NX x 1..NY, from the
// field stores A (z), B (y), C (x) of FieldStore layout, slot 0 the plane
// above, slot 1 the plane below; DX, DY the grid steps, t the slice
// thickness.  S is formed at each corner as the cell needs it.
CellFlows CELL_FLOWS(const FieldStore& A, const FieldStore& B, const FieldStore& C, int NX, int NY,
                     double DX, double DY, int i, int j, double t, bool means) {
  const Stores st = storesOf(A, B, C);
  return cellFlows(st, NX, NY, DX, DY, i, j, t, means, [&](int q, int slot, int ii, int jj) {
    const Point p = pointAt(st, ii, jj, slot);
    return q == 0 ? sx(p) : (q == 1 ? sy(p) : sz(p));
  });
}

// The same with the values of S read from the point tables of the two
// slots (PLANE_POYNTING): the same numbers, each point's S formed once per
// plane instead of once for each of the cells around it.
CellFlows CELL_FLOWS(const FieldStore& A, const FieldStore& B, const FieldStore& C,
                     const PlanePoynting& P, int NX, int NY, double DX, double DY, int i, int j,
                     double t, bool means) {
  return cellFlowsFromTables(storesOf(A, B, C), P.slot0, P.slot1, NX, NY, DX, DY, i, j, t, means);
}

void PLANE_POYNTING(const FieldStore& A, const FieldStore& B, const FieldStore& C, int NX, int NY,
                    int slot, qx::FArray<cplx, 3>& S) {
  const Stores st = storesOf(A, B, C);
  cplx* out = S.data();
#pragma omp parallel for schedule(static) if (qx::parallelWorth(6LL * NX * NY))
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      const Point p = pointAt(st, i, j, slot);
      cplx* o = out + 3 * ((i - 1) + static_cast<long>(NX) * (j - 1));
      o[0] = sx(p);
      o[1] = sy(p);
      o[2] = sz(p);
    }
}

CellFlows CELL_FLOWS(const QxrState& s, int i, int j, double t, bool means) {
  return CELL_FLOWS(s.field.FLD_A, s.field.FLD_B, s.field.FLD_C, s.grid.NX, s.grid.NY, s.grid.DX,
                    s.grid.DY, i, j, t, means);
}

}  // namespace qxr
