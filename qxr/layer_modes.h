// Eigenmodes of one layer in the Fourier-harmonic basis.
#pragma once

#include "state.h"

namespace qxr {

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

// Modes of layer L (1..NL): W, V, EIG_VAL(:, L), PROP(:, L), and the
// compressed W and V stores of the layer.  Sets ierr = 1 when the eigen-
// solution fails or an eigenvalue is exactly zero, else leaves it alone.
void LAYER_MODES(QxrState& s, int L, int& ierr);

}  // namespace qxr
