// Start of a run: subnormal results and inputs flushed to zero in the main
// thread and in every thread of the parallel loops, then the first reading
// of the elapsed-seconds clock, which fixes its base.
#include "phases.h"
#include "platform.h"

namespace qxr {

void START_UP(QxrState& s) {
  qx::platform::setFlushToZeroAllThreads();
  s.run.T_START = qx::platform::elapsedSeconds();
}

}  // namespace qxr
