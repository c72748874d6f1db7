// Diffraction efficiencies of qxr and the lowest-order efficiency file.
#pragma once

#include "state.h"

namespace qxr {

// Powers of every kept diffraction order as fractions of the source power:
// ORD_POWER(m, n, 1..5) = reflected (leaving through the top half-space),
// absorbed, transmitted (bottom half-space), R+T, R+A+T.  Completes AMP_V1
// and AMP_V2 with their z components and AMP_L with the half-space columns
// 0 and NL+1, writes one order line per order that carries power and the
// column head with the Total row.  Runs after a successful sweep.
void DIFFRACTION_EFFICIENCIES(QxrState& s);

// "qxr2.out": heading and row of R and T of the orders -1..1 (the x orders
// when MY <= 1, else the y orders when MX <= 1, else the nine pairs).
void LOWEST_ORDER_FILE(QxrState& s);

// Plane-wave field vectors HFLD_EX, HFLD_EY, HFLD_HX, HFLD_HY of half-space
// L (0 or NL+1) from the x and y amplitudes amp(1..2NH) of its outgoing
// waves: the backward part (entries NH+1..2NH, going -z) of the top
// half-space when top is set, else the forward part (entries 1..NH) of the
// bottom one, with the magnetic vectors of each plane wave; the other part
// is 0.  Shared by the efficiencies and the field of the half-spaces.
void halfSpaceFields(QxrState& s, int L, const qx::FArray<cplx, 1>& amp, bool top);

}  // namespace qxr
