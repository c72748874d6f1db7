// Incident field of the sweeps: the beam spectrum over the harmonic box and
// the right-hand side of the final system.
#pragma once

#include "state.h"

namespace qxr {

// INC_SPEC (every harmonic of the box |m| <= MX, |n| <= MY) and AMP_RHS
// (Ex, Ey, Hx, Hy of the kept harmonics) for the incidence medium SRC
// (0 = top half-space, NL+1 = bottom half-space, else the source layer).
void INCIDENT_BEAM(QxrState& s, int SRC);

// Refuses (qx::InputError on "qxr.dat") an incident field that carries no
// power: an incidence direction with KZ0 = 0, or a sampled beam profile
// without a nonzero cell on the grid (a line beam whose coordinate 0 falls
// between grid points).  Called before the eigen loop.
void BEAM_CHECK(QxrState& s);

}  // namespace qxr
