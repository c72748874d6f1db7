// Grid loops of the permittivity phase: the material map of every cell of
// every layer (MATMAP), its continuation into the absorbing margins, the
// graded margin extinction (MRG_EXT) and the permittivity eps = (n - ik)^2
// and its inverse on the grid (FFTWORK).
//
// Cells i = 1..NX (x, first index), j = 1..NY (y); the analysed window is
// WIN_I1..WIN_I2 x WIN_J1..WIN_J2, the margins lie outside it and are
// WIN_I1 - 1 and WIN_J1 - 1 cells wide on both sides.  The border cells of
// MATMAP with index 0, NX+1 or NY+1 are never touched here.
//
// Every loop splits its outermost index statically over the threads; each
// cell is written by one thread, and a value read in the same loop lies in
// the row (or column) of the thread that writes it, so no loop depends on
// the thread count.
#include <cmath>

#include "parallel.h"
#include "phases.h"

namespace qxr {

// MATMAP of the half-spaces: layer 0 the top medium, layer NL+1 the bottom.
void HALF_SPACE_MAP(QxrState& s) {
  const int NX = s.grid.NX, NY = s.grid.NY, NL = s.st.NL;
#pragma omp parallel for schedule(static) if (static_cast<long>(s.grid.NX) * s.grid.NY >= qx::PARALLEL_MIN_WORK)
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      s.maps.MATMAP(i, j, 0) = s.inc.MAT_TOP;
      s.maps.MATMAP(i, j, NL + 1) = s.inc.MAT_BOT;
    }
}

// MATMAP inside the window from POSMAP: the material of the element in list
// position p, or the layer's background where p = 0.
void LAYER_MAP(QxrState& s, int L) {
  const qx::Structure& st = s.st;
#pragma omp parallel for schedule(static) if (static_cast<long>(s.grid.NX) * s.grid.NY >= qx::PARALLEL_MIN_WORK)
  for (int j = s.grid.WIN_J1; j <= s.grid.WIN_J2; ++j)
    for (int i = s.grid.WIN_I1; i <= s.grid.WIN_I2; ++i) {
      const int p = s.maps.POSMAP(i, j);
      s.maps.MATMAP(i, j, L) = p != 0 ? st.EL_MAT(st.ELEM_LIST(p, L)) : st.LAY_BG(L);
    }
}

// The first and last window rows repeat their inner neighbours.
void WIN_EDGE_Y(QxrState& s, int L) {
  const int j1 = s.grid.WIN_J1, j2 = s.grid.WIN_J2;
#pragma omp parallel for schedule(static) if (static_cast<long>(s.grid.NX) * s.grid.NY >= qx::PARALLEL_MIN_WORK)
  for (int i = s.grid.WIN_I1; i <= s.grid.WIN_I2; ++i) {
    s.maps.MATMAP(i, j1, L) = s.maps.MATMAP(i, j1 + 1, L);
    s.maps.MATMAP(i, j2, L) = s.maps.MATMAP(i, j2 - 1, L);
  }
}

// The first and last window columns repeat their inner neighbours, in
// every row of the grid.
void WIN_EDGE_X(QxrState& s, int L) {
  const int i1 = s.grid.WIN_I1, i2 = s.grid.WIN_I2, NY = s.grid.NY;
#pragma omp parallel for schedule(static) if (static_cast<long>(s.grid.NX) * s.grid.NY >= qx::PARALLEL_MIN_WORK)
  for (int j = 1; j <= NY; ++j) {
    s.maps.MATMAP(i1, j, L) = s.maps.MATMAP(i1 + 1, j, L);
    s.maps.MATMAP(i2, j, L) = s.maps.MATMAP(i2 - 1, j, L);
  }
}

// Rows of the y margins take the window's edge row next to them.
void MARGIN_MAP_Y(QxrState& s, int L) {
  const int NX = s.grid.NX, NY = s.grid.NY, j1 = s.grid.WIN_J1, j2 = s.grid.WIN_J2;
#pragma omp parallel for schedule(static) if (static_cast<long>(s.grid.NX) * s.grid.NY >= qx::PARALLEL_MIN_WORK)
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      if (j < j1) s.maps.MATMAP(i, j, L) = s.maps.MATMAP(i, j1, L);
      if (j > j2) s.maps.MATMAP(i, j, L) = s.maps.MATMAP(i, j2, L);
    }
}

// Columns of the x margins take the window's edge column next to them;
// after MARGIN_MAP_Y the corner blocks hold the window's corner cells.
void MARGIN_MAP_X(QxrState& s, int L) {
  const int NX = s.grid.NX, NY = s.grid.NY, i1 = s.grid.WIN_I1, i2 = s.grid.WIN_I2;
#pragma omp parallel for schedule(static) if (static_cast<long>(s.grid.NX) * s.grid.NY >= qx::PARALLEL_MIN_WORK)
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      if (i < i1) s.maps.MATMAP(i, j, L) = s.maps.MATMAP(i1, j, L);
      if (i > i2) s.maps.MATMAP(i, j, L) = s.maps.MATMAP(i2, j, L);
    }
}

// Graded extra extinction of the margins: a linear ramp from 0 at the
// window edge to MRG_KMAX_X (x margins) or MRG_KMAX_Y (y margins) at the
// outer edge.  The weight |a/b| of cell distance a over margin width b is
// formed in single precision, then widened.  With margins along both axes
// the grid is cut by the diagonals j = i and j = NX - i into four triangles
// and each cell takes only the ramp of its triangle.
void MARGIN_EXT(QxrState& s, int L) {
  const int NX = s.grid.NX, NY = s.grid.NY;
  const int i1 = s.grid.WIN_I1, i2 = s.grid.WIN_I2, j1 = s.grid.WIN_J1, j2 = s.grid.WIN_J2;
  const int wx = i1 - 1, wy = j1 - 1;
  const double kx = s.grid.MRG_KMAX_X, ky = s.grid.MRG_KMAX_Y;
  auto q = [](int a, int b) {
    return static_cast<double>(std::fabs(static_cast<float>(a) / static_cast<float>(b)));
  };
#pragma omp parallel for schedule(static) if (static_cast<long>(s.grid.NX) * s.grid.NY >= qx::PARALLEL_MIN_WORK)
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
      s.maps.MRG_EXT(i, j, L) = v;
    }
}

// FFTWORK(i, j) = (n^2 - k^2) - i 2nk of the cell's material, k raised by
// the margin extinction when the run has margins.
void EPS_GRID(QxrState& s, int L) {
  const int NX = s.grid.NX, NY = s.grid.NY;
  const bool margin = s.hdr.MARGIN != 0;
#pragma omp parallel for schedule(static) if (static_cast<long>(s.grid.NX) * s.grid.NY >= qx::PARALLEL_MIN_WORK)
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      const int m = s.maps.MATMAP(i, j, L);
      const double n = s.st.MAT_N(m);
      const double k = margin ? s.st.MAT_K(m) + s.maps.MRG_EXT(i, j, L) : s.st.MAT_K(m);
      s.fft.FFTWORK(i, j) = cplx(n * n - k * k, -(2 * n * k));
    }
}

// FFTWORK(i, j) = ((n^2 - k^2) + i 2nk) / (n^2 + k^2)^2, the inverse
// permittivity in closed form, with n and k as in EPS_GRID.
void INV_EPS_GRID(QxrState& s, int L) {
  const int NX = s.grid.NX, NY = s.grid.NY;
  const bool margin = s.hdr.MARGIN != 0;
#pragma omp parallel for schedule(static) if (static_cast<long>(s.grid.NX) * s.grid.NY >= qx::PARALLEL_MIN_WORK)
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      const int m = s.maps.MATMAP(i, j, L);
      const double n = s.st.MAT_N(m);
      const double k = margin ? s.st.MAT_K(m) + s.maps.MRG_EXT(i, j, L) : s.st.MAT_K(m);
      const double a = n * n + k * k;
      const double D = a * a;
      s.fft.FFTWORK(i, j) = cplx((n * n - k * k) / D, (2 * n * k) / D);
    }
}

}  // namespace qxr
