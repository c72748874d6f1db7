// Admittance-matrix coupled-wave reference for lamellar gratings.
#include "ref_grating.h"

#include <cmath>
#include <stdexcept>

#include "lapack.h"
#include "constants.h"

namespace ref {

namespace {

constexpr double PI = qx::shared_const::PI;

// Dense n x n complex matrix, column-major.
struct Mat {
  int n = 0;
  std::vector<cplx> a;
  explicit Mat(int n_ = 0) : n(n_), a(static_cast<std::size_t>(n_) * n_) {}
  cplx& operator()(int r, int c) { return a[static_cast<std::size_t>(c) * n + r]; }
  cplx operator()(int r, int c) const { return a[static_cast<std::size_t>(c) * n + r]; }
  static Mat eye(int n) {
    Mat m(n);
    for (int i = 0; i < n; ++i) m(i, i) = 1.0;
    return m;
  }
  static Mat diag(const std::vector<cplx>& d) {
    Mat m(static_cast<int>(d.size()));
    for (int i = 0; i < m.n; ++i) m(i, i) = d[i];
    return m;
  }
};

Mat operator*(const Mat& A, const Mat& B) {
  Mat C(A.n);
  qxr::gemmNN(A.n, A.n, A.n, A.a.data(), A.n, B.a.data(), B.n, C.a.data(), C.n);
  return C;
}
Mat operator+(Mat A, const Mat& B) {
  for (std::size_t k = 0; k < A.a.size(); ++k) A.a[k] += B.a[k];
  return A;
}
Mat operator-(Mat A, const Mat& B) {
  for (std::size_t k = 0; k < A.a.size(); ++k) A.a[k] -= B.a[k];
  return A;
}
// A^-1 B
Mat solve(Mat A, Mat B) {
  std::vector<int> piv(A.n);
  if (qxr::gesv(A.n, A.n, A.a.data(), A.n, piv.data(), B.a.data(), B.n) != 0) {
    throw std::runtime_error("reference solver: singular matrix");
  }
  return B;
}
std::vector<cplx> solveVec(Mat A, std::vector<cplx> b) {
  std::vector<int> piv(A.n);
  if (qxr::gesv(A.n, 1, A.a.data(), A.n, piv.data(), b.data(), A.n) != 0) {
    throw std::runtime_error("reference solver: singular matrix");
  }
  return b;
}
std::vector<cplx> mul(const Mat& A, const std::vector<cplx>& x) {
  std::vector<cplx> y(A.n);
  for (int c = 0; c < A.n; ++c)
    for (int r = 0; r < A.n; ++r) y[r] += A(r, c) * x[c];
  return y;
}

// Fourier coefficient p of a centred ridge profile: value b outside, v on
// the fraction f around x = 0.
cplx coef(cplx b, cplx v, double f, int p) {
  if (p == 0) return b + (v - b) * f;
  return (v - b) * std::sin(PI * p * f) / (PI * p);
}

Mat toeplitz(cplx b, cplx v, double f, int n) {
  Mat T(n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) T(r, c) = coef(b, v, f, r - c);
  return T;
}

struct Modes {
  Mat W, V;                 // e = W c, h = V c for +z modes
  std::vector<cplx> gamma;  // Re >= 0
};

Modes layerModes(const GratingLayer& L, const std::vector<double>& kx, Pol pol, TmRule rule) {
  const int n = static_cast<int>(kx.size());
  const cplx eb = L.n_bg * L.n_bg, er = L.n_ridge * L.n_ridge;
  const Mat Kx = Mat::diag(std::vector<cplx>(kx.begin(), kx.end()));
  Mat Om(n), E(n);
  if (pol == Pol::TE) {
    E = toeplitz(eb, er, L.fill, n);
    Om = Kx * Kx - E;
  } else {
    const Mat C = toeplitz(1.0 / eb, 1.0 / er, L.fill, n);
    E = rule == TmRule::Laurent ? toeplitz(eb, er, L.fill, n) : solve(C, Mat::eye(n));
    Om = (Kx * C * Kx - Mat::eye(n)) * E;
  }
  Modes m;
  m.W = Mat(n);
  m.gamma.resize(n);
  std::vector<cplx> w(n), work(64 * n);
  std::vector<double> rwork(2 * n);
  int info = 0, one = 1, lwork = 64 * n;
  cplx vl;
  zgeev_("N", "V", &n, Om.a.data(), &n, w.data(), &vl, &one, m.W.a.data(), &n, work.data(), &lwork,
         rwork.data(), &info, 1, 1);
  if (info != 0) throw std::runtime_error("reference solver: eigen-solution failed");
  for (int j = 0; j < n; ++j) {
    cplx g = std::sqrt(w[j]);
    if (g.real() < 0 || (g.real() == 0 && g.imag() < 0)) g = -g;
    m.gamma[j] = g;
  }
  // TE: h = -Hx = -i W Gamma;  TM: h = Hy = i E W Gamma^-1.
  std::vector<cplx> gd(n), gi(n);
  for (int j = 0; j < n; ++j) {
    gd[j] = cplx(0, -1) * m.gamma[j];
    gi[j] = cplx(0, 1) / m.gamma[j];
  }
  m.V = pol == Pol::TE ? m.W * Mat::diag(gd) : E * m.W * Mat::diag(gi);
  return m;
}

}  // namespace

GratingResult gratingRTA(const GratingCase& c0) {
  GratingCase c = c0;
  if (c.from_bottom) {
    std::swap(c.n_top, c.n_bot);
    c.layers.assign(c0.layers.rbegin(), c0.layers.rend());
  }
  const int M = c.M, n = 2 * M + 1;
  const double th = c.theta_deg * PI / 180.0;
  const double kx0 = c.n_top.real() * std::sin(th);
  std::vector<double> kx(n);
  for (int m = -M; m <= M; ++m) kx[m + M] = kx0 - m * c.lambda_um / c.period_um;
  const double shift = c.qxr_half_spaces ? QXR_HALF_SPACE_SHIFT : 0.0;
  const cplx nt = c.n_top + shift, nb = c.n_bot + shift;
  std::vector<cplx> Ytop(n), Ysub(n);
  for (int i = 0; i < n; ++i) {
    Ytop[i] = admittance(nt * nt, kx[i], c.pol);
    Ysub[i] = admittance(nb * nb, kx[i], c.pol);
  }
  const double k0 = 2 * PI / c.lambda_um;

  // Admittance recursion from the substrate up: h = Y e at the bottom of
  // each layer; per layer keep what carries e from its top to its bottom.
  const int NLr = static_cast<int>(c.layers.size());
  std::vector<Mat> carry(NLr);  // e_bottom = carry * e_top
  Mat Y = Mat::diag(Ysub);
  for (int j = NLr - 1; j >= 0; --j) {
    const Modes md = layerModes(c.layers[j], kx, c.pol, c.rule);
    std::vector<cplx> x(n);
    for (int k = 0; k < n; ++k) x[k] = std::exp(-md.gamma[k] * k0 * c.layers[j].d_um);
    const Mat X = Mat::diag(x);
    const Mat YW = Y * md.W;
    const Mat R = solve(md.V + YW, md.V - YW);  // c- = R X c+
    const Mat XRX = X * R * X;
    const Mat Ip = Mat::eye(n) + XRX, Im = Mat::eye(n) - XRX;
    const Mat We = md.W * Ip;  // e_top = We c+
    // Y_top = V (I - XRX) (W (I + XRX))^-1, formed as solve on transposes:
    // Y We = V Im  ->  We^T Y^T = (V Im)^T.
    Mat A = We, B = md.V * Im, At(n), Bt(n);
    for (int r = 0; r < n; ++r)
      for (int q = 0; q < n; ++q) {
        At(r, q) = A(q, r);
        Bt(r, q) = B(q, r);
      }
    const Mat Yt = solve(At, Bt);
    Mat Ynew(n);
    for (int r = 0; r < n; ++r)
      for (int q = 0; q < n; ++q) Ynew(r, q) = Yt(q, r);
    Y = Ynew;
    // e_bottom = W (I + R) X c+ = W (I + R) X We^-1 e_top.
    carry[j] = md.W * (Mat::eye(n) + R) * X * solve(We, Mat::eye(n));
  }

  // Top interface: e0 = a + r, h0 = Yinc a - Ytop r = Y e0.
  std::vector<cplx> a(n), yinc_a(n);
  a[M] = 1.0;
  cplx yinc = Ytop[M];
  if (c.qxr_half_spaces) {
    const double nr = c.n_top.real(), kz0 = nr * std::cos(th);
    yinc = c.pol == Pol::TE ? cplx(kz0) : cplx(nr * nr / kz0);
  }
  yinc_a[M] = yinc;
  Mat S = Y;
  for (int i = 0; i < n; ++i) S(i, i) += Ytop[i];
  std::vector<cplx> rhs = yinc_a;
  const std::vector<cplx> Ya = mul(Y, a);
  for (int i = 0; i < n; ++i) rhs[i] -= Ya[i];
  const std::vector<cplx> r = solveVec(S, rhs);
  std::vector<cplx> e0(n);
  for (int i = 0; i < n; ++i) e0[i] = a[i] + r[i];
  const std::vector<cplx> h0 = mul(Y, e0);
  double Pstack = 0;
  for (int i = 0; i < n; ++i) Pstack += (e0[i] * std::conj(h0[i])).real();
  std::vector<cplx> e = e0;
  for (int j = 0; j < NLr; ++j) e = mul(carry[j], e);

  GratingResult out;
  out.M = M;
  out.R.resize(n);
  out.T.resize(n);
  double Pr = 0, Pt = 0;
  for (int i = 0; i < n; ++i) {
    out.R[i] = Ytop[i].real() * std::norm(r[i]);
    out.T[i] = Ysub[i].real() * std::norm(e[i]);
    Pr += out.R[i];
    Pt += out.T[i];
  }
  const double Pin = Pr + Pstack;
  for (int i = 0; i < n; ++i) {
    out.R[i] /= Pin;
    out.T[i] /= Pin;
  }
  out.A = (Pstack - Pt) / Pin;
  return out;
}

}  // namespace ref
