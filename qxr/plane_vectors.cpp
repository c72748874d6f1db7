// Harmonic field vectors of one plane of a layer: the transverse parts
// from the layer's modes and amplitudes, the z parts from the transverse
// ones.
#include <algorithm>
#include <cmath>
#include <vector>

#include "field_walk.h"
#include "parallel.h"

namespace qxr {

// Scales the forward and backward mode amplitudes to the plane, then multiplies them by the mode
// matrices, W for the electric and V for the magnetic parts. Each output holds NH forward values,
// then NH backward ones; ez and hz are left to zPlaneVectors, which reads these results.
void layerPlaneVectors(int NH, const LayerModes& modes, const cplx* gamma, const cplx* amp,
                       double K0, double d1, double d2, const PlaneVectors& out) {
  const int n = 2 * NH;
  std::vector<cplx> xa(n), xb(n), wa(n), wb(n), va(n), vb(n);
  for (int p = 0; p < n; ++p) {
    const cplx g = gamma[p];
    // Both exponents carry the same sign, so each distance counts from where its own amplitude is
    // given; at distance 0 the amplitude passes unchanged.
    xa[p] = std::exp(-K0 * g * d1) * amp[p];
    xb[p] = std::exp(-K0 * g * d2) * amp[n + p];
  }
  if (modes.dense) {
    modeDenseProduct(modes.Wd, xa.data(), xb.data(), wa.data(), wb.data(), n);
    modeDenseProduct(modes.Vd, xa.data(), xb.data(), va.data(), vb.data(), n);
  } else {
    modeStoreProduct(*modes.CW, modes.cwStart, modes.cwCount, xa.data(), xb.data(), wa.data(),
                     wb.data(), n);
    modeStoreProduct(*modes.CV, modes.cvStart, modes.cvCount, xa.data(), xb.data(), va.data(),
                     vb.data(), n);
  }
  for (int h = 0; h < NH; ++h) {
    out.ex[h] = wa[h];
    out.ex[NH + h] = wb[h];
    out.ey[h] = wa[NH + h];
    out.ey[NH + h] = wb[NH + h];
    // The magnetic part changes sign between the two directions, so only the forward half is
    // negated.
    out.hx[h] = -va[h];
    out.hx[NH + h] = vb[h];
    out.hy[h] = -va[NH + h];
    out.hy[NH + h] = vb[NH + h];
  }
}

// Needs the transverse parts of v filled first; C is stored by columns.
void zPlaneVectors(int NH, const cplx* C, const cplx* kx, const cplx* ky, const PlaneVectors& v) {
  const cplx I(0.0, 1.0);
  std::vector<cplx> u(NH);
  // Rows in fixed blocks; each thread walks the columns of its block.
  constexpr int block = 64;
  // Rounded up: NH = 130 gives 3 blocks, the last with rows 128 and 129.
  const int nblocks = (NH + block - 1) / block;
  for (int half = 0; half <= 1; ++half) {
    const int o = half * NH;
    for (int h = 0; h < NH; ++h) u[h] = ky[h] * v.hx[o + h] - kx[h] * v.hy[o + h];
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NH) * NH))
    for (int b = 0; b < nblocks; ++b) {
      const int h0 = b * block, h1 = std::min(NH, h0 + block);
      // Private sums per block, so threads write disjoint rows of ez, and each row adds its
      // columns in the same order for any thread count.
      double acc[block][2] = {};
      for (int h2 = 0; h2 < NH; ++h2) {
        const cplx* col = C + static_cast<std::size_t>(h2) * NH;
        const double ur = u[h2].real(), ui = u[h2].imag();
        for (int h = h0; h < h1; ++h)
          mac(acc[h - h0][0], acc[h - h0][1], col[h].real(), col[h].imag(), ur, ui);
      }
      for (int h = h0; h < h1; ++h) v.ez[o + h] = I * cplx(acc[h - h0][0], acc[h - h0][1]);
    }
    for (int h = 0; h < NH; ++h) v.hz[o + h] = I * (ky[h] * v.ex[o + h] - kx[h] * v.ey[o + h]);
  }
}

}  // namespace qxr
