// Start of a run: subnormals flushed to zero in every thread, then the
// first reading of the elapsed-seconds clock, which fixes its base.
#include "phases.h"
#include "platform.h"

namespace qxb {

void START_UP(QxbState& s) {
  qx::platform::setFlushToZeroAllThreads();
  s.ctl.T_START = qx::platform::elapsedSeconds();
}

}  // namespace qxb
