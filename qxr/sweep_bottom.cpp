// FRMR: interface-matrix sweep for light from the bottom half-space, the
// mirror image of FRM0: the first pass descends from the top half-space
// (exit side, admittance of the -z waves) through layers 1..NL, the bottom
// half-space supplies the incidence-side columns (held apart, as in FRM0)
// and the incident beam
// (medium NL+1), the second pass climbs back from layer NL to layer 1.
// After it AMP_V1 holds the transmitted (top) and AMP_V2 the reflected
// (bottom) amplitudes.
#include "incident_beam.h"
#include "sweep_common.h"
#include "sweeps.h"

namespace qxr {

void FRMR(QxrState& s, int& ierr) {
  const int NH = s.harm.NH, NL = s.st.NL, n = 2 * NH;
  SolverArrays& v = s.sv;
  HALF_SPACE_COLUMNS(s, 0, 0, 1.0, -1.0);
  if (SWEEP_LAYERS(s, 1, NL, 0, SweepKind::FromBottom) != 0) {
    ierr = 1;
    return;
  }
  HALF_SPACE_GROUP(s, NL + 1, -1.0, -1.0);
  INCIDENT_BEAM(s, NL + 1);
  if (JOINT_SOLVE(s) != 0) {
    ierr = 1;
    return;
  }
  for (int k = 1; k <= n; ++k) {
    v.AMP_V2(k) = v.AMP_RHS(k);
    v.AMP_V1(k) = v.AMP_RHS(n + k);
  }
  if (CARRY_LAYERS(s, 1, NL, &v.AMP_V1(1), SweepKind::FromBottom) != 0) ierr = 1;
}

}  // namespace qxr
