// The phases of a qxb run in run order:
//   start_up           floating-point mode, run clock
//   read_input         "qxb.dat", "sub.dat", materials, run tables, run arrays
//   output_reset       output files emptied or deleted by the kind of run
//   transform_plans    PLAN_FWD, PLAN_BWD on FFTWORK, PLAN_FAR on FARBUF
//   incident_beam      MEN: profile, outline, z shift, tilt
//   incident_spectrum  CUT: cut to the top medium's cone, unit power, run header
//   run_init           what must start at zero before pass 1
//   passes             the pass loop: every z step of every pass
//   material_table     run totals of the material inflows, material table
//   final_maps         end-of-run blocks of the map files
//   viewer_start       contour viewer on the maps, when present
//   summary            "qxb1.out" and its lines in the report; plans released
//   end_records        end record of every map file of the run and "i_far.out"
//   end_stage          run-time line, report closed (final)
#include "qxb_phases.h"

#include "phases.h"
#include "step_phases.h"

namespace qxb {

namespace {
template <void (*F)(QxbState&)>
qx::PhaseStatus run(QxbState& s) {
  F(s);
  return qx::PhaseStatus::Next;
}
template <void (*F)(QxbState&, int)>
qx::PhaseStatus atEnd(QxbState& s) {
  F(s, 0);
  return qx::PhaseStatus::Next;
}
}  // namespace

const std::vector<qx::Phase<QxbState>>& phaseTable() {
  static const std::vector<qx::Phase<QxbState>> table = {
      {"start_up", run<START_UP>},           {"read_input", run<READ_INPUT>},
      {"output_reset", run<OUTPUT_RESET>},   {"transform_plans", run<TRANSFORM_PLANS>},
      {"incident_beam", run<MEN>},           {"incident_spectrum", run<CUT>},
      {"run_init", run<RUN_INIT>},           {"passes", run<PASS_LOOP>},
      {"material_table", atEnd<MAT_INFLOW>}, {"final_maps", atEnd<GRPDRW>},
      {"viewer_start", run<VIEWER_START>},   {"summary", run<SUMMARY>},
      {"end_records", run<END_RECORDS>},     {"end_stage", run<END_STAGE>, true},
  };
  return table;
}

}  // namespace qxb
