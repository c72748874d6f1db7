// Program constants of the three programs.
//
// qxr and qxb compute with the double-precision values of pi and pi/180.
// qxf keeps the single-precision values of its constants widened to double
// (pi, C0, EPS0, the 4e-7 of MU0 and ln 2), and its results follow from
// those values, so each program has its own set.  A number that two
// programs share is written once, in shared_const, and named by both.
// These are the only definitions of these numbers: code of a program takes
// them from its namespace here, never as literals or run-time copies.
#pragma once

#include <complex>

namespace qx {

namespace shared_const {
constexpr double UM = 1e-6;                   // metres per micrometre
constexpr double PI = 3.141592653589793;      // pi in double precision
constexpr double DEG = 0.017453292519943295;  // PI / 180
constexpr std::complex<double> CI{0.0, 1.0};
constexpr std::complex<double> CONE{1.0, 0.0};
constexpr std::complex<double> CZERO{0.0, 0.0};
}  // namespace shared_const

namespace qxr_const {
constexpr double UM = shared_const::UM;
constexpr double PI = shared_const::PI;
constexpr double DEG = shared_const::DEG;
constexpr double Z0 = 376.7303161621094;  // vacuum impedance, ohm
constexpr double C0 = 299792458.0;        // light speed, m/s
constexpr std::complex<double> CI = shared_const::CI;
constexpr std::complex<double> CONE = shared_const::CONE;
constexpr std::complex<double> CZERO = shared_const::CZERO;
}  // namespace qxr_const

namespace qxf_const {
constexpr double UM = shared_const::UM;
constexpr double PI = 3.1415927410125732;       // single-precision pi, widened
constexpr double DEG = 0.017453293005625408;    // PI / 180 in double precision
constexpr double C0 = 299792448.0;              // single-precision value, widened
constexpr double EPS0 = 8.854188215945413e-12;  // single-precision value, widened
constexpr double MU0 = 1.2566371110902128e-6;   // widened 4e-7 times PI
constexpr double Z0 = 376.73430918211;
constexpr double LN2 = 0.6931471824645996;  // single-precision ln 2, widened
constexpr int PML_ORDER = 5;
constexpr std::complex<double> CI = shared_const::CI;
}  // namespace qxf_const

namespace qxb_const {
constexpr double UM = shared_const::UM;
constexpr double UM_INV = 1e6;
constexpr double PI = shared_const::PI;
constexpr double DEG = shared_const::DEG;
constexpr double BEAM_REF_Z = 0.01;  // metres: reference distance of the beam
constexpr std::complex<double> CI = shared_const::CI;
}  // namespace qxb_const

}  // namespace qx
