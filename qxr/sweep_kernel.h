// Kernels of the interface-matrix sweeps on explicit arrays.
//
// A sweep carries a running pair [F; G] of 2NH x 2NH blocks through the
// layers: F the tangential E (upper block), G the tangential H (lower
// block) of 2NH waves, both inside one column group of the 4NH x 4NH sweep
// system (leading dimension ld = 4NH).  Per layer the first pass forms,
// with the layer's W, V and P = diag(prop),
//     A = (W^-1 F - V^-1 G)/2,   B = (W^-1 F + V^-1 G)/2,
// and then, by the direction of the pass:
//   towards the top (light from above, the lower half of a source sweep):
//     M = B A^-1 P, stored M then A;  F := W (I + P M),  G := V (P M - I);
//   towards the bottom (light from below, the upper half of a source sweep):
//     M = A B^-1 P, stored M then B;  F := W (I + P M),  G := V (I - P M).
// The second pass carries amplitudes T back through the layers with
// T := (stored block)^-1 P T.
//
// Conventions: complex double, column-major, 0-based pointers; rows and
// columns 1..NH hold the x components of the kept harmonics, NH+1..2NH the
// y components; n = 2NH.  Every kernel returns 0 when it succeeded and 1
// when a linear solve met a zero pivot.
#pragma once

#include <complex>
#include <functional>

namespace qxr {

using cplx = std::complex<double>;

enum class SweepKind {
  FromTop,     // the first pass climbs from the bottom half-space (FRM0)
  FromBottom,  // the first pass descends from the top half-space (FRMR)
};

// The 2NH columns cols (4NH x 2NH, leading dimension 4NH) set to the plane
// waves of a half-space: rows g and NH+g of columns g and NH+g hold `upper`
// (+1 or -1), the magnetic rows the plane-wave admittance times `sign`:
//   (2NH+g, g)  =  sign i kx ky/kz      (2NH+g, NH+g) =  sign i (ky^2+kz^2)/kz
//   (3NH+g, g)  = -sign i (kx^2+kz^2)/kz (3NH+g, NH+g) = -sign i kx ky/kz
// (1-based, g = 1..NH) with kx, ky, kz of harmonic g (NH entries each,
// units of K0); every other entry of the columns is 0.
void halfSpaceColumns(int NH, const cplx* kx, const cplx* ky, const cplx* kz, double upper,
                      double sign, cplx* cols);
// The nonzero magnetic entries of those columns alone, four per harmonic:
// pairs[4(g-1) + 0..3] = (2NH+g, g), (2NH+g, NH+g), (3NH+g, g),
// (3NH+g, NH+g), the same values halfSpaceColumns writes.
void halfSpacePairs(int NH, const cplx* kx, const cplx* ky, const cplx* kz, double sign,
                    cplx* pairs);

// Writes W (or V) of the layer being folded in, n x n with leading
// dimension n, into the array given.  The layer steps load a matrix each
// time they need it, so that one n x n array holds W, V and their factors
// in turn.
using LoadModes = std::function<void(cplx*)>;

// First half of the first-pass step of one layer: A, B and M.
//   NH         number of kept harmonics;
//   kind       direction of the pass (which block is solved, see above);
//   wIdentity  the layer is homogeneous: W = identity and V pair-block, so
//              the solves and products by W and V use that structure;
//   loadW, loadV  write the layer's mode matrices W, V (n x n);
//   prop       n propagation factors of the layer;
//   F, G       n x n blocks of the running pair (leading dimension ld): in,
//              the pair; out, A (in F) and B (in G);
//   M          n x n (leading dimension n): out, M;
//   work       n x n scratch (W, V and their factors are loaded into it);
//   ipiv       n pivots;
//   solved     out: F or G, the block that M solved with (A or B), which
//              the second pass needs.
int sweepFoldLayer(int NH, SweepKind kind, bool wIdentity, const LoadModes& loadW,
                   const LoadModes& loadV, const cplx* prop, cplx* F, cplx* G, int ld, cplx* M,
                   cplx* work, int* ipiv, const cplx*& solved);

// Second half of the step: the next running pair from M (arguments as for
// sweepFoldLayer; F and G are overwritten, M holds P M on return and work
// V).  Cannot fail.
void sweepUpdatePair(int NH, SweepKind kind, bool wIdentity, const LoadModes& loadW,
                     const LoadModes& loadV, const cplx* prop, cplx* M, cplx* F, cplx* G, int ld,
                     cplx* work);

// Second-pass step of one layer: T (n entries) := S^-1 diag(prop) T with
// the stored block S (n x n, leading dimension n, destroyed).  S in pair-
// block form is solved by its 2 x 2 blocks, otherwise by ZGESV (ipiv: n).
int carryAmplitudes(int NH, const cplx* prop, cplx* S, int* ipiv, cplx* T);

// The joint solve S x = b of order 4NH in place (S: 4NH x 4NH, leading
// dimension 4NH, destroyed; x: 4NH, in b, out x).  A column group that
// still holds its half-space plane waves (upper block +-I, lower block
// pair-block) is eliminated exactly, leaving a solve of order 2NH in schur
// (2NH x 2NH scratch).  ipiv: 4NH pivots.
int jointSolve(int NH, cplx* S, cplx* x, cplx* schur, int* ipiv);
// The same system when its first column group holds the half-space plane
// waves, given apart: F_g = sigma I and G_g the pair-block of the four
// entries per harmonic in `pairs` (as halfSpacePairs gives them); S holds
// only the second group (4NH x 2NH, leading dimension 4NH, unchanged).
// The same steps and numbers as jointSolve on the whole system, whose
// first group jointSolve eliminates.
int jointSolveHalfSpace(int NH, int sigma, const cplx* pairs, const cplx* S, cplx* x, cplx* schur,
                        int* ipiv);

}  // namespace qxr
