// Incident field of the sweeps: the beam spectrum over the harmonic box and
// the right-hand side of the final system.
#pragma once

#include <complex>
#include <cstdint>

#include "farray.h"
#include "state.h"

namespace qxr {

// Shape of a beam by the header widths WX, WY (relative to the periods
// PX, PY, metres) and its centre X0, Y0 (metres).
struct BeamShape {
  double WX = 0, WY = 0, PX = 0, PY = 0, X0 = 0, Y0 = 0;
};

// Sampled beam profile (beam_profile.cpp): W(i, j), 1..NX x 1..NY, := f(x, y)
// at x = (i - IC) DX + X0, y = (j - JC) DY + Y0 (the offsets in single
// precision): per axis uniform (w = 1), a line at coordinate 0 (w = 0) or
// exp(-g x^2), g = ln 4 (single precision)/(|w| P)^2, with an aperture
// |x| <= |w| P (an ellipse when both w < 0) where w < 0.
void beamProfile(const BeamShape& shape, int NX, int NY, int IC, int JC, double DX, double DY,
                 qx::FArray<cplx, 2>& W);
// Whether that profile has a nonzero cell.
bool beamProfileNonzero(const BeamShape& shape, int NX, int NY, int IC, int JC, double DX,
                        double DY);
// INC_SPEC(m, n) := W(IC + m, JC + n) over the box |m| <= MX, |n| <= MY (cells
// off the grid leave INC_SPEC alone); returns the box power sum |W|^2, summed
// in cell order.
double boxSpectrum(const qx::FArray<cplx, 2>& W, int NX, int NY, int IC, int JC, int MX, int MY,
                   qx::FArray<cplx, 2>& INC_SPEC);
// INC_SPEC over the box: amplitude 1 for every harmonic (point) or for (0, 0)
// only (plane wave), times exp(-2 pi i (m X0/PX + n Y0/PY)); returns the
// box power.
double pointOrPlaneSpectrum(bool point, int MX, int MY, double X0, double Y0, double PX, double PY,
                            qx::FArray<cplx, 2>& INC_SPEC);

// Normalisation of a beam spectrum and the sweep's right-hand side.
//   MX, MY   highest harmonic orders: the box m = -MX..MX, n = -MY..MY;
//   hmask    (2MX+1)(2MY+1) entries, box order (m fastest), nonzero for the
//            NH kept harmonics, numbered r = 1..NH in that order;
//   P        box power sum |a|^2 of the spectrum as it stands;
//   pol      unit polarisation (x, y, z); kdir incidence direction / k0;
//   kx, ky, kz  NH wave-vector components of the kept harmonics in the
//            incidence medium, units of K0;
//   C, N     NH x NH (leading dimension NH), read on their diagonals: the
//            inverse-permittivity matrix of the incidence medium and the
//            identity;
//   INC_SPEC     in, the spectrum a(m, n) over the box; out, a / sqrt(P) /
//            sqrt(Pz), with Pz the z power flux of the kept harmonics of
//            a / sqrt(P) (so the kept harmonics carry unit power);
//   rhs      out, 4NH: Ex, Ey, Hx, Hy of the kept harmonics,
//            pol1 s, pol2 s, Hx0 s, Hy0 s with Hx0 = i (pol2 kz0 - pol3 ky0),
//            Hy0 = i (pol3 kx0 - pol1 kz0), s the normalised amplitude.
void beamRightHandSide(int MX, int MY, const std::int8_t* hmask, int NH, double P,
                       const cplx pol[3], const cplx kdir[3], const cplx* kx, const cplx* ky,
                       const cplx* kz, const cplx* C, const cplx* N, qx::FArray<cplx, 2>& INC_SPEC,
                       cplx* rhs);

// INC_SPEC (every harmonic of the box |m| <= MX, |n| <= MY) and AMP_RHS
// (Ex, Ey, Hx, Hy of the kept harmonics) for the incidence medium SRC
// (0 = top half-space, NL+1 = bottom half-space, else the source layer).
void INCIDENT_BEAM(QxrState& s, int SRC);

// Refuses (qx::InputError on "qxr.dat") an incident field that carries no
// power: an incidence direction with KZ0 = 0, or a sampled beam profile
// without a nonzero cell on the grid (a line beam whose coordinate 0 falls
// between grid points).  Called before the eigen loop.
void BEAM_CHECK(QxrState& s);

}  // namespace qxr
