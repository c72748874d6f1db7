// FAR_FIELD: far-field intensity of the waves leaving through the bottom
// and through the top half-space, one block of "i_far.out" each.
//
// Per side (bottom: AMP_V2 and Re(N_BOT); top: AMP_V1 and Re(N_TOP)) the
// x, y and z amplitudes of the kept harmonics become the spectra ORD_B3,
// ORD_B2, ORD_B1; each component with power above 1e-20 is transformed to
// the grid and handed to FRE, which adds its far-field intensity into
// INTENSITY_MAP (on a fine grid the far-field values of the window are
// formed from the orders themselves, added in the order x, y, z).  The
// block's levels:
// E = DIGITS - trunc(log10 max) from the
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
#include "parallel.h"
#include "phases.h"
#include "platform.h"
#include "report_records.h"
#include "results.h"

namespace qxr {

void FAR_FILL(QxrState& s, int c, float& power) {
  if (c == COMP_X) s.field.INTENSITY_MAP.fill(0.0);
  float pb = 0.0f;
  FILL_SPECTRUM(s, c, 1, false, power, pb);
}

// The largest of v and |MAP(i, j)| over the window 1..NI x 1..NJ.
double FAR_MAX(const qx::FArray<double, 2>& MAP, int NI, int NJ, double v) {
#pragma omp parallel for schedule(static) \
    reduction(max                         \
              : v) if (qx::parallelWorth(static_cast <long long>(NI) * NJ))
  for (int j = 1; j <= NJ; ++j)
    for (int i = 1; i <= NI; ++i) {
      const double x = std::fabs(MAP(i, j));
      if (x > v) v = x;
    }
  return v;
}

// MAP(i, j) *= f over the window 1..NI x 1..NJ.
void FAR_LEVELS(qx::FArray<double, 2>& MAP, int NI, int NJ, double f) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NI) * NJ))
  for (int j = 1; j <= NJ; ++j)
    for (int i = 1; i <= NI; ++i) MAP(i, j) = MAP(i, j) * f;
}

// The records of one far-field block of the levelled window 1..NI x 1..NJ
// of MAP with exponent E (see the head of this file for the three forms).
std::string FAR_BLOCK(const qx::FArray<double, 2>& MAP, int NI, int NJ, int MX, int MY, int E) {
  auto v = [&](int i, int j) { return qx::truncLevel(MAP(i, j)); };
  auto header = [&](long n1, long n2) {
    return qx::editI(n1, 10) + qx::editI(n2, 10) + "       2.0       2.0" + qx::editI(-E, 10) +
           "         0";
  };
  std::string text;
  std::vector<std::int32_t> row;
  if (MY <= 1) {
    text = header(NI, NJ + 1);
    for (int i = NI; i >= 1; --i) row.push_back(v(i, 1));
    for (int r = 0; r < NJ + 1; ++r) {
      text += '\n';
      qx::appendMapRowRecord(text, row.data(), static_cast<long>(row.size()));
    }
  } else if (MX <= 1) {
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

void FAR_MAX(QxrState& s) {
  s.rs.LEVEL_MAX_I = FAR_MAX(s.field.INTENSITY_MAP, s.rs.NI, s.rs.NJ, s.rs.LEVEL_MAX_I);
}

void FAR_LEVELS(QxrState& s) {
  FAR_LEVELS(s.field.INTENSITY_MAP, s.rs.NI, s.rs.NJ, qx::powerOfTen(s.layers.EXP_I));
}

namespace {

// The three components of a side on a fine grid, with the results of the
// loop of FAR_FILL, PLAN_BWD.shifted and FRE per component: the far-field
// values of each component with power are formed straight from its orders
// (FRE_ORDERS), and their intensities added into INTENSITY_MAP one after
// the other in the order x, y, z; the window is cleared before the first.
void fineComponents(QxrState& s, double n) {
  const qx::FArray<cplx, 2>* spectra[3] = {&s.orders.ORD_B3, &s.orders.ORD_B2, &s.orders.ORD_B1};
  bool first = true;
  for (const qx::FArray<cplx, 2>* F : spectra) {
    float pf = 0.0f, pb = 0.0f;
    bool loadF = false, useB = false;
    SPECTRUM_HALVES(*F, nullptr, 1, s.harm.MX, s.harm.MY, qx::qxr_const::Z0, pf, pb, loadF, useB);
    if (static_cast<double>(pf) <= SPECTRUM_POWER_MIN) continue;
    FRE_ORDERS(s, n, *F, first, s.rs.NI, s.rs.NJ);
    first = false;
  }
}

void farSide(QxrState& s, bool bottom) {
  SolverArrays& v = s.sv;
  ResultArrays& r = s.rs;
  const int NH = s.harm.NH;
  const qx::FArray<cplx, 1>& amp = bottom ? v.AMP_V2 : v.AMP_V1;
  const double n = bottom ? s.inc.N_BOT.real() : s.inc.N_TOP.real();

  r.NI = r.NJ = 0;
  for (int k = 1; k <= NH; ++k) {
    v.HFLD_EX(k) = amp(k);
    v.HFLD_EY(k) = amp(NH + k);
    v.HFLD_EZ(k) = amp(2 * NH + k);
  }
  s.orders.ORD_B3.fill(cplx(0.0, 0.0));
  s.orders.ORD_B2.fill(cplx(0.0, 0.0));
  s.orders.ORD_B1.fill(cplx(0.0, 0.0));
  for (int k = 1; k <= NH; ++k) {
    const int m = s.harm.HARM_M(k), nn = s.harm.HARM_N(k);
    s.orders.ORD_B3(m, nn) = v.HFLD_EX(k);
    s.orders.ORD_B2(m, nn) = v.HFLD_EY(k);
    s.orders.ORD_B1(m, nn) = v.HFLD_EZ(k);
  }
  if (FAR_WINDOW_ONLY(s.grid.FX, s.grid.FY)) {
    qx::ScopedTimer t(s.run.timers, "FAR_FINE_COMPONENTS");
    fineComponents(s, n);
  } else {
    for (int c : {COMP_X, COMP_Y, COMP_Z}) {
      float p = 0.0f;
      FAR_FILL(s, c, p);
      if (static_cast<double>(p) > SPECTRUM_POWER_MIN) {
        s.fft.PLAN_BWD.shifted(s.fft.FFTSAVE);
        int I1, I2, J1, J2;
        FRE(s, n, I1, I2, J1, J2, r.NI, r.NJ);
      }
    }
  }
  if (static_cast<long long>(r.NI) * r.NJ == 0) return;
  r.LEVEL_MAX_I = 0.0;
  FAR_MAX(s);
  s.layers.EXP_I = qx::peakExponent(r.LEVEL_MAX_I, s.hdr.DIGITS);
  FAR_LEVELS(s);
  std::string text =
      FAR_BLOCK(s.field.INTENSITY_MAP, r.NI, r.NJ, s.harm.MX, s.harm.MY, s.layers.EXP_I);
  if (!bottom) {
    text += '\n';
    text += qx::END_MARK;
  }
  qx::platform::appendTo(s.path("i_far.out"), text);
}

}  // namespace

void FAR_FIELD(QxrState& s) {
  // 1. Plans: the lateral forward plan is no longer needed.
  s.fft.PLAN_FWD.reset();
  s.fft.PLAN_FAR.reset();
  if (!FAR_WINDOW_ONLY(s.grid.FX, s.grid.FY)) {
    try {
      s.fft.PLAN_FAR = qx::Transform2D::plan(s.fft.FARBUF, qx::Transform2D::Forward);
    } catch (const std::runtime_error&) {
      throw qx::RunTimeError(" *** run-time error: cannot make the far-field plan");
    }
  }

  // 2, 3. Bottom side, then top side.
  farSide(s, true);
  farSide(s, false);

  // 5. No transform follows.
  s.fft.PLAN_FAR.reset();
  s.fft.PLAN_BWD.reset();
}

}  // namespace qxr
