// Materials of the time-domain model.
//
// Every material line m = 1..NMAT gets n and k at the centre wavelength
// (micrometres): a name other than blanks goes to the material models with
// the magnitude of its signed model code (negative codes, "-SiO2" and the
// dashed metals, mark a dispersion model for the time loop); a blank name
// keeps the line's values, n changed by the Abbe step (weight in single
// precision) when the Abbe number is positive.  Material 0 is vacuum.
//
// Later in the set-up, with the centre frequency known, each material gets
//   EPS_M = n^2 - k^2,  SIG_M = ((4 PI EPS0) FREQ0) n k  (S/m),
//   MU_M = 1, SIGM_M = 0,
// and the materials the structure uses (layer backgrounds, materials of
// listed elements) a kind: -1 with a dispersion model, 2 lossy (k != 0),
// 1 otherwise; unused materials keep kind 0.  MAT_KIND(0) is non-zero when
// some used material is lossy or dispersive.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "constants.h"
#include "input_error.h"
#include "materials.h"
#include "phases.h"
#include "profile.h"

namespace qxf {

namespace {

std::string num(double v) {
  char b[48];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

}  // namespace

void materialIndices(int NMAT, const qx::FArray<int, 1>& MAT_CODE,
                     const qx::FArray<std::string, 1>& MAT_NAME,
                     const qx::FArray<double, 1>& MAT_ABBE, double lambda_um,
                     const qx::MaterialOptions& opt, qx::FArray<double, 1>& MAT_N,
                     qx::FArray<double, 1>& MAT_K) {
  MAT_N(0) = 1;
  MAT_K(0) = 0;
  for (int m = 1; m <= NMAT; ++m) {
    if (MAT_CODE(m) != 0)
      qx::MAT_NK(std::abs(MAT_CODE(m)), MAT_NAME(m), lambda_um, MAT_N(m), MAT_K(m), MAT_ABBE(m),
                 opt);
    else if (MAT_ABBE(m) > 0)
      qx::ABBE_STEP(MAT_N(m), MAT_ABBE(m), lambda_um, opt.abbe_weight_single);
  }
}

void materialProperties(int NMAT, const qx::FArray<double, 1>& MAT_N,
                        const qx::FArray<double, 1>& MAT_K, double FREQ0,
                        qx::FArray<double, 1>& EPS_M, qx::FArray<double, 1>& SIG_M,
                        qx::FArray<double, 1>& MU_M, qx::FArray<double, 1>& SIGM_M) {
  using namespace qx::qxf_const;
  EPS_M(0) = 1;
  SIG_M(0) = 0;
  MU_M(0) = 1;
  SIGM_M(0) = 0;
  const double f = 4 * PI * EPS0 * FREQ0;  // left to right
  for (int m = 1; m <= NMAT; ++m) {
    const double n = MAT_N(m), k = MAT_K(m);
    EPS_M(m) = n * n - k * k;
    SIG_M(m) = f * n * k;
    MU_M(m) = 1;
    SIGM_M(m) = 0;
  }
}

void materialKinds(qx::Structure& st, qx::FArray<int, 1>& MAT_KIND) {
  for (int m = 0; m <= st.NMAT; ++m) MAT_KIND(m) = 0;
  auto classify = [&](int m) {
    MAT_KIND(m) = 1;
    if (st.MAT_K(m) != 0) {
      MAT_KIND(m) = 2;
      MAT_KIND(0) = 2;
    }
    if (st.MAT_CODE(m) < 0) {
      MAT_KIND(m) = -1;
      MAT_KIND(0) = -1;
    }
  };
  for (int L = 1; L <= st.NL; ++L)
    if (st.LAY_BG(L) > 0) classify(st.LAY_BG(L));
  qx::applySubtypeZeroRule(st);
  int longest = 0;
  for (int L = 1; L <= st.NL; ++L) longest = std::max(longest, st.LAY_NELEM(L));
  for (int p = 1; p <= longest; ++p)
    for (int L = 1; L <= st.NL; ++L) {
      const int e = st.ELEM_LIST(p, L);
      if (e > 0 && e <= st.NELEM && st.EL_MAT(e) > 0) classify(st.EL_MAT(e));
    }
}

qx::PhaseStatus MATERIAL_VALUES(QxfState& s) {
  qx::Structure& st = s.media.st;
  qx::MaterialOptions mo = qx::qxfProfile().materials;
  mo.nk_path = s.path("nk.dat");
  materialIndices(st.NMAT, st.MAT_CODE, st.MAT_NAME, st.MAT_ABBE, s.set.LAMBDA, mo, st.MAT_N,
                  st.MAT_K);

  // A material of the structure needs a positive, finite n: the time step,
  // the impedance of the incident wave and the far-field grid divide by it.
  auto check = [&](int m) {
    if (m < 1 || m > st.NMAT) return;
    if (!(st.MAT_N(m) > 0) || !std::isfinite(st.MAT_N(m)) || !std::isfinite(st.MAT_K(m)))
      throw qx::InputError(st.INPUT_NAME, st.MAT_LINE(m),
                           "material " + std::to_string(m) + " has n = " + num(st.MAT_N(m)) +
                               ", k = " + num(st.MAT_K(m)) + " at " + num(s.set.LAMBDA) +
                               " um: a material of the structure needs a positive, finite n");
    // n = k gives the permittivity n^2 - k^2 = 0: no update or wave
    // impedance can be formed with it.
    if (st.MAT_N(m) == st.MAT_K(m))
      throw qx::InputError(st.INPUT_NAME, st.MAT_LINE(m),
                           "material " + std::to_string(m) + " has n = k = " + num(st.MAT_N(m)) +
                               " at " + num(s.set.LAMBDA) + " um: its permittivity n^2 - k^2 is 0");
  };
  for (int L = 1; L <= st.NL; ++L) {
    check(st.LAY_BG(L));
    for (int p = 1; p <= st.LAY_NELEM(L); ++p) {
      const int e = st.ELEM_LIST(p, L);
      if (e >= 1 && e <= st.NELEM) check(st.EL_MAT(e));
    }
  }
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
