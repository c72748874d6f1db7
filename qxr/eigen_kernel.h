// Eigenmodes of one layer in the Fourier-harmonic basis: the kernel on
// explicit arrays, with its two building blocks.
//
// Conventions of every routine here: complex double, column-major, first
// index fastest, 0-based pointers; a matrix of order n = 2NH holds the x
// components of the NH kept harmonics in rows (columns) 1..NH and the y
// components in NH+1..2NH.  Matrices of order NH have leading dimension NH.
#pragma once

#include <complex>

namespace qxr {

using cplx = std::complex<double>;

// Propagation constant of a mode from its eigenvalue w of Omega^2: the
// square root with non-negative real part.  On the negative real axis
// (w = -a with a zero imaginary part of either sign) the root is +i sqrt(a),
// the mode whose phase advances towards +z; a real w >= 0 gives sqrt(w).
cplx MODE_GAMMA(cplx w);

// The two reordering passes of a mixed layer's eigenvectors (columns of
// W, order n, with their eigenvalues ew), in place.  With |W(r,c)| the
// absolute value of the real part of an entry as the matrix stands:
//   1. for i = 1..n-1, the column j > i with the largest |W(i,j)| above
//      |W(i,i)| moves to position i; a tie with the running maximum takes
//      j only when |W(j,j)| > |W(j,i)|;
//   2. for i = 1..n-1, the column j > i with the largest
//      s = |W(j,i)| + |W(i,j)| that exceeds both the running maximum (from
//      |W(i,i)|) and |W(i,i)| + |W(j,j)| moves to position i.
// A swap exchanges two columns and their eigenvalues; a comparison with a
// NaN is false.
void REORDER_MODES(cplx* W, cplx* ew, int n);

// Storage that solveLayerEigenmodes borrows; contents undefined on return.
struct EigenWork {
  cplx* omega2 = nullptr;   // 2NH x 2NH: Omega^2 (destroyed by ZGEEV), then E W
  cplx* pBlocks = nullptr;  // 2NH x 2NH: P (homogeneous) or C [Kx E, Ky E] (mixed)
  cplx* ew = nullptr;       // 2NH: eigenvalues of Omega^2
  cplx* zwork = nullptr;    // lwork entries: ZGEEV's complex work
  int lwork = 0;
  double* rwork = nullptr;  // 4NH: ZGEEV's real work
};

// Modes of one layer.  Solves  d^2 E/dz'^2 = Omega^2 E,  z' = K0 z, with
//     Omega^2 = P Q,
//     P = [ Kx C Ky      I - Kx C Kx ]     Q = [ Kx Ky      E - Kx Kx ]
//         [ Ky C Ky - I  -Ky C Kx    ]         [ Ky Ky - E  -Ky Kx    ]
// (blocks NH x NH, Kx = diag(kx), Ky = diag(ky)).  Mode j has
// E = W(:, j) exp(-gamma_j z'), gamma_j = MODE_GAMMA(eigenvalue j), the
// magnetic mode matrix is V = Q W Gamma^-1 and prop_j = exp(-gamma_j K0
// thick) (1 for thick = 0).
//   NH        number of kept harmonics (n = 2NH);
//   mixed     false for a homogeneous layer: E, C and I are read on their
//             diagonals only, W = identity and the eigenvalues are the
//             diagonal of Omega^2 (no eigen-solver call); true: dense
//             Omega^2, ZGEEV and REORDER_MODES;
//   E, C      NH x NH convolution matrices of the permittivity and of the
//             inverse permittivity of the layer;
//   I         NH x NH identity (read on its diagonal, homogeneous only);
//   kx, ky    NH lateral wave-vector components, units of K0;
//   K0, thick vacuum wave number (1/m) and layer thickness (m);
//   work      borrowed storage (see EigenWork);
//   W, V      n x n, leading dimension n: out, the mode matrices;
//   gamma     n: out, propagation constants (written up to the first zero
//             eigenvalue on that failure);
//   prop      n: out, propagation factors;
//   zeroMode  out: the 1-based mode whose eigenvalue is exactly 0, else 0.
// Returns 0 when solved, 1 when Omega^2 has a non-finite entry, ZGEEV
// fails or an eigenvalue is exactly 0 (zeroMode says which).
int solveLayerEigenmodes(int NH, bool mixed, const cplx* E, const cplx* C, const cplx* I,
                         const cplx* kx, const cplx* ky, double K0, double thick,
                         const EigenWork& work, cplx* W, cplx* V, cplx* gamma, cplx* prop,
                         int& zeroMode);

}  // namespace qxr
