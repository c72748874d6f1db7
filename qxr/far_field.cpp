// FAR_FIELD: far-field intensity of the waves leaving through the bottom
// and through the top half-space, one block of "i_far.out" each.
//
// Per side (bottom: AMP_V2 and Re(N_BOT); top: AMP_V1 and Re(N_TOP)) the
// x, y and z amplitudes of the kept harmonics become the spectra ORD_B3,
// ORD_B2, ORD_B1; each component with power above 1e-20 is transformed to
// the grid and handed to FRE, which adds its far-field intensity into
// INTENSITY_MAP.  The block's levels: E = DIGITS - trunc(log10 max) from the
// largest value alone, values multiplied by 10^E (single precision) and
// truncated, base 0.
//
// Block (FAR_BLOCK): header (2I10,2(7X,'2.0'),I10,9X,'0') with N1, N2 and
// -E, then N2 rows of (<N1>(1X,I0)), largest indices first:
//   MY <= 1            N1 = NI, N2 = NJ + 1 equal rows of the values at
//                      j = 1, i = NI..1
//   MY >= 2, MX <= 1   N1 = NI + 1, N2 = NJ: rows j = NJ..1, each the value
//                      at (1, j) written NI + 1 times, two values a record
//   otherwise          N1 = NI, N2 = NJ: rows j = NJ..1 of i = NI..1
// The file holds the bottom block, then the top block followed by the end
// record; a side that has no component with power writes no block (and the
// top side then no end record).
#include <cmath>
#include <vector>

#include "fortran_format.h"
#include "map_file.h"
#include "phases.h"
#include "platform.h"
#include "report_records.h"
#include "results.h"

namespace qxr {

void FAR_FILL(QxrState& s, int c, float& power) {
  if (c == COMP_X) s.INTENSITY_MAP.fill(0.0);
  float pb = 0.0f;
  FILL_SPECTRUM(s, c, 1, false, power, pb);
}

void FAR_MAX(QxrState& s) {
  double v = s.rs.LEVEL_MAX_I;
  const int NI = s.rs.NI, NJ = s.rs.NJ;
#pragma omp parallel for schedule(static) reduction(max : v) \
    if (static_cast<long>(NI) * NJ >= PARALLEL_MIN_WORK)
  for (int j = 1; j <= NJ; ++j)
    for (int i = 1; i <= NI; ++i) {
      const double x = std::fabs(s.INTENSITY_MAP(i, j));
      if (x > v) v = x;
    }
  s.rs.LEVEL_MAX_I = v;
}

void FAR_LEVELS(QxrState& s) {
  const double f = qx::powerOfTen(s.EXP_I);
  const int NI = s.rs.NI, NJ = s.rs.NJ;
#pragma omp parallel for schedule(static) if (static_cast<long>(NI) * NJ >= PARALLEL_MIN_WORK)
  for (int j = 1; j <= NJ; ++j)
    for (int i = 1; i <= NI; ++i) s.INTENSITY_MAP(i, j) = s.INTENSITY_MAP(i, j) * f;
}

namespace {

std::string farBlock(const QxrState& s) {
  const int NI = s.rs.NI, NJ = s.rs.NJ;
  auto v = [&](int i, int j) { return qx::truncLevel(s.INTENSITY_MAP(i, j)); };
  auto header = [&](long n1, long n2) {
    return qx::editI(n1, 10) + qx::editI(n2, 10) + "       2.0       2.0" + qx::editI(-s.EXP_I, 10) +
           "         0";
  };
  std::string text;
  std::vector<std::int32_t> row;
  if (s.MY <= 1) {
    text = header(NI, NJ + 1);
    for (int i = NI; i >= 1; --i) row.push_back(v(i, 1));
    for (int r = 0; r < NJ + 1; ++r) {
      text += '\n';
      qx::appendMapRowRecord(text, row.data(), static_cast<long>(row.size()));
    }
  } else if (s.MX <= 1) {
    text = header(NI + 1, NJ);
    for (int j = NJ; j >= 1; --j) {
      const std::int32_t x[2] = {v(1, j), v(1, j)};
      for (int r = 0; r < (NI + 1) / 2; ++r) {
        text += '\n';
        qx::appendMapRowRecord(text, x, 2);
      }
    }
  } else {
    text = header(NI, NJ);
    for (int j = NJ; j >= 1; --j) {
      row.clear();
      for (int i = NI; i >= 1; --i) row.push_back(v(i, j));
      text += '\n';
      qx::appendMapRowRecord(text, row.data(), static_cast<long>(row.size()));
    }
  }
  return text;
}

void farSide(QxrState& s, bool bottom) {
  SolverArrays& v = s.sv;
  ResultArrays& r = s.rs;
  const int NH = s.NH;
  const qx::FArray<cplx, 1>& amp = bottom ? v.AMP_V2 : v.AMP_V1;
  const double n = bottom ? s.N_BOT.real() : s.N_TOP.real();

  r.NI = r.NJ = 0;
  for (int k = 1; k <= NH; ++k) {
    v.HFLD_EX(k) = amp(k);
    v.HFLD_EY(k) = amp(NH + k);
    v.HFLD_EZ(k) = amp(2 * NH + k);
  }
  s.ORD_B3.fill(cplx(0.0, 0.0));
  s.ORD_B2.fill(cplx(0.0, 0.0));
  s.ORD_B1.fill(cplx(0.0, 0.0));
  for (int k = 1; k <= NH; ++k) {
    const int m = s.HARM_M(k), nn = s.HARM_N(k);
    s.ORD_B3(m, nn) = v.HFLD_EX(k);
    s.ORD_B2(m, nn) = v.HFLD_EY(k);
    s.ORD_B1(m, nn) = v.HFLD_EZ(k);
  }
  for (int c : {COMP_X, COMP_Y, COMP_Z}) {
    float p = 0.0f;
    FAR_FILL(s, c, p);
    if (static_cast<double>(p) > SPECTRUM_POWER_MIN) {
      SFTW(s);
      fftw_execute(s.PLAN_BWD);
      SFTW(s);
      int I1, I2, J1, J2;
      FRE(s, n, I1, I2, J1, J2, r.NI, r.NJ);
    }
  }
  if (static_cast<long long>(r.NI) * r.NJ == 0) return;
  r.LEVEL_MAX_I = 0.0;
  FAR_MAX(s);
  s.EXP_I = qx::peakExponent(r.LEVEL_MAX_I, s.DIGITS);
  FAR_LEVELS(s);
  std::string text = farBlock(s);
  if (!bottom) {
    text += '\n';
    text += qx::END_MARK;
  }
  qx::platform::appendTo(s.path("i_far.out"), text);
}

}  // namespace

void FAR_FIELD(QxrState& s) {
  // 1. Plans: the lateral forward plan is no longer needed.
  if (s.PLAN_FWD) {
    fftw_destroy_plan(s.PLAN_FWD);
    s.PLAN_FWD = nullptr;
  }
  if (s.PLAN_FAR) fftw_destroy_plan(s.PLAN_FAR);
  auto* w = reinterpret_cast<fftw_complex*>(s.FARBUF.data());
  if (static_cast<long long>(s.MX) * s.MY == 0)
    s.PLAN_FAR = fftw_plan_dft_1d(s.FMAX, w, w, FFTW_FORWARD, FFTW_ESTIMATE);
  else
    s.PLAN_FAR = fftw_plan_dft_2d(s.FMAX, s.FMAX, w, w, FFTW_FORWARD, FFTW_ESTIMATE);
  if (!s.PLAN_FAR) throw qx::RunTimeError(" *** run-time error: cannot make the far-field plan");

  // 2, 3. Bottom side, then top side.
  farSide(s, true);
  farSide(s, false);

  // 5. No transform follows.
  fftw_destroy_plan(s.PLAN_FAR);
  s.PLAN_FAR = nullptr;
  if (s.PLAN_BWD) {
    fftw_destroy_plan(s.PLAN_BWD);
    s.PLAN_BWD = nullptr;
  }
}

}  // namespace qxr
