// Placeholders of the pass results (pass_hooks.h): the far field, the
// material inflows, the map files and the end results are written by their
// own files; until then these calls do nothing.
#include "pass_hooks.h"

namespace qxb {

void FAR(QxbState&, int, int, int) {}
void MAT_INFLOW(QxbState&, int) {}
void GRPDRW(QxbState&, int) {}
void RUN_RESULTS(QxbState&) {}

}  // namespace qxb
