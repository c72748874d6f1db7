// Moving a real field pair into the transform array and back.
//   EXCG:   W(i, j) := RE(i, j) + i IM(i, j)
//   unpack: RE(i, j) := Re W(i, j) r, IM(i, j) := Im W(i, j) r,
//           r = 1 / sqrt(NX NY), the normalisation every transform of qxb
//           takes in both directions, so that a forward and a backward
//           transform give back the field and power sums agree.
// Arrays (NX, NY), first index fastest; rows j split over the threads.
#pragma once

#include <complex>

#include "farray.h"

namespace qxb {

void EXCG(const qx::FArray<double, 2>& RE, const qx::FArray<double, 2>& IM,
          qx::FArray<std::complex<double>, 2>& W);
void unpackScaled(const qx::FArray<std::complex<double>, 2>& W, qx::FArray<double, 2>& RE,
                  qx::FArray<double, 2>& IM);

// Sum over all cells of RE^2 + IM^2, in a fixed order (per row, then the
// rows in order), so that it does not depend on the number of threads.
double pairPower(const qx::FArray<double, 2>& RE, const qx::FArray<double, 2>& IM);

}  // namespace qxb
