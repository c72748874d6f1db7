// LAYER_MODES: eigenmodes of one layer of the stack.
//
// The layer's convolution matrices CONV_EPS(:,:,L), CONV_INV(:,:,L), the
// identity NN_WORK and the wave vectors KX, KY go to solveLayerEigenmodes
// (eigen_kernel.h); its W and V land in MODE_W and MODE_V and are appended
// to the compressed CW and CV stores.
#include "layer_modes.h"

#include "mode_store.h"
#include "report.h"

namespace qxr {

void LAYER_MODES(QxrState& s, int L, int& ierr) {
  SolverArrays& v = s.sv;
  const int n = 2 * s.harm.NH;
  const bool mixed = s.st.LAYER_MIXED(L) != 0;
  EigenWork work;
  work.omega2 = v.SCRATCH_A.data();
  work.pBlocks = v.SCRATCH_B.data();
  work.ew = v.EIG_W.data();
  work.zwork = v.ZWORK.data();
  work.lwork = v.LWORK;
  work.rwork = v.RWORK.data();
  int zeroMode = 0;
  const int status = solveLayerEigenmodes(
      s.harm.NH, mixed, &s.layers.CONV_EPS(1, 1, L), &s.layers.CONV_INV(1, 1, L), s.layers.NN_WORK.data(), s.harm.KX.data(),
      s.harm.KY.data(), s.inc.K0, s.st.THICK(L), work, v.MODE_W.data(), v.MODE_V.data(), &v.EIG_VAL(1, L),
      &v.PROP(1, L), zeroMode);
  if (status != 0) {
    if (zeroMode != 0) s.run.report->line(" w=0.0!!  Lamda must be shifted.");
    ierr = 1;
    return;
  }
  v.CW_COUNT(L) = STORE_APPEND(v.CW, v.MODE_W.data(), n, n, s.stores.CW_START(L));
  v.CV_COUNT(L) = STORE_APPEND(v.CV, v.MODE_V.data(), n, n, s.stores.CV_START(L));
  v.W_IDENTITY(L) = mixed ? 0 : 1;
}

}  // namespace qxr
