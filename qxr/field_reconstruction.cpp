// FIELD_RECONSTRUCTION: the field of every z plane of the structure from
// the mode amplitudes, with the cells of every slice and the power balance.
//
// Planes k = 0..NZ+2 (results_state.h): z = -DZ, 0, the lower boundaries
// of the slices, one DZ below the stack.  Each plane takes a layer: 0 and
// NL+1 the half-spaces; a plane on an inner interface is the first plane
// of the layer below it, and the plane one slice above an interface is the
// last plane of the layer above (found by comparing z with the interface
// depths within half a slice); every other plane keeps the layer of the
// plane before it.
//
// Harmonic field vectors of a plane (entry h: the part of harmonic h
// carried by the waves travelling towards +z, entry NH+h the part of those
// travelling towards -z):
//   top half-space     only the upward wave AMP_V1 at the top surface:
//                      Ex, Ey = AMP_V1(h), AMP_V1(NH+h),
//                      Hx = -i (kx ky Ex + (ky^2 + kz^2) Ey)/kz,
//                      Hy = i ((kx^2 + kz^2) Ex + kx ky Ey)/kz  (backward part)
//   bottom half-space  only the downward wave AMP_V2 at the bottom surface,
//                      the same with the signs of Hx, Hy reversed (forward part)
//   layer L            x = f1 a, y = f2 b with a, b the forward and backward
//                      amplitudes of AMP_L(., L),
//                      f1(p) = exp(-K0 gamma_p (z - ZCUM(L-1))),
//                      f2(p) = exp(-K0 gamma_p (ZCUM(L) - z)):
//                      (Ex, Ey) = W x | W y,  (Hx, Hy) = -V x | V y
//                      (rows 1..NH of W, V the x parts, NH+1..2NH the y parts)
//   z parts            Ez = i CONV_INV(L) (ky Hx - kx Hy), Hz = i (ky Ex - kx Ey)
// (kx, ky, kz of harmonic h in units of K0; H in the scaling of the mode
// stores: i H / Z0 is the magnetic field).  The plane's spectra then go to
// the grid by one backward transform per component and field kind.
//
// Products with the mode matrices W and V: a layer whose stores hold more
// than half of the entries is expanded once (into MODE_W, MODE_V) and
// multiplied in fixed row blocks; a sparser one is multiplied straight from
// its stores in a fixed number of entry ranges whose partial products are
// added in range order.  Either way the sums do not depend on the number of
// threads.
#include <cmath>

#include "efficiencies.h"
#include "fortran_format.h"
#include "mode_store.h"
#include "phases.h"
#include "platform.h"
#include "report.h"
#include "results.h"

namespace qxr {

namespace {

// Complex multiply-add y += a b written out in real arithmetic (the same
// operations wherever it is used, and free of the library's NaN recovery).
inline void mac(double& yr, double& yi, double ar, double ai, double br, double bi) {
  yr += ar * br - ai * bi;
  yi += ar * bi + ai * br;
}

// y1 := M x1, y2 := M x2 for the n x n matrix of `entries` store entries
// from `start`, walked in store order: entry ranges of fixed number whose
// partial products are added in range order.
void storeProduct(const ModeStore& st, std::int64_t start, std::int64_t entries, const cplx* x1,
                  const cplx* x2, cplx* y1, cplx* y2, int n) {
  for (int r = 0; r < n; ++r) y1[r] = y2[r] = cplx(0.0, 0.0);
  if (start <= 0 || entries <= 0) return;
  const std::int64_t chunks = std::max<std::int64_t>(1, std::min<std::int64_t>(32, entries / 8192));
  // part[q][r] holds 4 doubles: re/im of y1, re/im of y2.
  std::vector<double> part(static_cast<std::size_t>(chunks) * 4 * n, 0.0);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(entries))
  for (std::int64_t q = 0; q < chunks; ++q) {
    const std::int64_t a = start + entries * q / chunks, b = start + entries * (q + 1) / chunks;
    double* p = part.data() + static_cast<std::size_t>(q) * 4 * n;
    for (std::int64_t e1 = a; e1 < b; ++e1) {
      const std::size_t e = static_cast<std::size_t>(e1 - 1);
      const double vr = st.VAL[e].real(), vi = st.VAL[e].imag();
      const int r = st.ROW[e] - 1, c = st.COL[e] - 1;
      double* y = p + 4 * r;
      mac(y[0], y[1], vr, vi, x1[c].real(), x1[c].imag());
      mac(y[2], y[3], vr, vi, x2[c].real(), x2[c].imag());
    }
  }
#pragma omp parallel for schedule(static) if (qx::parallelWorth(4 * chunks * n))
  for (int r = 0; r < n; ++r) {
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::int64_t q = 0; q < chunks; ++q) {
      const double* y = part.data() + static_cast<std::size_t>(q) * 4 * n + 4 * r;
      for (int k = 0; k < 4; ++k) s[k] += y[k];
    }
    y1[r] = cplx(s[0], s[1]);
    y2[r] = cplx(s[2], s[3]);
  }
}

// The same with the matrix expanded in M (column-major, n x n): rows in
// fixed blocks, each block walking the columns in order.
void denseProduct(const cplx* M, const cplx* x1, const cplx* x2, cplx* y1, cplx* y2, int n) {
  constexpr int block = 64;
  const int nblocks = (n + block - 1) / block;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast<long long>(n) * n))
  for (int b = 0; b < nblocks; ++b) {
    const int r0 = b * block, r1 = std::min(n, r0 + block);
    double acc[block][4] = {};
    for (int c = 0; c < n; ++c) {
      const cplx* col = M + static_cast<std::size_t>(c) * n;
      const double ar = x1[c].real(), ai = x1[c].imag(), br = x2[c].real(), bi = x2[c].imag();
      for (int r = r0; r < r1; ++r) {
        const double mr = col[r].real(), mi = col[r].imag();
        double* y = acc[r - r0];
        mac(y[0], y[1], mr, mi, ar, ai);
        mac(y[2], y[3], mr, mi, br, bi);
      }
    }
    for (int r = r0; r < r1; ++r) {
      y1[r] = cplx(acc[r - r0][0], acc[r - r0][1]);
      y2[r] = cplx(acc[r - r0][2], acc[r - r0][3]);
    }
  }
}

// Field vectors of layer L (1..NL) at depth z.  A layer whose stores are
// more than half full is expanded once into MODE_W and MODE_V (the same
// values as the store holds) and multiplied densely at each of its planes;
// a sparser layer (a homogeneous one: W the identity) is multiplied
// straight from its stores.
void layerVectors(QxrState& s, int L, double z) {
  SolverArrays& v = s.sv;
  ResultArrays& r = s.rs;
  const int NH = s.harm.NH, n = 2 * NH;
  const bool dense = static_cast<double>(v.CW_COUNT(L)) + static_cast<double>(v.CV_COUNT(L)) >
                     static_cast<double>(n) * n;
  if (dense && r.MODE_LAYER != L) {
    v.CW_POS = STORE_EXPAND(v.CW, s.stores.CW_START(L), v.CW_COUNT(L), v.MODE_W.data(), n, n);
    v.CV_POS = STORE_EXPAND(v.CV, s.stores.CV_START(L), v.CV_COUNT(L), v.MODE_V.data(), n, n);
    r.MODE_LAYER = L;
  }
  std::vector<cplx> xa(n), xb(n), wa(n), wb(n), va(n), vb(n);
  const double d1 = z - s.slices.ZCUM(L - 1), d2 = s.slices.ZCUM(L) - z;
  for (int p = 1; p <= n; ++p) {
    const cplx g = v.EIG_VAL(p, L);
    xa[p - 1] = std::exp(-s.inc.K0 * g * d1) * v.AMP_L(p, L);
    xb[p - 1] = std::exp(-s.inc.K0 * g * d2) * v.AMP_L(n + p, L);
  }
  if (dense) {
    denseProduct(v.MODE_W.data(), xa.data(), xb.data(), wa.data(), wb.data(), n);
    denseProduct(v.MODE_V.data(), xa.data(), xb.data(), va.data(), vb.data(), n);
  } else {
    storeProduct(v.CW, s.stores.CW_START(L), v.CW_COUNT(L), xa.data(), xb.data(), wa.data(), wb.data(), n);
    storeProduct(v.CV, s.stores.CV_START(L), v.CV_COUNT(L), xa.data(), xb.data(), va.data(), vb.data(), n);
  }
  for (int h = 1; h <= NH; ++h) {
    v.HFLD_EX(h) = wa[h - 1];
    v.HFLD_EX(NH + h) = wb[h - 1];
    v.HFLD_EY(h) = wa[NH + h - 1];
    v.HFLD_EY(NH + h) = wb[NH + h - 1];
    v.HFLD_HX(h) = -va[h - 1];
    v.HFLD_HX(NH + h) = vb[h - 1];
    v.HFLD_HY(h) = -va[NH + h - 1];
    v.HFLD_HY(NH + h) = vb[NH + h - 1];
  }
}

// z parts of both halves; CONV_INV of layer L (half-spaces included).
void zVectors(QxrState& s, int L) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH;
  const cplx I(0.0, 1.0);
  std::vector<cplx> u(NH);
  const cplx* C = &s.layers.CONV_INV(1, 1, L);
  // Rows in fixed blocks; each thread walks the columns of its block.
  constexpr int block = 64;
  const int nblocks = (NH + block - 1) / block;
  for (int half = 0; half <= 1; ++half) {
    const int o = half * NH;
    for (int h = 1; h <= NH; ++h) u[h - 1] = s.harm.KY(h) * v.HFLD_HX(o + h) - s.harm.KX(h) * v.HFLD_HY(o + h);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast<long long>(NH) * NH))
    for (int b = 0; b < nblocks; ++b) {
      const int h0 = b * block, h1 = std::min(NH, h0 + block);
      double acc[block][2] = {};
      for (int h2 = 0; h2 < NH; ++h2) {
        const cplx* col = C + static_cast<std::size_t>(h2) * NH;
        const double ur = u[h2].real(), ui = u[h2].imag();
        for (int h = h0; h < h1; ++h) mac(acc[h - h0][0], acc[h - h0][1], col[h].real(), col[h].imag(), ur, ui);
      }
      for (int h = h0; h < h1; ++h) v.HFLD_EZ(o + h + 1) = I * cplx(acc[h - h0][0], acc[h - h0][1]);
    }
    for (int h = 1; h <= NH; ++h)
      v.HFLD_HZ(o + h) = I * (s.harm.KY(h) * v.HFLD_EX(o + h) - s.harm.KX(h) * v.HFLD_EY(o + h));
  }
}

// The harmonic field vectors of a plane of layer L at depth z.
void planeVectors(QxrState& s, int L, double z) {
  const int NL = s.st.NL;
  if (L == 0)
    halfSpaceFields(s, 0, s.sv.AMP_V1, true);
  else if (L == NL + 1)
    halfSpaceFields(s, NL + 1, s.sv.AMP_V2, false);
  else
    layerVectors(s, L, z);
  zVectors(s, L);
}

// Spectra of both halves into ORD_* (forward) and ORDW_* (backward), then
// one backward transform per component and kind added into slot 1.
void planeTransforms(QxrState& s) {
  SolverArrays& v = s.sv;
  ResultArrays& r = s.rs;
  const int NH = s.harm.NH;
  qx::FArray<cplx, 2>* fwd[6] = {&s.orders.ORD_B3, &s.orders.ORD_B2, &s.orders.ORD_B1, &s.orders.ORD_A3, &s.orders.ORD_A2, &s.orders.ORD_A1};
  qx::FArray<cplx, 2>* bwd[6] = {&r.ORDW_B3, &r.ORDW_B2, &r.ORDW_B1,
                                 &r.ORDW_A3, &r.ORDW_A2, &r.ORDW_A1};
  const qx::FArray<cplx, 1>* vec[6] = {&v.HFLD_EX, &v.HFLD_EY, &v.HFLD_EZ,
                                       &v.HFLD_HX, &v.HFLD_HY, &v.HFLD_HZ};
  for (int q = 0; q < 6; ++q) {
    fwd[q]->fill(cplx(0.0, 0.0));
    bwd[q]->fill(cplx(0.0, 0.0));
    for (int h = 1; h <= NH; ++h) {
      const int m = s.harm.HARM_M(h), n = s.harm.HARM_N(h);
      (*fwd[q])(m, n) = (*vec[q])(h);
      (*bwd[q])(m, n) = (*vec[q])(NH + h);
    }
  }
  for (int kind = 1; kind <= 2; ++kind) {
    for (int c : {COMP_X, COMP_Y, COMP_Z}) {
      float pf = 0.0f, pb = 0.0f;
      if (FILL_SPECTRUM(s, c, kind, true, pf, pb)) {
        s.fft.PLAN_BWD.shifted(s.fft.FFTSAVE);
        ADD_FIELD(s, c, kind);
      }
    }
  }
}

// Layer of plane k (0..NZ+2) at depth z from the walk's rule at the head of
// this file, with PLANE_STEP (0..NZ+2) and the interface depths ZCUM
// (-1..NL+1); `previous` is the layer of plane k - 1.  Sets `first` on the
// first plane of a layer and `last` on its last one.
int planeLayer(const qx::FArray<double, 1>& PLANE_STEP, const qx::FArray<double, 1>& ZCUM, int NZ,
               int NL, int k, double z, int previous, bool& first, bool& last) {
  first = last = false;
  if (k == 0) {
    last = true;
    return 0;
  }
  if (k == 1) {
    first = true;
    return 1;
  }
  if (k == NZ + 1) {
    last = true;
    return NL;
  }
  if (k == NZ + 2) {
    first = true;
    return NL + 1;
  }
  const double step = PLANE_STEP(k);
  const double half = static_cast<float>(0.5 * step);
  for (int i = 1; i <= NL - 1; ++i) {
    const double zi = ZCUM(i);
    if (zi - half < z && z < zi + half) {
      first = true;
      return i + 1;
    }
    if (k != NZ && zi - step - half < z && z < zi - step + half) {
      last = true;
      return i;
    }
  }
  return previous;
}

// The arrays the field needed and no later phase reads.
void releaseFieldArrays(QxrState& s) {
  SolverArrays& v = s.sv;
  s.layers.CONV_INV.release();
  s.layers.NN_WORK.release();
  s.harm.KX.release();
  s.harm.KY.release();
  s.harm.KZ.release();
  v.AMP_RHS.release();
  v.AMP_L.release();
  v.SWEEP_MAT.release();
  v.HFLD_HX.release();
  v.HFLD_HY.release();
  v.HFLD_HZ.release();
  v.HPOWER.release();
  v.ZLOSS.release();
  v.ZFLUX.release();
  v.EIG_VAL.release();
  v.PROP.release();
  v.MODE_V.release();
  v.MODE_W.release();
  v.EIG_W.release();
  v.ZWORK.release();
  v.RWORK.release();
  v.IPIV.release();
  v.CW.release();
  v.CV.release();
  ResultArrays& r = s.rs;
  for (qx::FArray<cplx, 2>* a : {&r.ORDW_A1, &r.ORDW_A2, &r.ORDW_A3, &r.ORDW_B1, &r.ORDW_B2, &r.ORDW_B3})
    a->release();
  r.ROW_BND.release();
  r.ROW_MAT.release();
}

}  // namespace

void FIELD_RECONSTRUCTION(QxrState& s) {
  const int NZ = s.slices.NZ, NL = s.st.NL, NMAT = s.st.NMAT, NY = s.grid.NY;
  ResultArrays& r = s.rs;

  // 1. Phase start.
  s.run.report->line("* Intensity distributions...");
  r.SLICE_LAYER.allocate(qx::Range(0, NZ + 2));
  BALANCE_PLANES(s);
  r.BND_FLOW.allocate(qx::Range(0, 7));
  r.ROW_BND.allocate(qx::Range(0, 7), qx::Range(NY));
  r.ROW_MAT.allocate(qx::Range(0, 6), qx::Range(0, NMAT), qx::Range(0, 1), qx::Range(NY));
  for (qx::FArray<cplx, 2>* a : {&r.ORDW_A1, &r.ORDW_A2, &r.ORDW_A3, &r.ORDW_B1, &r.ORDW_B2, &r.ORDW_B3})
    a->allocate(qx::Range(s.orders.ORD_B1.lo(1), s.orders.ORD_B1.hi(1)), qx::Range(s.orders.ORD_B1.lo(2), s.orders.ORD_B1.hi(2)));
  s.balance.MATFLOW.fill(0.0);
  r.MODE_LAYER = -1;
  FLD_CLEAR(s);
  float t0 = static_cast<float>(qx::platform::elapsedSeconds());

  // 2. The planes.
  const qx::FortranFormat timeLine("(4X,'L =',I3,' /',I3,2X,F8.2,'sec')");
  const int Is = s.inc.SRC_IFACE;
  double z = 0.0;
  int layer = 0;
  for (int k = 0; k <= NZ + 2; ++k) {
    if (k == 0)
      z = -s.slices.DZ;
    else if (k == 1)
      z = 0.0;
    else if (k == NZ + 2)
      z += s.slices.DZ;
    else
      z += s.slices.PLANE_STEP(k);
    bool first = false, last = false;
    layer = planeLayer(s.slices.PLANE_STEP, s.slices.ZCUM, NZ, NL, k, z, layer, first, last);
    r.SLICE_LAYER(k) = layer;

    if (Is >= 1 && Is <= NL - 1 && r.IFACE_PLANE(k) == Is) {
      // The source sheet lies on this plane: the slice above it ends with
      // the field of the layer above the sheet, the walk goes on with the
      // field of the layer below it.
      planeVectors(s, Is, z);
      FLD_SHIFT(s);
      planeTransforms(s);
      SLICE_CELLS(s, {k, SliceStep::ABOVE_SOURCE});
      planeVectors(s, Is + 1, z);
      FLD_CLEAR(s);
      planeTransforms(s);
      SLICE_CELLS(s, {k, SliceStep::BELOW_SOURCE});
    } else {
      planeVectors(s, layer, z);
      FLD_SHIFT(s);
      planeTransforms(s);
      SLICE_CELLS(s, {k, SliceStep::WHOLE});
    }

    if (first) {
      const float t = static_cast<float>(qx::platform::elapsedSeconds());
      if (layer >= 2)
        s.run.report->line(timeLine.write({layer - 1, NL, static_cast<double>(t - t0)}));
      t0 = static_cast<float>(qx::platform::elapsedSeconds());
    }
  }

  // 3. Release, then the normalisation and the tables of the balance.
  releaseFieldArrays(s);
  POWER_BALANCE(s);
}

}  // namespace qxr
