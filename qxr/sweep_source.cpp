// FRM: interface-matrix sweep for light from a source sheet inside the
// stack, at the interface SRC_IFACE (between layers SRC_IFACE and
// SRC_IFACE+1).  Columns 1..2NH carry the upper pair from the top half-
// space (-z waves) down through layers 1..SRC_IFACE; columns 2NH+1..4NH the
// lower pair from the bottom half-space up through layers NL..SRC_IFACE+1.
// The joint solve with the source layer's incident field gives the -z
// amplitudes above the interface (x_u) and the +z amplitudes below it
// (x_d); two second passes carry them out to the half-spaces: AMP_V2 down
// to the bottom, AMP_V1 up to the top.
#include "incident_beam.h"
#include "sweep_common.h"
#include "sweeps.h"

namespace qxr {

void FRM(QxrState& s, int& ierr) {
  const int NH = s.harm.NH, NL = s.st.NL, n = 2 * NH;
  const int I = s.inc.SRC_IFACE;
  SolverArrays& v = s.sv;
  HALF_SPACE_COLUMNS(s, 0, 0, 1.0, -1.0);
  if (SWEEP_LAYERS(s, 1, I, 0, SweepKind::FromBottom) != 0) {
    ierr = 1;
    return;
  }
  HALF_SPACE_COLUMNS(s, n, NL + 1, 1.0, 1.0);
  if (SWEEP_LAYERS(s, I + 1, NL, n, SweepKind::FromTop) != 0) {
    ierr = 1;
    return;
  }
  INCIDENT_BEAM(s, s.inc.SRC_LAYER);
  if (JOINT_SOLVE(s) != 0) {
    ierr = 1;
    return;
  }
  for (int k = 1; k <= n; ++k) {
    v.AMP_V1(k) = v.AMP_RHS(k);
    v.AMP_V2(k) = v.AMP_RHS(n + k);
  }
  if (CARRY_LAYERS(s, I + 1, NL, &v.AMP_V2(1), SweepKind::FromTop) != 0 ||
      CARRY_LAYERS(s, 1, I, &v.AMP_V1(1), SweepKind::FromBottom) != 0)
    ierr = 1;
}

}  // namespace qxr
