// Calls of the time loop into the absorbing blocks.  The blocks are not
// stepped yet: these calls do nothing, so a run has reflecting grid walls
// where the blocks will absorb.
#include "loop_hooks.h"

namespace qxf {

void PML_SET(QxfState&) {}
void EPML_ADD(QxfState&, Face) {}
void EPML(QxfState&, Face) {}
void HPML_ADD(QxfState&, Face) {}
void HPML(QxfState&, Face) {}

}  // namespace qxf
