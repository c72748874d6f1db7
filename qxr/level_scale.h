// Single-precision powers of ten that scale map and spectrum values to
// integer levels.
#pragma once

namespace qxr {

// 10^e in single precision, formed as the Fortran run-time library forms
// a real power with an integer exponent: binary powering of 10 (of 1/10
// for a negative exponent), every product rounded to single precision.
// Exact for |e| <= 10 when e >= 0.
inline float POW10_SINGLE(int e) {
  float x = 10.0f, p = 1.0f;
  if (e == 0) return 1.0f;
  unsigned long u;
  if (e < 0) {
    u = static_cast<unsigned long>(-static_cast<long>(e));
    x = p / x;
  } else {
    u = static_cast<unsigned long>(e);
  }
  for (;;) {
    if (u & 1u) p *= x;
    u >>= 1;
    if (u == 0) break;
    x *= x;
  }
  return p;
}

}  // namespace qxr
