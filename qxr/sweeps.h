// The three interface-matrix sweeps of the layer solver.  Each reads the
// modes of every layer (EIG_VAL, PROP, the CW and CV stores), the wave
// vectors and the incident beam, and leaves alike:
//   AMP_V1(1..2NH)  Ex, Ey of the waves leaving through the top half-space,
//   AMP_V2(1..2NH)  Ex, Ey of the waves leaving through the bottom one,
//   AMP_L(:, L)     +z amplitudes at the top of layer L, then -z amplitudes
//                   at its bottom, L = 1..NL,
// with the CS store, RATE1..RATE4(1..NL) and one progress line per layer.
// ierr is set to 1 when a linear solve fails and otherwise left alone.
#pragma once

#include "state.h"

namespace qxr {

void FRM0(QxrState& s, int& ierr);  // light from the top half-space
void FRMR(QxrState& s, int& ierr);  // light from the bottom half-space
void FRM(QxrState& s, int& ierr);   // light from the source layer SRC_LAYER

}  // namespace qxr
