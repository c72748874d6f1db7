// End of the run: the run-time line, then the report closed.
#include "phases.h"
#include "platform.h"
#include "report.h"
#include "report_records.h"

namespace qxb {

std::string TIMING_LINE(const QxbState& s) {
  return qx::TIMING_LINE(qx::platform::elapsedSeconds() - s.ctl.T_START, qx::TimingForm::qxb());
}

void END_STAGE(QxbState& s) {
  if (!s.ctl.report || !s.ctl.report->isOpen()) return;
  s.ctl.report->line(TIMING_LINE(s));
  s.ctl.report->close();
}

}  // namespace qxb
