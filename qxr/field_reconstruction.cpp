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
// The kernels of the walk are in field_walk.h (mode products, plane
// vectors, spectra, the layer of a plane) and results.h (the field store,
// the cell loop and its balance sums); this file unpacks the run state,
// calls them and writes the report lines.
//
#include <omp.h>

#include <algorithm>

#include "efficiency_kernel.h"
#include "field_walk.h"
#include "fortran_format.h"
#include "mode_store.h"
#include "phases.h"
#include "platform.h"
#include "report.h"
#include "results.h"

namespace qxr {

namespace {

PlaneVectors planeVectorsOf(SolverArrays& v) {
  PlaneVectors p;
  p.ex = v.HFLD_EX.data();
  p.ey = v.HFLD_EY.data();
  p.ez = v.HFLD_EZ.data();
  p.hx = v.HFLD_HX.data();
  p.hy = v.HFLD_HY.data();
  p.hz = v.HFLD_HZ.data();
  return p;
}

// Field vectors of layer L (1..NL) at depth z.  A layer whose stores are
// more than half full is expanded once into MODE_W and MODE_V (the same
// values as the store holds) and multiplied densely at each of its planes;
// a sparser layer (a homogeneous one: W the identity) is multiplied
// straight from its stores.
void layerVectors(QxrState& s, int L, double z) {
  SolverArrays& v = s.sv;
  ResultArrays& r = s.rs;
  const int n = 2 * s.harm.NH;
  LayerModes modes;
  modes.dense = static_cast<double>(v.CW_COUNT(L)) + static_cast<double>(v.CV_COUNT(L)) >
                static_cast<double>(n) * n;
  if (modes.dense && r.MODE_LAYER != L) {
    v.CW_POS = STORE_EXPAND(v.CW, s.stores.CW_START(L), v.CW_COUNT(L), v.MODE_W.data(), n, n);
    v.CV_POS = STORE_EXPAND(v.CV, s.stores.CV_START(L), v.CV_COUNT(L), v.MODE_V.data(), n, n);
    r.MODE_LAYER = L;
  }
  modes.Wd = v.MODE_W.data();
  modes.Vd = v.MODE_V.data();
  modes.CW = &v.CW;
  modes.CV = &v.CV;
  modes.cwStart = s.stores.CW_START(L);
  modes.cwCount = v.CW_COUNT(L);
  modes.cvStart = s.stores.CV_START(L);
  modes.cvCount = v.CV_COUNT(L);
  layerPlaneVectors(s.harm.NH, modes, &v.EIG_VAL(1, L), &v.AMP_L(1, L), s.inc.K0,
                    z - s.slices.ZCUM(L - 1), s.slices.ZCUM(L) - z, planeVectorsOf(v));
}

// The harmonic field vectors of a plane of layer L at depth z.
void planeVectors(QxrState& s, int L, double z) {
  SolverArrays& v = s.sv;
  const int NL = s.st.NL, NH = s.harm.NH;
  const PlaneVectors p = planeVectorsOf(v);
  if (L == 0 || L == NL + 1) {
    const bool top = L == 0;
    planeWaveFieldVectors(NH, s.harm.KX.data(), s.harm.KY.data(), &s.harm.KZ(1, L),
                          top ? v.AMP_V1.data() : v.AMP_V2.data(), top, p.ex, p.ey, p.hx, p.hy);
  } else {
    layerVectors(s, L, z);
  }
  zPlaneVectors(NH, &s.layers.CONV_INV(1, 1, L), s.harm.KX.data(), s.harm.KY.data(), p);
}

// Spectra of both halves into ORD_* (forward) and ORDW_* (backward), then
// one backward transform per component and kind added into slot 1: on a
// fine grid by lines, otherwise on FFTWORK one after another.
void planeTransforms(QxrState& s) {
  ResultArrays& r = s.rs;
  qx::FArray<cplx, 2>* const fwd[6] = {&s.orders.ORD_B3, &s.orders.ORD_B2, &s.orders.ORD_B1,
                                       &s.orders.ORD_A3, &s.orders.ORD_A2, &s.orders.ORD_A1};
  qx::FArray<cplx, 2>* const bwd[6] = {&r.ORDW_B3, &r.ORDW_B2, &r.ORDW_B1,
                                       &r.ORDW_A3, &r.ORDW_A2, &r.ORDW_A1};
  planeSpectra(s.harm.NH, s.harm.HARM_M, s.harm.HARM_N, planeVectorsOf(s.sv), fwd, bwd);
  PlaneOrderSpectra sp;
  // fwd/bwd run x, y, z of E, then of H; the kernel indexes c - 1 (z first).
  for (int kind = 1; kind <= 2; ++kind)
    for (int q = 0; q < 3; ++q) {
      sp.fwd[kind - 1][2 - q] = fwd[3 * (kind - 1) + q];
      sp.bwd[kind - 1][2 - q] = bwd[3 * (kind - 1) + q];
    }
  const int NX = s.grid.NX, NY = s.grid.NY;
  FieldStore* const store[3] = {&s.field.FLD_A, &s.field.FLD_B, &s.field.FLD_C};
  if (FIELD_LINES_ONLY(NX, NY)) {
    // Slot 1 is overwritten (FLD_SHIFT leaves it as it was on such grids),
    // and the point values of S of slot 1 formed with it.
    const bool poynting = !r.POYNT_1.empty();
    PLANE_FIELD_LINES(r.PLANE_LINES, sp, store, s.harm.MX, s.harm.MY, s.grid.IC, s.grid.JC, NX, NY,
                      qx::qxr_const::Z0, true, poynting ? r.POYNT_1.data() : nullptr);
    r.POYNT_1_OK = poynting;
    return;
  }
  cplx* work[1] = {s.fft.FFTWORK.data()};
  PLANE_FIELD_TRANSFORMS(s.fft.PLAN_BWD, work, 1, sp, store, s.harm.MX, s.harm.MY, s.grid.IC,
                         s.grid.JC, NX, NY, qx::qxr_const::Z0);
  r.POYNT_1_OK = false;
}

// The work of the plane transforms: on a fine grid the plans and line
// buffers of the line transforms (one row per thread); otherwise FFTWORK
// alone, the plane's spectra transformed one after another.
void allocatePlaneWork(QxrState& s) {
  if (!FIELD_LINES_ONLY(s.grid.NX, s.grid.NY)) return;
  try {
    PLANE_LINES_ALLOCATE(s.rs.PLANE_LINES, s.harm.MX, s.grid.NX, s.grid.NY, omp_get_max_threads());
  } catch (const std::runtime_error&) {
    throw qx::RunTimeError(" *** run-time error: cannot make the transform plans");
  }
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
  for (qx::FArray<cplx, 2>* a :
       {&r.ORDW_A1, &r.ORDW_A2, &r.ORDW_A3, &r.ORDW_B1, &r.ORDW_B2, &r.ORDW_B3})
    a->release();
  r.ROW_BND.release();
  r.ROW_MAT.release();
  PLANE_LINES_RELEASE(r.PLANE_LINES);
  r.POYNT_0.release();
  r.POYNT_1.release();
  r.POYNT_0_OK = r.POYNT_1_OK = false;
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
  for (qx::FArray<cplx, 2>* a :
       {&r.ORDW_A1, &r.ORDW_A2, &r.ORDW_A3, &r.ORDW_B1, &r.ORDW_B2, &r.ORDW_B3})
    a->allocate(qx::Range(s.orders.ORD_B1.lo(1), s.orders.ORD_B1.hi(1)),
                qx::Range(s.orders.ORD_B1.lo(2), s.orders.ORD_B1.hi(2)));
  allocatePlaneWork(s);
  // The point values of S of both slots, on grids worth a team of threads
  // (the cells of a smaller grid form S at their corners).
  if (qx::parallelWorth(static_cast<long long>(s.grid.NX) * NY)) {
    r.POYNT_0.allocate(qx::Range(3), qx::Range(s.grid.NX), qx::Range(NY));
    r.POYNT_1.allocate(qx::Range(3), qx::Range(s.grid.NX), qx::Range(NY));
  }
  r.POYNT_0_OK = r.POYNT_1_OK = false;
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
      {
        qx::ScopedTimer t(s.run.timers, "FIELD_VECTORS");
        planeVectors(s, layer, z);
      }
      {
        qx::ScopedTimer t(s.run.timers, "FIELD_SHIFT");
        FLD_SHIFT(s);
      }
      {
        qx::ScopedTimer t(s.run.timers, "FIELD_TRANSFORMS");
        planeTransforms(s);
      }
      qx::ScopedTimer t(s.run.timers, "FIELD_CELLS");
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
