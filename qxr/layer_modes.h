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

}  // namespace qxr
