// Kernels of the diffraction efficiencies on explicit arrays.
//
// The power of harmonic i is followed as its z power flux
//     flux_i = Re(Ex conj(i HY)) - Re(Ey conj(i HX))
// (i HX, i HY obey H = k x E for a plane wave, k in units of K0).  Field
// vectors of 2NH entries hold the forward (+z) part of harmonic i at entry
// i and the backward (-z) part at entry NH+i (1-based, i = 1..NH); a sum of
// the two parts is the field of the harmonic.  Amplitude vectors of the
// half-spaces have 3NH entries: x, y, z components of the outgoing waves.
// Complex double, column-major, 0-based pointers.
#pragma once

#include <complex>
#include <cstdint>

#include "farray.h"

namespace qxr {

using cplx = std::complex<double>;

// Field vectors ex, ey, hx, hy (2NH each) of a half-space from the x and y
// amplitudes amp (entries 1..NH x, NH+1..2NH y) of its outgoing plane
// waves: the backward part when top is set (the top half-space), else the
// forward part (the bottom one); the other part is 0.  kx, ky, kz: NH wave-
// vector components of the half-space, units of K0.
void planeWaveFieldVectors(int NH, const cplx* kx, const cplx* ky, const cplx* kz, const cplx* amp,
                           bool top, cplx* ex, cplx* ey, cplx* hx, cplx* hy);

// Field vectors ex, ey, hx, hy (2NH each) of a layer at its top (atBottom
// false) or its bottom:
//     E = W (a + f b),  i^-1 H = V (-a + f b)
// split into the a part (forward, entries 1..NH) and the b part (backward,
// NH+1..2NH), with a = amp(1..2NH) the forward amplitudes at the top of the
// layer, b = amp(2NH+1..4NH) the backward ones at its bottom and
// f_j = exp(-K0 t gamma_j) applied to b at the top, to a at the bottom.
// W, V: n x n (n = 2NH, leading dimension n); gamma: n propagation
// constants; K0 (1/m) and t (m): vacuum wave number and layer thickness.
void layerFieldVectors(int NH, const cplx* W, const cplx* V, const cplx* gamma, double K0, double t,
                       const cplx* amp, bool atBottom, cplx* ex, cplx* ey, cplx* hx, cplx* hy);

// z flux out(0..NH-1) of every harmonic from the field vectors.
void zPowerFlux(int NH, const cplx* ex, const cplx* ey, const cplx* hx, const cplx* hy,
                double* out);

// z components amp(2NH+1..3NH) of the outgoing plane waves of a half-space:
// Ez = -(kx Ex + ky Ey)/kz from its x and y components.
void outgoingZComponents(int NH, const cplx* kx, const cplx* ky, const cplx* kz, cplx* amp);

// Powers per harmonic from the fluxes.
//   NH, NL      kept harmonics and layers;
//   iface       source interface (0..NL), between layers iface and iface+1;
//   zflux       NH x (NL+2), leading dimension NH: flux at the top boundary
//               of layer L = 0..NL+1 (column L);
//   above       NH: flux just above the source interface;
//   kzTop, kzBot  NH: kz of the top and bottom half-spaces;
//   ampTop, ampBot  3NH: outgoing waves of the top and bottom half-spaces;
//   zloss       out, NH x (NL+2): loss of flux of layer L (0 for NL+1; the
//               layer above the source interface loses top minus above);
//   hpower      out, NH x 6 (columns 0..5, 1..5 written): reflected,
//               absorbed, transmitted, R+T, R+A+T of each harmonic;
//   srcPower    out: the jump of the total flux across the source interface.
void harmonicPowers(int NH, int NL, int iface, const double* zflux, const double* above,
                    const cplx* kzTop, const cplx* kzBot, const cplx* ampTop, const cplx* ampBot,
                    double* zloss, double* hpower, double& srcPower);

// Order table: ordPower(m, n, 1..5) = hpower(r, 1..5) / srcPower for the
// kept harmonic r of order (m, n) (hmask over the box m = -MX..MX,
// n = -MY..MY, entry (n + MY)(2MX + 1) + (m + MX) + 1, 1-based, nonzero for
// a kept harmonic), 0 for a dropped order; totals[k-1] = sum over the box
// of ordPower(:, :, k), order by order in the box order.  hpower as for
// harmonicPowers.
void orderPowers(int MX, int MY, const std::int8_t* hmask, int NH, const double* hpower,
                 double srcPower, qx::FArray<double, 3>& ordPower, double totals[5]);

}  // namespace qxr
