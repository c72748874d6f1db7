// The pass loop of qxb: passes 1..NPASS, odd passes forward (+z) over the
// steps 0..NZSTEP (1..NZSTEP after the first), even passes backward from
// NZSTEP down to 1.
//
// Per step: every cell's previous slot := its current slot; on a change of
// layer (forward: the step's layer, if not 0, differs from that of the
// step before; backward: from that of the step after, the step after
// NZSTEP counting as layer 0) the grid steps are reset and the slot map
// is repainted (LAYER_CHANGED = 1); in pass 1 the material map of the step;
// the boundary marks; FLD.  The pass totals and the far field follow the
// last step of a pass, the material inflows and the maps the pass.
//
// At a pass start: SCAT := 0 and the reflection stored for its first step
// := 0; forward passes set ZCOS := cos(THETA), and from pass 3 on clear
// FPROP and FEVAN (pass 1 starts from the incident field); backward passes
// clear FPROP, FEVAN and ABS_DENS.  The pass sums are zeroed, DIRECTION set
// and the marks of the pass cleared.  Every pass after the first prints
// its column head.
//
// Every routine called here runs under a timer of its own name in
// ctl.timers, so that the share of the steps, the maps and the far field
// in a run can be measured.
#include <cmath>
#include <memory>

#include "grid_fill.h"
#include "phase_table.h"
#include "phases.h"
#include "report.h"
#include "step_cache.h"
#include "step_phases.h"

namespace qxb {

namespace {

void passStart(QxbState& s, int direction) {
  SET_DXDY(s);
  StepValues& v = s.step;
  v.CUM_R = v.CUM_A = v.SUM_T = v.SUM_TQ2 = 0;
  v.DIRECTION = direction;
  CLEAR_BOUNDARY(s);
}

void copySlots(QxbState& s) {
  const std::int8_t* cur = s.maps.SLOT_CUR.data();
  std::int8_t* prev = s.maps.SLOT_PREV.data();
  const long n = static_cast<long>(s.maps.SLOT_CUR.size());
  for (long k = 0; k < n; ++k) prev[k] = cur[k];
}

// Runs f under the timer `name` of the run.
template <class F>
void timed(QxbState& s, const char* name, F&& f) {
  qx::ScopedTimer t(s.ctl.timers, name);
  f();
}

void repaint(QxbState& s, int step, bool changed) {
  if (changed) {
    SET_DXDY(s);
    timed(s, "IND", [&] { IND(s, step); });
  }
  s.step.LAYER_CHANGED = changed ? 1 : 0;
}

// After the last step of a pass: the pass totals and the far field
// (direction code 1 forward, 2 backward).
void passEnd(QxbState& s, int code, int step, int pass) {
  timed(s, "PASS_TOTALS", [&] { PASS_TOTALS(s, pass); });
  timed(s, "FAR", [&] { FAR(s, code, step, pass); });
}

// After a pass: its material inflows, then its maps.
void afterPass(QxbState& s, int pass) {
  timed(s, "MAT_INFLOW", [&] { MAT_INFLOW(s, pass); });
  timed(s, "GRPDRW", [&] { GRPDRW(s, pass); });
}

}  // namespace

void STEP_WORK_INIT(QxbState& s) {
  StepWork& w = s.work;
  w.ATT_T.allocate(s.grid.NX, s.grid.NY);
  w.ATT_A.allocate(s.grid.NX, s.grid.NY);
  w.cache = std::make_shared<SpectralCache>();
  // The kernels read marks of slots beyond those a pass clears; they start
  // at zero and no pass sets them.
  s.results.BNDMASK.fill(0);
  s.results.PARTMARK.fill(0);
  s.results.THINMARK.fill(0);
  s.step = StepValues();
}

void FORWARD_PASS(QxbState& s, int pass) {
  const int f = pass == 1 ? 0 : 1;
  const int NZ = s.steps.NZSTEP;
  Fields& F = s.fields;
  fillOuter(F.SCAT_RE, 0.0);
  fillOuter(F.SCAT_IM, 0.0);
  for (long k = 0; k < s.grid.NX * s.grid.NY; ++k) {
    (&s.results.REFL_STORE_RE(1, 1, f))[k] = 0;
    (&s.results.REFL_STORE_IM(1, 1, f))[k] = 0;
  }
  fillOuter(F.ZCOS, std::cos(s.run.THETA));
  if (pass >= 3) {
    s.ctl.report->lines(PASS_HEAD(pass));
    for (auto* a : {&F.FPROP_RE, &F.FPROP_IM, &F.FEVAN_RE, &F.FEVAN_IM}) fillOuter(*a, 0.0);
  }
  passStart(s, 1);
  for (int step = f; step <= NZ; ++step) {
    copySlots(s);
    const int L = s.steps.STEP_LAYER(step);
    repaint(s, step, step >= 1 && L >= 1 && L != s.steps.STEP_LAYER(step - 1));
    if (pass == 1) timed(s, "DKCL", [&] { DKCL(s, step); });
    timed(s, "MARK_BOUNDARY", [&] { MARK_BOUNDARY(s, step); });
    timed(s, "FLD", [&] { FLD(s, pass, step); });
    if (step == NZ) passEnd(s, 1, step, pass);
  }
  afterPass(s, pass);
}

void BACKWARD_PASS(QxbState& s, int pass) {
  const int NZ = s.steps.NZSTEP;
  Fields& F = s.fields;
  s.ctl.report->lines(PASS_HEAD(pass));
  for (auto* a :
       {&F.FPROP_RE, &F.FPROP_IM, &F.FEVAN_RE, &F.FEVAN_IM, &F.SCAT_RE, &F.SCAT_IM, &F.ABS_DENS})
    fillOuter(*a, 0.0);
  for (long k = 0; k < s.grid.NX * s.grid.NY; ++k) {
    (&s.results.REFL_STORE_RE(1, 1, NZ))[k] = 0;
    (&s.results.REFL_STORE_IM(1, 1, NZ))[k] = 0;
  }
  passStart(s, -1);
  for (int step = NZ; step >= 1; --step) {
    copySlots(s);
    repaint(s, step, s.steps.STEP_LAYER(step) != stepLayer(s, step + 1));
    timed(s, "MARK_BOUNDARY", [&] { MARK_BOUNDARY(s, step); });
    timed(s, "FLD", [&] { FLD(s, pass, step); });
    if (step == 1) passEnd(s, 2, step, pass);
  }
  afterPass(s, pass);
}

void PASS_LOOP(QxbState& s) {
  STEP_WORK_INIT(s);
  const int NPASS = s.run.NPASS;
  int pass = 1;
  for (;;) {
    FORWARD_PASS(s, pass);
    if (pass >= NPASS) break;
    ++pass;
    BACKWARD_PASS(s, pass);
    if (pass >= NPASS) break;
    ++pass;
  }
}

}  // namespace qxb
