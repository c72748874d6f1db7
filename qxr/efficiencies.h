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

}  // namespace qxr
