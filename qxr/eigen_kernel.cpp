// solveLayerEigenmodes: eigenmodes of one layer on explicit arrays.
//
// Mixed layers: dense Omega^2 and ZGEEV, followed by two reordering passes
// that bring the dominant entry of each column onto the diagonal.
// Homogeneous layers: only the 2 x 2 blocks joining harmonic i with itself,
// W = identity, eigenvalues = diagonal of Omega^2, no eigen-solver call.
#include "eigen_kernel.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "lapack.h"
#include "parallel.h"

namespace qxr {

cplx MODE_GAMMA(cplx w) {
  if (w.imag() == 0.0) {
    // On the real axis the sign of a zero imaginary part must not choose
    // the branch: a lossless propagating mode always advances towards +z.
    if (w.real() >= 0.0) return cplx(std::sqrt(w.real()), 0.0);
    return cplx(0.0, std::sqrt(-w.real()));
  }
  cplx g = std::sqrt(w);  // principal root: real part >= 0
  if (g.real() < 0.0) g = -g;
  return g;
}

namespace {

bool allFinite(const cplx* a, std::size_t n) {
  bool ok = true;
#pragma omp parallel for schedule(static) reduction(&& : ok) if (qx::parallelWorth(static_cast<long long>(n)))
  for (long k = 0; k < static_cast<long>(n); ++k) {
    ok = ok && std::isfinite(a[k].real()) && std::isfinite(a[k].imag());
  }
  return ok;
}

inline double absRe(const cplx& v) { return std::fabs(v.real()); }

// Swap modes i and j (1-based): eigenvalues and whole columns of W.
void swapModes(cplx* W, cplx* ew, int n, int i, int j) {
  std::swap(ew[i - 1], ew[j - 1]);
  cplx* ci = W + static_cast<std::size_t>(i - 1) * n;
  cplx* cj = W + static_cast<std::size_t>(j - 1) * n;
  for (int r = 0; r < n; ++r) std::swap(ci[r], cj[r]);
}

// Omega^2 of a mixed layer into O (n x n).  With I the identity and the
// diagonal Kx, Ky commuting, the blocks of P Q reduce to
//   [ Ky^2 - E + Kx (C Kx E)    Kx (C Ky E) - Kx Ky      ]
//   [ Ky (C Kx E) - Kx Ky       Ky (C Ky E) - E + Kx^2   ]
// so Omega^2 takes one product C [Kx E, Ky E] of order NH instead of the
// product of order 2NH (the terms that cancel are not formed).  keBlocks
// (NH x 2NH) receives [Kx E, Ky E], ckeBlocks (NH x 2NH) C [Kx E, Ky E].
void omega2Mixed(int NH, const cplx* E, const cplx* C, const cplx* kx, const cplx* ky,
                 cplx* keBlocks, cplx* ckeBlocks, cplx* O) {
  const int n = 2 * NH;
  auto ix = [n](int r, int c) { return static_cast<std::size_t>(c) * n + r; };
  auto ih = [NH](int r, int c) { return static_cast<std::size_t>(c) * NH + r; };
  const long long nh2 = static_cast<long long>(NH) * NH;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(2 * nh2))
  for (int j = 0; j < NH; ++j) {
    for (int i = 0; i < NH; ++i) {
      keBlocks[ih(i, j)] = kx[i] * E[ih(i, j)];
      keBlocks[ih(i, NH + j)] = ky[i] * E[ih(i, j)];
    }
  }
  gemmNN(NH, n, NH, C, NH, keBlocks, NH, ckeBlocks, NH);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(4 * nh2))
  for (int j = 0; j < NH; ++j) {
    for (int i = 0; i < NH; ++i) {
      const cplx e = E[ih(i, j)], t1 = ckeBlocks[ih(i, j)], t2 = ckeBlocks[ih(i, NH + j)];
      const bool d = i == j;
      const cplx kxky = d ? kx[i] * ky[i] : cplx(0.0, 0.0);
      O[ix(i, j)] = (d ? ky[i] * ky[i] : cplx(0.0, 0.0)) - e + kx[i] * t1;
      O[ix(i, NH + j)] = kx[i] * t2 - kxky;
      O[ix(NH + i, j)] = ky[i] * t1 - kxky;
      O[ix(NH + i, NH + j)] = ky[i] * t2 - e + (d ? kx[i] * kx[i] : cplx(0.0, 0.0));
    }
  }
}

// P, Q and Omega^2 = P Q of a homogeneous layer (n x n each), nonzero only
// on the 2 x 2 blocks joining harmonic i with itself.
void omega2Homogeneous(int NH, const cplx* E, const cplx* C, const cplx* I, const cplx* kx,
                       const cplx* ky, cplx* P, cplx* Q, cplx* O) {
  const int n = 2 * NH;
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  auto ix = [n](int r, int c) { return static_cast<std::size_t>(c) * n + r; };
  auto ih = [NH](int r, int c) { return static_cast<std::size_t>(c) * NH + r; };
#pragma omp parallel for schedule(static) if (qx::parallelWorth(3 * static_cast <long long>(nn)))
  for (long k = 0; k < static_cast<long>(nn); ++k) {
    P[k] = cplx(0.0, 0.0);
    Q[k] = cplx(0.0, 0.0);
    O[k] = cplx(0.0, 0.0);
  }
  for (int i = 0; i < NH; ++i) {
    const cplx c = C[ih(i, i)], e = E[ih(i, i)], id = I[ih(i, i)];
    const cplx p11 = kx[i] * c * ky[i], p12 = id - kx[i] * c * kx[i];
    const cplx p21 = ky[i] * c * ky[i] - id, p22 = -(ky[i] * c * kx[i]);
    const cplx q11 = kx[i] * id * ky[i], q12 = e - kx[i] * id * kx[i];
    const cplx q21 = ky[i] * id * ky[i] - e, q22 = -(ky[i] * id * kx[i]);
    P[ix(i, i)] = p11;
    P[ix(i, NH + i)] = p12;
    P[ix(NH + i, i)] = p21;
    P[ix(NH + i, NH + i)] = p22;
    Q[ix(i, i)] = q11;
    Q[ix(i, NH + i)] = q12;
    Q[ix(NH + i, i)] = q21;
    Q[ix(NH + i, NH + i)] = q22;
    O[ix(i, i)] = p11 * q11 + p12 * q21;
    O[ix(i, NH + i)] = p11 * q12 + p12 * q22;
    O[ix(NH + i, i)] = p21 * q11 + p22 * q21;
    O[ix(NH + i, NH + i)] = p21 * q12 + p22 * q22;
  }
}

// V = Q W Gamma^-1 of a mixed layer.  With W1, W2 the x and y rows of W,
//   Q W = [ Kx Ky W1 - Kx^2 W2 + E W2 ;  Ky^2 W1 - Ky Kx W2 - E W1 ],
// two products of order NH by 2NH, formed in eW (n x n).
void magneticModesMixed(int NH, const cplx* E, const cplx* kx, const cplx* ky, const cplx* W,
                        const cplx* g, cplx* eW, cplx* V) {
  const int n = 2 * NH;
  auto ix = [n](int r, int c) { return static_cast<std::size_t>(c) * n + r; };
  gemmNN(NH, n, NH, E, NH, W + NH, n, eW, n);  // rows 1..NH: E W2
  gemmNN(NH, n, NH, E, NH, W, n, eW + NH, n);  // rows NH+1..2NH: E W1
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(n) * n))
  for (int c = 0; c < n; ++c) {
    for (int i = 0; i < NH; ++i) {
      const cplx w1 = W[ix(i, c)], w2 = W[ix(NH + i, c)];
      V[ix(i, c)] = (kx[i] * ky[i] * w1 - kx[i] * kx[i] * w2 + eW[ix(i, c)]) / g[c];
      V[ix(NH + i, c)] = (ky[i] * ky[i] * w1 - ky[i] * kx[i] * w2 - eW[ix(NH + i, c)]) / g[c];
    }
  }
}

}  // namespace

void REORDER_MODES(cplx* W, cplx* ew, int n) {
  auto at = [&](int r, int c) -> const cplx& {
    return W[static_cast<std::size_t>(c - 1) * n + (r - 1)];
  };
  for (int i = 1; i <= n - 1; ++i) {
    double m = absRe(at(i, i));
    int cand = 0;
    for (int j = i + 1; j <= n; ++j) {
      const double wij = absRe(at(i, j));
      if (wij > m) {
        cand = j;
        m = wij;
      } else if (wij == m && absRe(at(j, j)) > absRe(at(j, i))) {
        cand = j;
      }
    }
    if (cand != 0) swapModes(W, ew, n, i, cand);
  }
  for (int i = 1; i <= n - 1; ++i) {
    double m = absRe(at(i, i));
    int cand = 0;
    for (int j = i + 1; j <= n; ++j) {
      const double sum = absRe(at(j, i)) + absRe(at(i, j));
      if (sum > m && sum > absRe(at(i, i)) + absRe(at(j, j))) {
        cand = j;
        m = sum;
      }
    }
    if (cand != 0) swapModes(W, ew, n, i, cand);
  }
}

int solveLayerEigenmodes(int NH, bool mixed, const cplx* E, const cplx* C, const cplx* I,
                         const cplx* kx, const cplx* ky, double K0, double thick,
                         const EigenWork& work, cplx* W, cplx* V, cplx* gamma, cplx* prop,
                         int& zeroMode) {
  const int n = 2 * NH;
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  cplx* O = work.omega2;
  cplx* ew = work.ew;
  zeroMode = 0;

  // 1-2. Omega^2.  Mixed: [Kx E, Ky E] is formed in the storage of W before
  // the eigenvectors arrive there.  Homogeneous: Q is formed in the storage
  // of V, which V = Q Gamma^-1 then overwrites in place.
  cplx* Q = V;
  if (mixed) {
    omega2Mixed(NH, E, C, kx, ky, W, work.pBlocks, O);
  } else {
    omega2Homogeneous(NH, E, C, I, kx, ky, work.pBlocks, Q, O);
  }

  // 3-4. Eigen-solution.
  if (mixed) {
    // LAPACK's result on a matrix with a NaN or infinite entry is undefined
    // (and it reports through its own console messages): such a layer
    // fails like an eigen-solver that does not converge.
    if (!allFinite(O, nn)) return 1;
    int info = 0, ldvl = 1, lwork = work.lwork;
    cplx vl;
    zgeev_("N", "V", &n, O, &n, ew, &vl, &ldvl, W, &n, work.zwork, &lwork, work.rwork, &info, 1, 1);
    if (info != 0) return 1;
    REORDER_MODES(W, ew, n);
  } else {
    for (int j = 0; j < n; ++j) ew[j] = O[static_cast<std::size_t>(j) * n + j];
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(nn)))
    for (int j = 0; j < n; ++j) {
      for (int r = 0; r < n; ++r)
        W[static_cast<std::size_t>(j) * n + r] = cplx(r == j ? 1.0 : 0.0, 0.0);
    }
  }

  // 5. Propagation constants; an exactly zero eigenvalue stops the layer.
  for (int j = 1; j <= n; ++j) {
    const cplx w = ew[j - 1];
    gamma[j - 1] = MODE_GAMMA(w);
    if (w.real() == 0.0 && w.imag() == 0.0) {
      zeroMode = j;
      return 1;
    }
  }

  // 6. V = Q W Gamma^-1 (homogeneous layer: W = I, Q W = Q).
  if (mixed) {
    magneticModesMixed(NH, E, kx, ky, W, gamma, O, V);
  } else {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(nn)))
    for (int c = 0; c < n; ++c) {
      for (int r = 0; r < n; ++r) {
        const std::size_t k = static_cast<std::size_t>(c) * n + r;
        V[k] = Q[k] / gamma[c];
      }
    }
  }

  // 7. Propagation factors.
  if (thick == 0.0) {
    for (int j = 0; j < n; ++j) prop[j] = cplx(1.0, 0.0);
  } else {
    const double d = thick * K0;
    for (int j = 0; j < n; ++j) prop[j] = std::exp(-d * gamma[j]);
  }
  return 0;
}

}  // namespace qxr
