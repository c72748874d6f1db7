// Transform plans, made once per run, in place, FFTW_ESTIMATE (the arrays
// are left untouched):
//   PLAN_FWD (sign -1), PLAN_BWD (+1) on FFTWORK: NX x NY in a
//     three-dimensional run, one-dimensional over the present axis else;
//   PLAN_FAR (+1) on FARBUF (PADF NX by PADF NY): two-dimensional in a
//     three-dimensional run; in an x-z run along x over the line of y
//     index 1 (contiguous); in a y-z run along y over the line of x index 1,
//     whose points lie PADF elements apart; not made when the padded grid
//     did not fit (FAR_REDUCED).
#include "phases.h"

namespace qxb {

void TRANSFORM_PLANS(QxbState& s) {
  Fields& f = s.fields;
  using T = qx::Transform2D;
  f.PLAN_FWD = T::plan(f.FFTWORK, T::Forward);
  f.PLAN_BWD = T::plan(f.FFTWORK, T::Backward);
  if (f.FAR_REDUCED) return;  // the far field plans its own lines
  const int n1 = static_cast<int>(f.FARBUF.extent(1)), n2 = static_cast<int>(f.FARBUF.extent(2));
  switch (s.run.kind) {
    case RunKind::ThreeD: f.PLAN_FAR = T::plan2d(f.FARBUF.data(), n1, n2, T::Backward); break;
    case RunKind::XZ: f.PLAN_FAR = T::plan1d(f.FARBUF.data(), n1, T::Backward); break;
    case RunKind::YZ: f.PLAN_FAR = T::plan1dStrided(f.FARBUF.data(), n2, n1, T::Backward); break;
  }
}

}  // namespace qxb
