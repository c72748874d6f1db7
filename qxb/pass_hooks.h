// Results of the passes that the pass loop hands on: the far field at the
// last step of a pass (direction code 1 after a forward, 2 after a backward
// pass), the material inflows and the map files after every pass, and
// after the last pass the material table, the final maps, the viewer
// start, the summary and the end records.
#pragma once

#include "state.h"

namespace qxb {

void FAR(QxbState& s, int code, int step, int pass);
void MAT_INFLOW(QxbState& s, int pass);
void GRPDRW(QxbState& s, int pass);
// Everything after the last pass, before the run-time line.
void RUN_RESULTS(QxbState& s);

}  // namespace qxb
