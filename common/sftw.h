// Half-size cyclic shift SFTW of a two-dimensional complex array.
//
// Grids and spectra keep their centre point at index N/2 + 1 of each axis;
// the transforms expect the origin at index 1.  SFTW moves every element
// h1 = N1/2 places towards lower first indices and h2 = N2/2 places towards
// lower second indices, cyclically (integer halves):
//   W(i, j) := W(((i - 1 + h1) mod N1) + 1, ((j - 1 + h2) mod N2) + 1),
// so the element at (h1 + 1, h2 + 1) comes to (1, 1).  For even sizes the
// shift is its own inverse, which lets the same call bracket a transform
// before and after; for odd sizes two shifts move by N - 1, not N; an axis
// of size 1 is unchanged.
//
// Layout: W(i, j), i = 1..N1 (fastest), j = 1..N2, at W[(i-1) + (j-1)*N1].
// S is a work copy of the same shape, overwritten by every call.
#pragma once

#include <complex>

#include "farray.h"

namespace qx {

void SFTW(std::complex<double>* W, std::complex<double>* S, int N1, int N2);

// The same on arrays of extents N1 x N2 (any lower bounds).
void SFTW(FArray<std::complex<double>, 2>& W, FArray<std::complex<double>, 2>& S);

}  // namespace qx
