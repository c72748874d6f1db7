// LAYER_MODES: eigenmodes of one layer of the stack.
//
// The layer's convolution matrices CONV_EPS(:,:,L), CONV_INV(:,:,L), the
// identity NN_WORK and the wave vectors KX, KY go to solveLayerEigenmodes
// (eigen_kernel.h); its W and V land in MODE_W and MODE_V (or a layer's
// own work arrays) and are appended to the compressed CW and CV stores.
#include "layer_modes.h"

#include "mode_store.h"
#include "report.h"

namespace qxr {

void LayerWork::allocate(int NH, int lwork) {
  const long n = 2L * NH;
  W.allocate(n, n);
  V.allocate(n, n);
  omega2.allocate(n, n);
  pBlocks.allocate(n, n);
  ew.allocate(n);
  zwork.allocate(lwork);
  rwork.allocate(2 * n);
}

EigenWork LayerWork::eigenWork() {
  EigenWork w;
  w.omega2 = omega2.data();
  w.pBlocks = pBlocks.data();
  w.ew = ew.data();
  w.zwork = zwork.data();
  w.lwork = static_cast<int>(zwork.size());
  w.rwork = rwork.data();
  return w;
}

int SOLVE_LAYER_MODES(QxrState& s, int L, const EigenWork& work, cplx* W, cplx* V, int& zeroMode) {
  SolverArrays& v = s.sv;
  const bool mixed = s.st.LAYER_MIXED(L) != 0;
  zeroMode = 0;
  return solveLayerEigenmodes(s.harm.NH, mixed, &s.layers.CONV_EPS(1, 1, L),
                              &s.layers.CONV_INV(1, 1, L), s.layers.NN_WORK.data(),
                              s.harm.KX.data(), s.harm.KY.data(), s.inc.K0, s.st.THICK(L), work, W,
                              V, &v.EIG_VAL(1, L), &v.PROP(1, L), zeroMode);
}

void STORE_LAYER_MODES(QxrState& s, int L, const cplx* W, const cplx* V) {
  SolverArrays& v = s.sv;
  const int n = 2 * s.harm.NH;
  v.CW_COUNT(L) = STORE_APPEND(v.CW, W, n, n, s.stores.CW_START(L));
  v.CV_COUNT(L) = STORE_APPEND(v.CV, V, n, n, s.stores.CV_START(L));
  v.W_IDENTITY(L) = s.st.LAYER_MIXED(L) != 0 ? 0 : 1;
}

void LAYER_MODES(QxrState& s, int L, int& ierr) {
  SolverArrays& v = s.sv;
  EigenWork work;
  work.omega2 = v.SCRATCH_A.data();
  work.pBlocks = v.SCRATCH_B.data();
  work.ew = v.EIG_W.data();
  work.zwork = v.ZWORK.data();
  work.lwork = v.LWORK;
  work.rwork = v.RWORK.data();
  int zeroMode = 0;
  if (SOLVE_LAYER_MODES(s, L, work, v.MODE_W.data(), v.MODE_V.data(), zeroMode) != 0) {
    if (zeroMode != 0) s.run.report->line(" w=0.0!!  Lamda must be shifted.");
    ierr = 1;
    return;
  }
  STORE_LAYER_MODES(s, L, v.MODE_W.data(), v.MODE_V.data());
}

}  // namespace qxr
