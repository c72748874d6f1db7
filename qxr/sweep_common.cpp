// Steps of the interface-matrix sweeps over the run state: half-space
// columns, the first-pass step of one layer with its store entries, rates
// and progress line, the second-pass step, the loops over a range of
// layers and the joint solve.  The arithmetic is in sweep_kernel.cpp and
// joint_solve.cpp.
#include "sweep_common.h"

#include "fortran_format.h"
#include "report.h"

namespace qxr {

void HALF_SPACE_COLUMNS(QxrState& s, int col0, int layer, double upper, double sign) {
  halfSpaceColumns(s.harm.NH, s.harm.KX.data(), s.harm.KY.data(), &s.harm.KZ(1, layer), upper, sign,
                   &s.sv.SWEEP_MAT(1, col0 + 1));
}

void HALF_SPACE_GROUP(QxrState& s, int layer, double upper, double sign) {
  const int NH = s.harm.NH;
  s.sv.HALF_SIGMA = static_cast<int>(upper);
  s.sv.HALF_PAIRS.allocate(qx::Range(4L * NH));
  halfSpacePairs(NH, s.harm.KX.data(), s.harm.KY.data(), &s.harm.KZ(1, layer), sign,
                 s.sv.HALF_PAIRS.data());
}

void SWEEP_SYSTEM(QxrState& s) {
  const long n4 = 4L * s.harm.NH;
  const bool halfSpace = s.inc.SRC_LAYER == 0 || s.inc.SRC_LAYER == s.st.NL + 1;
  s.sv.SWEEP_MAT.allocate(n4, halfSpace ? n4 / 2 : n4);
  s.sv.HALF_PAIRS.release();
}

int SWEEP_LAYER(QxrState& s, int L, int col0, SweepKind kind) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH, n = 2 * NH, N4 = 4 * NH;
  const bool ident = v.W_IDENTITY(L) != 0;
  cplx* F = &v.SWEEP_MAT(1, col0 + 1);
  cplx* G = &v.SWEEP_MAT(2 * NH + 1, col0 + 1);
  cplx* M = v.SCRATCH_A.data();
  cplx* work = v.MODE_W.data();
  const cplx* prop = &v.PROP(1, L);

  // W and V of the layer from the compressed stores, each when the step
  // needs it.
  const LoadModes loadW = [&](cplx* dst) {
    v.CW_POS = STORE_EXPAND(v.CW, s.stores.CW_START(L), v.CW_COUNT(L), dst, n, n);
  };
  const LoadModes loadV = [&](cplx* dst) {
    v.CV_POS = STORE_EXPAND(v.CV, s.stores.CV_START(L), v.CV_COUNT(L), dst, n, n);
  };

  const cplx* solved = nullptr;
  if (sweepFoldLayer(NH, kind, ident, loadW, loadV, prop, F, G, N4, M, work, v.IPIV.data(),
                     solved) != 0)
    return 1;
  // Store M, then the solved block, before the update overwrites it.
  v.CS_COUNT1(L) = STORE_APPEND(v.CS, M, n, n, s.stores.CS_START1(L));
  v.CS_COUNT2(L) = STORE_APPEND(v.CS, solved, n, N4, s.stores.CS_START2(L));
  sweepUpdatePair(NH, kind, ident, loadW, loadV, prop, M, F, G, N4, work);

  // Rates and progress line.
  s.stores.RATE4(L) = STORE_RATE(v.CW_COUNT(L), n);
  s.stores.RATE3(L) = STORE_RATE(v.CV_COUNT(L), n);
  s.stores.RATE2(L) = STORE_RATE(v.CS_COUNT2(L), n);
  s.stores.RATE1(L) = STORE_RATE(v.CS_COUNT1(L), n);
  const double mean =
      0.25 * (((s.stores.RATE4(L) + s.stores.RATE3(L)) + s.stores.RATE2(L)) + s.stores.RATE1(L));
  s.run.report->line(qx::fformat("(4X,'L =',I3,' / ',I3,2X,F9.6)",
                                 {L, s.st.NL, static_cast<double>(static_cast<float>(mean))}));
  return 0;
}

int CARRY_LAYER(QxrState& s, int L, cplx* T, SweepKind kind) {
  SolverArrays& v = s.sv;
  const int n = 2 * s.harm.NH;
  cplx* amp = &v.AMP_L(1, L);
  cplx* first = (kind == SweepKind::FromTop) ? amp : amp + n;   // gets T
  cplx* second = (kind == SweepKind::FromTop) ? amp + n : amp;  // gets M T
  for (int k = 0; k < 2 * n; ++k) amp[k] = cplx(0.0, 0.0);
  for (int k = 0; k < n; ++k) first[k] = T[k];
  STORE_MATVEC(v.CS, s.stores.CS_START1(L), v.CS_COUNT1(L), T, second, n);
  cplx* storedBlock = v.MODE_W.data();
  STORE_EXPAND(v.CS, s.stores.CS_START2(L), v.CS_COUNT2(L), storedBlock, n, n);
  return carryAmplitudes(s.harm.NH, &v.PROP(1, L), storedBlock, v.IPIV.data(), T);
}

int JOINT_SOLVE(QxrState& s) {
  SolverArrays& v = s.sv;
  if (v.SWEEP_MAT.extent(2) < v.SWEEP_MAT.extent(1))
    return jointSolveHalfSpace(s.harm.NH, v.HALF_SIGMA, v.HALF_PAIRS.data(), v.SWEEP_MAT.data(),
                               v.AMP_RHS.data(), v.MODE_W.data(), v.IPIV.data());
  return jointSolve(s.harm.NH, v.SWEEP_MAT.data(), v.AMP_RHS.data(), v.MODE_W.data(),
                    v.IPIV.data());
}

int SWEEP_LAYERS(QxrState& s, int lo, int hi, int col0, SweepKind kind) {
  if (kind == SweepKind::FromTop) {
    for (int L = hi; L >= lo; --L)
      if (SWEEP_LAYER(s, L, col0, kind) != 0) return 1;
  } else {
    for (int L = lo; L <= hi; ++L)
      if (SWEEP_LAYER(s, L, col0, kind) != 0) return 1;
  }
  return 0;
}

int CARRY_LAYERS(QxrState& s, int lo, int hi, cplx* T, SweepKind kind) {
  if (kind == SweepKind::FromTop) {
    for (int L = lo; L <= hi; ++L)
      if (CARRY_LAYER(s, L, T, kind) != 0) return 1;
  } else {
    for (int L = hi; L >= lo; --L)
      if (CARRY_LAYER(s, L, T, kind) != 0) return 1;
  }
  return 0;
}

}  // namespace qxr
