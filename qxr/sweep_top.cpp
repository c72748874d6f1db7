// FRM0: interface-matrix sweep for light from the top half-space.
//
// First pass from the bottom half-space (exit side: F = I, G = its plane-
// wave admittance) up through layers NL..1 (the only column group of the
// sweep system); then the top half-space's columns (E = -I, H = its
// admittance, held apart as the joint solve's first group), the incident
// beam (medium 0) and
// the joint solve: x(1..2NH) reflected amplitudes, x(2NH+1..4NH) forward
// amplitudes at the top of layer 1; the second pass carries them down to
// the bottom half-space (AMP_V2, transmitted).
#include "incident_beam.h"
#include "sweep_common.h"
#include "sweeps.h"

namespace qxr {

void FRM0(QxrState& s, int& ierr) {
  const int NH = s.harm.NH, NL = s.st.NL, n = 2 * NH;
  SolverArrays& v = s.sv;
  HALF_SPACE_COLUMNS(s, 0, NL + 1, 1.0, 1.0);
  if (SWEEP_LAYERS(s, 1, NL, 0, SweepKind::FromTop) != 0) {
    ierr = 1;
    return;
  }
  HALF_SPACE_GROUP(s, 0, -1.0, 1.0);
  INCIDENT_BEAM(s, 0);
  if (JOINT_SOLVE(s) != 0) {
    ierr = 1;
    return;
  }
  for (int k = 1; k <= n; ++k) {
    v.AMP_V1(k) = v.AMP_RHS(k);
    v.AMP_V2(k) = v.AMP_RHS(n + k);
  }
  if (CARRY_LAYERS(s, 1, NL, &v.AMP_V2(1), SweepKind::FromTop) != 0) ierr = 1;
}

}  // namespace qxr
