// Helpers of the qxf time-loop tests: a run prepared through the set-up
// and the loop set-up of the phase table, stepped by the loop's own step.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "qxf_testing.h"
#include "stepping.h"

namespace qxftest {

// Component c (0..5: EX, EY, EZ, HX, HY, HZ) of a run's fields, every
// element as a complex number (a real run's imaginary parts 0).
inline std::vector<qxf::cplx> fieldValues(const qxf::Fields& f, int c) {
  std::vector<qxf::cplx> v;
  f.visit([&](const auto& F) {
    const auto& a = F.comp(c);
    v.reserve(a.size());
    for (std::size_t q = 0; q < a.size(); ++q) v.push_back(qxf::asCplx(a.data()[q]));
  });
  return v;
}
// A complex copy of a run's fields (a real run's imaginary parts 0).
inline qxf::FieldArrays<qxf::cplx> complexFields(const qxf::Fields& f) {
  qxf::FieldArrays<qxf::cplx> out;
  f.visit([&](const auto& F) {
    for (auto [d, a] : {std::pair{&out.EX, &F.EX},
                        {&out.EY, &F.EY},
                        {&out.EZ, &F.EZ},
                        {&out.HX, &F.HX},
                        {&out.HY, &F.HY},
                        {&out.HZ, &F.HZ},
                        {&out.HXPREV, &F.HXPREV},
                        {&out.HYPREV, &F.HYPREV},
                        {&out.HZPREV, &F.HZPREV}}) {
      if (a->empty()) continue;
      d->allocate(qx::Range(a->lo(1), a->hi(1)), qx::Range(a->lo(2), a->hi(2)),
                  qx::Range(a->lo(3), a->hi(3)));
      for (std::size_t q = 0; q < a->size(); ++q) d->data()[q] = qxf::asCplx(a->data()[q]);
    }
  });
  return out;
}
inline double maxAbs(const qxf::Fields& f, int c) {
  double m = 0;
  f.visit([&](const auto& F) {
    const auto& a = F.comp(c);
    for (std::size_t q = 0; q < a.size(); ++q) m = std::max(m, std::abs(a.data()[q]));
  });
  return m;
}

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
