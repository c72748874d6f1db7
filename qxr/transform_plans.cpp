// Transform plans of the lateral grid and the half-size shift around them.
//
// PLAN_FWD (sign -1) and PLAN_BWD (sign +1) work in place on FFTWORK,
// neither normalised, made once per run (planning leaves the array
// untouched).  With both axes present the plans are two-dimensional
// NX x NY = NFFT x NFFT; otherwise one-dimensional over the NFFT points of
// the one axis the grid has (NX x 1 or 1 x NY).  The plans free themselves
// with the run state.
#include "phases.h"
#include "platform.h"
#include "sftw.h"

namespace qxr {

void TRANSFORM_PLANS(QxrState& s) {
  try {
    s.fft.PLAN_FWD = qx::Transform2D::plan(s.fft.FFTWORK, qx::Transform2D::Forward);
    s.fft.PLAN_BWD = qx::Transform2D::plan(s.fft.FFTWORK, qx::Transform2D::Backward);
  } catch (const std::runtime_error&) {
    throw qx::RunTimeError(" *** run-time error: cannot make the transform plans");
  }
}

void SFTW(QxrState& s) { qx::SFTW(s.fft.FFTWORK, s.fft.FFTSAVE); }

}  // namespace qxr
