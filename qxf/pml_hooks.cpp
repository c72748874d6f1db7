// Calls of the time loop into the absorbing blocks: each unpacks the run
// state, calls the block kernel (pml.h) and turns a failed status into
// the run-time error that ends the run with one message.
//
// The source corrections read the incident wave at the current time
// through evaluators that only read the wave's constants, so the kernels
// may call them from several threads at once.  They give the terms the
// interior plane source adds (e_source.cpp, h_source.cpp): on the E side
// the incident H across the plane (hx, hy) where the launched wave has it,
// at the position mirrored through the plane, and hz on the plane; on the
// H side the incident E at the plane's nodes.  A run whose fields stay
// real adds the real parts only, a complex run the complex values.
#include "loop_hooks.h"
#include "platform.h"
#include "pml.h"
#include "source_terms.h"

namespace qxf {

namespace {

const char* faceName(Face f) {
  switch (f) {
    case Face::MinusX: return "-x";
    case Face::PlusX: return "+x";
    case Face::MinusY: return "-y";
    case Face::PlusY: return "+y";
    case Face::MinusZ: return "-z";
    case Face::PlusZ: break;
  }
  return "+z";
}

void check(PmlStatus st, const char* what, Face f) {
  if (st == PmlStatus::Ok) return;
  throw qx::RunTimeError(std::string(" *** run-time error: ") + what + " of the absorbing block " +
                         faceName(f) + " failed: the block is not set up");
}

}  // namespace

void PML_SET(QxfState& s) {
  const PmlStatus st = PML_SET(pmlSetupInputs(s, s.media.EPS_INF, s.media.EPS_RE0), s.pml);
  if (st == PmlStatus::CountMismatch)
    throw qx::RunTimeError(
        " *** run-time error: the absorbing blocks hold more dispersive cells than their pole arrays were sized "
        "for");
  if (st != PmlStatus::Ok)
    throw qx::RunTimeError(" *** run-time error: the absorbing blocks cannot be set up");
}

void EPML_ADD(QxfState& s, Face f) {
  const IncidentWave& w = s.step.inc;
  const double t = s.step.TNOW;
  const IncidentPlane hinc{
      [&w, t](int i, int j, int k) { return incidentMirrorZ(w, 3, i, j, k, t); },
      [&w, t](int i, int j, int k) { return incidentMirrorZ(w, 4, i, j, k, t); },
      [&w, t](int i, int j, int k) { return incidentAt(w, 5, i, j, k, t); }, !s.step.REAL_FIELDS};
  check(EPML_ADD(s.pml.block(f), s.pml, pmlStepInputs(s), hinc), "the source correction", f);
}

void EPML(QxfState& s, Face f, const SweepRows* xrows) {
  check(EPML(s.pml.block(f), s.pml, pmlStepInputs(s), xrows), "the E update", f);
}

void HPML_ADD(QxfState& s, Face f) {
  const IncidentWave& w = s.step.inc;
  const double t = s.step.TNOW;
  const IncidentPlane einc{[&w, t](int i, int j, int k) { return incidentAt(w, 0, i, j, k, t); },
                           [&w, t](int i, int j, int k) { return incidentAt(w, 1, i, j, k, t); },
                           [&w, t](int i, int j, int k) { return incidentAt(w, 2, i, j, k, t); },
                           !s.step.REAL_FIELDS};
  check(HPML_ADD(s.pml.block(f), s.pml, pmlStepInputs(s), einc), "the source correction", f);
}

void HPML(QxfState& s, Face f, const SweepRows* xrows) {
  check(HPML(s.pml.block(f), s.pml, pmlStepInputs(s), xrows), "the H update", f);
}

namespace {

// The y blocks of the model (BCY = '0') and the z blocks, in face order.
std::vector<PmlBlock*> planeBlocks(QxfState& s) {
  std::vector<PmlBlock*> b;
  if (hasY(s.grid.model()) && s.set.BCY == '0')
    for (Face f : {Face::MinusY, Face::PlusY}) b.push_back(&s.pml.block(f));
  for (Face f : {Face::MinusZ, Face::PlusZ}) b.push_back(&s.pml.block(f));
  return b;
}

}  // namespace

std::unique_ptr<SweepPlanes> EPML_PLANES(QxfState& s, const XBlockRows* xr) {
  return ePlanes(planeBlocks(s), s.pml, pmlStepInputs(s), xr);
}

std::unique_ptr<SweepPlanes> HPML_PLANES(QxfState& s, const XBlockRows* xr) {
  return hPlanes(planeBlocks(s), s.pml, pmlStepInputs(s), xr);
}

std::unique_ptr<XBlockRows> EPML_XROWS(QxfState& s) {
  return xBlockRowsE(s.pml.block(Face::MinusX), s.pml.block(Face::PlusX), s.pml, pmlStepInputs(s));
}

std::unique_ptr<XBlockRows> HPML_XROWS(QxfState& s) {
  return xBlockRowsH(s.pml.block(Face::MinusX), s.pml.block(Face::PlusX), s.pml, pmlStepInputs(s));
}

}  // namespace qxf
