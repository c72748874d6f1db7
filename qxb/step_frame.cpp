// Geometry, masked copy, transforms and part additions of the spectral
// step kernels; see step_frame.h.
#include "step_frame.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qxb {

// On a two-dimensional grid a block is one row. When NX or NY is 1, the cells form a single row of
// length n1, cut into blocks of at most SPLIT_CELLS.
SpectralGeom makeGeom(long NX, long NY, long IC, long JC) {
  SpectralGeom G;
  G.NX = NX;
  G.NY = NY;
  G.IC = IC;
  G.JC = JC;
  if (NX > 1 && NY > 1) {
    G.n1 = NX;
    G.n2 = NY;
    G.block = NX;
    G.nblocks = NY;
  } else {
    G.n1 = NX * NY;
    G.n2 = 1;
    G.block = std::min(G.n1, SPLIT_CELLS);
    // Rounds up so that a shorter last block is kept: 10 cells in blocks of 4 give (10 + 3) / 4 =
    // 3 blocks, the last with 2 cells.
    G.nblocks = (G.n1 + G.block - 1) / G.block;
  }
  G.h1 = G.n1 / 2;
  G.h2 = G.n2 / 2;
  // Applied once after each transform direction, so a forward and backward pair carries 1 / (NX
  // NY) in total.
  G.r = 1 / std::sqrt(static_cast<double>(NX * NY));
  return G;
}

void blockRange(const SpectralGeom& G, long b, long* k0, long* k1) {
  if (G.n2 > 1) {
    *k0 = b * G.n1;
    *k1 = *k0 + G.n1;
  } else {
    *k0 = b * G.block;
    *k1 = std::min(G.n1, *k0 + G.block);
  }
}

// Returns one or two contiguous runs, two when the block straddles split. With n1 = 5, h1 = 2 and
// split = 3, a full row gives columns 0-2 to 2-4 and columns 3-4 to 0-1.
int blockSegments(const SpectralGeom& G, long b, Segment seg[2]) {
  // Grid column c goes to c + h1 for c < n1 - h1, else to c - (n1 - h1).
  const long split = G.n1 - G.h1;
  long row = 0, c0 = 0, c1 = 0;
  if (G.n2 > 1) {
    row = b;
    c0 = 0;
    c1 = G.n1;
  } else {
    blockRange(G, b, &c0, &c1);
  }
  const long frow = (row + G.h2) % G.n2;
  int n = 0;
  if (c0 < split) {
    const long e = std::min(c1, split);
    seg[n++] = {row * G.n1 + c0, frow * G.n1 + c0 + G.h1, e - c0};
  }
  if (c1 > split) {
    const long s = std::max(c0, split);
    seg[n++] = {row * G.n1 + s, frow * G.n1 + s - split, c1 - s};
  }
  return n;
}

// P is the power of the share, P_all that of the whole field and Q the largest cell power outside
// the share. Blocks write disjoint parts of FFTWORK because the shift is a permutation.
void maskedCopy(const StepFrame& F, const Share& sh, const double* re1, const double* im1,
                const double* re2, const double* im2, double* P, double* P_all, double* Q) {
  const SpectralGeom& G = F.G;
  BlockSums sums(G, 3);
  cplx* W = F.FFTWORK;
  const std::int8_t* cur = F.SLOT_CUR;
  const std::int8_t* prev = F.SLOT_PREV;
  forBlocks(G, [&](long b) {
    Segment seg[2];
    const int n = blockSegments(G, b, seg);
    double p = 0, pall = 0, q = 0;
    for (int k = 0; k < n; ++k) {
      const long g0 = seg[k].g, f0 = seg[k].f;
      for (long c = 0; c < seg[k].len; ++c) {
        const long g = g0 + c;
        const double vr = re2 ? re1[g] + re2[g] : re1[g];
        const double vi = im2 ? im1[g] + im2[g] : im1[g];
        const double v = vr * vr + vi * vi;
        pall += v;
        if (sh.holds(cur[g], prev[g])) {
          W[f0 + c] = cplx(vr, vi);
          p += v;
        } else {
          // The zero must be written, since FFTWORK still holds the previous call's spectrum.
          W[f0 + c] = cplx(0.0, 0.0);
          if (v > q) q = v;
        }
      }
    }
    double* o = sums.at(b);
    o[0] = p;
    o[1] = pall;
    o[2] = q;
  });
  *P = sums.total(0);
  *P_all = sums.total(1);
  *Q = sums.maximum(2);
}

namespace {
std::atomic<long long> transforms{0};
}  // namespace

long long kernelTransforms() { return transforms.load(); }

// planned is the array the plan runs on by default; any other X is passed to execute explicitly.
void transformOn(qx::Transform2D& plan, cplx* X, cplx* planned) {
  ++transforms;
  if (X == planned)
    plan.execute();
  else
    plan.execute(X);
}

// Uses the same segments as maskedCopy, which undoes its shift. It adds to the output, so slots
// accumulate and the caller must clear the arrays beforehand.
void addPlain(const StepFrame& F, const cplx* X, double* out_re, double* out_im) {
  const SpectralGeom& G = F.G;
  const double r = G.r;
  forBlocks(G, [&](long b) {
    Segment seg[2];
    const int n = blockSegments(G, b, seg);
    for (int k = 0; k < n; ++k)
      for (long c = 0; c < seg[k].len; ++c) {
        const long g = seg[k].g + c;
        const cplx x = X[seg[k].f + c];
        out_re[g] += x.real() * r;
        out_im[g] += x.imag() * r;
      }
  });
}

// ATT_A is 1 - ATT_T^2 up to rounding, so each part's cell power is split without loss: with t =
// 0.8 and a = 0.36, unit power leaves 0.64 in the field and 0.36 absorbed.
void addAbsorbed(const StepFrame& F, const cplx* X, double* out_re, double* out_im,
                 double* abs_dens) {
  const SpectralGeom& G = F.G;
  const double r = G.r;
  const double* t = F.ATT_T;
  const double* a = F.ATT_A;
  forBlocks(G, [&](long b) {
    Segment seg[2];
    const int n = blockSegments(G, b, seg);
    for (int k = 0; k < n; ++k)
      for (long c = 0; c < seg[k].len; ++c) {
        const long g = seg[k].g + c;
        const cplx x = X[seg[k].f + c];
        const double wr = x.real() * r, wi = x.imag() * r;
        out_re[g] += wr * t[g];
        out_im[g] += wi * t[g];
        abs_dens[g] += (wr * wr + wi * wi) * a[g];
      }
  });
}

void sinesOf(const StepFrame& F, long p, double* a, double* b) {
  const SpectralGeom& G = F.G;
  const long p1 = p % G.n1, q = p / G.n1;
  // Transform order starts at the zero frequency, which lands on sample n1 / 2 + 1: for n1 = 4, p1
  // = 0, 1, 2, 3 give i = 3, 4, 1, 2.
  const long i = (p1 + G.h1) % G.n1 + 1;  // sample index along the row
  if (G.n2 > 1) {
    const long j = (q + G.h2) % G.n2 + 1;
    *a = static_cast<double>(i - G.IC) * F.DXs;
    *b = static_cast<double>(j - G.JC) * F.DYs;
  } else if (G.NY == 1) {
    *a = static_cast<double>(i - G.IC) * F.DXs;
    *b = static_cast<double>(1 - G.JC) * F.DYs;
  } else {
    *a = static_cast<double>(1 - G.IC) * F.DXs;
    *b = static_cast<double>(i - G.JC) * F.DYs;
  }
}

}  // namespace qxb
