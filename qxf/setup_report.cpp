// Set-up report of the window and grid, the window cell counts (which
// choose the model), the output reset and the viewer starts, in this order.
//
// The report block shows the header values as typed (micrometres): the
// window widths, the stack thickness, the three steps, the wavelength and
// the source widths (a width of 0, later replaced by the step, shows 0.00).
#include <string>

#include "fortran_format.h"
#include "phases.h"
#include "report.h"

namespace qxf {

std::string RUN_HEADER(double WDX, double WDY, double stack_um, double DX, double DY, double DZ_um,
                       double LAMBDA_um, double SRC_WX, double SRC_WY) {
  return qx::fformat(
      "(4X,'Analyzed range(x/y/z)=',F7.2,'/',F7.2,'/',F7.2,'(um)',/,"
      "4X,'Grid size (dx/dy/dz) =',F7.4,'/',F7.4,'/',F7.4,'(um)',/,"
      "4X,'Lamda=',F6.3,'(um), Source-size=',F7.2,'/',F7.2,'(um)')",
      {WDX, WDY, stack_um, DX, DY, DZ_um, LAMBDA_um, SRC_WX, SRC_WY});
}

std::string STEP_TIME_LINE(double DT, int NPER, double C0) {
  return qx::fformat(
      "(4X,'Step time=',F7.4,'(fs), Cycle number=',I3,'(step),  Propagation distance=',F7.4,'(um)')",
      {DT * 1e15, NPER, NPER * C0 * DT / 1e-6});
}

qx::PhaseStatus SETUP_REPORT(QxfState& s) {
  const SetupValues& h = s.set;
  const int NL = s.media.st.NL;
  s.report().lines(RUN_HEADER(h.WDX, h.WDY, s.grid.ZCUM(NL) / 1e-6, h.DX_IN, h.DX_IN,
                              s.grid.DZ / 1e-6, h.LAMBDA, h.SRC_WX, h.SRC_WY));
  s.grid.MODE_YZ = windowCells(h.WDX, h.DX_IN);
  s.grid.MODE_XZ = windowCells(h.WDY, h.DX_IN);
  applyResetActions(s, iaResetActions(s.grid.model()));
  VIEWER_START(s);
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
