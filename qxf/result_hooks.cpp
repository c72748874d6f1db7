// Calls of the time loop into the far-field surfaces, the per-step monitor
// and the result files.  Those parts are not built yet: these calls do
// nothing (the monitor raises no stop, no result file is written).
#include "loop_hooks.h"

namespace qxf {

void OUT_DTC(QxfState&, int) {}

}  // namespace qxf
