// Release of what a run state holds outside its arrays: the transform plans.
#include "state.h"

namespace qxr {

QxrTransforms::~QxrTransforms() {
  if (PLAN_FWD) fftw_destroy_plan(PLAN_FWD);
  if (PLAN_BWD) fftw_destroy_plan(PLAN_BWD);
  if (PLAN_FAR) fftw_destroy_plan(PLAN_FAR);
}

}  // namespace qxr
