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

#include "parallel.h"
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

// The face flows and corner means of cell (i, j) with the corner values of
// S from flux(q, slot, ii, jj): component q (0 x, 1 y, 2 z) at grid point
// (ii, jj) of a plane slot.  The sums run in the same order whatever the
// source of the values.
template <class Flux>
CellFlows cellFlows(const Stores& st, int NX, int NY, double DX, double DY, int i, int j, double t,
                    bool means, Flux flux) {
  const int ip = i < NX ? i + 1 : 1, jp = j < NY ? j + 1 : 1;
  const double RX = DX == 1.0 ? 1.0 : t / DX;
  const double RY = DY == 1.0 ? 1.0 : t / DY;
  const cplx zero(0.0, 0.0);
  cplx Fmx = zero, Fpx = zero, Fmy = zero, Fpy = zero;
  if (NX > 1) {
    Fmx =
        (RX / 4.0) * (flux(0, 0, i, j) + flux(0, 0, i, jp) + flux(0, 1, i, j) + flux(0, 1, i, jp));
    Fpx = (RX / 4.0) *
          (flux(0, 0, ip, j) + flux(0, 0, ip, jp) + flux(0, 1, ip, j) + flux(0, 1, ip, jp));
  }
  if (NY > 1) {
    Fmy =
        (RY / 4.0) * (flux(1, 0, i, j) + flux(1, 0, ip, j) + flux(1, 1, i, j) + flux(1, 1, ip, j));
    Fpy = (RY / 4.0) *
          (flux(1, 0, i, jp) + flux(1, 0, ip, jp) + flux(1, 1, i, jp) + flux(1, 1, ip, jp));
  }
  const cplx Fz0 =
      0.25 * (flux(2, 0, i, j) + flux(2, 0, ip, j) + flux(2, 0, i, jp) + flux(2, 0, ip, jp));
  const cplx Fz1 =
      0.25 * (flux(2, 1, i, j) + flux(2, 1, ip, j) + flux(2, 1, i, jp) + flux(2, 1, ip, jp));
  if (!means) return CellFlows{Fmx, Fpx, Fmy, Fpy, Fz0, Fz1, zero, zero, zero, zero, zero, zero};
  // Corners [slot][a][b], a = 0 for column i, 1 for ip; b likewise; the
  // sums in real and imaginary parts (complex addition is exactly that),
  // straight from the stores, in the order of the corners.
  double r0 = 0.0, i0 = 0.0, r1 = 0.0, i1 = 0.0, r2 = 0.0, i2 = 0.0;
  double r3 = 0.0, i3 = 0.0, r4 = 0.0, i4 = 0.0, r5 = 0.0, i5 = 0.0;
  for (int slot = 0; slot <= 1; ++slot)
    for (int a = 0; a <= 1; ++a)
      for (int b = 0; b <= 1; ++b) {
        const long p =
            2L * ((a == 0 ? i : ip) - 1) + st.row * ((b == 0 ? j : jp) - 1) + st.slot * slot;
        r0 += st.c[p].real();
        i0 += st.c[p].imag();
        r1 += st.b[p].real();
        i1 += st.b[p].imag();
        r2 += st.a[p].real();
        i2 += st.a[p].imag();
        r3 += st.c[p + 1].real();
        i3 += st.c[p + 1].imag();
        r4 += st.b[p + 1].real();
        i4 += st.b[p + 1].imag();
        r5 += st.a[p + 1].real();
        i5 += st.a[p + 1].imag();
      }
  return CellFlows{Fmx,
                   Fpx,
                   Fmy,
                   Fpy,
                   Fz0,
                   Fz1,
                   cplx(r0 / 8.0, i0 / 8.0),
                   cplx(r1 / 8.0, i1 / 8.0),
                   cplx(r2 / 8.0, i2 / 8.0),
                   cplx(r3 / 8.0, i3 / 8.0),
                   cplx(r4 / 8.0, i4 / 8.0),
                   cplx(r5 / 8.0, i5 / 8.0)};
}

Stores storesOf(const FieldStore& A, const FieldStore& B, const FieldStore& C) {
  return {&A(1, 1, 1, 0), &B(1, 1, 1, 0), &C(1, 1, 1, 0), 2L * A.extent(2),
          2L * A.extent(2) * A.extent(3)};
}

}  // namespace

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
  const Stores st = storesOf(A, B, C);
  const cplx* S[2] = {P.slot0, P.slot1};
  return cellFlows(st, NX, NY, DX, DY, i, j, t, means, [&](int q, int slot, int ii, int jj) {
    return S[slot][3 * ((ii - 1) + static_cast<long>(NX) * (jj - 1)) + q];
  });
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
