// Field vectors, z fluxes and powers of the diffraction efficiencies.
#include "efficiency_kernel.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "parallel.h"

namespace qxr {

// Turns half-space plane waves and layer modes into field vectors per harmonic, reduces these to z
// fluxes, and balances the fluxes into powers per diffraction order. Both field builders fill the
// same split layout, so zPowerFlux serves either. harmonicPowers needs the z components appended
// by outgoingZComponents as well as the fluxes, and orderPowers needs the powers and source power
// it produces. The kernels keep no state between calls; the caller's arrays carry everything.
void planeWaveFieldVectors(int NH, const cplx* kx, const cplx* ky, const cplx* kz, const cplx* amp,
                           bool top, cplx* ex, cplx* ey, cplx* hx, cplx* hy) {
  const cplx I(0.0, 1.0);
  for (int k = 0; k < 2 * NH; ++k) ex[k] = ey[k] = hx[k] = hy[k] = cplx(0.0, 0.0);
  for (int i = 0; i < NH; ++i) {
    const cplx kxi = kx[i], kyi = ky[i], kzi = kz[i];
    const cplx Ex = amp[i], Ey = amp[NH + i];
    // Ez is eliminated through kx Ex + ky Ey + kz Ez = 0, hence the division by kz, which must be
    // nonzero. The stored vectors are H/i: with kx = ky = 0, kz = 1, Ex = 1, h2 is i, the forward
    // hy is -i and i hy = 1. A backward wave has -kz, which flips both signs.
    const cplx h1 = I * (kxi * kyi * Ex + (kyi * kyi + kzi * kzi) * Ey) / kzi;
    const cplx h2 = I * ((kxi * kxi + kzi * kzi) * Ex + kxi * kyi * Ey) / kzi;
    const int p = top ? NH + i : i;
    ex[p] = Ex;
    ey[p] = Ey;
    hx[p] = top ? -h1 : h1;
    hy[p] = top ? h2 : -h2;
  }
}

void layerFieldVectors(int NH, const cplx* W, const cplx* V, const cplx* gamma, double K0, double t,
                       const cplx* amp, bool atBottom, cplx* ex, cplx* ey, cplx* hx, cplx* hy) {
  const int n = 2 * NH;
  std::vector<cplx> fa(n), fb(n);
  for (int j = 0; j < n; ++j) {
    // Each amplitude belongs to the boundary where its wave enters the layer, so with Re(gamma) >=
    // 0 the factor never grows, however thick the layer.
    const cplx f = std::exp(-K0 * t * gamma[j]);
    fa[j] = atBottom ? f * amp[j] : amp[j];
    fb[j] = atBottom ? amp[n + j] : f * amp[n + j];
  }
#pragma omp parallel for schedule(static) if (qx::parallelWorth(2LL * n * n))
  for (int i = 0; i < NH; ++i) {
    cplx ex_a = 0, ex_b = 0, ey_a = 0, ey_b = 0, hx_a = 0, hx_b = 0, hy_a = 0, hy_b = 0;
    for (int j = 0; j < n; ++j) {
      const std::size_t c = static_cast<std::size_t>(j) * n;
      ex_a += W[c + i] * fa[j];
      ex_b += W[c + i] * fb[j];
      ey_a += W[c + NH + i] * fa[j];
      ey_b += W[c + NH + i] * fb[j];
      hx_a += V[c + i] * fa[j];
      hx_b += V[c + i] * fb[j];
      hy_a += V[c + NH + i] * fa[j];
      hy_b += V[c + NH + i] * fb[j];
    }
    ex[i] = ex_a;
    ex[NH + i] = ex_b;
    ey[i] = ey_a;
    ey[NH + i] = ey_b;
    hx[i] = -hx_a;
    hx[NH + i] = hx_b;
    hy[i] = -hy_a;
    hy[NH + i] = hy_b;
  }
}

void zPowerFlux(int NH, const cplx* ex, const cplx* ey, const cplx* hx, const cplx* hy,
                double* out) {
  const cplx I(0.0, 1.0);
  for (int i = 0; i < NH; ++i) {
    // The two parts are added before the products are formed, so the flux includes the
    // interference of forward and backward waves.
    const cplx Ex = ex[i] + ex[NH + i];
    const cplx Ey = ey[i] + ey[NH + i];
    const cplx Hx = hx[i] + hx[NH + i];
    const cplx Hy = hy[i] + hy[NH + i];
    out[i] = (Ex * std::conj(I * Hy)).real() - (Ey * std::conj(I * Hx)).real();
  }
}

void outgoingZComponents(int NH, const cplx* kx, const cplx* ky, const cplx* kz, cplx* amp) {
  const int n = 2 * NH;
  for (int i = 0; i < NH; ++i) amp[n + i] = -(kx[i] * amp[i] + ky[i] * amp[NH + i]) / kz[i];
}

void harmonicPowers(int NH, int NL, int iface, const double* zflux, const double* above,
                    const cplx* kzTop, const cplx* kzBot, const cplx* ampTop, const cplx* ampBot,
                    double* zloss, double* hpower, double& srcPower) {
  const int n = 2 * NH;
  auto flux = [&](int i, int L) { return zflux[static_cast<std::size_t>(L) * NH + i]; };
  auto loss = [&](int i, int L) -> double& { return zloss[static_cast<std::size_t>(L) * NH + i]; };
  auto power = [&](int i, int k) -> double& {
    return hpower[static_cast<std::size_t>(k) * NH + i];
  };
  // Source power.
  double src = 0.0;
  // With iface = 0, a total flux of -0.1 above and 0.9 below gives a source power of 1.0.
  for (int i = 0; i < NH; ++i) src += flux(i, iface + 1) - above[i];
  srcPower = src;
  // Loss per layer; the layer above the source interface loses what its
  // flux drops between its top and its bottom.
  for (int L = 0; L <= NL + 1; ++L) {
    for (int i = 0; i < NH; ++i) {
      double l;
      if (L == NL + 1) {
        // No boundary lies below this half-space; flux(i, L + 1) would read past the last column.
        l = 0.0;
      } else if (L == iface) {
        l = (iface == 0) ? 0.0 : flux(i, L) - above[i];
      } else {
        // Summed over L, the inner boundaries cancel. For iface = 0, NL = 1 and fluxes -0.1, 0.9,
        // 0.7, the losses are 0, 0.2, 0.
        l = flux(i, L) - flux(i, L + 1);
      }
      loss(i, L) = l;
    }
  }
  // Powers per harmonic.
  for (int i = 0; i < NH; ++i) {
    // A purely imaginary kz, an evanescent wave, gives zero power here.
    power(i, 1) = kzTop[i].real() *
                  (std::norm(ampTop[i]) + std::norm(ampTop[NH + i]) + std::norm(ampTop[n + i]));
    double a = 0.0;
    for (int L = 0; L <= NL + 1; ++L) a += loss(i, L);
    power(i, 2) = a;
    power(i, 3) = kzBot[i].real() *
                  (std::norm(ampBot[i]) + std::norm(ampBot[NH + i]) + std::norm(ampBot[n + i]));
    power(i, 4) = power(i, 1) + power(i, 3);
    power(i, 5) = power(i, 1) + power(i, 2) + power(i, 3);
  }
}

void orderPowers(int MX, int MY, const std::int8_t* hmask, int NH, const double* hpower,
                 double srcPower, qx::FArray<double, 3>& ordPower, double totals[5]) {
  ordPower.fill(0.0);
  int h = 0, r = 0;
  for (int nn = -MY; nn <= MY; ++nn) {
    for (int m = -MX; m <= MX; ++m) {
      // h steps through the whole box but r only through kept orders, so harmonics must be
      // numbered in box order. With MX = 1, MY = 0 and mask 1, 0, 1, orders -1 and 1 read r = 0
      // and 1.
      if (hmask[h++] == 0) continue;
      for (int k = 1; k <= 5; ++k)
        ordPower(m, nn, k) = hpower[static_cast<std::size_t>(k) * NH + r] / srcPower;
      ++r;
    }
  }
  for (int k = 1; k <= 5; ++k) {
    double t = 0.0;
    for (int nn = -MY; nn <= MY; ++nn) {
      for (int m = -MX; m <= MX; ++m) t += ordPower(m, nn, k);
    }
    totals[k - 1] = t;
  }
}

}  // namespace qxr
