// Grid kernels of the permittivity phase: the material map of every cell
// of a layer (MATMAP), its continuation into the absorbing margins, the
// graded margin extinction (MRG_EXT) and the permittivity eps = (n - ik)^2
// and its inverse on the transform grid.
//
// Arrays: MATMAP(i, j, L), i = 0..NX+1 (x, fastest), j = 0..NY+1,
// L = 0..NL+1, of which only the cells 1..NX x 1..NY are touched;
// MRG_EXT(i, j, L) and the grid W(i, j) over 1..NX x 1..NY.  The analysed
// window is I1..I2 x J1..J2; the margins outside it are I1 - 1 and J1 - 1
// cells wide on both sides.
//
// Every kernel splits its outermost index statically over the threads;
// each cell is written by one thread and a value read in the same loop is
// never written by it, so no result depends on the thread count.  The
// QxrState forms of the same names (phases.h) unpack the run state and
// call these.
#pragma once

#include <complex>
#include <cstdint>

#include "farray.h"
#include "structure.h"

namespace qxr {

using MaterialMap = qx::FArray<std::int32_t, 3>;

// Analysed window of the grid, inclusive cell indices.
struct CellWindow {
  int I1 = 1, I2 = 1, J1 = 1, J2 = 1;
};

// The grid axis a kernel works along: X the first index i, Y the second j.
enum class GridAxis { X, Y };

void HALF_SPACE_MAP(MaterialMap& MATMAP, int NX, int NY, int NL, int MAT_TOP, int MAT_BOT);
void LAYER_MAP(MaterialMap& MATMAP, int L, const qx::FArray<std::int8_t, 2>& POSMAP,
               const CellWindow& win, const qx::Structure& st);
void WIN_EDGE(MaterialMap& MATMAP, int L, GridAxis axis, int e1, int e2, int from, int to);
void MARGIN_MAP(MaterialMap& MATMAP, int L, GridAxis axis, int NX, int NY, int e1, int e2);
void MARGIN_EXT(qx::FArray<double, 3>& MRG_EXT, int L, int NX, int NY, const CellWindow& win,
                double KMAX_X, double KMAX_Y);
void EPS_GRID(qx::FArray<std::complex<double>, 2>& W, const MaterialMap& MATMAP, int L, int NX,
              int NY, const qx::Structure& st, const qx::FArray<double, 3>* MRG_EXT);
void INV_EPS_GRID(qx::FArray<std::complex<double>, 2>& W, const MaterialMap& MATMAP, int L, int NX,
                  int NY, const qx::Structure& st, const qx::FArray<double, 3>* MRG_EXT);
// Both grids at once, each cell's values put straight at the position the
// half-size shift SFTW moves them to: cell (i, j) of the permittivity at
// E[((i - 1 + NX - NX/2) mod NX) + NX ((j - 1 + NY - NY/2) mod NY)], of
// its inverse at the same place of Inv (NX NY points each).
void EPS_GRIDS_SHIFTED(std::complex<double>* E, std::complex<double>* Inv,
                       const MaterialMap& MATMAP, int L, int NX, int NY, const qx::Structure& st,
                       const qx::FArray<double, 3>* MRG_EXT);

}  // namespace qxr
