// End stage of a run: the end record " c" appended to every map file of
// the run's planes and to "eps.out", the run-time line, the report closed.
#include "phases.h"
#include "platform.h"
#include "profile.h"
#include "report.h"
#include "report_records.h"

namespace qxr {

namespace {
void endMark(const QxrState& s, const std::string& name) { qx::appendEndMark(s.path(name)); }
}  // namespace

std::string TIMING_LINE(const QxrState& s) {
  const double now = static_cast<float>(qx::platform::elapsedSeconds());
  return qx::TIMING_LINE(now - s.run.T_START, qx::qxrProfile().timing);
}

void END_STAGE(QxrState& s) {
  const char* prefixes[] = {"i_", "a_", "m_", "n_", "k_"};
  if (s.harm.MY <= 1) {
    for (const char* p : prefixes) endMark(s, std::string(p) + "xz.out");
  } else if (s.harm.MX <= 1) {
    for (const char* p : prefixes) endMark(s, std::string(p) + "yz.out");
  } else {
    for (const char* plane : {"xz", "yz", "xy"})
      for (const char* p : prefixes) endMark(s, std::string(p) + plane + ".out");
    for (const char* p : prefixes) {
      endMark(s, std::string(p) + "z045.out");
      endMark(s, std::string(p) + "z135.out");
    }
  }
  endMark(s, "eps.out");
  s.run.report->line(TIMING_LINE(s));
  s.run.report->close();
}

}  // namespace qxr
