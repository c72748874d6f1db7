// LAYER_SOLUTION: the eigen loop over the layers (eigen_loop.cpp) and the
// sweep selection.
#include "layer_solution.h"

#include "fortran_format.h"
#include "incident_beam.h"
#include "layer_modes.h"
#include "mode_store.h"
#include "platform.h"
#include "report.h"
#include "sweep_common.h"
#include "sweeps.h"
#include "threads.h"

namespace qxr {

int SWEEP_SELECTION(QxrState& s) {
  const int NL = s.st.NL;
  s.run.report->line("* Compressed memory rates...");
  s.sv.CS.clear();
  s.sv.CS.reserve(s.stores.CS_CAP);
  SWEEP_SYSTEM(s);
  if (s.inc.SRC_LAYER == 0) {
    FRM0(s, s.run.IERR);
  } else if (s.inc.SRC_LAYER == NL + 1) {
    FRMR(s, s.run.IERR);
  } else {
    FRM(s, s.run.IERR);
  }
  s.layers.CONV_EPS.release();
  s.sv.releaseSweepWork();

  // Mean compression rates (0 without layers).
  qx::FArray<double, 1>* rates[4] = {&s.stores.RATE1, &s.stores.RATE2, &s.stores.RATE3,
                                     &s.stores.RATE4};
  for (auto* r : rates) {
    (*r)(0) = 0.0;
    for (int L = 1; L <= NL; ++L) (*r)(0) += (*r)(L);
    if (NL >= 1) (*r)(0) = (*r)(0) / static_cast<double>(static_cast<float>(NL));
  }
  s.sv.RATE_AVERAGE = static_cast<float>(
      0.25 * (((s.stores.RATE1(0) + s.stores.RATE2(0)) + s.stores.RATE3(0)) + s.stores.RATE4(0)));
  s.run.report->lines(
      qx::fformat("('    Average',7X,F9.6,/,'* Diffractive power distributions...')",
                  {static_cast<double>(s.sv.RATE_AVERAGE)}));
  if (s.run.IERR == 1) {
    s.run.report->line(" *** Frm error");
    return 1;
  }
  return 0;
}

int LAYER_SOLUTION(QxrState& s) {
  // The sweep's products and solves run on the threads the linear algebra
  // may use (the eigen loop chooses its own split).
  {
    qx::ScopedTimer t(s.run.timers, "EIGEN_LOOP");
    if (EIGEN_LOOP(s) != 0) return 1;
  }
  qx::ScopedTimer t(s.run.timers, "SWEEP_SELECTION");
  qx::BlasThreads blas(qx::blasThreadBudget());
  return SWEEP_SELECTION(s);
}

}  // namespace qxr
