// Saturating conversions of qxf's doubles to 32-bit integers.
//
// Every conversion of a computed double to an integer that can leave the
// 32-bit range (cell counts, node indices, levels, bases, the n_ and k_
// levels) goes through these: a value at or beyond a bound gives the
// bound, NaN gives 0, never an undefined conversion.  A caller that needs
// a size checks the saturated value against its own limit.
#pragma once

#include <cmath>
#include <cstdint>

#include "map_file.h"

namespace qxf {

// Truncation toward zero.
inline std::int32_t truncSat(double x) { return qx::truncLevel(x); }

// Rounding half away from zero (add 0.5 with the sign of x, then truncate).
inline std::int32_t nintSat(double x) { return qx::truncLevel(x >= 0 ? x + 0.5 : x - 0.5); }

// trunc(ceil(x)).
inline std::int32_t ceilSat(double x) { return qx::truncLevel(std::ceil(x)); }

}  // namespace qxf
