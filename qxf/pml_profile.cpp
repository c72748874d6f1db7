// Graded conductivity of the absorbing blocks and the update factors of
// their split parts.
//
// Profile: at a position p along an axis (a node n, or the half node
// n + 1/2) with the region box R0..R1 of that axis, the depth is R0 - p on
// the minus side when that is >= 0, else p - R1 on the plus side when that
// is >= 0, else the position lies inside the box and sigma = 0.  With the
// depth d, sigma = smax (d / NPML)^PML_ORDER, the power a single-precision
// value: d and d / NPML in single precision, the power by repeated
// squaring in double precision, rounded to single precision.  The maximum
// smax = A / (step NPML), A = (a PML_RDB)(PML_ORDER + 1) with a =
// -ln 10 / (40 eta0) in single precision, is -(m+1) ln R / (2 eta0 L) for
// the reflection R = 10^(PML_RDB / 20) of a layer of L = NPML steps; along
// z the step is the cell height DZK(k) of the row's plane.
//
// Factors of an electric split part graded with sigma over the step of its
// axis (DX, DY, or the reference step DZ along z; the z updates scale
// their differences by DZ / DZK(k)), for a cell of permittivity eps:
//   s = sigma DT eps / EPS0, h = s / 2, den = (s + eps) - h,
//   PA = (eps - h) / den, PB = (DT / EPS0 / step) / den, PG = 1 / den,
// so that the layer's conductivity is sigma eps and the decay does not
// depend on the material.  A dispersive cell (map entry -m) uses eps =
// EPS_INF(m) and adds the integrated pole susceptibilities of the pole
// tables (third index 0): s = sigma DT EPS_RE0(m) / EPS0 + sum_p [Re
// S2(m,p) + sigma Re S2(-m,p)], h = (sigma DT EPS_RE0(m) / EPS0) / 2 +
// sum_p [Re S1(m,p) + sigma Re S1(-m,p)].
// Magnetic split part, material eps, mu:
//   s = sigma DT eps / EPS0, den = (eps + s) - s / 2,
//   PA = (eps - s/2) / den, PB = DT eps / (mu MU0) / step / den
// (for eps = 0 the limit of these, (1 - q) / (1 + q) and
// DT / (mu MU0 step) / (1 + q) with q = sigma DT / (2 EPS0)).
//
// A dispersive material with a free-carrier term (a Drude pole, whose
// permittivity grows without bound towards zero frequency) is graded in
// displacement form instead, so that the layer's conductivity is sigma
// times the whole eps(w) of the metal: each split part u keeps its own
// displacement D, advanced as a cell of unit permittivity,
//   D <- D + dD,  dD = PB (difference) - PG D,
//   s = sigma DT / EPS0, h = s / 2, den = (s + 1) - h,
//   PA = (1 - h) / den, PB = (DT / EPS0 / step) / den, PG = s / den,
// and u follows D through the metal's own interior update,
//   u <- DCA u + DCC dD + DCC (sum of the pole states of u),
//   den_m = (EPS_INF + sum_p Re S2(m,p)) - sum_p Re S1(m,p),
//   DCA = (EPS_INF - sum_p Re S1(m,p)) / den_m, DCC = 1 / den_m,
// the pole states those of the metal (tables at m alone).  In the
// frequency domain (i w + sigma / EPS0) eps(w) u = difference / EPS0, the
// stretched equation of the metal; at sigma = 0 it is the interior update.
//
// Since sigma varies only along the part's own axis, each factor is kept
// as a table over (signed material number, node index along that axis).
#include <algorithm>
#include <vector>

#include "constants.h"
#include "dispersion.h"
#include "pml.h"

namespace qxf {

using qx::qxf_const::EPS0;
using qx::qxf_const::MU0;

double pmlProfileConstant(int PML_ORDER, double PML_RDB) {
  const double a = static_cast<double>(-1.528006250737235e-4f);
  return (a * PML_RDB) * static_cast<double>(PML_ORDER + 1);
}

double pmlMaxConductivity(double A, double step, int NPML) {
  return A / (step * static_cast<double>(NPML));
}

float pmlWeight(float d, int NPML, int PML_ORDER) {
  const float q = d / static_cast<float>(NPML);
  double r = 1.0, b = static_cast<double>(q);
  for (int e = PML_ORDER; e > 0; e >>= 1) {
    if (e & 1) r *= b;
    b *= b;
  }
  return static_cast<float>(r);
}

float pmlDepth(int n, bool half, int R0, int R1) {
  if (!half) {
    if (R0 - n >= 0) return static_cast<float>(R0 - n);
    if (n - R1 >= 0) return static_cast<float>(n - R1);
    return -1.0f;
  }
  if (n <= R0 - 1) return static_cast<float>(R0 - n) - 0.5f;
  if (n >= R1) return static_cast<float>(n - R1) + 0.5f;
  return -1.0f;
}

double pmlSigma(int n, bool half, int R0, int R1, double smax, int NPML, int PML_ORDER) {
  if (NPML <= 0) return 0.0;  // no layer: every position lies on or inside the box
  const float d = pmlDepth(n, half, R0, R1);
  if (d < 0.0f) return 0.0;
  return smax * static_cast<double>(pmlWeight(d, NPML, PML_ORDER));
}

EFactors ePartFactors(double sigma, double DT, double step, double eps) {
  const double s = sigma * DT * eps / EPS0;
  const double h = s / 2;
  const double den = (s + eps) - h;
  EFactors f;
  f.PG = 1 / den;
  f.PA = (eps - h) / den;
  f.PB = (DT / EPS0 / step) / den;
  return f;
}

EFactors ePartFactorsDispersive(double sigma, double DT, double step, int m,
                                const PmlSetupInputs& in) {
  const double first = sigma * DT * (*in.EPS_RE0)(m) / EPS0;
  double s = first, h = first / 2;
  const int P = (*in.NPOLE)(m);
  for (int p = 1; p <= P; ++p)
    s = s + ((*in.POLE_S2)(m, p, 0).real() + sigma * (*in.POLE_S2)(-m, p, 0).real());
  for (int p = 1; p <= P; ++p)
    h = h + ((*in.POLE_S1)(m, p, 0).real() + sigma * (*in.POLE_S1)(-m, p, 0).real());
  const double eps = (*in.EPS_INF)(m);
  const double den = (s + eps) - h;
  EFactors f;
  if (den == 0) return f;  // not a usable material; no cell refers to it
  f.PG = 1 / den;
  f.PA = (eps - h) / den;
  f.PB = (DT / EPS0 / step) / den;
  return f;
}

EFactors ePartFactorsDisplacement(double sigma, double DT, double step) {
  const double s = sigma * DT / EPS0;
  const double h = s / 2;
  const double den = (s + 1) - h;
  EFactors f;
  f.PA = (1 - h) / den;
  f.PB = (DT / EPS0 / step) / den;
  f.PG = s / den;
  return f;
}

bool hasFreeCarrierTerm(const PmlSetupInputs& in, int m) {
  if (!in.MAT_CODE || m < in.MAT_CODE->lo(1) || m > in.MAT_CODE->hi(1)) return false;
  const int code = (*in.MAT_CODE)(m);
  if (code >= 0) return false;
  PoleParams pp[6];
  const int n = builtinPoles(-code, pp);
  for (int p = 0; p < n; ++p)
    if (pp[p].RES == 0) return true;
  return false;
}

void hPartFactors(double sigma, double DT, double step, double eps, double mu, double& PA,
                  double& PB) {
  if (eps == 0) {
    const double q = sigma * DT / (2 * EPS0);
    PA = (1 - q) / (1 + q);
    PB = DT / (mu * MU0 * step) / (1 + q);
    return;
  }
  const double s = sigma * DT * eps / EPS0;
  const double den = (eps + s) - s / 2;
  PA = (eps - s / 2) / den;
  PB = DT * eps / (mu * MU0) / step / den;
}

bool hasPoleTables(const PmlSetupInputs& in, int m) {
  if (!in.NPOLE || !in.POLE_S1 || !in.POLE_S2 || !in.POLE_C1 || !in.POLE_C2 || !in.EPS_INF ||
      !in.EPS_RE0)
    return false;
  if (in.NPOLE->lo(1) > -m || in.NPOLE->hi(1) < m || in.EPS_INF->hi(1) < m || in.EPS_RE0->hi(1) < m)
    return false;
  const int P = (*in.NPOLE)(m);
  if (P < 0 || P > MAX_POLE_TERMS) return false;
  for (const auto* t : {in.POLE_S1, in.POLE_S2, in.POLE_C1, in.POLE_C2})
    if (t->lo(1) > -m || t->hi(1) < m || t->lo(2) > 1 || t->hi(2) < P || t->lo(3) > 0 ||
        t->hi(3) < 0)
      return false;
  return true;
}

int partAxis(int c, int p) { return p == 0 ? (c + 1) % 3 : (c + 2) % 3; }

double partSigma(const Grid& g, int NPML, int axis, int n, bool half) {
  const Model model = g.model();
  if ((axis == 0 && !hasX(model)) || (axis == 1 && !hasY(model))) return 0.0;
  const double A = pmlProfileConstant(g.PML_ORDER, g.PML_RDB);
  const double step = axis == 0 ? g.DX : axis == 1 ? g.DY : g.DZK(n);
  const int R0 = axis == 0 ? g.RX0 : axis == 1 ? g.RY0 : g.RZ0;
  const int R1 = axis == 0 ? g.RX1 : axis == 1 ? g.RY1 : g.RZ1;
  return pmlSigma(n, half, R0, R1, pmlMaxConductivity(A, step, NPML), NPML, g.PML_ORDER);
}

void pmlFactorTables(const PmlSetupInputs& in, PmlBlocks& pb) {
  const Grid& g = *in.grid;
  const Model model = g.model();
  const int NMAT = in.NMAT;
  const int N[3] = {g.NX, g.NY, g.NZ};
  const double step[3] = {g.DX, g.DY, g.DZ};
  const bool present[3] = {hasX(model), hasY(model), true};
  std::vector<char> disp(static_cast<std::size_t>(NMAT) + 1, 0);
  for (int m = 1; m <= NMAT; ++m) disp[static_cast<std::size_t>(m)] = hasPoleTables(in, m);
  pb.DFORM.allocate(qx::Range(0, NMAT));
  pb.DCA.allocate(qx::Range(0, NMAT));
  pb.DCC.allocate(qx::Range(0, NMAT));
  for (int m = 1; m <= NMAT; ++m) {
    if (!disp[static_cast<std::size_t>(m)] || !hasFreeCarrierTerm(in, m)) continue;
    const int P = (*in.NPOLE)(m);
    double X2 = 0, X1 = 0;
    for (int p = 1; p <= P; ++p) X2 += (*in.POLE_S2)(m, p, 0).real();
    for (int p = 1; p <= P; ++p) X1 += (*in.POLE_S1)(m, p, 0).real();
    const double e = (*in.EPS_INF)(m), den = (e + X2) - X1;
    if (den == 0) continue;  // not a usable material; keep the pole form
    pb.DFORM(m) = 1;
    pb.DCA(m) = (e - X1) / den;
    pb.DCC(m) = 1 / den;
  }

  for (int c = 0; c < 3; ++c)
    for (int p = 0; p < 2; ++p) {
      const int a = partAxis(c, p);
      const int lo = present[a] ? 0 : 1, hi = present[a] ? N[a] : 1;
      const std::size_t q = static_cast<std::size_t>(2 * c + p);
      for (auto* t : {&pb.PA_E[q], &pb.PB_E[q], &pb.PG_E[q], &pb.PA_H[q], &pb.PB_H[q]})
        t->allocate(qx::Range(-NMAT, NMAT), qx::Range(lo, hi));
      for (int n = lo; n <= hi; ++n) {
        const double sE = partSigma(g, in.NPML, a, n, false),
                     sH = partSigma(g, in.NPML, a, n, true);
        for (int mc = 0; mc <= NMAT; ++mc) {
          const EFactors f = ePartFactors(sE, in.DT, step[a], (*in.EPS_M)(mc));
          pb.PA_E[q](mc, n) = f.PA;
          pb.PB_E[q](mc, n) = f.PB;
          pb.PG_E[q](mc, n) = f.PG;
          hPartFactors(sH, in.DT, step[a], (*in.EPS_M)(mc), (*in.MU_M)(mc), pb.PA_H[q](mc, n),
                       pb.PB_H[q](mc, n));
        }
        for (int m = 1; m <= NMAT; ++m) {
          if (!disp[static_cast<std::size_t>(m)]) continue;
          const EFactors f = pb.DFORM(m) ? ePartFactorsDisplacement(sE, in.DT, step[a])
                                         : ePartFactorsDispersive(sE, in.DT, step[a], m, in);
          pb.PA_E[q](-m, n) = f.PA;
          pb.PB_E[q](-m, n) = f.PB;
          pb.PG_E[q](-m, n) = f.PG;
        }
      }
    }
}

}  // namespace qxf
