// Level scaling of the i_ and a_ maps of qxb.
//
// One quantity Q over the cells i = 1..NX, j = 1..NY (margins included) and
// the steps k = 1..NZSTEP (step 0 is never mapped):
//   largest value (from -1e10) and smallest value (from 1e10, each new
//   minimum held in single precision); span D = largest - smallest;
//   E = 0 when D < 1e-20, else DIGITS - trunc(log10 D) (clamped as in
//   common/map_file.h); S = 10^E in single precision; the level of v is
//   trunc(v S) as a saturated 32-bit integer; L0 = the lowest level
//   (starting from LEVEL_BASE_START).  A map value is trunc(v S - L0).
// Layout: element (i, j, k) at q[((i-1) + (j-1) NX + k NX NY) * stride],
// k = 0..NZSTEP, so that a component of INT_PASS (stride 2) is read in place.
// The maximum and both minima are exact reductions: the result does not
// depend on the thread count.
#pragma once

#include <cstdint>

namespace qxb {

struct MapLevels {
  int E = 0;            // decimal exponent; the header carries -E
  double S = 1;         // 10^E, single precision widened
  std::int32_t L0 = 0;  // level base
  // Written level of a value.
  std::int32_t level(double v) const;
};

MapLevels mapLevels(const double* q, long stride, int NX, int NY, int NZSTEP, int digits);

}  // namespace qxb
