// One-time initialisation before pass 1: everything that must start at
// zero (the reflected-field store only when a second pass will read it),
// the background slot in every cell, and no evanescent part in the field
// that enters step 0.
#include <complex>

#include "grid_fill.h"
#include "phases.h"

namespace qxb {

void RUN_INIT(QxbState& s) {
  Results& r = s.results;
  if (s.run.NPASS >= 2) {
    fillOuter(r.REFL_STORE_RE, 0.0);
    fillOuter(r.REFL_STORE_IM, 0.0);
  }
  fillOuter(r.FAR_SUM_F, 0.0);
  fillOuter(r.FAR_SUM_B, 0.0);
  for (auto* a : {&r.INT_STEP, &r.ABS_STEP, &r.ABS_SUM}) fillOuter(*a, 0.0);
  fillOuter(r.INT_PASS, 0.0);
  if (s.run.COHERENT == 1) {
    fillOuter(r.FLD_STORE, cplx(0.0, 0.0));
    fillOuter(r.FLD_SUM, cplx(0.0, 0.0));
  }
  if (s.run.MARGIN > 0) fillOuter(s.maps.MRG_EXT, 0.0);
  fillOuter(s.maps.SLOT_CUR, std::int8_t(0));
  fillOuter(r.MATREP, 0.0);
  fillOuter(r.STEP_ABS, 0.0);
  for (auto* a : {&r.MAT_ABS, &r.MAT_ZFLOW1, &r.MAT_ZFLOW2}) fillOuter(*a, 0.0);
  fillOuter(s.fields.FEVAN_RE, 0.0);
  fillOuter(s.fields.FEVAN_IM, 0.0);
}

}  // namespace qxb
