// Kernels of the incident beam on explicit arrays (NX, NY), first index
// fastest.  Cell (i, j) lies at x = (i - IC) DX, y = (j - JC) DY, the index
// difference taken as a 32-bit real first.
#pragma once

#include "farray.h"
#include "lateral_grid.h"

namespace qxb {

// Amplitude profile with a cosine fall-off to the beam edge:
//   A(u, v) = cos(PI EX u / WX) cos(PI EY v / WY)   inside the outline,
//   EX = (2/PI) arccos(sqrt(edge_x)), so that A^2 = edge_x at u = WX/2;
// outline: the ellipse inscribed in the WX x WY rectangle when `ellipse`,
// else the rectangle; boundary values inside.  A factor whose coordinate
// is 0 is 1 (the single cell of an absent axis).
struct BeamShape {
  double WX = 0, WY = 0;  // full widths, m
  double EX = 0;          // edge exponents
  float EY = 0;
  bool ellipse = false;
};
double beamAmplitude(const BeamShape& b, double u, double v);

struct GridPoints {
  long NX = 1, NY = 1, IC = 1, JC = 1;
  double DX = 1, DY = 1;
};
inline GridPoints pointsOf(const qx::LateralGrid& g) {
  GridPoints p;
  p.NX = g.NX;
  p.NY = g.NY;
  p.IC = g.IC;
  p.JC = g.JC;
  p.DX = g.DX;
  p.DY = g.DY;
  return p;
}

// RE := A(x - X0, y - Y0) / sqrt(P), IM := 0, P the power of the profile
// placed at the grid centre (sum of A(x, y)^2, at least 1).  Returns P.
double fillBeamProfile(const BeamShape& b, const GridPoints& g, double X0, double Y0,
                       qx::FArray<double, 2>& RE, qx::FArray<double, 2>& IM);

// Spherical phase of the distance z on an angular grid whose coordinates
// are Z0 times the direction sines: every cell times exp(i s k0 L),
// r^2 = x^2 + y^2, q = r^2 / Z0^2, L = sqrt(r^2 / (1 - q) + z^2) for q < 1,
// else sqrt(r^2 + z^2); s = -1 for z < 0, else +1.
void sphericalPhase(const GridPoints& g, double Z0, double z, double k0, qx::FArray<double, 2>& RE,
                    qx::FArray<double, 2>& IM);

// Tilt: every cell times exp(i kt (x cos phi + y sin phi)).
void tiltPhase(const GridPoints& g, double kt, double phi, qx::FArray<double, 2>& RE,
               qx::FArray<double, 2>& IM);

// Cut to the cone of the top medium: a spectral sample (a, b) with
// n_top^2 - b^2 - a^2 < 0 cannot propagate and is set to 0 (samples on the
// cone remain).  Returns the power of the samples that remain, in a fixed
// order.
double cutToCone(const GridPoints& g, double n_top, qx::FArray<double, 2>& RE,
                 qx::FArray<double, 2>& IM);

// RE, IM times f in every cell.
void scalePair(double f, qx::FArray<double, 2>& RE, qx::FArray<double, 2>& IM);

}  // namespace qxb
