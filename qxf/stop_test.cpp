// Stability value and stop test of step J, from the region-energy series
// EREG_T (entry J complete).
//
//   EREG_MAX := max(EREG_MAX, EREG_T(J)).
//   Continuous wave (WAVE_KIND = 0): STAB_T(J) = 1 before step 2 NPER - 1;
//     then, over the window W0..J, W0 = max(J - 2 NPER, 0) + 1,
//       B = sum EREG_T(t) / NPER,  A = sum EREG_T(t - L) / NPER
//     (each term divided before it is added; a step t - L before step 1
//     counts as 0), STAB_MAX := max(STAB_MAX, |B - A|) and STAB_T(J) = 0
//     when |A + B| < 1e-30 or STAB_MAX = 0, else (B - A) / STAB_MAX.  With
//     RUN_MODE = 1 a sign change against STAB_T(J-1) counts in CYC_CNT and
//     the run stops once CYC_CNT >= CYC_LIM.
//   The lag L: p = 0.1 J in single precision; L = trunc(p) when
//     (J - 2 NPER + 1) - p > 0 in single precision, else L = 2 NPER.
//   Pulse: STAB_T(J) = 1 before step NPER; then the mean of
//     EREG_T(t) / EREG_MAX over the last NPER steps (0 while the region
//     has held no energy); with RUN_MODE = 1 the run stops when
//     |STAB_T(J)| < 10^STOP_EXP, the power formed in single precision
//     (its exponent capped at -37..38).
// NPER enters the divisions as its single-precision value.
#include <algorithm>
#include <cmath>

#include "map_file.h"
#include "monitors.h"

namespace qxf {

int stabilityLag(int J, int NPER) {
  const float p = 0.1f * static_cast<float>(J);
  const float lead = static_cast<float>(J - 2 * NPER + 1) - p;
  if (lead > 0.0f) return static_cast<int>(p);
  return 2 * NPER;
}

namespace {

// 10^e in single precision, widened: the exponent clamped to -37..38 (the
// range of finite normal single-precision powers of ten), then 10 (0.1 for
// a negative exponent) raised to |e| by repeated squaring in single
// precision.
double singleTenPower(int e) {
  e = qx::clampLevelExponent(e);
  float x = e < 0 ? 1.0f / 10.0f : 10.0f, r = 1.0f;
  for (unsigned u = static_cast<unsigned>(e < 0 ? -e : e); u != 0; u >>= 1) {
    if (u & 1u) r *= x;
    if (u > 1) x *= x;
  }
  return static_cast<double>(r);
}

double quotient(double a, double b) {
  const double q = a / b;
  return std::isnan(q) ? 0.0 : q;
}

}  // namespace

bool STAB_TEST(const StopInputs& in, int J, const qx::FArray<double, 1>& EREG_T, double& EREG_MAX,
               double& STAB_MAX, int& CYC_CNT, qx::FArray<double, 1>& STAB_T) {
  EREG_MAX = std::max(EREG_MAX, EREG_T(J));
  const double nper = static_cast<double>(static_cast<float>(in.NPER));
  if (in.WAVE_KIND == 0) {
    if (J < 2 * in.NPER - 1) {
      STAB_T(J) = 1;
      return false;
    }
    const int W0 = std::max(J - 2 * in.NPER, 0) + 1;
    const int L = stabilityLag(J, in.NPER);
    double B = 0, A = 0;
    for (int t = W0; t <= J; ++t) {
      B += EREG_T(t) / nper;
      A += (t - L >= 1 ? EREG_T(t - L) : 0.0) / nper;
    }
    STAB_MAX = std::max(STAB_MAX, std::fabs(B - A));
    STAB_T(J) = std::fabs(A + B) < 1e-30 ? 0.0 : quotient(B - A, STAB_MAX);
    if (in.RUN_MODE != 1) return false;
    if (STAB_T(J) * STAB_T(J - 1) < 0) ++CYC_CNT;
    return CYC_CNT >= in.CYC_LIM;
  }
  if (J < in.NPER) {
    STAB_T(J) = 1;
    return false;
  }
  double s = 0;
  for (int t = J - in.NPER + 1; t <= J; ++t) s += quotient(EREG_T(t), EREG_MAX) / nper;
  STAB_T(J) = s;
  return in.RUN_MODE == 1 && std::fabs(s) < singleTenPower(in.STOP_EXP);
}

}  // namespace qxf
