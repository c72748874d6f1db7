// The layer each plane of the field walk belongs to.
#include "field_walk.h"

namespace qxr {

// Finds the layer of plane k and flags whether it opens or closes that layer. The four outer
// planes are fixed by k alone; inner planes are matched by z, and one near no interface keeps the
// caller's previous layer.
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
    // With step 10 and ZCUM(1) = 100, z = 100 opens layer 2 and z = 90 closes layer 1.
    if (k != NZ && zi - step - half < z && z < zi - step + half) {
      last = true;
      return i;
    }
  }
  return previous;
}

}  // namespace qxr
