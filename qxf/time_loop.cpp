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
#include <cstring>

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

// The absorbing blocks of one half step: corr/update are EPML_ADD/EPML or
// HPML_ADD/HPML, `source` whether the source acts on this side's field.
template <class Corr, class Upd>
void blockSide(QxfState& s, bool source, Corr corr, Upd upd) {
  const Grid& g = s.grid;
  const SetupValues& h = s.set;
  const IncidentWave& w = s.step.inc;
  const Model m = g.model();
  const bool corrections = source && h.KDR == 0;
  if (hasX(m) && h.BCX == '0') {
    if (corrections) {
      if (g.RX0 + 1 >= w.SBX0) corr(s, Face::MinusX);
      if (g.RX1 - 1 <= w.SBX1) corr(s, Face::PlusX);
    }
    upd(s, Face::MinusX);
    upd(s, Face::PlusX);
  }
  if (hasY(m) && h.BCY == '0') {
    if (corrections) {
      if (g.RY0 + 1 >= w.SBY0) corr(s, Face::MinusY);
      if (g.RY1 - 1 <= w.SBY1) corr(s, Face::PlusY);
    }
    upd(s, Face::MinusY);
    upd(s, Face::PlusY);
  }
  upd(s, Face::MinusZ);
  upd(s, Face::PlusZ);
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
  {
    qx::ScopedTimer t(T, "e_update");
    E_CAL(g, st, md, f);
  }
  if (h.NPML > 0) {
    qx::ScopedTimer t(T, "e_blocks");
    blockSide(s, h.SRC_FIELD != 2, EPML_ADD, EPML);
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
  {
    qx::ScopedTimer t(T, "h_update");
    H_CAL(g, st, md, f);
  }
  if (h.NPML > 0) {
    qx::ScopedTimer t(T, "h_blocks");
    blockSide(s, h.SRC_FIELD != 1, HPML_ADD, HPML);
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
