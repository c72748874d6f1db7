// The frame every spectral step kernel of qxb runs in.
//
// A kernel cuts its slot's share out of a source field pair, transforms it
// to the angular spectrum, splits every spectral sample into at most three
// parts and transforms each part with enough power back to the grid, where
// it is added, with or without the path absorption of every cell, to an
// output pair of the step.
//
// Conventions:
//   - Transforms are FFTW's unnormalised DFTs (forward sign -1, backward
//     +1); after either direction the values are multiplied by
//     r = 1 / sqrt(NX NY), so that a forward and a backward transform give
//     back the field and power sums agree on the grid and in the spectrum.
//   - The grid keeps its centre (IC, JC) = (NX/2 + 1, NY/2 + 1) and the
//     spectrum its zero frequency at the same index.  The half-size shift
//     that brings them to the transform's origin is folded into the pack
//     and unpack maps: grid cell (i, j) lives at the transform position
//     (sigma_x(i), sigma_y(j)), sigma(i) = ((i - 1 + N/2) mod N) + 1, which
//     is its own inverse for the even (power-of-two) sizes of the grid and
//     the identity on an axis of one point.  Spectral arrays (FFTWORK,
//     SPEC2, SPEC3 and the cached multipliers) are therefore held in
//     transform order throughout: position p stands for the spectral sample
//     sigma(p).
//   - Spectral sample (i, j) stands for the direction sines
//     a = (i - IC) DXs, b = (j - JC) DYs, with DXs = LAMBDA / DX / NX and
//     DYs = LAMBDA / DY / NY from the grid steps DX, DY in metres.
//
// Layout: the NX x NY cells, i fastest, are handled as n2 rows of n1
// contiguous cells: (n1, n2) = (NX, NY) in a three-dimensional run and
// (NX NY, 1) when an axis is absent, where the flat index is the index
// along the present axis.  Work is cut into blocks of whole rows, or of
// SPLIT_CELLS cells of the single row of a two-dimensional run, so that a
// one-row run is split over the cells, not the rows.  Every sum is formed
// per block and the block sums are added in block order, so results do not
// depend on the number of threads.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "parallel.h"
#include "transform2d.h"

namespace qxb {

using cplx = std::complex<double>;

constexpr long SPLIT_CELLS = 1024;

// Smallest power a share must carry to be transformed (PRP, TREF), and
// the smallest power of a part that is transformed back: the latter is
// the single-precision value of 1e-20, compared in double precision.
constexpr double SHARE_MIN = 1e-20;
constexpr double PART_MIN = 9.999999682655225e-21;

struct SpectralGeom {
  long NX = 1, NY = 1, IC = 1, JC = 1;
  long n1 = 1, n2 = 1, h1 = 0, h2 = 0;
  long block = 1, nblocks = 1;
  double r = 1;  // 1 / sqrt(NX NY)
  long cells() const { return NX * NY; }
};
SpectralGeom makeGeom(long NX, long NY, long IC, long JC);

// A run of len grid cells starting at flat index g that lies at the
// transform positions f..f+len-1.
struct Segment {
  long g = 0, f = 0, len = 0;
};
// The (at most two) segments of block b.
int blockSegments(const SpectralGeom& G, long b, Segment seg[2]);
// The flat index range [k0, k1) of block b (grid or transform order).
void blockRange(const SpectralGeom& G, long b, long* k0, long* k1);

// Calls f(b) for every block, blocks split statically over the threads.
template <class F>
void forBlocks(const SpectralGeom& G, F&& f) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(G.cells()))
  for (long b = 0; b < G.nblocks; ++b) f(b);
}

// K sums per block, added in block order.
class BlockSums {
 public:
  BlockSums(const SpectralGeom& G, int K)
      : K_(K), v_(static_cast<std::size_t>(G.nblocks) * K, 0.0) {}
  double* at(long b) { return v_.data() + static_cast<std::size_t>(b) * K_; }
  double total(int k) const {
    double t = 0;
    for (std::size_t b = 0; b < v_.size() / K_; ++b) t += v_[b * K_ + k];
    return t;
  }
  double maximum(int k) const {
    double t = 0;
    for (std::size_t b = 0; b < v_.size() / K_; ++b)
      if (v_[b * K_ + k] > t) t = v_[b * K_ + k];
    return t;
  }

 private:
  std::size_t K_;
  std::vector<double> v_;
};

// Complex product (a.re b.re - a.im b.im, a.re b.im + a.im b.re), the
// same values as std::complex gives for finite operands.
inline cplx cmul(cplx a, cplx b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// What the kernels share during one step: geometry, transform arrays and
// plans, slot maps and the per-cell attenuation of the step.
struct StepFrame {
  SpectralGeom G;
  cplx* FFTWORK = nullptr;
  cplx* SPEC2 = nullptr;
  cplx* SPEC3 = nullptr;
  qx::Transform2D* PLAN_FWD = nullptr;
  qx::Transform2D* PLAN_BWD = nullptr;
  const std::int8_t* SLOT_CUR = nullptr;
  const std::int8_t* SLOT_PREV = nullptr;
  const double* ATT_T = nullptr;    // exp(-K0 dz k') per cell
  const double* ATT_A = nullptr;    // 1 - exp(-2 K0 dz k') per cell
  double K0 = 0, DXs = 0, DYs = 0;  // wave number; spectral steps
};

// The share of a call: cells whose current slot is s, and with `pair`
// also whose previous slot is s_nb.
struct Share {
  int s = 0, s_nb = 0;
  bool pair = false;
  bool holds(std::int8_t cur, std::int8_t prev) const {
    return cur == s && (!pair || prev == s_nb);
  }
};

// Masked copy of the source (re1 + re2, im1 + im2; the second pair may be
// null) into FFTWORK in transform order, 0 outside the share.  Returns
// in P the power over the share, in P_all over all cells, in Q the peak
// |source|^2 outside the share (0 when none is positive).
void maskedCopy(const StepFrame& F, const Share& sh, const double* re1, const double* im1,
                const double* re2, const double* im2, double* P, double* P_all, double* Q);

// Executes a plan on one of the transform-order arrays.
void transformOn(qx::Transform2D& plan, cplx* X, cplx* planned);
// Transforms executed by the kernels since the start of the process (the
// benchmark sets the cost of a step against them).
long long kernelTransforms();

// Adds the grid values W = r X (X in transform order, after the backward
// transform) to out: plain, or with the path absorption of the step
// (out += ATT_T W, ABS_DENS += |W|^2 ATT_A).
void addPlain(const StepFrame& F, const cplx* X, double* out_re, double* out_im);
void addAbsorbed(const StepFrame& F, const cplx* X, double* out_re, double* out_im,
                 double* abs_dens);

// Spectral coordinates of transform position p: the direction sines of
// the sample it stands for.
void sinesOf(const StepFrame& F, long p, double* a, double* b);

}  // namespace qxb
