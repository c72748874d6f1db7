// Per-material update coefficients of the electric and magnetic updates.
//
// Electric row of material m for a component with the steps d1, d2 of its
// two curl differences (Ex: DY, DZ; Ey: DZ, DX; Ez: DX, DY):
//   den = (e + X2) - X1,  CA = (e - X1)/den,  CC = 1/den,
//   CB1 = ((DT/EPS0)/den)/d1,  CB2 = ((DT/EPS0)/den)/d2,
// where a plain material has e = EPS_M, X2 = DT SIG_M/EPS0, X1 = X2/2 (the
// time-centred conductivity term), and a dispersive material (kind -1, a
// built-in model, or kind 2, a conductivity given by k) has
// e = EPS_INF and X2, X1 = the sums of Re chi_0 and Re xi_0 over its
// exponential terms (dispersion.h).  A material of kind 2 whose
// permittivity n^2 - k^2 is negative takes its magnitude (a negative
// e with a conductivity pole grows without bound), the same for all three
// components.  The pole tables are made once per material; the models do
// not depend on the component.
//
// Magnetic row for the steps d1, d2 of the component's differences (Hx:
// DY, DZ; Hy: DZ, DX; Hz: DX, DY):
//   u = MU_M MU0,  S = SIGM_M (DT/2)/u,
//   DA = (1 - S)/(1 + S),  DB1 = ((DT/u)/(1 + S))/d1,  DB2 likewise /d2.
// Only a magnetic conductivity damps H: the electric conductivity of a
// metal has no place in Faraday's law.
#include <cmath>
#include <cstdlib>

#include "constants.h"
#include "dispersion.h"
#include "stepping.h"

namespace qxf {

void EH_COEF(int NMAT, const qx::FArray<int, 1>& MAT_KIND, const qx::FArray<int, 1>& MAT_CODE,
             double DT, double FREQ0, double DX, double DY, double DZ, Media& md) {
  using qx::qxf_const::EPS0;
  using qx::qxf_const::MU0;
  for (int m = 0; m <= NMAT; ++m) {
    double e, X2, X1;
    const int kind = m >= 1 ? MAT_KIND(m) : 0;
    if (kind == -1 || kind == 2) {
      if (kind == 2) md.EPS_M(m) = std::fabs(md.EPS_M(m));
      DSP_COEF(m, kind == -1 ? -MAT_CODE(m) : 0, md.EPS_M(m), md.SIG_M(m), DT, FREQ0, md.NPOLE,
               md.POLE_A, md.POLE_S1, md.POLE_S2, md.POLE_C1, md.POLE_C2, md.EPS_INF, md.EPS_RE0);
      e = md.EPS_INF(m);
      X2 = 0;
      X1 = 0;
      for (int p = 1; p <= md.NPOLE(m); ++p) X2 += md.POLE_S2(m, p, 0).real();
      for (int p = 1; p <= md.NPOLE(m); ++p) X1 += md.POLE_S1(m, p, 0).real();
    } else {
      e = md.EPS_M(m);
      const double s = (DT * md.SIG_M(m)) / EPS0;
      X2 = s;
      X1 = 0.5 * s;
    }
    const double den = (e + X2) - X1;
    const double ca = (e - X1) / den, cc = 1 / den, cb = (DT / EPS0) / den;
    md.CA_EX(m) = md.CA_EY(m) = md.CA_EZ(m) = ca;
    md.CC_EX(m) = md.CC_EY(m) = md.CC_EZ(m) = cc;
    md.CBY_EX(m) = cb / DY;
    md.CBZ_EX(m) = cb / DZ;
    md.CBZ_EY(m) = cb / DZ;
    md.CBX_EY(m) = cb / DX;
    md.CBX_EZ(m) = cb / DX;
    md.CBY_EZ(m) = cb / DY;
  }
  for (int m = 0; m <= NMAT; ++m) {
    const double u = md.MU_M(m) * MU0;
    const double S = (md.SIGM_M(m) * (0.5 * DT)) / u;
    const double da = (1 - S) / (1 + S), db = (DT / u) / (1 + S);
    md.DA_HX(m) = md.DA_HY(m) = md.DA_HZ(m) = da;
    md.DBY_HX(m) = db / DY;
    md.DBZ_HX(m) = db / DZ;
    md.DBZ_HY(m) = db / DZ;
    md.DBX_HY(m) = db / DX;
    md.DBX_HZ(m) = db / DX;
    md.DBY_HZ(m) = db / DY;
  }
}

}  // namespace qxf
