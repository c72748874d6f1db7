// Pole tables of the dispersive materials (see dispersion.h).
#include "dispersion.h"

#include <cmath>
#include <cstdint>

#include "constants.h"

namespace qxf {

namespace {

using cplx = std::complex<double>;

// Narrows each table constant to single precision. The values are widened back to double only in
// builtinPoles, so dropping this step would change the poles in their last digits.
constexpr float F(double v) { return static_cast<float>(v); }

// Only the first n rows count; the remaining rows of p are zero and would look like terms of zero
// resonance.
struct Model {
  int n;
  float p[6][3];  // strength, damping, resonance square
};

// Models 1..12.
const Model MODELS[12] = {
    {3,
     {{F(5873.621), 0, F(8437.095)},
      {F(1191.8926), 0, F(2921.7166)},
      {F(0.3622641), 0, F(0.4036462)}}},
    {6,
     {{F(1759.471), F(0.243097), 0},
      {F(135.344), F(19.68071), F(17.07876)},
      {F(258.1946), F(2.289161), F(515.022)},
      {F(22.90436), F(0.329194), F(1718.357)},
      {F(1749.06), F(4.639097), F(2116.092)},
      {F(11756.18), F(12.25), F(10559.42)}}},
    {5,
     {{F(3010.241), F(0.238032), 0},
      {F(1306.548), F(1.686484), F(0.673141)},
      {F(287.7859), F(1.580129), F(61.14635)},
      {F(955.4493), F(6.842161), F(83.84415)},
      {F(172.6716), F(17.12819), F(309.3752)}}},
    {6,
     {{F(1589.516), F(0.268419), 0},
      {F(50.19525), F(1.220548), F(4.417455)},
      {F(20.91469), F(1.747258), F(17.66982)},
      {F(148.4943), F(4.406129), F(226.0978)},
      {F(1256.973), F(12.63), F(475.1387)},
      {F(9169), F(11.21284), F(4550.765)}}},
    {5,
     {{F(738.1898), F(0.177258), 0},
      {F(272.4272), F(8.427355), F(0.256493)},
      {F(1230.316), F(17.19403), F(27.31715)},
      {F(4657.626), F(22.55735), F(259.8658)},
      {F(1142.437), F(9.126258), F(543.684)}}},
    {5,
     {{F(497.9688), F(0.238032), 0},
      {F(447.5791), F(16.07984), F(0.375532)},
      {F(444.615), F(6.609194), F(7.562677)},
      {F(3405.751), F(13.55265), F(99.54246)},
      {F(2445.382), F(6.761129), F(1975.014)}}},
    {5,
     {{F(1729.819), F(0.15193), 0},
      {F(183.51123), F(1.91438), F(2.17201)},
      {F(312.8716), F(5.348129), F(224.2738)},
      {F(2175.0593), F(16.27229), F(720.4895)},
      {F(1919.34), F(21.8027), F(3205.97)}}},
    {5,
     {{F(624.07), F(0.243097), 0},
      {F(650.72), F(22.84603), F(0.776559)},
      {F(877.598), F(6.756065), F(8.688041)},
      {F(689.077), F(11.03052), F(65.41627)},
      {F(4739.031), F(31.86594), F(950.9723)}}},
    {5,
     {{F(799.6913), F(0.040516), 0},
      {F(1572.726), F(14.94032), F(2.895706)},
      {F(293.2202), F(2.810806), F(6.438006)},
      {F(1546.07), F(23.40313), F(70.59415)},
      {F(1097.758), F(16.38877), F(837.7383)}}},
    {5,
     {{F(785.5202), F(0.405161), 0},
      {F(450.5536), F(2.618355), F(15.60505)},
      {F(1554.528), F(9.308581), F(44.28602)},
      {F(1290.329), F(18.57665), F(253.0532)},
      {F(8435.496), F(43.13448), F(2194.146)}}},
    {5,
     {{F(201.7403), F(0.41529), 0},
      {F(1225.436), F(11.52684), F(15.48524)},
      {F(535.7023), F(12.75245), F(61.22558)},
      {F(254.9016), F(8.42229), F(161.4646)},
      {F(1.36311), F(8.923677), F(9683.258)}}},
    {5,
     {{F(923.4344), F(0.324129), 0},
      {F(242.0653), F(2.684194), F(25.85493)},
      {F(744.1267), F(6.487645), F(94.25842)},
      {F(3164.78), F(16.87497), F(328.732)},
      {F(11610.17), F(29.55652), F(1442.005)}}},
};

// The four integrals of one exponential term and their recursion
// coefficients, stored at first index row (M or -M) and term t.
struct TermTables {
  qx::FArray<cplx, 3>&S1, &S2, &C1, &C2;
  // Index 0 holds the first step, index 1 the second. C1 and C2 are the drops from one step to the
  // next, with C1 + C2 = chi0 - chi1; C1 must be filled first because C2 reads it back.
  void store(long row, int t, cplx chi0, cplx chi1, cplx xi0, cplx xi1) {
    S2(row, t, 0) = chi0;
    S2(row, t, 1) = chi1;
    S1(row, t, 0) = xi0;
    S1(row, t, 1) = xi1;
    C1(row, t, 0) = S1(row, t, 0) - S1(row, t, 1);
    C2(row, t, 0) = (S2(row, t, 0) - S2(row, t, 1)) - C1(row, t, 0);
  }
};

// Integrals of beta exp(a t) over the first and second step, and their
// first moments / DT.
void expTerm(cplx beta, cplx a, double DT, cplx& chi0, cplx& chi1, cplx& xi0, cplx& xi1) {
  // The kernel shrinks by E over one step, so the second-step values are E times the first. With
  // beta = DT = 1 and a = -1: E = 0.368, chi0 = 0.632, chi1 = 0.233, xi0 = 0.264. The exponent a
  // must not be zero, since both integrals divide by it.
  const cplx E = std::exp(a * DT);
  chi0 = beta * (E - 1.0) / a;
  chi1 = chi0 * E;
  xi0 = beta * ((a * DT - 1.0) * E + 1.0) / (DT * (a * a));
  xi1 = xi0 * E;
}

}  // namespace

// Returns the number of terms written, or 0 with out untouched for a model outside 1..12.
int builtinPoles(int model, PoleParams out[6]) {
  if (model < 1 || model > 12) return 0;
  const Model& md = MODELS[model - 1];
  for (int p = 0; p < md.n; ++p) out[p] = {md.p[p][0], 1.0, md.p[p][1], md.p[p][2]};
  return md.n;
}

// An unknown model has no terms and gives 1. Loss appears as a negative imaginary part, the sign
// of a time factor exp(+iwt).
cplx builtinPermittivity(int model, double w) {
  using qx::qxf_const::C0;
  using qx::qxf_const::UM;
  PoleParams pp[6];
  const int n = builtinPoles(model, pp);
  cplx eps(1.0, 0.0);
  for (int p = 0; p < n; ++p) {
    const double wr = (std::sqrt(pp[p].RES) * C0) / UM;
    // Damping is halved here because the denominator below carries 2 g w.
    const double g = (pp[p].DMP * (0.5 * C0)) / UM;
    const double Ap = pp[p].STR * ((C0 / UM) * (C0 / UM));
    eps += Ap / cplx(wr * wr - pp[p].W2F * (w * w), g * (2 * w));
  }
  return eps;
}

// EPS and SIG are inputs only for MODEL 0, but are overwritten in both branches. Row M holds the
// kernel integrals that EH_COEF sums, row -M a second set; M must therefore not be 0, or the two
// would coincide.
void DSP_COEF(int M, int MODEL, double& EPS, double& SIG, double DT, double FREQ0,
              qx::FArray<std::int8_t, 1>& NPOLE, qx::FArray<cplx, 2>& POLE_A,
              qx::FArray<cplx, 3>& POLE_S1, qx::FArray<cplx, 3>& POLE_S2,
              qx::FArray<cplx, 3>& POLE_C1, qx::FArray<cplx, 3>& POLE_C2,
              qx::FArray<double, 1>& EPS_INF, qx::FArray<double, 1>& EPS_RE0) {
  using namespace qx::qxf_const;
  const double w0 = (PI + PI) * FREQ0;
  TermTables tt{POLE_S1, POLE_S2, POLE_C1, POLE_C2};

  if (MODEL == 0) {
    const double eps = EPS, sig = SIG;
    EPS_INF(M) = eps;
    EPS_RE0(M) = eps;
    NPOLE(M) = 1;
    // A constant conductivity is a pole at zero, where expTerm would divide by zero, so its
    // integrals are written out directly.
    POLE_A(M, 1) = 0;
    const double s = (sig * DT) / EPS0;
    const double h = ((0.5 * sig) * DT) / EPS0;
    // The kernel is constant, so both steps are equal and C1 and C2 of row M vanish.
    tt.store(M, 1, s, s, h, h);
    const double q = -(eps * EPS0);
    // Here the kernel grows linearly in t: its integrals over the two steps are 1/2 and 3/2 of s
    // DT, its first moments 1/3 and 5/6 of s DT, which is 2/3 and 5/3 of h DT.
    tt.store(-M, 1, (s * (0.5 * DT)) / q, ((1.5 * DT) * s) / q, ((0.6666666865348816 * DT) * h) / q,
             (h * (DT * 1.6666667461395264)) / q);
    EPS = std::fabs(eps);
    SIG = std::fabs(w0 * ((-sig * w0) * (1 / (w0 * w0))));
    return;
  }

  PoleParams pp[6];
  const int np = builtinPoles(MODEL, pp);
  EPS_INF(M) = 1;
  double es = EPS_INF(M);
  cplx ec(EPS_INF(M), 0.0);
  int t = 0;  // exponential terms stored so far
  for (int p = 0; p < np; ++p) {
    const double wr = (std::sqrt(pp[p].RES) * C0) / UM;
    const double g = (pp[p].DMP * (0.5 * C0)) / UM;
    const double Ap = pp[p].STR * ((C0 / UM) * (C0 / UM));
    // A Drude term is left out of the static sum, as it has no finite value at zero frequency.
    if (wr != 0) es += Ap / (wr * wr);
    ec += Ap / cplx(wr * wr - pp[p].W2F * (w0 * w0), g * (2 * w0));
    cplx chi0, chi1, xi0, xi1;
    if (pp[p].RES == 0) {
      // Drude term: (Ap/gamma)(1 - exp(-gamma t)).
      const double gam = g + g;
      const double a = -gam;
      const double E1 = std::exp(a * DT);
      const double I = (1 - (1 + gam * DT) * E1) / (gam * gam);
      const double c0 = (Ap / gam) * (DT - (1 - E1) / gam);
      // The constant part of the kernel does not decay, so only the exponential part takes the
      // factor E1. It cancels in the differences formed by store, which leaves one pure
      // exponential to recur.
      const double c1 = (Ap / gam) * (DT - (1 - E1) * E1 / gam);
      const double x0 = (Ap / (gam * DT)) * (DT * DT / 2 - I);
      const double x1 = (Ap / (gam * DT)) * (DT * DT / 2 - I * E1);
      ++t;
      POLE_A(M, t) = a;
      tt.store(M, t, c0, c1, x0, x1);
      const double sc = a / (Ap - w0 * w0);
      tt.store(-M, t, c0 * sc, c1 * sc, x0 * sc, x1 * sc);
      continue;
    }
    const double Q = EPS0 * (EPS_INF(M) + Ap / (wr * wr));
    const double d = wr * wr - g * g;
    // Near critical damping a - b tends to zero and beta would blow up, so nu is held at 1e-3 g or
    // more. With g = 1 and wr * wr = 1, d = 0 and nu = 0.001.
    if (d >= 0 || std::fabs(d) <= 1e-6 * g * g) {
      // Underdamped: one complex term whose real part is the kernel.
      const double nu = std::fabs(d) <= 1e-6 * g * g
                            ? std::max(1e-3 * g, std::sqrt(std::max(d, 0.0)))
                            : std::sqrt(d);
      const cplx a(-g, nu), b(-g, -nu);
      // As a - b = 2i nu, the real part of beta exp(a t) is (Ap/nu) exp(-g t) sin(nu t).
      const cplx beta = (Ap + Ap) / (a - b);
      expTerm(beta, a, DT, chi0, chi1, xi0, xi1);
      ++t;
      POLE_A(M, t) = a;
      tt.store(M, t, chi0, chi1, xi0, xi1);
      const cplx sc = 1.0 / (a * Q);
      tt.store(-M, t, chi0 * sc, chi1 * sc, xi0 * sc, xi1 * sc);
      continue;
    }
    // Overdamped: (beta/2)(exp(a t) - exp(b t)), a and b real.
    const double r = std::sqrt(g * g - wr * wr);
    // Both exponents are negative because r < g. With g = 5 and wr * wr = 9: r = 4, a = -1, b =
    // -9, beta = Ap/4.
    const double a = r - g, b = -(g + r);
    const double beta = (Ap + Ap) / (a - b);
    for (int side = 0; side < 2; ++side) {
      const double ex = side == 0 ? a : b;
      // Opposite weights make the kernel start from zero at t = 0.
      const double wt = side == 0 ? 0.5 * beta : -0.5 * beta;
      expTerm(wt, ex, DT, chi0, chi1, xi0, xi1);
      ++t;
      POLE_A(M, t) = ex;
      tt.store(M, t, chi0.real(), chi1.real(), xi0.real(), xi1.real());
      const double sc = 1.0 / (ex * Q);
      tt.store(-M, t, chi0.real() * sc, chi1.real() * sc, xi0.real() * sc, xi1.real() * sc);
    }
  }
  // An overdamped resonance stores two terms, so this count can exceed np.
  NPOLE(M) = static_cast<std::int8_t>(t);
  EPS_RE0(M) = es;
  // The permittivity at w0 reaches the caller only as magnitudes, so a metal's negative real part
  // loses its sign; the update coefficients in EH_COEF rest on EPS_INF and the pole sums instead.
  EPS = std::fabs(ec.real());
  SIG = std::fabs(w0 * ec.imag());
}

}  // namespace qxf
