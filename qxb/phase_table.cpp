// The phases of a qxb run in run order:
//   start_up           floating-point mode, run clock
//   read_input         "qxb.dat", "sub.dat", materials, run tables, run arrays
//   output_reset       output files emptied or deleted by the kind of run
//   transform_plans    PLAN_FWD, PLAN_BWD on FFTWORK, PLAN_FAR on FARBUF
//   incident_beam      MEN: profile, outline, z shift, tilt
//   incident_spectrum  CUT: cut to the top medium's cone, unit power, run header
//   run_init           what must start at zero before pass 1
//   passes             the pass loop: every z step of every pass
//   results            after the last pass: material table, maps, summary
//   end_stage          run-time line, report closed (final)
#include "qxb_phases.h"

#include "pass_hooks.h"
#include "phases.h"
#include "step_phases.h"

namespace qxb {

namespace {
template <void (*F)(QxbState&)>
qx::PhaseStatus run(QxbState& s) {
  F(s);
  return qx::PhaseStatus::Next;
}
}  // namespace

const std::vector<qx::Phase<QxbState>>& phaseTable() {
  static const std::vector<qx::Phase<QxbState>> table = {
      {"start_up", run<START_UP>},
      {"read_input", run<READ_INPUT>},
      {"output_reset", run<OUTPUT_RESET>},
      {"transform_plans", run<TRANSFORM_PLANS>},
      {"incident_beam", run<MEN>},
      {"incident_spectrum", run<CUT>},
      {"run_init", run<RUN_INIT>},
      {"passes", run<PASS_LOOP>},
      {"results", run<RUN_RESULTS>},
      {"end_stage", run<END_STAGE>, true},
  };
  return table;
}

}  // namespace qxb
