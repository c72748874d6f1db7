// Building blocks shared by the three interface-matrix sweeps (light from
// the top, from the bottom, from a source layer).
//
// SWEEP_MAT (4NH x 4NH) holds two column groups of 2NH columns each; a
// group carries a running pair [F; G]: F in rows 1..2NH (the upper block,
// tangential E), G in rows 2NH+1..4NH (the lower block, tangential H).
// Per layer the first pass forms, with the layer's W, V (expanded from the
// compressed stores) and P = diag(PROP(:, L)),
//     A = (W^-1 F - V^-1 G)/2,   B = (W^-1 F + V^-1 G)/2,
// and then, by the direction of the pass:
//   towards the top (light from above, the lower half of a source sweep):
//     M = B A^-1 P, stored M then A;  F := W (I + P M),  G := V (P M - I);
//   towards the bottom (light from below, the upper half of a source sweep):
//     M = A B^-1 P, stored M then B;  F := W (I + P M),  G := V (I - P M).
// The second pass carries the amplitudes T back through the layers:
// AMP_L gets T and M T, then T := P T and T := (stored block)^-1 T.
#pragma once

#include "state.h"

namespace qxr {

enum class SweepKind {
  FromTop,     // the first pass climbs from the bottom half-space (FRM0)
  FromBottom,  // the first pass descends from the top half-space (FRMR)
};

// Columns col0+1..col0+2NH of SWEEP_MAT set to the plane waves of a half-
// space (layer 0 or NL+1): rows g and NH+g hold `upper` (+1 or -1), the
// magnetic rows the plane-wave admittance times `sign` (+1 or -1):
//   (2NH+g, g)  =  sign i kx ky/kz      (2NH+g, NH+g) =  sign i (ky^2+kz^2)/kz
//   (3NH+g, g)  = -sign i (kx^2+kz^2)/kz (3NH+g, NH+g) = -sign i kx ky/kz
// with kz = KZ(g, layer); every other entry of the columns is 0.
void HALF_SPACE_COLUMNS(QxrState& s, int col0, int layer, double upper, double sign);

// First-pass step of layer L on the running pair in columns col0+1..
// col0+2NH; appends the layer's two matrices to the CS store and writes
// RATE1..RATE4(L) and the progress line.  Returns LAPACK's nonzero info of
// a failed solve, else 0.
int SWEEP_LAYER(QxrState& s, int L, int col0, SweepKind kind);

// Second-pass step of layer L: writes AMP_L(:, L) from T (2NH entries) and
// replaces T by the amplitudes for the next layer.  Returns LAPACK's info.
int CARRY_LAYER(QxrState& s, int L, cplx* T, SweepKind kind);

// SWEEP_LAYER over the layers lo..hi in the order of the first pass: from
// hi up to lo for a pair coming from the bottom half-space (FromTop
// columns), from lo down to hi for one coming from the top (FromBottom).
// An empty range does nothing.  Returns 1 at the first failed layer, else 0.
int SWEEP_LAYERS(QxrState& s, int lo, int hi, int col0, SweepKind kind);

// CARRY_LAYER over the layers lo..hi in the order of the second pass: from
// lo down to hi for FromTop, from hi up to lo for FromBottom.  Returns 1 at
// the first failed layer, else 0.
int CARRY_LAYERS(QxrState& s, int lo, int hi, cplx* T, SweepKind kind);

// The final solve SWEEP_MAT x = AMP_RHS (order 4NH).  Returns LAPACK's info.
int JOINT_SOLVE(QxrState& s);

}  // namespace qxr
