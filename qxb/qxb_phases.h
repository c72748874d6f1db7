// The run order of qxb as one table of named phases; main, the tests and
// the benchmark run the same table (whole, or up to a named phase).
#pragma once

#include <vector>

#include "phase_table.h"  // common
#include "state.h"

namespace qxb {

const std::vector<qx::Phase<QxbState>>& phaseTable();

}  // namespace qxb
