// Matrices of order 2NH in "pair-block" form: nonzero only on the entries
// (i, i), (i, NH+i), (NH+i, i), (NH+i, NH+i), i = 1..NH, that join the x
// and y components of harmonic i with themselves.  Every matrix of a
// homogeneous layer has that form, and so has the running pair of a sweep
// before it meets a mixed layer; the sweep kernels solve and multiply such
// matrices by their 2 x 2 blocks.  Column-major, 0-based pointers.
#pragma once

#include <complex>

namespace qxr {

using cplx = std::complex<double>;

// True when the 2NH x 2NH matrix A (leading dimension lda) is pair-block.
bool isPairBlock(const cplx* A, int lda, int NH);

// Solves A Y = G in place (G: 2NH x ncols, leading dimension ldg) for a
// pair-block A (leading dimension lda): per harmonic a 2 x 2 LU with
// partial pivoting.  Returns 0, or the 1-based row of the first zero pivot.
int solvePairBlocks(const cplx* A, int lda, int NH, cplx* G, int ldg, int ncols);

// C := A X for a pair-block A (X: 2NH x 2NH, ldx; C with ldc).
void pairBlockProduct(const cplx* A, int lda, int NH, const cplx* X, int ldx, cplx* C, int ldc);

}  // namespace qxr
