// Inside tests of the 17 parametric shapes (elements of kind 0).
//
// A shape is repeated on the lattice of its periods PX, PY in a frame
// rotated by the record's angle about the structure origin.  For a point
// (x, y) (metres, structure coordinates):
//   u = x cos(ang) + y sin(ang),  v = -x sin(ang) + y cos(ang);
//   p = (u - XC) mod PX, q = (v - YC) mod PY   (remainder with the sign of
//   the dividend, plus the period when negative), so 0 <= p < PX normally.
// Shapes 1..9 are tested at the four lattice corners (p or p - PX, q or
// q - PY); shapes 10..17 use the offsets from the nearest lattice point and
// are empty at p = PX/2 or q = PY/2 exactly.  Every comparison is strict: a
// point on a boundary is outside.
//
//   1 rectangle A x B             2 superellipse, exponent float(2 + P1)
//   3 rhombus A, B/2 cut at PX/4  4 rhombus A/2, B cut at PY/4
//   5 rhombus A/2, B/2            6..9 right triangles in the four quadrants
//   10 stripes at angle B (B in micrometres read as degrees), pitch A,
//      width P1*A, offset P2*A
//   11 elliptic rings, 12..17 rings between regular polygons (12-, 18-,
//      6-gons), ring m spanning radii (m + 1/2) + P2 -+ P1/2 in units of A, B
//
// The single-precision steps of the original arithmetic are kept: the
// shape-2 exponent, the stripe angle and its sine and cosine, the stripe and
// ring indices, the sector bounds of shapes 12..17 and their sines and
// cosines.
#pragma once

#include <vector>

#include "constants.h"

namespace qx {

// The values of one element or mask record (lengths in metres, angle in
// radians); a mask record has P2 = 0.
struct ShapeRecord {
  int kind = 0, sub = 0;
  double ang = 0, PX = 1, PY = 1, A = 0, B = 0, XC = 0, YC = 0, P1 = 0, P2 = 0;
};

class ParametricShape {
 public:
  // shape: the shape number |sub|; a number outside 1..17 tests false
  // everywhere.  PI and DEG are the program's angle constants (the
  // rasteriser passes those of its options; the defaults are qxr's).
  ParametricShape(int shape, const ShapeRecord& r, double PI = qxr_const::PI,
                  double DEG = qxr_const::DEG);

  // False when the test is false at every point (shape number outside the
  // table, no stripes, no rings); callers may then skip the cell loop.
  bool paints() const { return paints_; }

  // Whether the point (x, y) lies inside the shape.
  bool inside(double x, double y) const;

  // Reduced lattice coordinates (p, q) of a point (exposed for tests).
  void reduce(double x, double y, double& p, double& q) const;

 private:
  struct Sector {
    float c1, s1, c2, s2;  // cos and sin of the sector bounds (single)
    double cphi, sphi;     // cos and sin of the edge normal (double)
  };
  bool inside1to9(double p, double q) const;
  bool stripes(double sp, double tp) const;
  bool ring11(double s, double t) const;
  bool ringPolygon(double s, double t) const;
  double ringInner(long long m) const;
  bool ring11Hit(long long m, double s, double t) const;
  bool ringPolyHit(long long m, double w) const;

  int shape_;
  bool paints_ = false;
  double c_, s_;
  double PX_, PY_, A_, B_, XC_, YC_, P1_, P2_;
  double expo_ = 2;        // shape 2 exponent (a single-precision value)
  float cb_ = 1, sb_ = 0;  // shape 10 stripe direction
  long long K10_ = -1;     // shape 10: stripes -K..K
  long long rings_ = 0;    // shapes 11..17: rings 0..rings_-1
  std::vector<Sector> sectors_;
};

}  // namespace qx
