// Transform plans of the lateral grid and the half-size shift around them.
//
// PLAN_FWD (sign -1) and PLAN_BWD (sign +1) work in place on FFTWORK,
// neither normalised, made once per run with FFTW_ESTIMATE (which leaves
// the array untouched).  With both axes present the plans are
// two-dimensional NFFT x NFFT; FFTWORK(i, j) is stored with i fastest, so
// the plan's slow dimension is NY and its fast one NX.  Otherwise they are
// one-dimensional of length NFFT over the one axis the grid has.
#include "phases.h"
#include "platform.h"
#include "sftw.h"

namespace qxr {

void TRANSFORM_PLANS(QxrState& s) {
  auto* w = reinterpret_cast<fftw_complex*>(s.fft.FFTWORK.data());
  if (s.fft.PLAN_FWD) fftw_destroy_plan(s.fft.PLAN_FWD);
  if (s.fft.PLAN_BWD) fftw_destroy_plan(s.fft.PLAN_BWD);
  if (static_cast<long long>(s.harm.MX) * s.harm.MY != 0) {
    s.fft.PLAN_FWD = fftw_plan_dft_2d(s.grid.NY, s.grid.NX, w, w, FFTW_FORWARD, FFTW_ESTIMATE);
    s.fft.PLAN_BWD = fftw_plan_dft_2d(s.grid.NY, s.grid.NX, w, w, FFTW_BACKWARD, FFTW_ESTIMATE);
  } else {
    const int n = static_cast<int>(s.grid.NFFT);
    s.fft.PLAN_FWD = fftw_plan_dft_1d(n, w, w, FFTW_FORWARD, FFTW_ESTIMATE);
    s.fft.PLAN_BWD = fftw_plan_dft_1d(n, w, w, FFTW_BACKWARD, FFTW_ESTIMATE);
  }
  if (!s.fft.PLAN_FWD || !s.fft.PLAN_BWD)
    throw qx::RunTimeError(" *** run-time error: cannot make the transform plans");
}

void SFTW(QxrState& s) { qx::SFTW(s.fft.FFTWORK, s.fft.FFTSAVE); }

}  // namespace qxr
