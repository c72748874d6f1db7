// Run state accessors.
#include "state.h"

#include <stdexcept>

#include "report.h"

namespace qxf {

// The returned reference shares no ownership, so it must not outlive the report held by
// ctl.report.
qx::Report& QxfState::report() const {
  if (!ctl.report) throw std::logic_error("qxf: the report is not open");
  return *ctl.report;
}

void Fields::allocate(bool real, qx::Range rx, qx::Range ry, qx::Range rz) {
  // Must be set before visit below, which picks CX or RE by this flag.
  REAL = real;
  // Both kinds are released before allocating, so old and new arrays never coexist.
  for (auto* a : CX.all()) a->release();
  for (auto* a : RE.all()) a->release();
  visit([&](auto& F) {
    for (auto* a : F.all()) a->allocate(rx, ry, rz);
  });
}

void PmlBlock::allocateParts(bool real) {
  const qx::Range ri(I0, I1), rj(J0, J1), rk(K0, K1);
  for (int c = 0; c < 3; ++c)
    for (int p = 0; p < 2; ++p) {
      // Entry 0 is the E part, entry 1 the H part.
      GridArray<cplx>* cx[2] = {&ePart(c, p), &hPart(c, p)};
      GridArray<double>* re[2] = {&ePartOf<double>(c, p), &hPartOf<double>(c, p)};
      for (int s = 0; s < 2; ++s) {
        cx[s]->release();
        re[s]->release();
        if (real)
          re[s]->allocate(ri, rj, rk);
        else
          cx[s]->allocate(ri, rj, rk);
      }
    }
}

}  // namespace qxf
