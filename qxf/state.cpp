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
  for (int c = 0; c < 6; ++c) {
    CX.comp(c).release();
    RE.comp(c).release();
  }
  for (auto* a : {&CX.HXPREV, &CX.HYPREV, &CX.HZPREV}) a->release();
  for (auto* a : {&RE.HXPREV, &RE.HYPREV, &RE.HZPREV}) a->release();
  visit([&](auto& F) {
    for (auto* a : {&F.EX, &F.EY, &F.EZ, &F.HX, &F.HY, &F.HZ, &F.HXPREV, &F.HYPREV, &F.HZPREV})
      a->allocate(rx, ry, rz);
  });
}

}  // namespace qxf
