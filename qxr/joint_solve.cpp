// jointSolve: the final system of a sweep, S x = b of order 4NH.
//
// S holds two column groups of 2NH columns, each an upper block F (rows
// 1..2NH) over a lower block G (rows 2NH+1..4NH).  A group g that still
// holds its half-space plane waves (F_g = sigma I, sigma = +-1, G_g pair-
// block) is eliminated exactly: with o the other group and b = [e; h],
//   sigma x_g + F_o x_o = e,  G_g x_g + G_o x_o = h
//   =>  (G_o - sigma G_g F_o) x_o = h - sigma G_g e,  x_g = sigma (e - F_o x_o),
// a solve of order 2NH in place of the one of order 4NH.  A sweep from a
// half-space keeps that group apart (jointSolveHalfSpace): sigma and the
// four entries per harmonic of G_g in place of 2NH full columns.
#include <cstddef>
#include <vector>

#include "lapack.h"
#include "pair_blocks.h"
#include "parallel.h"
#include "sweep_kernel.h"

namespace qxr {

namespace {

// +1 or -1 when the n x n block (leading dimension ld) is that multiple of
// the identity exactly, else 0.
int signedIdentity(const cplx* A, int ld, int n) {
  const cplx d = A[0];
  if (!(d == cplx(1.0, 0.0) || d == cplx(-1.0, 0.0))) return 0;
  bool same = true;
#pragma omp parallel for schedule(static) reduction(&& : same) if (qx::parallelWorth(static_cast<long long>(n) * n))
  for (int j = 0; j < n; ++j) {
    const cplx* col = A + static_cast<std::size_t>(j) * ld;
    for (int r = 0; r < n && same; ++r) same = col[r] == (r == j ? d : cplx(0.0, 0.0));
  }
  return same ? static_cast<int>(d.real()) : 0;
}

// Finishes the solve once schur holds G_g F_o (order n = 2 NH): forms
// schur = G_o - sigma G_g F_o, solves it for the other group's amplitudes
// b = x_o, and recovers x_g = sigma (e - F_o b).  gg(i, k) gives the 2 x 2
// block of harmonic i of G_g, k = 0..3 as (1,1), (1,2), (2,1), (2,2).
template <class PairEntry>
int finishSchurSolve(int NH, int sigma, PairEntry gg, const cplx* Fo, const cplx* Go, cplx* x,
                     cplx* xg, cplx* xo, cplx* schur, int* ipiv) {
  const int n = 2 * NH, N4 = 4 * NH;
  const long long nn = static_cast<long long>(n) * n;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nn))
  for (int j = 0; j < n; ++j) {
    cplx* c = schur + static_cast<std::size_t>(j) * n;
    const cplx* go = Go + static_cast<std::size_t>(j) * N4;
    for (int r = 0; r < n; ++r) c[r] = go[r] - static_cast<double>(sigma) * c[r];
  }
  const double sg = static_cast<double>(sigma);
  std::vector<cplx> e(x, x + n), b(n);
  for (int i = 0; i < NH; ++i) {
    const cplx ge1 = gg(i, 0) * e[i] + gg(i, 1) * e[NH + i];
    const cplx ge2 = gg(i, 2) * e[i] + gg(i, 3) * e[NH + i];
    b[i] = x[n + i] - sg * ge1;
    b[NH + i] = x[n + NH + i] - sg * ge2;
  }
  if (gesv(n, 1, schur, n, ipiv, b.data(), n) != 0) return 1;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nn))
  for (int r = 0; r < n; ++r) {
    cplx f = 0;
    for (int k = 0; k < n; ++k) f += Fo[static_cast<std::size_t>(k) * N4 + r] * b[k];
    xg[r] = sg * (e[r] - f);
  }
  for (int r = 0; r < n; ++r) xo[r] = b[r];
  return 0;
}

}  // namespace

int jointSolve(int NH, cplx* S, cplx* x, cplx* schur, int* ipiv) {
  const int n = 2 * NH, N4 = 4 * NH;
  for (int g = 0; g <= 1; ++g) {
    const cplx* Fg = S + static_cast<std::size_t>(g) * n * N4;
    const cplx* Gg = Fg + n;
    const int sigma = signedIdentity(Fg, N4, n);
    if (sigma == 0 || !isPairBlock(Gg, N4, NH)) continue;
    const cplx* Fo = S + static_cast<std::size_t>(1 - g) * n * N4;
    const cplx* Go = Fo + n;
    // G_g F_o, then schur = G_o - sigma G_g F_o.
    pairBlockProduct(Gg, N4, NH, Fo, N4, schur, n);
    auto gg = [Gg, N4, NH](int i, int k) {
      const int r = i + (k >= 2 ? NH : 0), c = i + (k % 2 == 1 ? NH : 0);
      return Gg[static_cast<std::size_t>(c) * N4 + r];
    };
    return finishSchurSolve(NH, sigma, gg, Fo, Go, x, x + static_cast<std::size_t>(g) * n,
                            x + static_cast<std::size_t>(1 - g) * n, schur, ipiv);
  }
  return gesv(N4, 1, S, N4, ipiv, x, N4) != 0 ? 1 : 0;
}

int jointSolveHalfSpace(int NH, int sigma, const cplx* pairs, const cplx* S, cplx* x, cplx* schur,
                        int* ipiv) {
  const int n = 2 * NH, N4 = 4 * NH;
  const long long nn = static_cast<long long>(n) * n;
  const cplx* Fo = S;
  const cplx* Go = Fo + n;
  auto gg = [pairs](int i, int k) { return pairs[4 * static_cast<std::size_t>(i) + k]; };
  // schur = G_o - sigma G_g F_o, G_g F_o by its 2 x 2 blocks.
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nn))
  for (int j = 0; j < n; ++j) {
    const cplx* f = Fo + static_cast<std::size_t>(j) * N4;
    cplx* c = schur + static_cast<std::size_t>(j) * n;
    for (int i = 0; i < NH; ++i) {
      const cplx x1 = f[i], x2 = f[NH + i];
      c[i] = gg(i, 0) * x1 + gg(i, 1) * x2;
      c[NH + i] = gg(i, 2) * x1 + gg(i, 3) * x2;
    }
  }
  return finishSchurSolve(NH, sigma, gg, Fo, Go, x, x, x + n, schur, ipiv);
}

}  // namespace qxr
