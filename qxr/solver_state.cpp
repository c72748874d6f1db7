// Allocation and early release of the layer solver's arrays.
#include "solver_state.h"

namespace qxr {

void SolverArrays::allocate(int NH, int NL) {
  const long n = 2L * NH, n4 = 4L * NH;
  SCRATCH_A.allocate(n, n);
  SCRATCH_B.allocate(n, n);
  MODE_W.allocate(n, n);
  MODE_V.allocate(n, n);
  // A repeated call drops the sweep system of the previous run here; the sweep sizes both arrays
  // itself.
  SWEEP_MAT.release();
  HALF_PAIRS.release();
  EIG_W.allocate(n);
  // 128 entries per row of a 2NH matrix: NH = 100 gives 25600. CHECK_RUN_SIZES holds NH to 16-bit
  // row numbers, so the int product cannot overflow.
  LWORK = 256 * NH;
  ZWORK.allocate(LWORK);
  RWORK.allocate(2 * n);
  IPIV.allocate(n4);
  EIG_VAL.allocate(n, NL);
  PROP.allocate(n, NL);
  W_IDENTITY.allocate(NL);
  CW.clear();
  CV.clear();
  CS.clear();
  CW_COUNT.allocate(NL);
  CV_COUNT.allocate(NL);
  CS_COUNT1.allocate(NL);
  CS_COUNT2.allocate(NL);
  CW_POS = CV_POS = 0;
  AMP_RHS.allocate(n4);
  AMP_V1.allocate(3L * NH);
  AMP_V2.allocate(3L * NH);
  AMP_L.allocate(n4, qx::Range(0, NL + 1));
  HFLD_EX.allocate(n);
  HFLD_EY.allocate(n);
  HFLD_EZ.allocate(n);
  HFLD_HX.allocate(n);
  HFLD_HY.allocate(n);
  HFLD_HZ.allocate(n);
  ZFLUX.allocate(NH, qx::Range(0, NL + 1));
  ZLOSS.allocate(NH, qx::Range(0, NL + 1));
  HPOWER.allocate(NH, qx::Range(0, 5));
  SRC_POWER = 0;
  RATE_AVERAGE = 0;
}

// MODE_W must stay allocated, since releaseSweepWork takes the matrix order from it.
void SolverArrays::releaseEigenWork() {
  SCRATCH_B.release();
  MODE_V.release();
}

void SolverArrays::releaseSweepWork() {
  SCRATCH_A.release();
  SCRATCH_B.release();
  SWEEP_MAT.release();
  HALF_PAIRS.release();
  // CW and CV stay, because later phases expand each layer's W and V from them.
  CS.release();
  const long n = MODE_W.extent(1);
  // A MODE_V that still has order n keeps its contents.
  if (MODE_V.extent(1) != n) MODE_V.allocate(n, n);
}

}  // namespace qxr
