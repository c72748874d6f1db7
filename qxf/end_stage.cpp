// End of the run: the run-time line "  It took ... seconds to run." on the
// console and in the report, then the report is closed.  It also ends a
// run that the set-up stopped.
#include "phases.h"
#include "platform.h"
#include "report.h"
#include "report_records.h"

namespace qxf {

qx::PhaseStatus END_STAGE(QxfState& s) {
  if (!s.ctl.report) return qx::PhaseStatus::Next;
  const double t = qx::platform::elapsedSeconds() - s.ctl.T_START;
  s.ctl.report->line(qx::TIMING_LINE(t, qx::TimingForm::qxf()));
  s.ctl.report->close();
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
