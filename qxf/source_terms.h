// Shared pieces of the source terms on E and on H: the window profile of
// the source plane and the incident field at a staggered position.
//
// Profile of a source plane: P = F1(u) F2(v) (F1 alone in the x-z model,
// F2 alone in the y-z model) with the lateral offsets u, v of the node
// from the source centre (KDR 0: u = (i-ISRC) DX, v = (j-JSRC) DY; 1:
// u = (k-KSRC) DZ, v = (j-JSRC) DY; 2: u = (i-ISRC) DX, v = (k-KSRC) DZ),
// a node driven only inside the window (u/SRC_WX)^2 <= 1/4 and
// (v/SRC_WY)^2 <= 1/4:
//   F1 = cos(PI a1 u/SRC_WX), sin(PI 2a1 u/SRC_WX), cos(PI 3a1 u/SRC_WX)
//        for SRC_PROF = 0, 1, 2, else 0; F2 likewise with a2, v, SRC_WY and
//        SRC_OPT, else 1 (0 in the y-z model);
// a1, a2 = acos(sqrt(SRC_A1, SRC_A2)) 2/PI, moved to (1 + a)/2 or
// (2 + a)/3 for SRC_PROF = 1 or 2, so that |F| at the window edge is the
// square root of the input (a2 kept in single precision).
#pragma once

#include <cmath>
#include <complex>

#include "constants.h"
#include "stepping.h"

namespace qxf {

// The fields as the source terms see them: EX(i, j, k) .. HZ(i, j, k) are
// elements that complex terms are added to, a real element taking the
// real part (field_kind.h).
template <class T>
struct SourceFields {
  FieldArrays<T>& a;
  decltype(auto) EX(int i, int j, int k) const { return slot(a.EX(i, j, k)); }
  decltype(auto) EY(int i, int j, int k) const { return slot(a.EY(i, j, k)); }
  decltype(auto) EZ(int i, int j, int k) const { return slot(a.EZ(i, j, k)); }
  decltype(auto) HX(int i, int j, int k) const { return slot(a.HX(i, j, k)); }
  decltype(auto) HY(int i, int j, int k) const { return slot(a.HY(i, j, k)); }
  decltype(auto) HZ(int i, int j, int k) const { return slot(a.HZ(i, j, k)); }
};

struct PlaneProfile {
  Model model;
  int KDR, ISRC, JSRC, KSRC, PROF, OPT;
  double DX, DY, DZ, WX, WY;
  double a1;
  float a2;

  PlaneProfile(Model m, const SourceInputs& si) : model(m) {
    using qx::qxf_const::PI;
    KDR = si.KDR;
    ISRC = si.ISRC;
    JSRC = si.JSRC;
    KSRC = si.KSRC;
    PROF = si.SRC_PROF;
    OPT = si.SRC_OPT;
    DX = si.DX;
    DY = si.DY;
    DZ = si.DZ;
    WX = si.SRC_WX;
    WY = si.SRC_WY;
    a1 = std::acos(std::sqrt(si.SRC_A1)) * (2 / PI);
    a2 = static_cast<float>(std::acos(std::sqrt(si.SRC_A2)) * (2 / PI));
    if (PROF == 1) {
      a1 = (1 + a1) / 2;
      a2 = (1.0f + a2) / 2.0f;
    } else if (PROF == 2) {
      a1 = (2 + a1) / 3;
      a2 = (2.0f + a2) / 3.0f;
    }
  }
  static double off(int n, int c, double d) {
    return static_cast<double>(static_cast<float>(n - c)) * d;
  }
  // Profile at node (i, j, k); false when the node lies outside the window.
  bool at(int i, int j, int k, double& P) const {
    using qx::qxf_const::PI;
    double u, v;
    if (KDR == 0) {
      u = off(i, ISRC, DX);
      v = off(j, JSRC, DY);
    } else if (KDR == 1) {
      u = off(k, KSRC, DZ);
      v = off(j, JSRC, DY);
    } else {
      u = off(i, ISRC, DX);
      v = off(k, KSRC, DZ);
    }
    const bool useU = model != Model::YZ, useV = model != Model::XZ;
    if (useU && !((u / WX) * (u / WX) <= 0.25)) return false;
    if (useV && !((v / WY) * (v / WY) <= 0.25)) return false;
    double F1 = 0, F2 = model == Model::YZ ? 0.0 : 1.0;
    if (PROF == 0)
      F1 = std::cos(PI * a1 * u / WX);
    else if (PROF == 1)
      F1 = std::sin(PI * (2 * a1) * u / WX);
    else if (PROF == 2)
      F1 = std::cos(PI * (3 * a1) * u / WX);
    if (OPT == 0)
      F2 = std::cos(PI * static_cast<double>(a2) * v / WY);
    else if (OPT == 1)
      F2 = std::sin(PI * static_cast<double>(2.0f * a2) * v / WY);
    else if (OPT == 2)
      F2 = std::cos(PI * static_cast<double>(3.0f * a2) * v / WY);
    P = model == Model::XZ ? F1 : model == Model::YZ ? F2 : F1 * F2;
    return true;
  }
};

// Incident value of component c (0..2 E, 3..5 H) at its position in cell
// (I, J, K).
inline cplx incidentAt(const IncidentWave& w, int c, int I, int J, int K, double TNOW) {
  double x, y, z;
  w.position(c, I, J, K, x, y, z);
  return w.at(c, x, y, z, TNOW);
}
// The same with the position reflected through the z node plane K.
inline cplx incidentMirrorZ(const IncidentWave& w, int c, int I, int J, int K, double TNOW) {
  double x, y, z;
  w.position(c, I, J, K, x, y, z);
  return w.at(c, x, y, 2 * w.zk(K) - z, TNOW);
}

// Index range along an axis, the single index 1 along an absent axis.
struct Span {
  int lo, hi;
};
inline Span span(bool present, int lo, int hi) { return present ? Span{lo, hi} : Span{1, 1}; }

}  // namespace qxf
