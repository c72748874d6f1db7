// The calls of the time loop into the absorbing blocks, the far-field
// surfaces and the per-step monitor, and the result phase's calls.  Each
// takes the run state and, where it works on one block or face, that
// face; the loop calls them in the order of a time step (time_loop.cpp).
//
//   PML_SET           once, after the coefficients, before FAR_SET/SRC_SET
//   EPML_ADD(f)       E side, source corrections in block f (z-normal plane
//                     source reaching into an x or y block)
//   EPML(f)           E side, update of block f, after E_CAL
//   HPML_ADD(f), HPML(f)  the same on the H side, after H_CAL
//   EPML_XROWS        with x blocks: their rows for one E half step, done
//                     inside E_CAL and the y and z blocks' EPML (their
//                     source corrections come before E_CAL, the rows no
//                     pass reached after the z blocks); HPML_XROWS the same
//                     on the H side
//   EPML_PLANES(xr)   the y and z blocks of one E half step (and the x
//                     rows xr left) as plane work of E_CAL's sweep, all
//                     source corrections before E_CAL; null when a block
//                     is not set up; HPML_PLANES the same on the H side
//   FAR_SET           once, before SRC_SET, when FAR_ON > 0
//   MSUR(f), JSUR(f)  tangential E (H) of face f of the Huygens box, each
//                     step after the E (H) blocks, when FAR_ON > 0;
//                     MSUR_ALL, JSUR_ALL all faces of the model in one pass
//   OUT_DTC(J)        last work of step J: monitor rows, stop test (may set
//                     STOP_FLAG = 1 and NSTEP = J)
//   FAR360, OUTPUT    after the loop
#pragma once

#include <memory>

#include "model.h"
#include "pml.h"
#include "state.h"

namespace qxf {

// Absorbing blocks (pml_hooks.cpp).
void PML_SET(QxfState& s);
void EPML_ADD(QxfState& s, Face f);
void EPML(QxfState& s, Face f, const SweepRows* xrows = nullptr);
void HPML_ADD(QxfState& s, Face f);
void HPML(QxfState& s, Face f, const SweepRows* xrows = nullptr);
std::unique_ptr<XBlockRows> EPML_XROWS(QxfState& s);
std::unique_ptr<XBlockRows> HPML_XROWS(QxfState& s);
std::unique_ptr<SweepPlanes> EPML_PLANES(QxfState& s, const XBlockRows* xr);
std::unique_ptr<SweepPlanes> HPML_PLANES(QxfState& s, const XBlockRows* xr);

// Far field (far_box.cpp, far_surface_e.cpp, far_surface_h.cpp, far_file.cpp),
// per-step monitor (monitors.cpp), result phase (result_phase.cpp).
void FAR_SET(QxfState& s);
void MSUR(QxfState& s, Face f);
void JSUR(QxfState& s, Face f);
void MSUR_ALL(QxfState& s);
void JSUR_ALL(QxfState& s);
void OUT_DTC(QxfState& s, int J);
void FAR360(QxfState& s);
void OUTPUT(QxfState& s);

}  // namespace qxf
