// Arrays of the layer solver: eigenmodes, propagation factors, compressed
// mode and sweep stores, mode amplitudes and the work matrices they are
// computed in.  Filled by the solver phases (eigen loop, sweep, diffraction
// efficiencies); the per-layer store starts and the compression rates live
// in the run state itself.
//
// Layouts (complex double, column-major, first index fastest):
//   MODE_W, MODE_V                2NH x 2NH: W and V of one layer (the
//                                 eigen-solution writes them; the sweep,
//                                 the efficiencies and the field expand a
//                                 layer's W and V from the stores into them)
//   SCRATCH_A, SCRATCH_B          2NH x 2NH scratch matrices, lent to one
//                                 kernel at a time; each kernel names them
//                                 by what they hold (see EigenWork of
//                                 eigen_kernel.h and the sweep kernels)
//   SWEEP_MAT                     system of the sweep, allocated by it:
//                                 4NH x 4NH, or 4NH x 2NH for a sweep from
//                                 a half-space, whose plane waves are held
//                                 apart (HALF_SIGMA, HALF_PAIRS: 4NH)
//   EIG_W                         2NH eigenvalues of the current layer
//   EIG_VAL, PROP                 (1..2NH, 1..NL) propagation constants and
//                                 factors exp(-gamma K0 THICK)
//   AMP_RHS                       4NH right-hand side / solution
//   AMP_V1, AMP_V2                3NH: x, y, z components of the waves that
//                                 leave through the top / bottom half-space
//   AMP_L                         (1..4NH, 0..NL+1): +z mode amplitudes at
//                                 the top of each layer, then -z amplitudes
//                                 at its bottom
// Rows and columns of length 2NH hold the x components of the kept
// harmonics first (1..NH), then the y components (NH+1..2NH); magnetic
// rows follow the electric ones (2NH+1..4NH).
#pragma once

#include <complex>
#include <cstdint>

#include "farray.h"
#include "mode_store.h"

namespace qxr {

struct SolverArrays {
  // W and V of one layer, and the scratch of the eigen-solution and the sweep.
  qx::FArray<std::complex<double>, 2> MODE_W, MODE_V;
  qx::FArray<std::complex<double>, 2> SCRATCH_A, SCRATCH_B;
  qx::FArray<std::complex<double>, 2> SWEEP_MAT;
  qx::FArray<std::complex<double>, 1> HALF_PAIRS;
  int HALF_SIGMA = 0;
  qx::FArray<std::complex<double>, 1> EIG_W, ZWORK;
  qx::FArray<double, 1> RWORK;
  qx::FArray<int, 1> IPIV;
  int LWORK = 0;

  // Modes of every layer.
  qx::FArray<std::complex<double>, 2> EIG_VAL, PROP;
  // 1 when the layer's W is the identity (a homogeneous layer), so that the
  // sweep can skip the solves and products with it.
  qx::FArray<std::int8_t, 1> W_IDENTITY;

  // Compressed stores: W (CW_VAL, CW_ROW, CW_COL), V (CV_...) and the two
  // sweep matrices per layer (CS_...).  Their counts NCW, NCV, NCS are the
  // stores' sizes; the starts are CW_START, CV_START, CS_START1, CS_START2
  // of the run state.  Entries per layer and matrix:
  ModeStore CW, CV, CS;
  qx::FArray<std::int64_t, 1> CW_COUNT, CV_COUNT, CS_COUNT1, CS_COUNT2;  // 1..NL
  std::int64_t CW_POS = 0, CV_POS = 0;

  // Amplitudes.
  qx::FArray<std::complex<double>, 1> AMP_RHS, AMP_V1, AMP_V2;
  qx::FArray<std::complex<double>, 2> AMP_L;

  // Efficiencies: field vectors of one layer, fluxes and powers.
  qx::FArray<std::complex<double>, 1> HFLD_EX, HFLD_EY, HFLD_EZ, HFLD_HX, HFLD_HY, HFLD_HZ;
  qx::FArray<double, 2> ZFLUX, ZLOSS;  // (1..NH, 0..NL+1)
  qx::FArray<double, 2> HPOWER;        // (1..NH, 0..5)
  double SRC_POWER = 0;
  float RATE_AVERAGE = 0;

  // Allocates every array above for NH kept harmonics and NL layers (all
  // but the sweep system) and empties the stores.
  void allocate(int NH, int NL);
  // The work matrices that only the eigen-solution needs (SCRATCH_B,
  // MODE_V), released for the sweep.
  void releaseEigenWork();
  // The arrays that only the sweep needs; MODE_V comes back for the
  // efficiencies and the field.
  void releaseSweepWork();
};

}  // namespace qxr
