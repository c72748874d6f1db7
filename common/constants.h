// Program constants of the three programs.
//
// qxr and qxb compute with the double-precision values of pi and pi/180.
// qxf keeps the single-precision values of its constants widened to double
// (pi, C0, EPS0, the 4e-7 of MU0, ln 2 and the two Abbe constants), and
// its results follow from those values, so each program has its own set.
#pragma once

namespace qx {

namespace qxr_const {
constexpr double UM = 1e-6;                    // metres per micrometre
constexpr double PI = 3.141592653589793;
constexpr double DEG = 0.017453292519943295;   // PI / 180
constexpr double Z0 = 376.7303161621094;       // vacuum impedance, ohm
constexpr double C0 = 299792458.0;             // light speed, m/s
}  // namespace qxr_const

namespace qxf_const {
constexpr double UM = 1e-6;
constexpr double PI = 3.1415927410125732;      // single-precision pi, widened
constexpr double DEG = 0.017453293005625408;   // PI / 180 in double precision
constexpr double C0 = 299792448.0;             // single-precision value, widened
constexpr double EPS0 = 8.854188215945413e-12; // single-precision value, widened
constexpr double MU0 = 1.2566371110902128e-6;  // widened 4e-7 times PI
constexpr double Z0 = 376.73430918211;
constexpr double LN2 = 0.6931471824645996;     // single-precision ln 2, widened
constexpr int PML_ORDER = 5;
}  // namespace qxf_const

namespace qxb_const {
constexpr double UM = 1e-6;
constexpr double UM_INV = 1e6;
constexpr double PI = 3.141592653589793;
constexpr double DEG = 0.017453292519943295;
constexpr double BEAM_REF_Z = 0.01;            // metres: reference distance of the beam
}  // namespace qxb_const

}  // namespace qx
