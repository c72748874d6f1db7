// Grid kernels of the permittivity phase (layer_grids.h) and the phase
// forms that unpack the run state for them.
#include "layer_grids.h"

#include <cmath>

#include "parallel.h"
#include "phases.h"

namespace qxr {

using cplx = std::complex<double>;

// MATMAP of the half-spaces over 1..NX x 1..NY: layer 0 takes the top
// medium MAT_TOP, layer NL+1 the bottom medium MAT_BOT.
void HALF_SPACE_MAP(MaterialMap& MATMAP, int NX, int NY, int NL, int MAT_TOP, int MAT_BOT) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(2LL * NX * NY))
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      MATMAP(i, j, 0) = MAT_TOP;
      MATMAP(i, j, NL + 1) = MAT_BOT;
    }
}

// MATMAP(i, j, L) inside the window from the element positions POSMAP(i, j)
// (1..NX x 1..NY): the material EL_MAT of the element in list position
// p = POSMAP(i, j) of layer L, or the layer's background LAY_BG(L) where
// p = 0.
void LAYER_MAP(MaterialMap& MATMAP, int L, const qx::FArray<std::int8_t, 2>& POSMAP,
               const CellWindow& win, const qx::Structure& st) {
  const long cells = static_cast<long>(win.I2 - win.I1 + 1) * (win.J2 - win.J1 + 1);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(cells))
  for (int j = win.J1; j <= win.J2; ++j)
    for (int i = win.I1; i <= win.I2; ++i) {
      const int p = POSMAP(i, j);
      MATMAP(i, j, L) = p != 0 ? st.EL_MAT(st.ELEM_LIST(p, L)) : st.LAY_BG(L);
    }
}

// The edge lines e1 and e2 of the window along `axis` repeat their inner
// neighbours e1 + 1 and e2 - 1, for the other index from..to: along Y the
// rows j = e1, e2 at i = from..to, along X the columns i = e1, e2 at
// j = from..to.
void WIN_EDGE(MaterialMap& MATMAP, int L, GridAxis axis, int e1, int e2, int from, int to) {
  const bool alongY = axis == GridAxis::Y;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(4LL * (to - from + 1)))
  for (int k = from; k <= to; ++k) {
    if (alongY) {
      MATMAP(k, e1, L) = MATMAP(k, e1 + 1, L);
      MATMAP(k, e2, L) = MATMAP(k, e2 - 1, L);
    } else {
      MATMAP(e1, k, L) = MATMAP(e1 + 1, k, L);
      MATMAP(e2, k, L) = MATMAP(e2 - 1, k, L);
    }
  }
}

// Over the whole grid 1..NX x 1..NY, the cells before the window edge e1
// along `axis` take the edge line e1, those after e2 the edge line e2 (the
// lines are read, never written).  After the Y pass the X pass fills the
// corner blocks with the window's corner cells.
void MARGIN_MAP(MaterialMap& MATMAP, int L, GridAxis axis, int NX, int NY, int e1, int e2) {
  const bool alongY = axis == GridAxis::Y;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      if (alongY) {
        if (j < e1) MATMAP(i, j, L) = MATMAP(i, e1, L);
        if (j > e2) MATMAP(i, j, L) = MATMAP(i, e2, L);
      } else {
        if (i < e1) MATMAP(i, j, L) = MATMAP(e1, j, L);
        if (i > e2) MATMAP(i, j, L) = MATMAP(e2, j, L);
      }
    }
}

// MRG_EXT(i, j, L) over 1..NX x 1..NY: the graded extra extinction of the
// margins, a linear ramp from 0 at the window edge to KMAX_X (x margins) or
// KMAX_Y (y margins) at the outer edge.  The weight |a/b| of cell distance
// a over margin width b is formed in single precision, then widened.  With
// margins along both axes the grid is cut by the diagonals j = i and
// j = NX - i into four triangles and each cell takes only the ramp of its
// triangle; window cells get 0.
void MARGIN_EXT(qx::FArray<double, 3>& MRG_EXT, int L, int NX, int NY, const CellWindow& win,
                double KMAX_X, double KMAX_Y) {
  const int i1 = win.I1, i2 = win.I2, j1 = win.J1, j2 = win.J2;
  const int wx = i1 - 1, wy = j1 - 1;
  const double kx = KMAX_X, ky = KMAX_Y;
  auto q = [](int a, int b) {
    return static_cast<double>(std::fabs(static_cast<float>(a) / static_cast<float>(b)));
  };
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      double v = 0;
      if (i1 > 1 && j1 == 1) {
        if (i < i1)
          v = kx * q(i1 - i, wx);
        else if (i > i2)
          v = kx * q(i - i2, wx);
      } else if (i1 == 1 && j1 > 1) {
        if (j < j1)
          v = ky * q(j1 - j, wy);
        else if (j > j2)
          v = ky * q(j - j2, wy);
      } else {
        if (j < i && j < NX - i) {
          if (j < j1) v = ky * q(j1 - j, wy);
        } else if (j < i) {
          if (i > i2) v = kx * q(i - i2, wx);
        } else if (j >= NX - i) {
          if (j > j2) v = ky * q(j - j2, wy);
        } else {
          if (i < i1) v = kx * q(i1 - i, wx);
        }
      }
      MRG_EXT(i, j, L) = v;
    }
}

namespace {

// W(i, j) := value(n, k) over 1..NX x 1..NY, n = MAT_N and k = MAT_K of the
// cell's material MATMAP(i, j, L), k raised by MRG_EXT(i, j, L) when a
// margin extinction is given (null: none).
template <class CellValue>
void materialGrid(qx::FArray<cplx, 2>& W, const MaterialMap& MATMAP, int L, int NX, int NY,
                  const qx::Structure& st, const qx::FArray<double, 3>* MRG_EXT, CellValue value) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      const int m = MATMAP(i, j, L);
      const double n = st.MAT_N(m);
      const double k = MRG_EXT ? st.MAT_K(m) + (*MRG_EXT)(i, j, L) : st.MAT_K(m);
      W(i, j) = value(n, k);
    }
}

// The permittivity (n - ik)^2 = (n^2 - k^2) - i 2nk of a material, and its
// inverse ((n^2 - k^2) + i 2nk) / (n^2 + k^2)^2 in closed form.
cplx permittivity(double n, double k) { return cplx(n * n - k * k, -(2 * n * k)); }
cplx inversePermittivity(double n, double k) {
  const double a = n * n + k * k;
  const double D = a * a;
  return cplx((n * n - k * k) / D, (2 * n * k) / D);
}

}  // namespace

// W(i, j) = the permittivity of the cell's material (with the margin
// extinction, see materialGrid).
void EPS_GRID(qx::FArray<cplx, 2>& W, const MaterialMap& MATMAP, int L, int NX, int NY,
              const qx::Structure& st, const qx::FArray<double, 3>* MRG_EXT) {
  materialGrid(W, MATMAP, L, NX, NY, st, MRG_EXT, permittivity);
}

// W(i, j) = the inverse permittivity, with n and k as in EPS_GRID.
void INV_EPS_GRID(qx::FArray<cplx, 2>& W, const MaterialMap& MATMAP, int L, int NX, int NY,
                  const qx::Structure& st, const qx::FArray<double, 3>* MRG_EXT) {
  materialGrid(W, MATMAP, L, NX, NY, st, MRG_EXT, inversePermittivity);
}

void EPS_GRIDS_SHIFTED(cplx* E, cplx* Inv, const MaterialMap& MATMAP, int L, int NX, int NY,
                       const qx::Structure& st, const qx::FArray<double, 3>* MRG_EXT) {
  const int sx = NX - NX / 2, sy = NY - NY / 2;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(2LL * NX * NY))
  for (int j = 1; j <= NY; ++j) {
    const long row = static_cast<long>((j - 1 + sy) % NY) * NX;
    for (int i = 1; i <= NX; ++i) {
      const int m = MATMAP(i, j, L);
      const double n = st.MAT_N(m);
      const double k = MRG_EXT ? st.MAT_K(m) + (*MRG_EXT)(i, j, L) : st.MAT_K(m);
      const long p = row + (i - 1 + sx) % NX;
      E[p] = permittivity(n, k);
      Inv[p] = inversePermittivity(n, k);
    }
  }
}

// ---- Phase forms on the run state -------------------------------------------

namespace {
CellWindow window(const QxrState& s) {
  return {s.grid.WIN_I1, s.grid.WIN_I2, s.grid.WIN_J1, s.grid.WIN_J2};
}
const qx::FArray<double, 3>* marginExt(const QxrState& s) {
  return s.hdr.MARGIN != 0 ? &s.maps.MRG_EXT : nullptr;
}
}  // namespace

void HALF_SPACE_MAP(QxrState& s) {
  HALF_SPACE_MAP(s.maps.MATMAP, s.grid.NX, s.grid.NY, s.st.NL, s.inc.MAT_TOP, s.inc.MAT_BOT);
}
void LAYER_MAP(QxrState& s, int L) { LAYER_MAP(s.maps.MATMAP, L, s.maps.POSMAP, window(s), s.st); }
void WIN_EDGE_Y(QxrState& s, int L) {
  WIN_EDGE(s.maps.MATMAP, L, GridAxis::Y, s.grid.WIN_J1, s.grid.WIN_J2, s.grid.WIN_I1,
           s.grid.WIN_I2);
}
void WIN_EDGE_X(QxrState& s, int L) {
  WIN_EDGE(s.maps.MATMAP, L, GridAxis::X, s.grid.WIN_I1, s.grid.WIN_I2, 1, s.grid.NY);
}
void MARGIN_MAP_Y(QxrState& s, int L) {
  MARGIN_MAP(s.maps.MATMAP, L, GridAxis::Y, s.grid.NX, s.grid.NY, s.grid.WIN_J1, s.grid.WIN_J2);
}
void MARGIN_MAP_X(QxrState& s, int L) {
  MARGIN_MAP(s.maps.MATMAP, L, GridAxis::X, s.grid.NX, s.grid.NY, s.grid.WIN_I1, s.grid.WIN_I2);
}
void MARGIN_EXT(QxrState& s, int L) {
  MARGIN_EXT(s.maps.MRG_EXT, L, s.grid.NX, s.grid.NY, window(s), s.grid.MRG_KMAX_X,
             s.grid.MRG_KMAX_Y);
}
void EPS_GRID(QxrState& s, int L) {
  EPS_GRID(s.fft.FFTWORK, s.maps.MATMAP, L, s.grid.NX, s.grid.NY, s.st, marginExt(s));
}
void INV_EPS_GRID(QxrState& s, int L) {
  INV_EPS_GRID(s.fft.FFTWORK, s.maps.MATMAP, L, s.grid.NX, s.grid.NY, s.st, marginExt(s));
}

}  // namespace qxr
