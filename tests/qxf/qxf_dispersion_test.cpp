// Dispersion models and update coefficients: the reference values of
// fused silica and silver, the permittivity that the recursion of every
// built-in model realises (its z-transform against the model at the
// centre frequency), and the coefficient rows of plain, lossy and
// dispersive materials.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "constants.h"
#include "dispersion.h"
#include "stepping.h"

namespace {

using cplx = std::complex<double>;
using namespace qx::qxf_const;

struct Tables {
  qx::FArray<std::int8_t, 1> NPOLE{qx::Range(-1, 1)};
  qx::FArray<cplx, 2> A{qx::Range(0, 1), qx::Range(1, qxf::MAX_POLE_TERMS)};
  qx::FArray<cplx, 3> S1{qx::Range(-1, 1), qx::Range(1, qxf::MAX_POLE_TERMS), qx::Range(0, 1)};
  qx::FArray<cplx, 3> S2{qx::Range(-1, 1), qx::Range(1, qxf::MAX_POLE_TERMS), qx::Range(0, 1)};
  qx::FArray<cplx, 3> C1{qx::Range(-1, 1), qx::Range(1, qxf::MAX_POLE_TERMS), qx::Range(0, 1)};
  qx::FArray<cplx, 3> C2{qx::Range(-1, 1), qx::Range(1, qxf::MAX_POLE_TERMS), qx::Range(0, 1)};
  qx::FArray<double, 1> EINF{qx::Range(0, 1)}, ERE0{qx::Range(0, 1)};
  double eps = 0, sig = 0;
  void run(int model, double DT, double FREQ0) {
    qxf::DSP_COEF(1, model, eps, sig, DT, FREQ0, NPOLE, A, S1, S2, C1, C2, EINF, ERE0);
  }
};

// Permittivity realised by the electric update of a material with these
// tables at angular frequency w: with E(n) = z^n, z = exp(i w DT), the
// update den E(n+1) = (e - X1) E(n) + sum_p Re psi_p(n) + (DT/EPS0) curl H
// and D(n+1) - D(n) = DT curl H give eps_d (z - 1) = den z - (e - X1) - S(z),
// S the transfer function of the real parts of the pole recursions.
cplx discretePermittivity(const Tables& t, double DT, double w) {
  const cplx z = std::exp(cplx(0, w * DT)), zi = 1.0 / z;
  double X1 = 0, X2 = 0;
  cplx S = 0;
  for (int p = 1; p <= t.NPOLE(1); ++p) {
    X2 += t.S2(1, p, 0).real();
    X1 += t.S1(1, p, 0).real();
    const cplx ea = std::exp(t.A(1, p) * DT);
    const cplx T = (t.C2(1, p, 0) + t.C1(1, p, 0) * zi) / (1.0 - ea * zi);
    const cplx Tc =
        (std::conj(t.C2(1, p, 0)) + std::conj(t.C1(1, p, 0)) * zi) / (1.0 - std::conj(ea) * zi);
    S += 0.5 * (T + Tc);
  }
  const double e = t.EINF(1);
  return ((e + X2 - X1) * z - (e - X1) - S) / (z - 1.0);
}

// The Lorentz-Drude permittivity of the model's poles (exp(+i w t)).
cplx modelPermittivity(int model, double w) {
  qxf::PoleParams pp[6];
  const int n = qxf::builtinPoles(model, pp);
  cplx eps = 1;
  for (int p = 0; p < n; ++p) {
    const double k = C0 / UM;
    eps += pp[p].STR * k * k / (pp[p].RES * k * k - w * w + cplx(0, 2 * pp[p].DMP * 0.5 * k * w));
  }
  return eps;
}

const double LAMBDA = 0.6328e-6;
const double FREQ0 = C0 / LAMBDA;
const double W0 = 2 * PI * FREQ0;

TEST(QxfDispersion, FusedSilicaAndSilverAtTheirReferenceValues) {
  Tables si;
  si.run(1, 1e-17, FREQ0);
  EXPECT_NEAR(si.eps, 2.12290, 2e-5);
  EXPECT_EQ(si.sig, 0.0);
  ASSERT_EQ(si.NPOLE(1), 3);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(si.A(1, p).real(), 0.0);
    EXPECT_GT(si.A(1, p).imag(), 0.0);
  }
  Tables ag;
  ag.run(2, 1e-17, FREQ0);
  EXPECT_NEAR(ag.eps, 14.4595, 1e-3);
  EXPECT_NEAR(ag.sig / 3.254e15, 1.0, 1e-3);
  EXPECT_NEAR(ag.ERE0(1), 11.379, 1e-3);
  // Ag: six poles, the overdamped second one as two real terms.
  ASSERT_EQ(ag.NPOLE(1), 7);
  EXPECT_EQ(ag.A(1, 1).imag(), 0.0);
  EXPECT_LT(ag.A(1, 1).real(), 0.0);
  for (int p : {2, 3}) {
    EXPECT_EQ(ag.A(1, p).imag(), 0.0);
    EXPECT_EQ(ag.C1(1, p, 0).imag(), 0.0);
    EXPECT_EQ(ag.C2(1, p, 0).imag(), 0.0);
  }
}

// The recursion of every built-in model realises the model's permittivity
// at the centre frequency, to second order in the time step.
TEST(QxfDispersion, RecursionRealisesTheModelPermittivityOfEveryBuiltInMaterial) {
  for (int model = 1; model <= 12; ++model) {
    const cplx ref = modelPermittivity(model, W0);
    double err[2];
    for (int h = 0; h < 2; ++h) {
      const double DT = (h == 0 ? 2e-18 : 1e-18);
      Tables t;
      t.run(model, DT, FREQ0);
      err[h] = std::abs(discretePermittivity(t, DT, W0) - ref) / std::abs(ref);
      EXPECT_NEAR(t.eps, std::fabs(ref.real()), 1e-9 * std::abs(ref)) << model;
      EXPECT_NEAR(t.sig, std::fabs(W0 * ref.imag()), 1e-9 * W0 * std::abs(ref)) << model;
    }
    EXPECT_LT(err[1], 2e-3) << "model " << model;
    // Second order: halving the step divides the error by about four.
    EXPECT_GT(err[0] / err[1], 3.0) << "model " << model << " " << err[0] << " " << err[1];
    EXPECT_LT(err[0] / err[1], 6.0) << "model " << model << " " << err[0] << " " << err[1];
  }
}

TEST(QxfDispersion, ConductivityPoleIsTheClassicalLossyUpdate) {
  Tables t;
  t.eps = 2.25;
  t.sig = 1e5;
  const double DT = 1e-17;
  t.run(0, DT, FREQ0);
  ASSERT_EQ(t.NPOLE(1), 1);
  EXPECT_EQ(t.C1(1, 1, 0), cplx(0));
  EXPECT_EQ(t.C2(1, 1, 0), cplx(0));
  EXPECT_EQ(t.S2(1, 1, 0).real(), 1e5 * DT / EPS0);
  EXPECT_EQ(t.eps, 2.25);
  EXPECT_NEAR(t.sig, 1e5, 1e-9);
}

// Rows of one material through EH_COEF.
struct Rows {
  qxf::Media md;
  explicit Rows(int NMAT) {
    const qx::Range r(0, NMAT);
    for (auto* a :
         {&md.EPS_M,  &md.SIG_M,  &md.MU_M,   &md.SIGM_M, &md.CA_EX,   &md.CA_EY,  &md.CA_EZ,
          &md.CC_EX,  &md.CC_EY,  &md.CC_EZ,  &md.CBY_EX, &md.CBZ_EX,  &md.CBX_EY, &md.CBZ_EY,
          &md.CBX_EZ, &md.CBY_EZ, &md.DA_HX,  &md.DA_HY,  &md.DA_HZ,   &md.DBY_HX, &md.DBZ_HX,
          &md.DBX_HY, &md.DBZ_HY, &md.DBX_HZ, &md.DBY_HZ, &md.EPS_INF, &md.EPS_RE0})
      a->allocate(r);
    md.NPOLE.allocate(qx::Range(-NMAT, NMAT));
    md.POLE_A.allocate(r, qx::Range(1, qxf::MAX_POLE_TERMS));
    for (auto* a : {&md.POLE_C1, &md.POLE_C2, &md.POLE_S1, &md.POLE_S2})
      a->allocate(qx::Range(-NMAT, NMAT), qx::Range(1, qxf::MAX_POLE_TERMS), qx::Range(0, 1));
    for (int m = 0; m <= NMAT; ++m) {
      md.EPS_M(m) = 1;
      md.MU_M(m) = 1;
    }
  }
};

TEST(QxfCoefficients, RowsOfPlainLossyAndDispersiveMaterials) {
  const double DT = 1e-17, DX = 2e-8, DY = 3e-8, DZ = 1e-8;
  Rows r(4);
  qxf::Media& md = r.md;
  qx::FArray<int, 1> kind(qx::Range(0, 4)), code(qx::Range(0, 4));
  // 1: glass; 2: lossy by k; 3: "-Ag"; 4: an nk.dat metal n < k.
  md.EPS_M(1) = 2.25;
  kind(1) = 1;
  md.EPS_M(2) = 2.0;
  md.SIG_M(2) = 3e5;
  kind(2) = 2;
  kind(3) = -1;
  code(3) = -2;
  md.EPS_M(4) = -10;
  md.SIG_M(4) = 1e6;
  kind(4) = 2;
  qxf::EH_COEF(4, kind, code, DT, FREQ0, DX, DY, DZ, md);
  // Lossless.
  EXPECT_EQ(md.CA_EX(1), 1.0);
  EXPECT_DOUBLE_EQ(md.CC_EY(1), 1 / 2.25);
  EXPECT_DOUBLE_EQ(md.CBZ_EX(1), DT / (EPS0 * 2.25 * DZ));
  EXPECT_DOUBLE_EQ(md.CBX_EY(1), DT / (EPS0 * 2.25 * DX));
  EXPECT_EQ(md.DA_HX(1), 1.0);
  EXPECT_DOUBLE_EQ(md.DBY_HX(1), DT / (MU0 * DY));
  // Default medium.
  EXPECT_EQ(md.CA_EZ(0), 1.0);
  EXPECT_EQ(md.DA_HZ(0), 1.0);
  // Lossy: the three electric rows agree and match the time-centred loss.
  const double s = DT * 3e5 / EPS0;
  EXPECT_DOUBLE_EQ(md.CA_EX(2), (2.0 - s / 2) / (2.0 + s / 2));
  for (int m : {2, 3, 4}) {
    EXPECT_EQ(md.CA_EX(m), md.CA_EY(m));
    EXPECT_EQ(md.CA_EX(m), md.CA_EZ(m));
    EXPECT_EQ(md.CC_EX(m), md.CC_EZ(m));
    // No electric conductivity damps H.
    EXPECT_EQ(md.DA_HX(m), 1.0);
    EXPECT_EQ(md.DA_HY(m), 1.0);
    EXPECT_DOUBLE_EQ(md.DBZ_HY(m), DT / (MU0 * DZ));
  }
  // Silver: written-back values.
  EXPECT_NEAR(md.EPS_M(3), 14.4595, 1e-3);
  EXPECT_EQ(md.EPS_INF(3), 1.0);
  // A negative permittivity with a conductivity pole: its magnitude, a
  // stable row (|CA| <= 1).
  EXPECT_EQ(md.EPS_INF(4), 10.0);
  EXPECT_LE(std::fabs(md.CA_EX(4)), 1.0);
}

}  // namespace
