// The time loop.  Step J (J = 1..NSTEP, the bound fixed at the loop start):
//   H saved (TSTCK); source on E (unless SRC_FIELD = 2); periodic walls of
//   H; E update; E side of the absorbing blocks; E surfaces of the far
//   field; TNOW += DT/2; source on H (unless SRC_FIELD = 1); periodic walls
//   of E; H update; H side of the blocks; H surfaces; running spectra (a
//   pulse with DFT_ON > 0); monitor OUT_DTC(J); TNOW += DT/2; the loop ends
//   early after a step whose monitor set STOP_FLAG (NSTEP then = J).
// TNOW is accumulated, never recomputed from J: the E half of step J sees
// (J - 1) DT, the H half (J - 1/2) DT.  Each family runs under a named
// timer of the run's phase timers.
//
// Absorbing blocks of one side: the x pair (models with x, BCX = '0'):
// source corrections when the source acts on that side's field and the
// plane is normal to z (KDR = 0), on -x when RX0 + 1 >= SBX0 and on +x when
// RX1 - 1 <= SBX1, then the updates of -x and +x; the y pair likewise (BCY);
// the z pair always updated.  No block work at all with NPML = 0.
// The x blocks' cells lie at both ends of every x row of the grid, so their
// rows are done by the passes that walk those rows anyway (EPML_XROWS,
// HPML_XROWS): the interior update and the y and z blocks, and the rows
// none of them reaches after the z pair; their source corrections, which
// write only the blocks' split parts, come before the interior update.
// When every block is set up, the y and z blocks go with the interior
// update too (EPML_PLANES, HPML_PLANES): one pass over the z planes does
// each plane's interior rows (with the x blocks' rows), then the plane's
// rows of the y and z blocks in face order and the x blocks' rows left,
// so that a half step is one team of threads without barriers; the y
// pair's source corrections then come before the interior update as well.
// The values are those of the order above: an E update reads only H, an
// H update only E, each cell is written by the same arithmetic, a cell
// the x blocks share with a y or z block still ends with that block's,
// and the corrections write only the blocks' split parts.
#include <cstring>
#include <memory>

#include "loop_hooks.h"
#include "phases.h"
#include "stepping.h"

namespace qxf {

namespace {

template <class T>
void saveH(FieldArrays<T>& f) {
  const long planes = f.HX.extent(3);
  const std::size_t plane = static_cast<std::size_t>(f.HX.stride(3)) * sizeof(T);
  const long work = static_cast<long>(f.HX.size());
  const GridArray<T>* src[3] = {&f.HX, &f.HY, &f.HZ};
  GridArray<T>* dst[3] = {&f.HXPREV, &f.HYPREV, &f.HZPREV};
  for (int c = 0; c < 3; ++c) {
    const char* a = reinterpret_cast<const char*>(src[c]->data());
    char* b = reinterpret_cast<char*>(dst[c]->data());
    if (!a || !b) continue;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(work))
    for (long k = 0; k < planes; ++k)
      std::memcpy(b + static_cast<std::size_t>(k) * plane, a + static_cast<std::size_t>(k) * plane,
                  plane);
  }
}

}  // namespace

void TSTCK(Fields& f) {
  f.visit([](auto& F) { saveH(F); });
}

namespace {

// The x blocks' rows of one half step (xrows: EPML_XROWS or HPML_XROWS),
// null when the run has no x blocks.
template <class XRows>
std::unique_ptr<XBlockRows> xBlockRows(QxfState& s, XRows xrows) {
  if (s.set.NPML <= 0 || !hasX(s.grid.model()) || s.set.BCX != '0') return nullptr;
  return xrows(s);
}

// The source corrections of the x pair: corr is EPML_ADD or HPML_ADD,
// `source` whether the source acts on this side's field.
template <class Corr>
void xCorrections(QxfState& s, bool source, Corr corr) {
  const Grid& g = s.grid;
  const IncidentWave& w = s.step.inc;
  if (!source || s.set.KDR != 0) return;
  if (g.RX0 + 1 >= w.SBX0) corr(s, Face::MinusX);
  if (g.RX1 - 1 <= w.SBX1) corr(s, Face::PlusX);
}

// The source corrections of the y pair (models with y, BCY = '0').
template <class Corr>
void yCorrections(QxfState& s, bool source, Corr corr) {
  const Grid& g = s.grid;
  const IncidentWave& w = s.step.inc;
  if (!source || s.set.KDR != 0 || !hasY(g.model()) || s.set.BCY != '0') return;
  if (g.RY0 + 1 >= w.SBY0) corr(s, Face::MinusY);
  if (g.RY1 - 1 <= w.SBY1) corr(s, Face::PlusY);
}

// The blocks after the x pair as plane work of the interior sweep (planes:
// EPML_PLANES or HPML_PLANES), when the run has blocks, the x pair (if
// the run has one) goes with the passes and every block is set up.
template <class Planes>
std::unique_ptr<SweepPlanes> blockPlanes(QxfState& s, const XBlockRows* xr, Planes planes) {
  if (s.set.NPML <= 0) return nullptr;
  if (hasX(s.grid.model()) && s.set.BCX == '0' && !xr) return nullptr;
  return planes(s, xr);
}

// The absorbing blocks of one half step after the interior update:
// corr/update are EPML_ADD/EPML or HPML_ADD/HPML, `source` whether the
// source acts on this side's field, xr the x blocks' rows (the x pair
// then has had its corrections and goes with the other passes).
template <class Corr, class Upd>
void blockSide(QxfState& s, bool source, Corr corr, Upd upd, const XBlockRows* xr) {
  const Grid& g = s.grid;
  const SetupValues& h = s.set;
  const Model m = g.model();
  if (hasX(m) && h.BCX == '0' && !xr) {
    xCorrections(s, source, corr);
    upd(s, Face::MinusX, nullptr);
    upd(s, Face::PlusX, nullptr);
  }
  if (hasY(m) && h.BCY == '0') {
    yCorrections(s, source, corr);
    upd(s, Face::MinusY, xr);
    upd(s, Face::PlusY, xr);
  }
  upd(s, Face::MinusZ, xr);
  upd(s, Face::PlusZ, xr);
  if (xr) xr->rest();
}

// The block calls of each side as plain callables (the kernels of pml.h
// share the names).
void eCorr(QxfState& s, Face f) { EPML_ADD(s, f); }
void hCorr(QxfState& s, Face f) { HPML_ADD(s, f); }
void eBlock(QxfState& s, Face f, const SweepRows* xr) { EPML(s, f, xr); }
void hBlock(QxfState& s, Face f, const SweepRows* xr) { HPML(s, f, xr); }
std::unique_ptr<XBlockRows> eRows(QxfState& s) { return EPML_XROWS(s); }
std::unique_ptr<XBlockRows> hRows(QxfState& s) { return HPML_XROWS(s); }
std::unique_ptr<SweepPlanes> eBlockPlanes(QxfState& s, const XBlockRows* xr) {
  return EPML_PLANES(s, xr);
}
std::unique_ptr<SweepPlanes> hBlockPlanes(QxfState& s, const XBlockRows* xr) {
  return HPML_PLANES(s, xr);
}

}  // namespace

// One time step J; returns true when the monitor asked to stop.
bool timeStep(QxfState& s, int J, const SourceInputs& si, const SpectraInputs& sp) {
  qx::PhaseTimers& T = s.ctl.timers;
  const SetupValues& h = s.set;
  const Grid& g = s.grid;
  Stepping& st = s.step;
  Fields& f = s.fields;
  Media& md = s.media;
  {
    qx::ScopedTimer t(T, "tstck");
    TSTCK(f);
  }
  if (h.SRC_FIELD != 2) {
    qx::ScopedTimer t(T, "e_source");
    E_ADD(g, si, st.inc, st.TNOW, md, st.FZ, f);
  }
  {
    qx::ScopedTimer t(T, "walls");
    H_PBC(g, h.BCX, h.BCY, h.PHASEX, h.PHASEY, f);
  }
  std::unique_ptr<XBlockRows> xr = xBlockRows(s, eRows);
  std::unique_ptr<SweepPlanes> planes = blockPlanes(s, xr.get(), eBlockPlanes);
  if (xr || planes) {
    qx::ScopedTimer t(T, "e_blocks");
    if (xr) xCorrections(s, h.SRC_FIELD != 2, eCorr);
    if (planes) yCorrections(s, h.SRC_FIELD != 2, eCorr);
  }
  {
    qx::ScopedTimer t(T, "e_update");
    E_CAL(g, st, md, f, xr.get(), planes.get());
  }
  if (h.NPML > 0 && !planes) {
    qx::ScopedTimer t(T, "e_blocks");
    blockSide(s, h.SRC_FIELD != 2, eCorr, eBlock, xr.get());
  }
  if (h.FAR_ON > 0) {
    qx::ScopedTimer t(T, "surfaces");
    MSUR_ALL(s);
  }
  st.TNOW += 0.5 * h.DT;
  if (h.SRC_FIELD != 1) {
    qx::ScopedTimer t(T, "h_source");
    H_ADD(g, si, st.inc, st.TNOW, md, st.FZ, f);
  }
  {
    qx::ScopedTimer t(T, "walls");
    E_PBC(g, h.BCX, h.BCY, h.PHASEX, h.PHASEY, f);
  }
  planes.reset();
  xr = xBlockRows(s, hRows);
  planes = blockPlanes(s, xr.get(), hBlockPlanes);
  if (xr || planes) {
    qx::ScopedTimer t(T, "h_blocks");
    if (xr) xCorrections(s, h.SRC_FIELD != 1, hCorr);
    if (planes) yCorrections(s, h.SRC_FIELD != 1, hCorr);
  }
  {
    qx::ScopedTimer t(T, "h_update");
    H_CAL(g, st, md, f, xr.get(), planes.get());
  }
  if (h.NPML > 0 && !planes) {
    qx::ScopedTimer t(T, "h_blocks");
    blockSide(s, h.SRC_FIELD != 1, hCorr, hBlock, xr.get());
  }
  if (h.FAR_ON > 0) {
    qx::ScopedTimer t(T, "surfaces");
    JSUR_ALL(s);
  }
  if (h.WAVE_KIND != 0 && h.DFT_ON > 0) {
    qx::ScopedTimer t(T, "spectra");
    FREQ(J, g, sp, st.inc, st.TNOW, md, f, s.mon.FLOWT, s.mon.FLOWF);
  }
  {
    qx::ScopedTimer t(T, "monitor");
    OUT_DTC(s, J);
  }
  st.TNOW += 0.5 * h.DT;
  return s.ctl.STOP_FLAG == 1;
}

SpectraInputs spectraInputs(const SetupValues& h) {
  SpectraInputs sp;
  sp.NLAM = h.NLAM;
  sp.LAM0 = h.LAM0;
  sp.DLAM = h.DLAM;
  sp.DT = h.DT;
  sp.PSI = h.PSI;
  sp.KDR = h.KDR;
  sp.ISRC = h.ISRC;
  sp.JSRC = h.JSRC;
  sp.KSRC = h.KSRC;
  return sp;
}

qx::PhaseStatus TIME_LOOP(QxfState& s) {
  const SourceInputs si = sourceInputs(s.set, s.grid);
  const SpectraInputs sp = spectraInputs(s.set);
  const int steps = s.set.NSTEP;
  for (int J = 1; J <= steps; ++J)
    if (timeStep(s, J, si, sp)) {
      s.set.NSTEP = J;
      break;
    }
  return qx::PhaseStatus::Next;
}

qx::PhaseStatus RESULTS(QxfState& s) {
  if (s.set.FAR_ON > 0) FAR360(s);
  OUTPUT(s);
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
