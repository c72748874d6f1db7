// Run state accessors.
#include "state.h"

#include <stdexcept>

#include "report.h"

namespace qxf {

qx::Report& QxfState::report() const {
  if (!ctl.report) throw std::logic_error("qxf: the report is not open");
  return *ctl.report;
}

}  // namespace qxf
