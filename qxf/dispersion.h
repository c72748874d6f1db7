// Dispersion of the qxf materials as sums of exponential kernels, for the
// piecewise-linear recursive convolution of the electric updates.
//
// Time convention exp(+i w t): a lossy material has Im eps < 0.  The
// susceptibility of one pole is the kernel chi(t) = Re(beta exp(a t))
// (t >= 0); the polarisation state of a term follows
//   psi(n) = exp(a DT) psi(n-1) + C2 E(n) + C1 E(n-1),
//   C1 = xi_0 - xi_1,  C2 = (chi_0 - chi_1) - C1,
// with chi_s the integral of the kernel over step s (s = 0, 1) and xi_s
// its first moment over that step divided by DT.
//
// Model 0 is a conductivity sigma as one pole at zero frequency (kernel
// sigma/EPS0, constant).  Models 1..12 are the built-in materials
// ("-SiO2", "-Ag", "-Al", "-Au", "-Be", "-Cr", "-Cu", "-Ni", "-Pd",
// "-Pt", "-Ti", "-W"), each a list of poles (strength A, damping g and
// resonance w_r in wave numbers):
//   eps(w) = 1 + sum_p A_p / ((w_r^2 - w^2) + i 2 g_p w).
// A pole without resonance (w_r = 0) is the Drude term, kernel
// (A/gamma)(1 - exp(-gamma t)) with gamma = 2 g; its one term carries
// the exponent -gamma.  A resonant pole has the roots a, b of
// s^2 + 2 g s + w_r^2: an underdamped pole (w_r > g, a and b complex
// conjugate) is one term with beta = 2A/(a - b); an overdamped pole
// (w_r < g, a and b real) has the kernel (beta/2)(exp(a t) - exp(b t))
// and takes two terms, one per exponent.  A pole within a relative 1e-6
// of critical damping is taken as underdamped with nu = 1e-3 g, so that
// beta stays finite (the permittivity moves by about 1e-6).
#pragma once

#include <complex>

#include "farray.h"

namespace qxf {

// Poles of the built-in model `model` (1..12): strength, damping and
// resonance square, in um^-2, um^-1, um^-2, as single-precision values
// widened.  Returns the number of poles (0 for another model).
struct PoleParams {
  double STR, W2F, DMP, RES;
};
int builtinPoles(int model, PoleParams out[6]);

// The pole tables of material M (see Media in state.h) for the model
// MODEL (0..12).  EPS and SIG are the material's permittivity and
// conductivity; model 0 reads them; every model writes back the
// effective values at the centre frequency FREQ0: EPS = |Re eps(w0)|,
// SIG = |w0 Im eps(w0)| (for model 0: |eps| and sigma).
void DSP_COEF(int M, int MODEL, double& EPS, double& SIG, double DT, double FREQ0,
              qx::FArray<std::int8_t, 1>& NPOLE, qx::FArray<std::complex<double>, 2>& POLE_A,
              qx::FArray<std::complex<double>, 3>& POLE_S1,
              qx::FArray<std::complex<double>, 3>& POLE_S2,
              qx::FArray<std::complex<double>, 3>& POLE_C1,
              qx::FArray<std::complex<double>, 3>& POLE_C2, qx::FArray<double, 1>& EPS_INF,
              qx::FArray<double, 1>& EPS_RE0);

// eps(w) of a built-in model at angular frequency w (the model's formula).
std::complex<double> builtinPermittivity(int model, double w);

}  // namespace qxf
