// Layer solution phase of qxr: eigenmodes of every layer and one sweep.
#pragma once

#include "state.h"

namespace qxr {

// The eigen loop (LAYER_MODES for L = 1..NL with one timing line per
// layer), then "* Compressed memory rates...", the sweep chosen by
// SRC_LAYER (FRM0 for 0, FRMR for NL+1, FRM otherwise), the release of the
// arrays only the eigen-solution and the sweep need, and the "    Average"
// line with the heading of the efficiency table.  A failure writes
// " *** Fx error" (eigen loop) or " *** Frm error" (sweep) and returns 1:
// the run then goes straight to its end stage.  Returns 0 on success.
// Refuses (qx::InputError) a harmonic count beyond the 16-bit stores and an
// incident beam without power, before any layer is solved.  The halves
// run under the timers "EIGEN_LOOP" and "SWEEP_SELECTION" of s.run.timers.
int LAYER_SOLUTION(QxrState& s);

// The two halves of LAYER_SOLUTION: the eigen loop (with the refusals and
// the allocation of the solver arrays; " *** Fx error" on failure; on
// success CONV_EPS is released, which no later step reads) and the sweep
// with its release and report lines (" *** Frm error").
int EIGEN_LOOP(QxrState& s);

// Layers the eigen loop solves at the same time: 1 (one after another)
// with fewer than two mixed layers, a team of one thread, or an explicit
// BLAS thread count above 1 (blasRequested, 0 when not set); else
// min(mixedLayers, threads), each on one thread with one BLAS thread.
int eigenLoopWidth(int mixedLayers, int threads, int blasRequested);
int SWEEP_SELECTION(QxrState& s);

}  // namespace qxr
