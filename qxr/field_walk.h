// Kernels of the field walk (FIELD_RECONSTRUCTION) on explicit arrays: the
// products with a layer's mode matrices, the harmonic field vectors of a
// plane, their spectra over the orders and the layer of a plane.
//
// Field vectors hold 2NH entries, 0-based here: entry h (0..NH-1) the part
// of harmonic h+1 carried by the waves travelling towards +z, entry NH+h
// the part of those travelling towards -z.  Matrices are complex double,
// column-major, leading dimension their order.
#pragma once

#include <complex>
#include <cstdint>

#include "farray.h"
#include "mode_store.h"

namespace qxr {

// Complex multiply-add y += a b written out in real arithmetic (the same
// operations wherever it is used, and free of the library's NaN recovery).
inline void mac(double& yr, double& yi, double ar, double ai, double br, double bi) {
  yr += ar * br - ai * bi;
  yi += ar * bi + ai * br;
}

// The six harmonic field vectors of a plane (2NH entries each).
struct PlaneVectors {
  cplx *ex = nullptr, *ey = nullptr, *ez = nullptr;
  cplx *hx = nullptr, *hy = nullptr, *hz = nullptr;
};

// y1 := M x1, y2 := M x2 (n entries each) for the n x n matrix held by the
// `entries` store entries from `start` (start <= 0 or no entries: M = 0).
// The entries are walked in store order in at most 32 ranges of fixed
// bounds whose partial products are added in range order, so the sums do
// not depend on the number of threads.
void modeStoreProduct(const ModeStore& st, std::int64_t start, std::int64_t entries, const cplx* x1,
                      const cplx* x2, cplx* y1, cplx* y2, int n);

// The same with M expanded (n x n): rows in fixed blocks of 64, each block
// walking the columns in order.
void modeDenseProduct(const cplx* M, const cplx* x1, const cplx* x2, cplx* y1, cplx* y2, int n);

// Field vectors of a plane of a layer at depths d1 = z - z_top and
// d2 = z_bottom - z below and above its interfaces:
//   x(p) = exp(-K0 gamma_p d1) amp(p),  y(p) = exp(-K0 gamma_p d2) amp(n+p),
//   (Ex, Ey) = W x | W y,  (Hx, Hy) = -V x | V y
// (n = 2NH modes; rows 1..NH of W, V the x parts, NH+1..2NH the y parts;
// the x product fills the forward entries, the y product the backward
// ones).  W and V come either expanded (Wd, Vd, n x n; dense set) or from
// their stores (CW, CV with their starts and counts).  Writes ex, ey, hx,
// hy of out.
struct LayerModes {
  bool dense = false;
  const cplx *Wd = nullptr, *Vd = nullptr;
  const ModeStore *CW = nullptr, *CV = nullptr;
  std::int64_t cwStart = 0, cwCount = 0, cvStart = 0, cvCount = 0;
};
void layerPlaneVectors(int NH, const LayerModes& modes, const cplx* gamma, const cplx* amp,
                       double K0, double d1, double d2, const PlaneVectors& out);

// z parts of both halves of a plane:
//   Ez = i C (ky Hx - kx Hy),  Hz = i (ky Ex - kx Ey)
// with C the NH x NH inverse-permittivity matrix of the plane's layer and
// kx, ky (NH, units of K0).  The product with C runs over rows in fixed
// blocks, so the sums do not depend on the number of threads.  Reads ex,
// ey, hx, hy of v, writes ez and hz.
void zPlaneVectors(int NH, const cplx* C, const cplx* kx, const cplx* ky, const PlaneVectors& v);

// The order spectra of a plane: fwd[q](m, n) := component q of the forward
// part of the harmonic of order (m, n), bwd[q](m, n) the backward part, 0
// for orders without a kept harmonic; q = 0..5 takes ex, ey, ez, hx, hy,
// hz.  HARM_M, HARM_N (1..NH) are the orders of the kept harmonics.
void planeSpectra(int NH, const qx::FArray<int, 1>& HARM_M, const qx::FArray<int, 1>& HARM_N,
                  const PlaneVectors& v, qx::FArray<cplx, 2>* const fwd[6],
                  qx::FArray<cplx, 2>* const bwd[6]);

// Layer of plane k (0..NZ+2) at depth z: 0 and NL+1 for the half-space
// planes; a plane on an inner interface (within half a slice of it) is the
// first plane of the layer below, the plane one slice above an interface
// the last plane of the layer above; any other plane keeps `previous`, the
// layer of plane k - 1.  PLANE_STEP (0..NZ+2), ZCUM (-1..NL+1).  Sets
// `first` on the first plane of a layer and `last` on its last one.
int planeLayer(const qx::FArray<double, 1>& PLANE_STEP, const qx::FArray<double, 1>& ZCUM, int NZ,
               int NL, int k, double z, int previous, bool& first, bool& last);

}  // namespace qxr
