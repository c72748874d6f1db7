// Arrays of the layer solver: eigenmodes, propagation factors, compressed
// mode and sweep stores, mode amplitudes.  Filled by the solver phases.
#pragma once

namespace qxr {

struct SolverArrays {};

}  // namespace qxr
