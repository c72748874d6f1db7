// Reference results for planar stacks, written independently of qxr:
// Fresnel coefficients of one interface, the Airy formula of one slab and a
// characteristic-matrix (transfer-matrix) solver for any stack of films.
//
// Conventions: time dependence exp(+i w t), complex index n - ik (k >= 0
// absorbs), permittivity (n - ik)^2, lengths in micrometres, angles in
// degrees.  Tangential fields (e, h) with the flux Re(e conj h): TE e = Ey,
// h = -Hx; TM e = Ex, h = Hy.  A wave travelling towards +z has h = Y e
// with the admittance Y = kz (TE) or eps/kz (TM), kz = sqrt(eps - kx^2)
// with Im kz <= 0 (decaying towards +z), all in units of k0 and Z0.
#pragma once

#include <complex>
#include <vector>

namespace ref {

using cplx = std::complex<double>;

enum class Pol { TE, TM };

// The half-space index shift that qxr applies to the real part of the
// top and bottom media (the single-precision value of 0.001).
constexpr double QXR_HALF_SPACE_SHIFT = 0.0010000000474974513;

struct Film {
  cplx n;       // complex index n - ik
  double d_um;  // thickness
};

// A stack lit from the top half-space (or from the bottom one).
struct PlanarCase {
  cplx n_top = 1.0, n_bot = 1.0;
  std::vector<Film> films;  // from the top down
  double lambda_um = 0.6328;
  double theta_deg = 0;  // angle in the incidence medium, 0..90
  Pol pol = Pol::TE;
  bool from_bottom = false;
  // qxr's model of the half-spaces: both half-space indices raised by
  // QXR_HALF_SPACE_SHIFT, while the incident wave keeps the direction
  // kx = Re(n_inc) sin(theta) and the admittance of the unshifted medium.
  bool qxr_half_spaces = false;
};

// Powers as qxr normalises them: R (back into the incidence medium), T (into
// the other half-space), A (absorbed in the films), each divided by the
// power that enters the stack plus the reflected power (for a true plane
// wave that is the incident power).
struct RTA {
  double R = 0, T = 0, A = 0;
};

// z component of the wave vector (units of k0), Im <= 0, propagating > 0.
cplx kzOf(cplx eps, double kx);
// Admittance of the +z wave of medium eps for the given kx.
cplx admittance(cplx eps, double kx, Pol pol);

RTA planarRTA(const PlanarCase& c);

// Fresnel power reflectance of the interface from n1 into n2 (real
// indices) at theta_deg in n1.
double fresnelR(double n1, double n2, double theta_deg, Pol pol);

// Airy formula of one film (index n1, thickness d_um) between n0 (light
// side, real) and n2 (real): R and T.
RTA airySlab(double n0, cplx n1, double d_um, double n2, double lambda_um, double theta_deg,
             Pol pol);

}  // namespace ref
