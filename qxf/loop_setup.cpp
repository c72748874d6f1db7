// Set-up of the stepping stage, in this order: the per-material update
// coefficients (with the pole tables of the dispersive materials), the
// incident wave and the Bloch phases, the field arrays (real when every
// periodic phase is 1, else complex), the absorbing blocks, the far-field
// box (when on); then the update lookup tables and the initial values of
// the clock and of the monitor.
#include "loop_hooks.h"
#include "phases.h"
#include "stepping.h"

namespace qxf {

qx::PhaseStatus LOOP_SETUP(QxfState& s) {
  const Grid& g = s.grid;
  SetupValues& h = s.set;
  Media& md = s.media;
  EH_COEF(md.st.NMAT, md.MAT_KIND, md.st.MAT_CODE, h.DT, h.FREQ0, g.DX, g.DY, g.DZ, md);
  SRC_SET(h, g, md, s.step.inc, h.PHASEX, h.PHASEY, s.step.REAL_FIELDS);
  allocateFieldArrays(s);
  PML_SET(s);
  if (h.FAR_ON > 0) FAR_SET(s);
  prepareUpdates(g, md, h.DT, s.step);

  s.step.TNOW = 0;
  s.ctl.STOP_FLAG = 0;
  Monitors& mo = s.mon;
  mo.LASTOUT = 1;
  mo.CYC_CNT = 0;
  mo.EREG_MAX = 0;
  if (h.NSTEP >= 0) {
    mo.HIST.fill(0.0);
    mo.HISTM.fill(0.0);
  }
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
