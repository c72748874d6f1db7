// LAYER_MODES: eigenmodes of one layer of the stack.
//
// In the Fourier basis of the NH kept harmonics the tangential fields of a
// layer obey  d^2 E/dz'^2 = Omega^2 E,  z' = K0 z,  Omega^2 = P Q  with the
// 2NH x 2NH matrices (blocks NH x NH; Kx = diag(KX), Ky = diag(KY),
// E = CONV_EPS(:,:,L), C = CONV_INV(:,:,L), I = NN_WORK):
//     P = [ Kx C Ky      I - Kx C Kx ]     Q = [ Kx Ky      E - Kx Kx ]
//         [ Ky C Ky - I  -Ky C Kx    ]         [ Ky Ky - E  -Ky Kx    ]
// Rows and columns 1..NH hold the x components, NH+1..2NH the y components.
// A mode j has E = W(:, j) exp(-gamma_j z'), gamma_j^2 = eigenvalue of
// Omega^2, Re gamma_j >= 0 (forward, towards +z); the magnetic mode matrix
// is V = Q W Gamma^-1.  PROP(j) = exp(-gamma_j K0 THICK(L)), |PROP| <= 1.
//
// Mixed layers: dense Omega^2 and ZGEEV, followed by two reordering passes
// that bring the dominant entry of each column onto the diagonal.
// Homogeneous layers: only the 2 x 2 blocks joining harmonic i with itself,
// W = identity, eigenvalues = diagonal of Omega^2, no eigen-solver call.
// W and V are appended to the compressed CW and CV stores.
#include "layer_modes.h"

#include <cmath>
#include <string>

#include "lapack.h"
#include "report.h"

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
#pragma omp parallel for schedule(static) reduction(&& : ok) if (n >= 4096)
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

}  // namespace

void REORDER_MODES(cplx* W, cplx* ew, int n) {
  auto at = [&](int r, int c) -> const cplx& { return W[static_cast<std::size_t>(c - 1) * n + (r - 1)]; };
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

void LAYER_MODES(QxrState& s, int L, int& ierr) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH;
  const int n = 2 * NH;
  const std::size_t nn = static_cast<std::size_t>(n) * n;
  const bool mixed = s.st.LAYER_MIXED(L) != 0;

  cplx* P = v.MAT_B.data();
  cplx* Q = v.MODE_V.data();
  cplx* O = v.MAT_A.data();
  cplx* W = v.MODE_W.data();
  const cplx* E = &s.layers.CONV_EPS(1, 1, L);
  const cplx* C = &s.layers.CONV_INV(1, 1, L);
  const cplx* I = s.layers.NN_WORK.data();  // the identity
  const cplx* kx = s.harm.KX.data();
  const cplx* ky = s.harm.KY.data();
  auto ix = [n](int r, int c) { return static_cast<std::size_t>(c) * n + r; };  // 0-based
  auto ih = [NH](int r, int c) { return static_cast<std::size_t>(c) * NH + r; };

  // 1-2. P, Q and Omega^2 = P Q.
  if (mixed) {
    // With I the identity and the diagonal Kx, Ky commuting, the blocks of
    // P Q reduce to
    //   [ Ky^2 - E + Kx (C Kx E)    Kx (C Ky E) - Kx Ky      ]
    //   [ Ky (C Kx E) - Kx Ky       Ky (C Ky E) - E + Kx^2   ]
    // so Omega^2 takes one product C [Kx E, Ky E] of order NH instead of
    // the product of order 2NH (the terms that cancel are not formed).
    cplx* Tin = W;  // NH x 2NH, leading dimension NH: [Kx E, Ky E]
    cplx* T = P;    // NH x 2NH: [C Kx E, C Ky E]
#pragma omp parallel for schedule(static) if (NH >= 16)
    for (int j = 0; j < NH; ++j) {
      for (int i = 0; i < NH; ++i) {
        Tin[ih(i, j)] = kx[i] * E[ih(i, j)];
        Tin[ih(i, NH + j)] = ky[i] * E[ih(i, j)];
      }
    }
    gemmNN(NH, n, NH, C, NH, Tin, NH, T, NH);
#pragma omp parallel for schedule(static) if (NH >= 16)
    for (int j = 0; j < NH; ++j) {
      for (int i = 0; i < NH; ++i) {
        const cplx e = E[ih(i, j)], t1 = T[ih(i, j)], t2 = T[ih(i, NH + j)];
        const bool d = i == j;
        const cplx kxky = d ? kx[i] * ky[i] : cplx(0.0, 0.0);
        O[ix(i, j)] = (d ? ky[i] * ky[i] : cplx(0.0, 0.0)) - e + kx[i] * t1;
        O[ix(i, NH + j)] = kx[i] * t2 - kxky;
        O[ix(NH + i, j)] = ky[i] * t1 - kxky;
        O[ix(NH + i, NH + j)] = ky[i] * t2 - e + (d ? kx[i] * kx[i] : cplx(0.0, 0.0));
      }
    }
  } else {
#pragma omp parallel for schedule(static) if (nn >= 4096)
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

  // 3-4. Eigen-solution.
  cplx* ew = v.EIG_W.data();
  if (mixed) {
    // LAPACK's result on a matrix with a NaN or infinite entry is undefined
    // (and it reports through its own console messages): such a layer
    // fails like an eigen-solver that does not converge.
    if (!allFinite(O, nn)) {
      ierr = 1;
      return;
    }
    int info = 0, ldvl = 1, lwork = v.LWORK;
    cplx vl;
    zgeev_("N", "V", &n, O, &n, ew, &vl, &ldvl, W, &n, v.ZWORK.data(), &lwork, v.RWORK.data(),
           &info, 1, 1);
    if (info != 0) {
      ierr = 1;
      return;
    }
    REORDER_MODES(W, ew, n);
  } else {
    for (int j = 0; j < n; ++j) ew[j] = O[ix(j, j)];
#pragma omp parallel for schedule(static) if (n >= 64)
    for (int j = 0; j < n; ++j) {
      for (int r = 0; r < n; ++r) W[ix(r, j)] = cplx(r == j ? 1.0 : 0.0, 0.0);
    }
  }

  // 5. Propagation constants; an exactly zero eigenvalue stops the layer.
  for (int j = 1; j <= n; ++j) {
    const cplx w = ew[j - 1];
    v.EIG_VAL(j, L) = MODE_GAMMA(w);
    if (w.real() == 0.0 && w.imag() == 0.0) {
      s.run.report->line(" w=0.0!!  Lamda must be shifted.");
      ierr = 1;
      return;
    }
  }

  // 6. V = Q W Gamma^-1.  Mixed layer: with W1, W2 the x and y rows of W,
  //   Q W = [ Kx Ky W1 - Kx^2 W2 + E W2 ;  Ky^2 W1 - Ky Kx W2 - E W1 ],
  // two products of order NH by 2NH.  Homogeneous layer: W = I, Q W = Q.
  const cplx* g = &v.EIG_VAL(1, L);
  if (mixed) {
    gemmNN(NH, n, NH, E, NH, W + NH, n, O, n);  // rows 1..NH: E W2
    gemmNN(NH, n, NH, E, NH, W, n, O + NH, n);  // rows NH+1..2NH: E W1
#pragma omp parallel for schedule(static) if (n >= 64)
    for (int c = 0; c < n; ++c) {
      for (int i = 0; i < NH; ++i) {
        const cplx w1 = W[ix(i, c)], w2 = W[ix(NH + i, c)];
        Q[ix(i, c)] = (kx[i] * ky[i] * w1 - kx[i] * kx[i] * w2 + O[ix(i, c)]) / g[c];
        Q[ix(NH + i, c)] = (ky[i] * ky[i] * w1 - ky[i] * kx[i] * w2 - O[ix(NH + i, c)]) / g[c];
      }
    }
  } else {
#pragma omp parallel for schedule(static) if (n >= 64)
    for (int c = 0; c < n; ++c) {
      for (int r = 0; r < n; ++r) Q[ix(r, c)] = Q[ix(r, c)] / g[c];
    }
  }

  // 7. Compression into the W and V stores.
  v.CW_COUNT(L) = STORE_APPEND(v.CW, W, n, n, s.stores.CW_START(L));
  v.CV_COUNT(L) = STORE_APPEND(v.CV, Q, n, n, s.stores.CV_START(L));
  v.W_IDENTITY(L) = mixed ? 0 : 1;

  // 8. Propagation factors.
  if (s.st.THICK(L) == 0.0) {
    for (int j = 1; j <= n; ++j) v.PROP(j, L) = cplx(1.0, 0.0);
  } else {
    const double d = s.st.THICK(L) * s.inc.K0;
    for (int j = 1; j <= n; ++j) v.PROP(j, L) = std::exp(-d * v.EIG_VAL(j, L));
  }
}

}  // namespace qxr
