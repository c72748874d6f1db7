// Steps shared by the three interface-matrix sweeps (light from the top,
// from the bottom, from a source layer): each unpacks the run state, calls
// a kernel of sweep_kernel.h and keeps its results.
//
// SWEEP_MAT holds the column groups of 2NH columns that carry a running
// pair [F; G] (see sweep_kernel.h): both groups (4NH x 4NH) for a source
// layer; a sweep from a half-space keeps only the swept group (4NH x 2NH)
// and holds the incidence side's plane waves apart (HALF_SIGMA,
// HALF_PAIRS).  In a sweep, MODE_W holds the W and the V of the layer being
// folded in, one after the other as the step needs them (expanded from the
// compressed stores), and their factors; SCRATCH_A receives M.  The joint
// solve and the second pass take MODE_W as their scratch.
#pragma once

#include "state.h"
#include "sweep_kernel.h"

namespace qxr {

// Columns col0+1..col0+2NH of SWEEP_MAT set to the plane waves of a half-
// space (layer 0 or NL+1) by halfSpaceColumns with kz = KZ(:, layer).
void HALF_SPACE_COLUMNS(QxrState& s, int col0, int layer, double upper, double sign);
// The same plane waves held apart as the first column group of the joint
// system: HALF_SIGMA = upper, HALF_PAIRS from halfSpacePairs.
void HALF_SPACE_GROUP(QxrState& s, int layer, double upper, double sign);
// SWEEP_MAT for a sweep: 4NH x 2NH when the sweep starts from a half-space
// (light from the top or the bottom), else 4NH x 4NH.
void SWEEP_SYSTEM(QxrState& s);

// First-pass step of layer L on the running pair in columns col0+1..
// col0+2NH; appends the layer's two matrices to the CS store and writes
// RATE1..RATE4(L) and the progress line.  Returns 1 when a solve fails,
// else 0.
int SWEEP_LAYER(QxrState& s, int L, int col0, SweepKind kind);

// Second-pass step of layer L: writes AMP_L(:, L) from T (2NH entries) and
// replaces T by the amplitudes for the next layer.  Returns 1 when the
// solve fails, else 0.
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

// The final solve SWEEP_MAT x = AMP_RHS (order 4NH) by jointSolve, or by
// jointSolveHalfSpace with the group held apart.
// Returns 1 when it fails, else 0.
int JOINT_SOLVE(QxrState& s);

}  // namespace qxr
