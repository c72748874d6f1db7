// Order amplitudes of one plane from its harmonic field vectors: the forward
// and backward parts of the six components placed at their orders (m, n).
#include "field_walk.h"

namespace qxr {

void planeSpectra(int NH, const qx::FArray<int, 1>& HARM_M, const qx::FArray<int, 1>& HARM_N,
                  const PlaneVectors& v, qx::FArray<cplx, 2>* const fwd[6],
                  qx::FArray<cplx, 2>* const bwd[6]) {
  const cplx* vec[6] = {v.ex, v.ey, v.ez, v.hx, v.hy, v.hz};
  for (int q = 0; q < 6; ++q) {
    fwd[q]->fill(cplx(0.0, 0.0));
    bwd[q]->fill(cplx(0.0, 0.0));
    for (int h = 1; h <= NH; ++h) {
      const int m = HARM_M(h), n = HARM_N(h);
      (*fwd[q])(m, n) = vec[q][h - 1];
      (*bwd[q])(m, n) = vec[q][NH + h - 1];
    }
  }
}

}  // namespace qxr
