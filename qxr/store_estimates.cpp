// Estimated fill fractions of the compressed stores of the layer solver
// and the store capacities derived from them.
//
// Per layer L = 1..NL: TUNE4 (W mode store), TUNE3 (V mode store), TUNE2
// (sweep store) and the auxiliary TUNE1.  A mixed layer (LAYER_KIND = 1)
// fills its matrices; a homogeneous one a fraction a of them.  The
// optional tuning pass (OPT_TUNE = 1 and HM > 4) reshapes TUNE1 over runs
// of homogeneous layers.  With F = 4 NH^2 NL entries, a three-dimensional
// run sizes the stores by the mean fractions, a two-dimensional run by F.
// The capacities are first sizes: the stores grow when a run needs more.
//
// The constants are single-precision values used in double precision.
#include <algorithm>
#include <cmath>

#include "phases.h"

namespace qxr {

namespace {
constexpr double F32(float v) { return static_cast<double>(v); }
}  // namespace

void STORE_ESTIMATES(QxrState& s) {
  const int NL = s.st.NL;
  auto& T1 = s.stores.TUNE1;
  auto& T2 = s.stores.TUNE2;
  auto& T3 = s.stores.TUNE3;
  auto& T4 = s.stores.TUNE4;

  // 1. Fill fraction of a mixed layer by the incidence direction.
  s.stores.MIX_FILL = 0.32f;
  if (s.inc.THETA != 0) s.stores.MIX_FILL = 0.62f;
  if (std::sin(s.inc.PHI) * std::cos(s.inc.PHI) != 0) s.stores.MIX_FILL = 0.99f;
  const double mix = F32(s.stores.MIX_FILL);

  // 2-3. First estimates.
  for (int L = 1; L <= NL; ++L) {
    if (s.layers.LAYER_KIND(L) != 0) {
      T4(L) = T3(L) = T2(L) = 1.0;
    } else {
      const double a = (static_cast<long long>(s.harm.MX) * s.harm.MY >= 1 && s.hdr.TRC > 1)
                           ? F32(0.2f)
                           : F32(0.1f);
      T4(L) = T3(L) = a;
      T2(L) = F32(0.01f);
    }
    T1(L) = T4(L) == 1.0 ? mix : 1.0;
  }

  // 4-5. Tuning pass.
  if (s.hdr.OPT_TUNE == 1 && s.hdr.HM > 4) {
    if (NL >= 3)
      for (int L = 1; L <= NL - 2; ++L)
        if (T1(L) == 1.0 && T1(L + 1) == 1.0 && T1(L + 2) == 1.0) T1(L) = mix;
    if (NL >= 4) {
      for (int i = 0; i <= NL - 4; ++i) {
        if (!(T1(i + 1) == 1.0 && T1(i + 2) == mix && T1(i + 3) == mix)) continue;
        int v = 0;
        for (int l = i + 4; l <= NL; ++l)
          if (T1(l) == 1.0) {
            v = l;
            break;
          }
        if (v == 0) continue;  // no end layer: this run of layers is left alone
        const double D = s.slices.ZCUM(v) - s.slices.ZCUM(i + 2);
        const double sh = static_cast<float>(
            ((s.inc.LAMBDA / qx::qxr_const::UM) / F32(0.635f)) * F32(0.4f) - F32(0.15f));
        const double h = D / qx::qxr_const::UM - sh;
        const double c =
            static_cast<float>(h * (F32(0.32f) / std::sqrt(h * h + 0.0030999979935586452)));
        T1(v) = T1(v) - c;
        const double a = F32(0.68f) / (D * D);
        for (int k = i + 3; k <= v - 1; ++k) {
          const double z = s.slices.ZCUM(k) - s.slices.ZCUM(i + 2);
          T1(k) = (F32(0.32f) - c) + a * (z * z);
        }
      }
    }
  }

  // 6. Final values.
  for (int L = 1; L <= NL; ++L) {
    const double x = T4(L) / 1.5 + T1(L);
    T2(L) = std::min(1.0, std::max(T2(L), x));
    T1(L) = std::min(1.0, T1(L));
  }

  // 7-8. Capacities.
  const std::int64_t F = 4LL * s.harm.NH * s.harm.NH * NL;
  if (static_cast<long long>(s.harm.MX) * s.harm.MY != 0) {
    double m4 = 0, m3 = 0, m2 = 0;
    for (int L = 1; L <= NL; ++L) {
      m4 += T4(L);
      m3 += T3(L);
      m2 += T2(L);
    }
    m4 /= NL;
    m3 /= NL;
    m2 /= NL;
    s.stores.CW_CAP = static_cast<std::int64_t>(static_cast<double>(F) * m4);
    s.stores.CV_CAP = static_cast<std::int64_t>(static_cast<double>(F) * m3);
    s.stores.CS_CAP = static_cast<std::int64_t>(static_cast<double>(F) * m2) + F;
  } else {
    s.stores.CW_CAP = s.stores.CV_CAP = F;
    s.stores.CS_CAP = 2 * F;
  }
}

}  // namespace qxr
