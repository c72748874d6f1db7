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

#include "results.h"

namespace qxr {

namespace {

struct Point {
  cplx Ex, Ey, Ez, Hx, Hy, Hz;
};

// The six components at grid point (i, j) of a plane slot, read through
// the stores' first elements: element (kind, i, j, slot) sits at
// (kind - 1) + 2 (i - 1) + 2 NX (j - 1) + 2 NX NY slot of each store.
struct Stores {
  const cplx *a, *b, *c;
  long row, slot;
};
inline Point pointAt(const Stores& st, int i, int j, int slot) {
  const long p = 2L * (i - 1) + st.row * (j - 1) + st.slot * slot;
  return {st.c[p], st.b[p], st.a[p], st.c[p + 1], st.b[p + 1], st.a[p + 1]};
}
inline cplx sx(const Point& p) { return p.Ey * std::conj(p.Hz) - p.Ez * std::conj(p.Hy); }
inline cplx sy(const Point& p) { return p.Ez * std::conj(p.Hx) - p.Ex * std::conj(p.Hz); }
inline cplx sz(const Point& p) { return p.Ex * std::conj(p.Hy) - p.Ey * std::conj(p.Hx); }

}  // namespace

// Face flows (and corner means) of cell (i, j), 1..NX x 1..NY, from the
// field stores A (z), B (y), C (x) of FieldStore layout, slot 0 the plane
// above, slot 1 the plane below; DX, DY the grid steps, t the slice
// thickness.
CellFlows CELL_FLOWS(const FieldStore& A, const FieldStore& B, const FieldStore& C, int NX, int NY,
                     double DX, double DY, int i, int j, double t, bool means) {
  const int ip = i < NX ? i + 1 : 1, jp = j < NY ? j + 1 : 1;
  const double RX = DX == 1.0 ? 1.0 : t / DX;
  const double RY = DY == 1.0 ? 1.0 : t / DY;
  // Corners: [slot][a][b] with a = 0 for column i, 1 for ip; b likewise.
  const Stores st{&A(1, 1, 1, 0), &B(1, 1, 1, 0), &C(1, 1, 1, 0), 2L * A.extent(2),
                  2L * A.extent(2) * A.extent(3)};
  Point c[2][2][2];
  for (int slot = 0; slot <= 1; ++slot) {
    c[slot][0][0] = pointAt(st, i, j, slot);
    c[slot][1][0] = pointAt(st, ip, j, slot);
    c[slot][0][1] = pointAt(st, i, jp, slot);
    c[slot][1][1] = pointAt(st, ip, jp, slot);
  }
  CellFlows f;
  const cplx zero(0.0, 0.0);
  f.Fmx = f.Fpx = f.Fmy = f.Fpy = zero;
  if (NX > 1) {
    f.Fmx = (RX / 4.0) * (sx(c[0][0][0]) + sx(c[0][0][1]) + sx(c[1][0][0]) + sx(c[1][0][1]));
    f.Fpx = (RX / 4.0) * (sx(c[0][1][0]) + sx(c[0][1][1]) + sx(c[1][1][0]) + sx(c[1][1][1]));
  }
  if (NY > 1) {
    f.Fmy = (RY / 4.0) * (sy(c[0][0][0]) + sy(c[0][1][0]) + sy(c[1][0][0]) + sy(c[1][1][0]));
    f.Fpy = (RY / 4.0) * (sy(c[0][0][1]) + sy(c[0][1][1]) + sy(c[1][0][1]) + sy(c[1][1][1]));
  }
  f.Fz0 = 0.25 * (sz(c[0][0][0]) + sz(c[0][1][0]) + sz(c[0][0][1]) + sz(c[0][1][1]));
  f.Fz1 = 0.25 * (sz(c[1][0][0]) + sz(c[1][1][0]) + sz(c[1][0][1]) + sz(c[1][1][1]));
  if (means) {
    Point m{zero, zero, zero, zero, zero, zero};
    for (int slot = 0; slot <= 1; ++slot)
      for (int a = 0; a <= 1; ++a)
        for (int b = 0; b <= 1; ++b) {
          const Point& p = c[slot][a][b];
          m.Ex += p.Ex;
          m.Ey += p.Ey;
          m.Ez += p.Ez;
          m.Hx += p.Hx;
          m.Hy += p.Hy;
          m.Hz += p.Hz;
        }
    f.Ex = m.Ex / 8.0;
    f.Ey = m.Ey / 8.0;
    f.Ez = m.Ez / 8.0;
    f.Hx = m.Hx / 8.0;
    f.Hy = m.Hy / 8.0;
    f.Hz = m.Hz / 8.0;
  } else {
    f.Ex = f.Ey = f.Ez = f.Hx = f.Hy = f.Hz = zero;
  }
  return f;
}

CellFlows CELL_FLOWS(const QxrState& s, int i, int j, double t, bool means) {
  return CELL_FLOWS(s.field.FLD_A, s.field.FLD_B, s.field.FLD_C, s.grid.NX, s.grid.NY, s.grid.DX,
                    s.grid.DY, i, j, t, means);
}

}  // namespace qxr
