// Run tables of the reader: outer layers, element slots, the step-count
// rule, the z-step table, layer depths, the lateral grid with its windows,
// cut cells and map window, the margin extinction scale and the far-field
// padding.
#include <algorithm>

#include "fortran_format.h"
#include "input_error.h"
#include "phases.h"
#include "profile.h"
#include "report.h"
#include "number_text.h"
#include "run_tables.h"

namespace qxb {

namespace {

// LAYER_ELEM (0..100, 0..NL+1) from the shared lists; LAY_NSLOT and
// NSLOT_MAX from the highest occupied positions.
void slotTables(QxbState& s) {
  const qx::Structure& st = s.st;
  const int NL = st.NL;
  LayerTables& t = s.layers;
  t.LAYER_ELEM.allocate(qx::Range(0, qx::MAX_LIST), qx::Range(0, NL + 1));
  t.LAY_NSLOT.allocate(qx::Range(0, NL + 1));
  // The loop only raises this maximum, so a value left from before would survive without the
  // reset.
  s.steps.NSLOT_MAX = 0;
  for (int L = 0; L <= NL + 1; ++L) {
    for (int p = 1; p <= qx::MAX_LIST; ++p) t.LAYER_ELEM(p, L) = st.ELEM_LIST(p, L);
    t.LAY_NSLOT(L) = st.LAY_NELEM(L);
    s.steps.NSLOT_MAX = std::max(s.steps.NSLOT_MAX, t.LAY_NSLOT(L));
  }
}

// A step count holds only for a layer without elements.
void stepCountRule(QxbState& s) {
  const int NL = s.st.NL;
  // With no layers the range is 1..0 and the table has no entries.
  s.layers.LAY_KP.allocate(qx::Range(1, std::max(NL, 0)));
  for (int L = 1; L <= NL; ++L) {
    int kp = s.st.LAY_STEPS(L);
    // Layer 7 with a count of 4 and two occupied slots gets 0 and the report line "*** kp(007) was
    // changed to 0." The count in s.st keeps its value, so later steps must read LAY_KP.
    if (kp > 0 && s.layers.LAY_NSLOT(L) > 0) {
      kp = 0;
      s.ctl.report->line(qx::fformat("('*** kp(',I3.3,') was changed to 0.')", {L}));
    }
    s.layers.LAY_KP(L) = kp;
  }
}

void stepTables(QxbState& s) {
  const int NL = s.st.NL;
  // One extra entry lets the layer number serve as the index; entry 0 is not filled from any
  // layer.
  std::vector<LayerSteps> ls(static_cast<std::size_t>(NL) + 1);
  for (int L = 1; L <= NL; ++L)
    ls[static_cast<std::size_t>(L)] = {s.st.THICK(L), s.layers.LAY_KP(L)};
  StepTable t;
  int bad = 0;
  // On failure, bad holds the number of the layer at fault, from which the refusal takes the input
  // line and the thickness.
  if (!buildStepTable(ls, s.hdr.DZ, t, &bad))
    throw qx::InputError(qx::qxbProfile().input_name, s.st.LAY_LINE(bad),
                         "the layer of thickness " + numberText(s.st.THICK(bad)) +
                             " um with the z step DZ = " + numberText(s.hdr.DZ) +
                             " um gives more z steps than a 32-bit count holds");
  StepTables& st = s.steps;
  st.NZSTEP = t.NZSTEP;
  const qx::Range r(0, st.NZSTEP);
  st.STEP_LAYER.allocate(r);
  st.STEP_DZ.allocate(r);
  st.STEP_Z.allocate(r);
  for (int k = 0; k <= st.NZSTEP; ++k) {
    st.STEP_LAYER(k) = t.layer[static_cast<std::size_t>(k)];
    st.STEP_DZ(k) = t.dz[static_cast<std::size_t>(k)];
    st.STEP_Z(k) = t.z[static_cast<std::size_t>(k)];
  }
  LayerTables& lt = s.layers;
  lt.THICK.allocate(qx::Range(0, NL + 1));
  lt.ZCUM.allocate(qx::Range(0, NL));
  for (int L = 1; L <= NL; ++L) {
    // Lengths change from um to m here, after buildStepTable has been given them in um. Layers of
    // 0.5 and 1.5 um put ZCUM(2) 2e-6 above ZCUM(0).
    lt.THICK(L) = s.st.THICK(L) * 1e-6;
    lt.ZCUM(L) = lt.ZCUM(L - 1) + lt.THICK(L);
  }
  lt.THICK(0) = 0;
}

void lateralGrid(QxbState& s) {
  const Header& h = s.hdr;
  GridPlan gp;
  // The refusal quotes the exponent from gp, and s.grid is written only after the status is known
  // to be Ok.
  const GridStatus status = planGrid(h.RANGE_X, h.RANGE_Y, h.MARGIN, h.GRID_REQ, h.PHI,
                                     static_cast<double>(h.XCUT), static_cast<double>(h.YCUT), gp);
  if (status != GridStatus::Ok)
    throw qx::InputError(qx::qxbProfile().input_name, 5,
                         "the ranges " + numberText(h.RANGE_X) + " / " + numberText(h.RANGE_Y) +
                             " um with the margin " + numberText(h.MARGIN) +
                             " um and the grid step GRID_REQ = " + numberText(h.GRID_REQ) +
                             " um give the grid exponent m = " + std::to_string(gp.MEXP) +
                             ", outside 1..30");
  Grid& g = s.grid;
  g.MEXP = gp.MEXP;
  g.NX = gp.NX;
  g.NY = gp.NY;
  g.IC = gp.IC;
  g.JC = gp.JC;
  g.DX_UM = gp.DX_UM;
  g.DY_UM = gp.DY_UM;
  g.DDIAG_UM = gp.DDIAG_UM;
  g.MRG_NX = gp.MRG_NX;
  g.MRG_NY = gp.MRG_NY;
  g.WIN_I1 = gp.WIN_I1;
  g.WIN_I2 = gp.WIN_I2;
  g.WIN_J1 = gp.WIN_J1;
  g.WIN_J2 = gp.WIN_J2;
  g.ICUT = gp.ICUT;
  g.JCUT = gp.JCUT;
  s.run.PHI = gp.phi_deg * s.run.PI / 180;
  // A step of 0 marks an absent axis. DY_UM is tested first, so two zero steps would count as an
  // x-z run.
  s.run.kind = g.DY_UM == 0 ? RunKind::XZ : (g.DX_UM == 0 ? RunKind::YZ : RunKind::ThreeD);
  SET_DXDY(s);

  if (h.OPT_FULLMAP == 0) {
    g.MAP_I1 = g.WIN_I1;
    g.MAP_I2 = g.WIN_I2;
    g.MAP_J1 = g.WIN_J1;
    g.MAP_J2 = g.WIN_J2;
  } else {
    g.MAP_I1 = 1;
    g.MAP_I2 = g.NX;
    g.MAP_J1 = 1;
    g.MAP_J2 = g.NY;
  }
  // Counts the points from MAP_I1 in strides of MAP_STEP that do not pass MAP_I2: for 1..10 and a
  // stride of 4, 9 / 4 + 1 = 3 points (1, 5, 9). MAP_STEP must be set and nonzero by now.
  g.MAP_NX = (g.MAP_I2 - g.MAP_I1) / s.run.MAP_STEP + 1;
  g.MAP_NY = (g.MAP_J2 - g.MAP_J1) / s.run.MAP_STEP + 1;

  const double kmax = 2 * s.run.LAMBDA / (s.run.PI * 1e-6);
  // An axis without margin cells gets the scale 0.
  s.run.MRG_KMAX_X = g.MRG_NX == 0 ? 0.0 : kmax;
  s.run.MRG_KMAX_Y = g.MRG_NY == 0 ? 0.0 : kmax;
  // The padding factor is a power of two and at least 8: an exponent up to 10 gives 8, 11 gives
  // 16, 12 gives 32. farWindowLines refuses an odd factor.
  s.run.PADF = 1 << std::max(3, g.MEXP - 7);
}

}  // namespace

// The order matters: stepCountRule reads the LAY_NSLOT that slotTables fills, and stepTables reads
// the LAY_KP that stepCountRule settles.
void RUN_TABLES(QxbState& s) {
  s.run.MAT_TOP = s.st.LAY_BG(1);
  slotTables(s);
  stepCountRule(s);
  stepTables(s);
  lateralGrid(s);
}

}  // namespace qxb
