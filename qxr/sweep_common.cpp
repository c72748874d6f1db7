// Layer steps of the interface-matrix sweeps: half-space columns, the
// first-pass step that folds one layer into the running pair [F; G], the
// second-pass step that carries the amplitudes through one layer, and the
// joint solve.  Matrices are column-major; the blocks of SWEEP_MAT are
// addressed in place with its leading dimension 4NH.
//
// A homogeneous layer (W = identity, V nonzero only on the 2 x 2 blocks
// that join harmonic i with itself, the "pair-block" form) takes the same
// steps with the solves and products by W and V done on that structure:
// W^-1 F = F and W X = X exactly, V^-1 G and V X by 2 x 2 blocks.  While the
// running pair is still pair-block too (no mixed layer folded in yet), A, B
// and M are pair-block and are solved and multiplied the same way; so are
// the stored blocks in the second pass.
#include "sweep_common.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "fortran_format.h"
#include "lapack.h"
#include "report.h"

namespace qxr {

namespace {

inline double cabs1(const cplx& z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

// Copy an m x n block (source leading dimension lds) to dst (ldd).
void copyBlock(const cplx* src, int lds, cplx* dst, int ldd, int m, int n) {
#pragma omp parallel for schedule(static) if (n >= 64)
  for (int j = 0; j < n; ++j) {
    std::memcpy(dst + static_cast<std::size_t>(j) * ldd, src + static_cast<std::size_t>(j) * lds,
                sizeof(cplx) * static_cast<std::size_t>(m));
  }
}

// True when the n x n matrix A (n = 2NH, leading dimension lda) is nonzero
// only on the pairs (i, i), (i, NH+i), (NH+i, i), (NH+i, NH+i): the form of
// every matrix of a homogeneous layer and of the running pair before the
// sweep has met a mixed layer.
bool isPairBlock(const cplx* A, int lda, int NH) {
  const int n = 2 * NH;
  bool pair = true;
#pragma omp parallel for schedule(static) reduction(&& : pair) if (n >= 64)
  for (int j = 0; j < n; ++j) {
    const cplx* col = A + static_cast<std::size_t>(j) * lda;
    const int h = j % NH;
    for (int r = 0; r < n && pair; ++r) {
      if (r != h && r != NH + h && !(col[r] == cplx(0.0, 0.0))) pair = false;
    }
  }
  return pair;
}

// Solve A Y = G in place (G: n x ncols, leading dimension ldg) for a pair-
// block A (leading dimension lda): per harmonic a 2 x 2 LU with partial
// pivoting.  Returns 0, or the 1-based row of the first zero pivot.
int solvePairBlocks(const cplx* A, int lda, int NH, cplx* G, int ldg, int ncols) {
  auto at = [lda](const cplx* m, int r, int c) { return m[static_cast<std::size_t>(c) * lda + r]; };
  for (int i = 0; i < NH; ++i) {
    const cplx a = at(A, i, i), b = at(A, i, NH + i), c = at(A, NH + i, i), d = at(A, NH + i, NH + i);
    if (a == cplx(0.0) && c == cplx(0.0)) return i + 1;
    const bool swap = cabs1(c) > cabs1(a);
    const cplx p = swap ? c : a, q = swap ? d : b;    // pivot row
    const cplx r0 = swap ? a : c, s0 = swap ? b : d;  // other row
    const cplx l = r0 / p;
    const cplx u22 = s0 - l * q;
    if (u22 == cplx(0.0)) return NH + i + 1;
    for (int j = 0; j < ncols; ++j) {
      cplx* col = G + static_cast<std::size_t>(j) * ldg;
      const cplx g1 = swap ? col[NH + i] : col[i];
      const cplx g2 = swap ? col[i] : col[NH + i];
      const cplx y2 = (g2 - l * g1) / u22;
      const cplx y1 = (g1 - q * y2) / p;
      col[i] = y1;
      col[NH + i] = y2;
    }
  }
  return 0;
}

// C := A X for a pair-block A (X: n x n, ldx; C with ldc).
void pairBlockProduct(const cplx* A, int lda, int NH, const cplx* X, int ldx, cplx* C, int ldc) {
  const int n = 2 * NH;
  auto at = [lda](const cplx* m, int r, int c) { return m[static_cast<std::size_t>(c) * lda + r]; };
#pragma omp parallel for schedule(static) if (n >= 64)
  for (int j = 0; j < n; ++j) {
    const cplx* x = X + static_cast<std::size_t>(j) * ldx;
    cplx* c = C + static_cast<std::size_t>(j) * ldc;
    for (int i = 0; i < NH; ++i) {
      const cplx x1 = x[i], x2 = x[NH + i];
      c[i] = at(A, i, i) * x1 + at(A, i, NH + i) * x2;
      c[NH + i] = at(A, NH + i, i) * x1 + at(A, NH + i, NH + i) * x2;
    }
  }
}

// dst (n x n, leading dimension n) := transpose of src (leading dimension lds).
void transposeInto(const cplx* src, int lds, cplx* dst, int n) {
#pragma omp parallel for schedule(static) if (n >= 64)
  for (int j = 0; j < n; ++j) {
    cplx* d = dst + static_cast<std::size_t>(j) * n;
    for (int r = 0; r < n; ++r) d[r] = src[static_cast<std::size_t>(r) * lds + j];
  }
}

}  // namespace

void HALF_SPACE_COLUMNS(QxrState& s, int col0, int layer, double upper, double sign) {
  const int NH = s.harm.NH, N4 = 4 * NH;
  cplx* S = s.sv.SWEEP_MAT.data();
  const cplx I(0.0, 1.0);
#pragma omp parallel for schedule(static) if (NH >= 32)
  for (int c = col0; c < col0 + 2 * NH; ++c) {
    cplx* col = S + static_cast<std::size_t>(c) * N4;
    for (int r = 0; r < N4; ++r) col[r] = cplx(0.0, 0.0);
  }
  for (int g = 1; g <= NH; ++g) {
    const cplx kx = s.harm.KX(g), ky = s.harm.KY(g), kz = s.harm.KZ(g, layer);
    cplx* cx = S + static_cast<std::size_t>(col0 + g - 1) * N4;       // column g
    cplx* cy = S + static_cast<std::size_t>(col0 + NH + g - 1) * N4;  // column NH+g
    cx[g - 1] = cplx(upper, 0.0);
    cy[NH + g - 1] = cplx(upper, 0.0);
    const cplx hxy = I * kx * ky / kz;
    const cplx hyy = I * (ky * ky + kz * kz) / kz;
    const cplx hxx = I * (kx * kx + kz * kz) / kz;
    cx[2 * NH + g - 1] = sign * hxy;
    cy[2 * NH + g - 1] = sign * hyy;
    cx[3 * NH + g - 1] = -sign * hxx;
    cy[3 * NH + g - 1] = -sign * hxy;
  }
}

int SWEEP_LAYER(QxrState& s, int L, int col0, SweepKind kind) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH, n = 2 * NH, N4 = 4 * NH;
  const bool ident = v.W_IDENTITY(L) != 0;
  cplx* Fu = &v.SWEEP_MAT(1, col0 + 1);       // upper block, leading dimension N4
  cplx* Gl = &v.SWEEP_MAT(2 * NH + 1, col0 + 1);  // lower block
  cplx* Wm = v.MAT_A.data();   // W of the layer
  cplx* Vm = v.MODE_W.data();  // V of the layer
  cplx* X = v.MAT_B.data();
  cplx* Z = v.MODE_V.data();
  int* ipiv = v.IPIV.data();
  int info = 0;

  // 1. W and V of the layer from the compressed stores.
  v.CW_POS = STORE_EXPAND(v.CW, s.stores.CW_START(L), v.CW_COUNT(L), Wm, n, n);
  v.CV_POS = STORE_EXPAND(v.CV, s.stores.CV_START(L), v.CV_COUNT(L), Vm, n, n);

  // 2. X = W^-1 F.
  copyBlock(Fu, N4, X, n, n, n);
  if (!ident) {
    copyBlock(Wm, n, Z, n, n, n);
    info = gesv(n, n, Z, n, ipiv, X, n);
    if (info != 0) return info;
  }
  // 3-4. Y = V^-1 G, in place in the lower block.
  if (ident) {
    info = solvePairBlocks(Vm, n, NH, Gl, N4, n);
  } else {
    copyBlock(Vm, n, Z, n, n, n);
    info = gesv(n, n, Z, n, ipiv, Gl, N4);
  }
  if (info != 0) return info;
  // 5. A = (X - Y)/2 in the upper block, B = (Y + X)/2 in the lower block.
#pragma omp parallel for schedule(static) if (n >= 64)
  for (int j = 0; j < n; ++j) {
    cplx* u = Fu + static_cast<std::size_t>(j) * N4;
    cplx* l = Gl + static_cast<std::size_t>(j) * N4;
    const cplx* x = X + static_cast<std::size_t>(j) * n;
    for (int r = 0; r < n; ++r) {
      const cplx y = l[r];
      u[r] = (x[r] - y) * 0.5;
      l[r] = (y + x[r]) * 0.5;
    }
  }
  cplx* Ablk = Fu;
  cplx* Bblk = Gl;
  cplx* solveBlk = (kind == SweepKind::FromTop) ? Ablk : Bblk;  // A (from the top) or B
  cplx* otherBlk = (kind == SweepKind::FromTop) ? Bblk : Ablk;

  // 6-9. M = (other block) (solved block)^-1 P.  Pair-block blocks (a
  // homogeneous layer that the sweep reaches before any mixed one): 2 x 2
  // solves and products.  Otherwise one dense solve of the transposed
  // system, M^T = P (solved)^-T (other)^T, which also forms the product.
  if (isPairBlock(solveBlk, N4, NH) && isPairBlock(otherBlk, N4, NH)) {
#pragma omp parallel for schedule(static) if (n >= 64)
    for (int j = 0; j < n; ++j) {
      cplx* z = Z + static_cast<std::size_t>(j) * n;
      for (int r = 0; r < n; ++r) z[r] = cplx(0.0, 0.0);
      z[j] = v.PROP(j + 1, L);
    }
    info = solvePairBlocks(solveBlk, N4, NH, Z, n, n);
    if (info != 0) return info;
    pairBlockProduct(otherBlk, N4, NH, Z, n, X, n);
  } else {
    transposeInto(solveBlk, N4, X, n);
    transposeInto(otherBlk, N4, Z, n);
    info = gesv(n, n, X, n, ipiv, Z, n);
    if (info != 0) return info;
#pragma omp parallel for schedule(static) if (n >= 64)
    for (int c = 0; c < n; ++c) {
      cplx* m = X + static_cast<std::size_t>(c) * n;
      const cplx p = v.PROP(c + 1, L);
      for (int r = 0; r < n; ++r) m[r] = Z[static_cast<std::size_t>(r) * n + c] * p;
    }
  }
  // 10-11. Store M, then the solved block.
  v.CS_COUNT1(L) = STORE_APPEND(v.CS, X, n, n, s.stores.CS_START1(L));
  v.CS_COUNT2(L) = STORE_APPEND(v.CS, solveBlk, n, N4, s.stores.CS_START2(L));
  // 12. Z = P M.
#pragma omp parallel for schedule(static) if (n >= 64)
  for (int j = 0; j < n; ++j) {
    const cplx* m = X + static_cast<std::size_t>(j) * n;
    cplx* z = Z + static_cast<std::size_t>(j) * n;
    for (int r = 0; r < n; ++r) z[r] = v.PROP(r + 1, L) * m[r];
  }
  // 13-16. F := W + W P M, G := V P M - V (from the top) or V - V P M.
  if (ident) {
    copyBlock(Z, n, Fu, N4, n, n);
    pairBlockProduct(Vm, n, NH, Z, n, Gl, N4);
  } else {
    gemmNN(n, n, n, Wm, n, Z, n, Fu, N4);
    gemmNN(n, n, n, Vm, n, Z, n, Gl, N4);
  }
  const bool fromTop = kind == SweepKind::FromTop;
#pragma omp parallel for schedule(static) if (n >= 64)
  for (int j = 0; j < n; ++j) {
    cplx* u = Fu + static_cast<std::size_t>(j) * N4;
    cplx* l = Gl + static_cast<std::size_t>(j) * N4;
    const cplx* w = Wm + static_cast<std::size_t>(j) * n;
    const cplx* vv = Vm + static_cast<std::size_t>(j) * n;
    for (int r = 0; r < n; ++r) {
      u[r] = w[r] + u[r];
      l[r] = fromTop ? l[r] - vv[r] : vv[r] - l[r];
    }
  }

  // 17. Rates and progress line.
  s.stores.RATE4(L) = STORE_RATE(v.CW_COUNT(L), n);
  s.stores.RATE3(L) = STORE_RATE(v.CV_COUNT(L), n);
  s.stores.RATE2(L) = STORE_RATE(v.CS_COUNT2(L), n);
  s.stores.RATE1(L) = STORE_RATE(v.CS_COUNT1(L), n);
  const double mean = 0.25 * (((s.stores.RATE4(L) + s.stores.RATE3(L)) + s.stores.RATE2(L)) + s.stores.RATE1(L));
  s.run.report->line(qx::fformat("(4X,'L =',I3,' / ',I3,2X,F9.6)",
                             {L, s.st.NL, static_cast<double>(static_cast<float>(mean))}));
  return 0;
}

int CARRY_LAYER(QxrState& s, int L, cplx* T, SweepKind kind) {
  SolverArrays& v = s.sv;
  const int n = 2 * s.harm.NH;
  cplx* amp = &v.AMP_L(1, L);
  cplx* first = (kind == SweepKind::FromTop) ? amp : amp + n;   // gets T
  cplx* second = (kind == SweepKind::FromTop) ? amp + n : amp;  // gets M T
  for (int k = 0; k < 2 * n; ++k) amp[k] = cplx(0.0, 0.0);
  for (int k = 0; k < n; ++k) first[k] = T[k];
  STORE_MATVEC(v.CS, s.stores.CS_START1(L), v.CS_COUNT1(L), T, second, n);
  for (int k = 0; k < n; ++k) T[k] = v.PROP(k + 1, L) * T[k];
  cplx* B = v.MAT_B.data();
  STORE_EXPAND(v.CS, s.stores.CS_START2(L), v.CS_COUNT2(L), B, n, n);
  if (isPairBlock(B, n, s.harm.NH)) return solvePairBlocks(B, n, s.harm.NH, T, n, 1);
  return gesv(n, 1, B, n, v.IPIV.data(), T, n);
}

namespace {

// +1 or -1 when the n x n block (leading dimension ld) is that multiple of
// the identity exactly, else 0.
int signedIdentity(const cplx* A, int ld, int n) {
  const cplx d = A[0];
  if (!(d == cplx(1.0, 0.0) || d == cplx(-1.0, 0.0))) return 0;
  bool same = true;
#pragma omp parallel for schedule(static) reduction(&& : same) if (n >= 64)
  for (int j = 0; j < n; ++j) {
    const cplx* col = A + static_cast<std::size_t>(j) * ld;
    for (int r = 0; r < n && same; ++r) same = col[r] == (r == j ? d : cplx(0.0, 0.0));
  }
  return same ? static_cast<int>(d.real()) : 0;
}

}  // namespace

int JOINT_SOLVE(QxrState& s) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH, n = 2 * NH, N4 = 4 * NH;
  cplx* S = v.SWEEP_MAT.data();
  cplx* x = v.AMP_RHS.data();
  // A column group that still holds its half-space plane waves (upper
  // block +-I, lower block pair-block) is eliminated exactly: with g that
  // group and o the other one,
  //   sigma x_g + F_o x_o = e,  G_g x_g + G_o x_o = h
  //   =>  (G_o - sigma G_g F_o) x_o = h - sigma G_g e,  x_g = sigma (e - F_o x_o),
  // a solve of order 2NH in place of the one of order 4NH.
  for (int g = 0; g <= 1; ++g) {
    const cplx* Fg = S + static_cast<std::size_t>(g) * n * N4;
    const cplx* Gg = Fg + n;
    const int sigma = signedIdentity(Fg, N4, n);
    if (sigma == 0 || !isPairBlock(Gg, N4, NH)) continue;
    const cplx* Fo = S + static_cast<std::size_t>(1 - g) * n * N4;
    const cplx* Go = Fo + n;
    cplx* Sc = v.MAT_B.data();
    pairBlockProduct(Gg, N4, NH, Fo, N4, Sc, n);
#pragma omp parallel for schedule(static) if (n >= 64)
    for (int j = 0; j < n; ++j) {
      cplx* c = Sc + static_cast<std::size_t>(j) * n;
      const cplx* go = Go + static_cast<std::size_t>(j) * N4;
      for (int r = 0; r < n; ++r) c[r] = go[r] - static_cast<double>(sigma) * c[r];
    }
    const double sg = static_cast<double>(sigma);
    std::vector<cplx> e(x, x + n), b(n);
    auto gg = [&](int r, int c) { return Gg[static_cast<std::size_t>(c) * N4 + r]; };
    for (int i = 0; i < NH; ++i) {
      const cplx ge1 = gg(i, i) * e[i] + gg(i, NH + i) * e[NH + i];
      const cplx ge2 = gg(NH + i, i) * e[i] + gg(NH + i, NH + i) * e[NH + i];
      b[i] = x[n + i] - sg * ge1;
      b[NH + i] = x[n + NH + i] - sg * ge2;
    }
    const int info = gesv(n, 1, Sc, n, v.IPIV.data(), b.data(), n);
    if (info != 0) return info;
    cplx* xg = x + static_cast<std::size_t>(g) * n;
    cplx* xo = x + static_cast<std::size_t>(1 - g) * n;
#pragma omp parallel for schedule(static) if (n >= 64)
    for (int r = 0; r < n; ++r) {
      cplx f = 0;
      for (int k = 0; k < n; ++k) f += Fo[static_cast<std::size_t>(k) * N4 + r] * b[k];
      xg[r] = sg * (e[r] - f);
    }
    for (int r = 0; r < n; ++r) xo[r] = b[r];
    return 0;
  }
  return gesv(N4, 1, S, N4, v.IPIV.data(), x, N4);
}

int SWEEP_LAYERS(QxrState& s, int lo, int hi, int col0, SweepKind kind) {
  if (kind == SweepKind::FromTop) {
    for (int L = hi; L >= lo; --L)
      if (SWEEP_LAYER(s, L, col0, kind) != 0) return 1;
  } else {
    for (int L = lo; L <= hi; ++L)
      if (SWEEP_LAYER(s, L, col0, kind) != 0) return 1;
  }
  return 0;
}

int CARRY_LAYERS(QxrState& s, int lo, int hi, cplx* T, SweepKind kind) {
  if (kind == SweepKind::FromTop) {
    for (int L = lo; L <= hi; ++L)
      if (CARRY_LAYER(s, L, T, kind) != 0) return 1;
  } else {
    for (int L = hi; L >= lo; --L)
      if (CARRY_LAYER(s, L, T, kind) != 0) return 1;
  }
  return 0;
}

}  // namespace qxr
