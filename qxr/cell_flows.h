// The face flows of the cells of a slice, as inline kernels for the cell
// loop (the formulas are at the head of cell_flows.cpp).  Inlined into the
// loop of a row, the stores are located once and the corner values read in
// place; the operations and their order are those of the functions of
// cell_flows.cpp, so both give the same numbers.
#pragma once

#include "results.h"

namespace qxr {
namespace cells {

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
[[gnu::always_inline]] inline CellFlows cellFlows(const Stores& st, int NX, int NY, double DX,
                                                  double DY, int i, int j, double t, bool means,
                                                  Flux flux) {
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

inline Stores storesOf(const FieldStore& A, const FieldStore& B, const FieldStore& C) {
  return {&A(1, 1, 1, 0), &B(1, 1, 1, 0), &C(1, 1, 1, 0), 2L * A.extent(2),
          2L * A.extent(2) * A.extent(3)};
}

// cellFlows with the values of S read from the point tables S0, S1 of the
// two slots (PLANE_POYNTING).
[[gnu::always_inline]] inline CellFlows cellFlowsFromTables(const Stores& st, const cplx* S0,
                                                            const cplx* S1, int NX, int NY,
                                                            double DX, double DY, int i, int j,
                                                            double t, bool means) {
  const cplx* S[2] = {S0, S1};
  return cellFlows(st, NX, NY, DX, DY, i, j, t, means, [&](int q, int slot, int ii, int jj) {
    return S[slot][3 * ((ii - 1) + static_cast<long>(NX) * (jj - 1)) + q];
  });
}

}  // namespace cells
}  // namespace qxr
