// Reference coupled-wave solver for one-dimensional (lamellar) gratings,
// written independently of qxr: modes of each layer in the Fourier basis
// of orders m = -M..M (x wave number kx_m = kx0 - m lambda/period), joined by
// an admittance-matrix recursion from the substrate up (stable: only the
// decaying factors exp(-gamma d) enter), then the reflected, transmitted
// and absorbed powers of every order.
//
// Polarisations in the plane of incidence (x-z): TE (Ey) with
//     d^2 Ey/dz'^2 = (Kx^2 - [eps]) Ey,
// TM (Ex, Hy) with
//     d^2 Ex/dz'^2 = (Kx [1/eps] Kx - I) E Ex,
// where E is the Toeplitz matrix of eps (Laurent's rule, the form qxr
// uses) or the inverse of the Toeplitz matrix of 1/eps (the inverse rule,
// which converges much faster for TM).  Conventions as in ref_planar.h.
#pragma once

#include <complex>
#include <vector>

#include "ref_planar.h"

namespace ref {

enum class TmRule { Laurent, Inverse };

// One layer: background eps_bg with a centred ridge of eps_ridge over the
// fraction `fill` of the period (fill = 0: uniform).
struct GratingLayer {
  double d_um = 0;
  cplx n_bg = 1.0, n_ridge = 1.0;
  double fill = 0;
};

struct GratingCase {
  cplx n_top = 1.0, n_bot = 1.0;
  std::vector<GratingLayer> layers;  // from the top down
  double period_um = 1, lambda_um = 0.6328, theta_deg = 0;
  Pol pol = Pol::TE;
  int M = 10;  // orders -M..M
  TmRule rule = TmRule::Laurent;
  bool from_bottom = false;
  bool qxr_half_spaces = false;  // as in PlanarCase
};

struct GratingResult {
  int M = 0;
  std::vector<double> R, T;  // index m + M
  double A = 0;              // absorbed, all orders together
  double r(int m) const { return R[m + M]; }
  double t(int m) const { return T[m + M]; }
};

GratingResult gratingRTA(const GratingCase& c);

}  // namespace ref
