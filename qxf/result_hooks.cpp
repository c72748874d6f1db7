// Calls of the time loop into the far-field surfaces, the per-step monitor
// and the result files.  Those parts are not built yet: these calls do
// nothing (the monitor raises no stop, no result file is written).
#include "loop_hooks.h"

namespace qxf {

void FAR_SET(QxfState&) {}
void MSUR(QxfState&, Face) {}
void JSUR(QxfState&, Face) {}
void FAR360(QxfState&) {}
void OUTPUT(QxfState&) {}

}  // namespace qxf
