// Run state accessors.
#include "state.h"

#include <stdexcept>

#include "report.h"

namespace qxf {

qx::Report& QxfState::report() const {
  if (!ctl.report) throw std::logic_error("qxf: the report is not open");
  return *ctl.report;
}

void Fields::allocate(bool real, qx::Range rx, qx::Range ry, qx::Range rz) {
  REAL = real;
  for (auto* a : CX.all()) a->release();
  for (auto* a : RE.all()) a->release();
  visit([&](auto& F) {
    for (auto* a : F.all()) a->allocate(rx, ry, rz);
  });
}

}  // namespace qxf
