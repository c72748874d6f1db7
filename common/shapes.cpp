// Inside tests of the parametric shapes; see shapes.h for the frame.
//
// Stripe and ring sets can be large (an element with periods of 1 m and
// micrometre sizes has about 10^6 rings), so the index that can hold a point
// is found from the point instead of walking every stripe or ring.  Each
// condition of a stripe or ring test is monotone in the index, so the set of
// indices that hold a point is one or two runs of consecutive indices.  The
// first index of each run lies at the start of the index range or next to
// one of the indices where a condition changes; the test is evaluated,
// unchanged, at those places with a margin of a few indices, which finds a
// hit whenever the full walk would and keeps every loop bounded.
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

constexpr double UM = 1e-6;
constexpr double INDEX_LIMIT = 1152921504606846976.0;  // 2^60

// Offset and distance of p from the nearest lattice line of period P: the
// line at 0 when p < P/2, the one at P when P - p < P/2, none at P/2.
inline bool nearest(double p, double P, double& signed_off, double& dist) {
  if (p < P / 2) {
    signed_off = p;
    dist = p;
    return true;
  }
  if (P - p < P / 2) {
    signed_off = p - P;
    dist = P - p;
    return true;
  }
  return false;
}

// Indices to try around an estimated change point z: enough to cover the
// rounding of the estimate and the spacing of single-precision indices.
inline long long margin(double z) {
  return 3 + static_cast<long long>(std::min(std::fabs(z) * 0x1p-22, 4096.0));
}

// Calls hit(m) for m = lo..lo+2 and around each finite root, inside lo..hi;
// true at the first hit.
template <class Hit>
bool searchIndices(Hit hit, long long lo, long long hi, const double* roots, int nroots) {
  if (lo > hi) return false;
  for (long long m = lo; m <= std::min(hi, lo + 2); ++m)
    if (hit(m)) return true;
  for (int r = 0; r < nroots; ++r) {
    const double z = roots[r];
    if (!std::isfinite(z)) continue;
    const long long M = margin(z);
    if (z < static_cast<double>(lo) - static_cast<double>(M) ||
        z > static_cast<double>(hi) + static_cast<double>(M))
      continue;
    const long long zc = static_cast<long long>(std::floor(z));
    const long long a = std::max(lo, zc - M), b = std::min(hi, zc + M);
    for (long long m = a; m <= b; ++m)
      if (hit(m)) return true;
  }
  return false;
}

// Truncation toward zero of a count that may be huge or undefined.
inline long long truncCount(double v, long long if_nan) {
  if (std::isnan(v)) return if_nan;
  v = std::trunc(v);
  if (v > INDEX_LIMIT) v = INDEX_LIMIT;
  if (v < -INDEX_LIMIT) v = -INDEX_LIMIT;
  return static_cast<long long>(v);
}

struct PolygonRing {
  int n, c, K;
};

// Shapes 12..17: sector count K, bounds (2k + c)pi/n .. (2k + c + 2)pi/n.
const PolygonRing POLYGONS[6] = {{12, 0, 3},  {12, -1, 4}, {18, 0, 5},
                                 {18, -1, 5}, {6, -1, 2},  {6, 0, 2}};

}  // namespace

ParametricShape::ParametricShape(int shape, const ShapeRecord& r, double PI, double DEG)
    : shape_(shape),
      c_(std::cos(r.ang)),
      s_(std::sin(r.ang)),
      PX_(r.PX),
      PY_(r.PY),
      A_(r.A),
      B_(r.B),
      XC_(r.XC),
      YC_(r.YC),
      P1_(r.P1),
      P2_(r.P2) {
  if (shape_ < 1 || shape_ > 17) return;
  paints_ = true;
  if (shape_ == 2) {
    expo_ = static_cast<double>(static_cast<float>(2 + P1_));
  } else if (shape_ == 10) {
    // The second size read back as a number of degrees.
    const float beta = static_cast<float>(B_ / UM * DEG);
    cb_ = std::cos(beta);
    sb_ = std::sin(beta);
    K10_ = truncCount((PX_ * static_cast<double>(cb_) + PY_ * static_cast<double>(sb_)) / A_, -1);
    // With A = 0 every stripe bound is 0 and no point lies strictly between.
    paints_ = K10_ >= 0 && A_ != 0;
  } else if (shape_ >= 11) {
    const long long N = truncCount(std::sqrt(2 * (PX_ * PX_ + PY_ * PY_) / (A_ * A_ + B_ * B_)), 0);
    rings_ = N > 0 ? (N + 1) / 2 : 0;
    paints_ = rings_ > 0;
    // Elliptic rings with a zero size have infinite or undefined quotients
    // in their outer test, which is then false.
    if (shape_ == 11 && (A_ == 0 || B_ == 0)) paints_ = false;
    if (shape_ >= 12) {
      const PolygonRing& pr = POLYGONS[shape_ - 12];
      const double step = PI / pr.n;
      for (int k = 0; k < pr.K; ++k) {
        Sector sc;
        const float t1 =
            static_cast<float>(static_cast<double>(static_cast<float>(2 * k + pr.c)) * step);
        const float t2 =
            static_cast<float>(static_cast<double>(static_cast<float>(2 * k + pr.c + 2)) * step);
        const double phi = static_cast<double>(static_cast<float>(2 * k + pr.c + 1)) * step;
        sc.c1 = std::cos(t1);
        sc.s1 = std::sin(t1);
        sc.c2 = std::cos(t2);
        sc.s2 = std::sin(t2);
        sc.cphi = std::cos(phi);
        sc.sphi = std::sin(phi);
        sectors_.push_back(sc);
      }
    }
  }
}

void ParametricShape::reduce(double x, double y, double& p, double& q) const {
  const double u = x * c_ + y * s_;
  const double v = -x * s_ + y * c_;
  p = std::fmod(u - XC_, PX_);
  if (p < 0) p += PX_;
  q = std::fmod(v - YC_, PY_);
  if (q < 0) q += PY_;
}

bool ParametricShape::inside(double x, double y) const {
  if (!paints_) return false;
  double p, q;
  reduce(x, y, p, q);
  if (shape_ <= 9) return inside1to9(p, q);
  double sp, s, tp, t;
  if (!nearest(p, PX_, sp, s) || !nearest(q, PY_, tp, t)) return false;
  if (shape_ == 10) return stripes(sp, tp);
  if (shape_ == 11) return ring11(s, t);
  return ringPolygon(s, t);
}

bool ParametricShape::inside1to9(double p, double q) const {
  const double pc[2] = {p, p - PX_};
  const double qc[2] = {q, q - PY_};
  switch (shape_) {
    case 1: return (p < A_ / 2 || p > PX_ - A_ / 2) && (q < B_ / 2 || q > PY_ - B_ / 2);
    case 2:
      for (double pp : pc)
        for (double qq : qc)
          if (std::pow(std::fabs(2 * pp / A_), expo_) + std::pow(std::fabs(2 * qq / B_), expo_) < 1)
            return true;
      return false;
    case 3:
      if (!(p < PX_ / 4 || p > 0.75 * PX_)) return false;
      for (double pp : pc)
        for (double qq : qc)
          if (std::fabs(pp / A_) + std::fabs(2 * qq / B_) < 1) return true;
      return false;
    case 4:
      if (!(q < PY_ / 4 || q > 0.75 * PY_)) return false;
      for (double pp : pc)
        for (double qq : qc)
          if (std::fabs(2 * pp / A_) + std::fabs(qq / B_) < 1) return true;
      return false;
    case 5:
      for (double pp : pc)
        for (double qq : qc)
          if (std::fabs(2 * pp / A_) + std::fabs(2 * qq / B_) < 1) return true;
      return false;
    case 6: return std::fabs(p / A_) + std::fabs(q / B_) < 1;
    case 7: return std::fabs((p - PX_) / A_) + std::fabs(q / B_) < 1;
    case 8: return std::fabs((p - PX_) / A_) + std::fabs((q - PY_) / B_) < 1;
    case 9: return std::fabs(p / A_) + std::fabs((q - PY_) / B_) < 1;
    default: return false;
  }
}

// Stripe k holds the point when (g - P1/2)A < D < (g + P1/2)A with
// g = float(k) + P2 and D the distance from the line through the lattice
// point in direction (cos b, sin b).
bool ParametricShape::stripes(double sp, double tp) const {
  const double D = tp * static_cast<double>(cb_) - sp * static_cast<double>(sb_);
  auto hit = [&](long long k) {
    const double g = static_cast<double>(static_cast<float>(k)) + P2_;
    return (g - P1_ / 2) * A_ < D && D < (g + P1_ / 2) * A_;
  };
  const double roots[2] = {D / A_ - P1_ / 2 - P2_, D / A_ + P1_ / 2 - P2_};
  return searchIndices(hit, -K10_, K10_, roots, 2);
}

double ParametricShape::ringInner(long long m) const {
  const float mh = static_cast<float>(m) + 0.5f;
  return static_cast<double>(mh) + (P2_ - P1_ / 2);
}

bool ParametricShape::ring11Hit(long long m, double s, double t) const {
  const double rin = ringInner(m);
  if (rin <= 0) return false;
  const double rout = rin + P1_;
  double a = s / (rin * A_), b = t / (rin * B_);
  if (!(a * a + b * b > 1)) return false;
  a = s / (rout * A_);
  b = t / (rout * B_);
  return a * a + b * b < 1;
}

bool ParametricShape::ringPolyHit(long long m, double w) const {
  const double rin = ringInner(m);
  if (rin <= 0) return false;
  const double rout = rin + P1_;
  return w / rin > 1 && w / rout < 1;
}

bool ParametricShape::ring11(double s, double t) const {
  const double sa = s / A_, tb = t / B_;
  const double rho = std::sqrt(sa * sa + tb * tb);
  const double c0 = 0.5 + (P2_ - P1_ / 2);
  // Inner radius 0, inner radius rho, outer radius rho, -rho and 0.
  const double roots[5] = {-c0, rho - c0, rho - c0 - P1_, -rho - c0 - P1_, -c0 - P1_};
  return searchIndices([&](long long m) { return ring11Hit(m, s, t); }, 0, rings_ - 1, roots, 5);
}

bool ParametricShape::ringPolygon(double s, double t) const {
  const double c0 = 0.5 + (P2_ - P1_ / 2);
  for (const Sector& sc : sectors_) {
    if (!(t * static_cast<double>(sc.c1) > s * static_cast<double>(sc.s1) &&
          s * static_cast<double>(sc.s2) > t * static_cast<double>(sc.c2)))
      continue;
    const double w = s * sc.cphi / A_ + t * sc.sphi / B_;
    const double roots[4] = {-c0, w - c0, w - c0 - P1_, -c0 - P1_};
    if (searchIndices([&](long long m) { return ringPolyHit(m, w); }, 0, rings_ - 1, roots, 4))
      return true;
  }
  return false;
}

}  // namespace qx
