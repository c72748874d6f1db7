// Layer steps of the interface-matrix sweeps on explicit arrays: half-space
// columns, the first-pass step that folds one layer into the running pair
// [F; G] (sweepFoldLayer, then sweepUpdatePair), and the second-pass step
// that carries the amplitudes through one layer.
//
// A homogeneous layer (W = identity, V pair-block) takes the same steps
// with the solves and products by W and V done on that structure:
// W^-1 F = F and W X = X exactly, V^-1 G and V X by 2 x 2 blocks.  While the
// running pair is still pair-block too (no mixed layer folded in yet), A, B
// and M are pair-block and are solved and multiplied the same way; so are
// the stored blocks in the second pass.
#include "sweep_kernel.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "lapack.h"
#include "pair_blocks.h"
#include "parallel.h"

namespace qxr {

namespace {

// Copy an m x n block (source leading dimension lds) to dst (ldd).
void copyBlock(const cplx* src, int lds, cplx* dst, int ldd, int m, int n) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(m) * n))
  for (int j = 0; j < n; ++j) {
    std::memcpy(dst + static_cast<std::size_t>(j) * ldd, src + static_cast<std::size_t>(j) * lds,
                sizeof(cplx) * static_cast<std::size_t>(m));
  }
}

// dst (n x n, leading dimension n) := transpose of src (leading dimension lds).
void transposeInto(const cplx* src, int lds, cplx* dst, int n) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(n) * n))
  for (int j = 0; j < n; ++j) {
    cplx* d = dst + static_cast<std::size_t>(j) * n;
    for (int r = 0; r < n; ++r) d[r] = src[static_cast<std::size_t>(r) * lds + j];
  }
}

}  // namespace

void halfSpacePairs(int NH, const cplx* kx, const cplx* ky, const cplx* kz, double sign,
                    cplx* pairs) {
  const cplx I(0.0, 1.0);
  for (int g = 1; g <= NH; ++g) {
    const cplx kxg = kx[g - 1], kyg = ky[g - 1], kzg = kz[g - 1];
    const cplx hxy = I * kxg * kyg / kzg;
    const cplx hyy = I * (kyg * kyg + kzg * kzg) / kzg;
    const cplx hxx = I * (kxg * kxg + kzg * kzg) / kzg;
    cplx* p = pairs + 4 * static_cast<std::size_t>(g - 1);
    p[0] = sign * hxy;
    p[1] = sign * hyy;
    p[2] = -sign * hxx;
    p[3] = -sign * hxy;
  }
}

void halfSpaceColumns(int NH, const cplx* kx, const cplx* ky, const cplx* kz, double upper,
                      double sign, cplx* cols) {
  const int N4 = 4 * NH;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(2LL * NH * N4))
  for (int c = 0; c < 2 * NH; ++c) {
    cplx* col = cols + static_cast<std::size_t>(c) * N4;
    for (int r = 0; r < N4; ++r) col[r] = cplx(0.0, 0.0);
  }
  std::vector<cplx> pairs(4 * static_cast<std::size_t>(NH));
  halfSpacePairs(NH, kx, ky, kz, sign, pairs.data());
  for (int g = 1; g <= NH; ++g) {
    cplx* cx = cols + static_cast<std::size_t>(g - 1) * N4;       // column g
    cplx* cy = cols + static_cast<std::size_t>(NH + g - 1) * N4;  // column NH+g
    const cplx* p = pairs.data() + 4 * static_cast<std::size_t>(g - 1);
    cx[g - 1] = cplx(upper, 0.0);
    cy[NH + g - 1] = cplx(upper, 0.0);
    cx[2 * NH + g - 1] = p[0];
    cy[2 * NH + g - 1] = p[1];
    cx[3 * NH + g - 1] = p[2];
    cy[3 * NH + g - 1] = p[3];
  }
}

int sweepFoldLayer(int NH, SweepKind kind, bool wIdentity, const LoadModes& loadW,
                   const LoadModes& loadV, const cplx* prop, cplx* F, cplx* G, int ld, cplx* M,
                   cplx* work, int* ipiv, const cplx*& solved) {
  const int n = 2 * NH;
  const long long nn = static_cast<long long>(n) * n;
  cplx* wInvF = M;  // W^-1 F, before M is formed in the same storage
  cplx* lu = work;  // W and its LU factors, then V and its factors
  int info = 0;

  // 1. wInvF = W^-1 F.
  copyBlock(F, ld, wInvF, n, n, n);
  if (!wIdentity) {
    loadW(lu);
    info = gesv(n, n, lu, n, ipiv, wInvF, n);
    if (info != 0) return 1;
  }
  // 2. Y = V^-1 G, in place in G.
  loadV(lu);
  if (wIdentity) {
    info = solvePairBlocks(lu, n, NH, G, ld, n);
  } else {
    info = gesv(n, n, lu, n, ipiv, G, ld);
  }
  if (info != 0) return 1;
    // 3. A = (wInvF - Y)/2 in F, B = (Y + wInvF)/2 in G.
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nn))
  for (int j = 0; j < n; ++j) {
    cplx* u = F + static_cast<std::size_t>(j) * ld;
    cplx* l = G + static_cast<std::size_t>(j) * ld;
    const cplx* x = wInvF + static_cast<std::size_t>(j) * n;
    for (int r = 0; r < n; ++r) {
      const cplx y = l[r];
      u[r] = (x[r] - y) * 0.5;
      l[r] = (y + x[r]) * 0.5;
    }
  }
  cplx* solveBlk = (kind == SweepKind::FromTop) ? F : G;  // A (from the top) or B
  cplx* otherBlk = (kind == SweepKind::FromTop) ? G : F;
  solved = solveBlk;

  // 4. M = (other block) (solved block)^-1 P.  Pair-block blocks (a
  // homogeneous layer that the sweep reaches before any mixed one): 2 x 2
  // solves and products.  Otherwise one dense solve of the transposed
  // system, M^T = P (solved)^-T (other)^T, which also forms the product.
  if (isPairBlock(solveBlk, ld, NH) && isPairBlock(otherBlk, ld, NH)) {
    cplx* sInvP = work;  // P, then (solved block)^-1 P
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nn))
    for (int j = 0; j < n; ++j) {
      cplx* z = sInvP + static_cast<std::size_t>(j) * n;
      for (int r = 0; r < n; ++r) z[r] = cplx(0.0, 0.0);
      z[j] = prop[j];
    }
    info = solvePairBlocks(solveBlk, ld, NH, sInvP, n, n);
    if (info != 0) return 1;
    pairBlockProduct(otherBlk, ld, NH, sInvP, n, M, n);
  } else {
    cplx* solvedT = M;  // transposed solved block, then its LU factors
    cplx* mT = work;    // transposed other block, then M^T without P
    transposeInto(solveBlk, ld, solvedT, n);
    transposeInto(otherBlk, ld, mT, n);
    info = gesv(n, n, solvedT, n, ipiv, mT, n);
    if (info != 0) return 1;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nn))
    for (int c = 0; c < n; ++c) {
      cplx* m = M + static_cast<std::size_t>(c) * n;
      const cplx p = prop[c];
      for (int r = 0; r < n; ++r) m[r] = mT[static_cast<std::size_t>(r) * n + c] * p;
    }
  }
  return 0;
}

void sweepUpdatePair(int NH, SweepKind kind, bool wIdentity, const LoadModes& loadW,
                     const LoadModes& loadV, const cplx* prop, cplx* M, cplx* F, cplx* G, int ld,
                     cplx* work) {
  const int n = 2 * NH;
  const long long nn = static_cast<long long>(n) * n;
  cplx* pM = M;
  // 1. pM = P M, in place.
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nn))
  for (int j = 0; j < n; ++j) {
    cplx* m = M + static_cast<std::size_t>(j) * n;
    for (int r = 0; r < n; ++r) m[r] = prop[r] * m[r];
  }
  // 2. F := W + W P M, then G := V P M - V (from the top) or V - V P M,
  // with W and then V loaded into work.
  const bool fromTop = kind == SweepKind::FromTop;
  const cplx* W = work;
  loadW(work);
  if (wIdentity)
    copyBlock(pM, n, F, ld, n, n);
  else
    gemmNN(n, n, n, W, n, pM, n, F, ld);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nn))
  for (int j = 0; j < n; ++j) {
    cplx* u = F + static_cast<std::size_t>(j) * ld;
    const cplx* w = W + static_cast<std::size_t>(j) * n;
    for (int r = 0; r < n; ++r) u[r] = w[r] + u[r];
  }
  const cplx* V = work;
  loadV(work);
  if (wIdentity)
    pairBlockProduct(V, n, NH, pM, n, G, ld);
  else
    gemmNN(n, n, n, V, n, pM, n, G, ld);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nn))
  for (int j = 0; j < n; ++j) {
    cplx* l = G + static_cast<std::size_t>(j) * ld;
    const cplx* vv = V + static_cast<std::size_t>(j) * n;
    for (int r = 0; r < n; ++r) l[r] = fromTop ? l[r] - vv[r] : vv[r] - l[r];
  }
}

int carryAmplitudes(int NH, const cplx* prop, cplx* S, int* ipiv, cplx* T) {
  const int n = 2 * NH;
  for (int k = 0; k < n; ++k) T[k] = prop[k] * T[k];
  if (isPairBlock(S, n, NH)) return solvePairBlocks(S, n, NH, T, n, 1) != 0 ? 1 : 0;
  return gesv(n, 1, S, n, ipiv, T, n) != 0 ? 1 : 0;
}

}  // namespace qxr
