// Helpers of the qxf time-loop tests: a run prepared through the set-up
// and the loop set-up of the phase table, stepped by the loop's own step.
#pragma once

#include "qxf_testing.h"
#include "stepping.h"

namespace qxftest {

struct LoopRun : SetupRun {
  qxf::SourceInputs si;
  qxf::SpectraInputs sp;
  int J = 0;
  explicit LoopRun(const std::string& dat) : SetupRun(dat) { s.ctl.report->setConsole(nullptr); }
  // The set-up and loop set-up; `adjust` may change the state between them.
  template <class Fn>
  void prepare(Fn&& adjust) {
    run("dispersive_cells");
    adjust(s);
    qxf::MONITOR_START(s);
    qxf::LOOP_SETUP(s);
    si = qxf::sourceInputs(s.set, s.grid);
    sp = qxf::spectraInputs(s.set);
  }
  void prepare() {
    prepare([](qxf::QxfState&) {});
  }
  void steps(int n) {
    for (int q = 0; q < n; ++q) qxf::timeStep(s, ++J, si, sp);
  }
};

}  // namespace qxftest
