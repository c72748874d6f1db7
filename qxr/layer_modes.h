// Eigenmodes of one layer of the stack: the step of the eigen loop that
// hands the layer's matrices from the run state to solveLayerEigenmodes and
// keeps its modes.
#pragma once

#include "eigen_kernel.h"
#include "state.h"

namespace qxr {

// Modes of layer L (1..NL): W and V (in MODE_W, MODE_V), EIG_VAL(:, L),
// PROP(:, L), and the compressed W and V stores of the layer.  Sets
// ierr = 1 when the eigen-solution fails or an eigenvalue is exactly zero
// (with the line " w=0.0!!  Lamda must be shifted."), else leaves it alone.
void LAYER_MODES(QxrState& s, int L, int& ierr);

// The two halves of LAYER_MODES, so that distinct layers can be solved on
// distinct threads and stored in layer order afterwards.
//
// Work arrays of one layer solution: W and V (2NH x 2NH) receive the
// modes; the rest is the kernel's scratch (EigenWork).
struct LayerWork {
  qx::FArray<cplx, 2> W, V, omega2, pBlocks;
  qx::FArray<cplx, 1> ew, zwork;
  qx::FArray<double, 1> rwork;
  void allocate(int NH, int lwork);
  EigenWork eigenWork();
};
// Solves layer L into W, V (2NH x 2NH) with the scratch `work`, and writes
// EIG_VAL(:, L), PROP(:, L).  Reads only the layer's matrices and the wave
// vectors, so calls for distinct layers may run at the same time.  Returns
// 0, or 1 on failure (zeroMode: the mode with an exactly zero eigenvalue,
// else 0).
int SOLVE_LAYER_MODES(QxrState& s, int L, const EigenWork& work, cplx* W, cplx* V, int& zeroMode);
// Appends W and V of layer L to the CW and CV stores (with their starts
// and counts) and sets W_IDENTITY(L).  Layers are stored in layer order.
void STORE_LAYER_MODES(QxrState& s, int L, const cplx* W, const cplx* V);

}  // namespace qxr
