// The two kinds of field storage of qxf and how code that reads or adds to
// the fields sees them.
//
// A run whose periodic phases are all 1 has real fields: every imaginary
// part would stay exactly +0, so the run keeps E and H as arrays of double
// (half the bytes of the complex arrays of the other runs).  Code written
// once for both kinds reads an element through asCplx (a real element is
// the complex number (x, +0), the value the complex storage would hold) and
// adds complex terms through slot (a real element takes the real part of
// the term, which is what the complex storage would hold in its real part).
// Element widths: W = 1 double for a real element, 2 for a complex one.
#pragma once

#include <complex>
#include <type_traits>

namespace qxf {

using cplx = std::complex<double>;

template <class T>
constexpr bool isComplexField() {
  static_assert(std::is_same_v<T, double> || std::is_same_v<T, cplx>, "double or complex");
  return std::is_same_v<T, cplx>;
}
template <class T>
constexpr int fieldWidth() {
  return isComplexField<T>() ? 2 : 1;
}

inline cplx asCplx(const cplx& v) { return v; }
inline cplx asCplx(double v) { return cplx(v, 0.0); }

inline double realOf(const cplx& v) { return v.real(); }
inline double realOf(double v) { return v; }

// The doubles of a run of elements: (re, im) pairs, or plain reals.
inline double* doubles(cplx* p) { return reinterpret_cast<double*>(p); }
inline const double* doubles(const cplx* p) { return reinterpret_cast<const double*>(p); }
inline double* doubles(double* p) { return p; }
inline const double* doubles(const double* p) { return p; }

// Stores a complex value: whole, or its real part into a real element.
inline void store(cplx& x, const cplx& v) { x = v; }
inline void store(double& x, const cplx& v) { x = v.real(); }

// An element that complex terms are added to.
struct RealSlot {
  double& x;
  void operator+=(const cplx& v) { x += v.real(); }
  void operator-=(const cplx& v) { x -= v.real(); }
};
inline cplx& slot(cplx& x) { return x; }
inline RealSlot slot(double& x) { return {x}; }

}  // namespace qxf
