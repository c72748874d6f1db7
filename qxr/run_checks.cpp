// Checks of the run sizes that the input fixes, made by READ_INPUT before
// it allocates anything large and so before the output reset: a refused run
// leaves the files of an earlier run as they were.
//
//   harmonics     the number NH of kept harmonics must fit the 16-bit row
//                 numbers of the compressed stores (NH <= MAX_STORE_NH);
//                 counted without a mask, with an early stop past the limit
//   memory        the arrays whose sizes the header fixes (RUN_MEMORY) must
//                 fit the memory the machine has available
//   phase         K0 THICK max(1, NMAX) of every layer must stay below 2^52,
//                 where a double still resolves the phase of the layer
//   levels        DIGITS >= 20 scales the permittivity levels of "eps.out"
//                 beyond 64-bit integers whatever the spectrum is: the
//                 largest level of a block lies above 10^(DIGITS-1)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fortran_format.h"
#include "input_error.h"
#include "mode_store.h"
#include "parallel.h"
#include "phases.h"
#include "platform.h"
#include "profile.h"
#include "report.h"
#include "results.h"

namespace qxr {

bool KEEPS_HARMONIC(int m, int n, int MX, int MY, double TRC) {
  if (MX == 0 || MY == 0 || !(TRC > 0)) return true;
  const double e = 2.0 / TRC;
  return std::pow(std::fabs(static_cast<double>(m) / MX), e) +
             std::pow(std::fabs(static_cast<double>(n) / MY), e) <=
         1.0;
}

long long KEPT_HARMONICS(int MX, int MY, double TRC, long long limit) {
  const long long nx = 2LL * MX + 1, ny = 2LL * MY + 1;
  if (MX == 0 || MY == 0 || !(TRC > 0)) return nx * ny;
  // The rule is symmetric in m and in n: count m >= 0 and n >= 0 and
  // double the rest.  Row n = 0 keeps every m, so a long axis passes the
  // limit at once.
  long long count = 0;
  for (int n = 0; n <= MY; ++n) {
    long long row = 0;
    for (int m = 0; m <= MX; ++m)
      if (KEEPS_HARMONIC(m, n, MX, MY, TRC)) row += m == 0 ? 1 : 2;
    count += n == 0 ? row : 2 * row;
    if (count > limit) return count;
  }
  return count;
}

double RUN_MEMORY(const RunSizes& z) {
  const double NX = z.NX, NY = z.NY, NZ = z.NZ, NL = z.NL, NMAT = z.NMAT, NH = z.NH;
  const double G = NX * NY;
  // Order ranges: an absent axis gets the two indices 0..1.
  const bool x_absent = z.MX == 0 && z.MY != 0, y_absent = z.MY == 0;
  const double ox = x_absent ? 2 : 2.0 * z.MX + 1, oy = y_absent ? 2 : 2.0 * z.MY + 1;
  const double ex = x_absent ? 2 : 4.0 * z.MX + 1, ey = y_absent ? 2 : 4.0 * z.MY + 1;
  const double c16 = 16, d8 = 8;
  double b = 0;
  // Run arrays over the grid and the slices.
  b += 3 * G;                               // POSMAP, SHAPE_MASK, CUT_MASK
  b += 4 * (NX + 2) * (NY + 2) * (NL + 2);  // MATMAP
  b += 2 * c16 * G;                         // FFTWORK, FFTSAVE
  if (!FAR_WINDOW_ONLY(z.FX, z.FY))
    b += d8 * (NX == 1 ? 1 : 4 * NX) * (NY == 1 ? 1 : 4 * NY);  // INTENSITY_MAP
  b += 2 * d8 * (NX + 1) * (NY + 1) * (NZ + 3);                 // I_MAP, A_MAP
  b += z.margin ? d8 * G * NL : d8;                             // MRG_EXT
  b += 3 * c16 * 4 * G;                                         // FLD_A, FLD_B, FLD_C
  // The field of a grid worth a team of threads: the point values of S of
  // two planes (POYNT_0, POYNT_1) and, on a grid of two axes, the column
  // lines of the six spectra of a plane transformed by lines.
  if (qx::parallelWorth(static_cast<long long>(z.NX) * z.NY)) b += 6 * c16 * G;
  if (FIELD_LINES_ONLY(z.NX, z.NY)) b += 6 * c16 * ox * NY;
  // The padded far grid; a fine grid transforms only the window's lines.
  if (!FAR_WINDOW_ONLY(z.FX, z.FY)) b += 2 * c16 * static_cast<double>(z.FX) * z.FY;
  b += (d8 + 3 * 4) * (NZ + 3);  // PLANE_STEP, walk tables
  // Order spectra, mask, balances.
  b += (7 + 6) * c16 * ox * oy + 5 * d8 * ox * oy + c16 * ex * ey;
  b += (2.0 * z.MX + 1) * (2.0 * z.MY + 1);  // HMASK
  b += 7 * d8 * (NL + 2) * (NMAT + 1) + 7 * d8 * 2 * (NMAT + 1) * NY;
  // Layer matrices and wave numbers.
  b += 2 * c16 * NH * NH * (NL + 2) + c16 * NH * NH;  // CONV_EPS, CONV_INV, NN_WORK
  b += c16 * NH * (NL + 4);                           // KX, KY, KZ
  // Dense solver matrices: four of order 2NH, the sweep system of 4NH.
  b += 4 * c16 * 4 * NH * NH + c16 * 16 * NH * NH;
  b += 2 * c16 * 2 * NH * NL + c16 * 4 * NH * (NL + 2) + c16 * 256 * NH;
  b += 2 * d8 * NH * (NL + 2) + 6 * d8 * NH;
  return b;
}

namespace {

std::string mb(double bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1048576.0);
  return buf;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

const std::string& input() { return qx::qxrProfile().input_name; }

void checkHarmonics(const QxrState& s) {
  const long long NH = KEPT_HARMONICS(s.harm.MX, s.harm.MY, s.hdr.TRC, MAX_STORE_NH);
  if (NH <= MAX_STORE_NH) return;
  const long long all = (2LL * s.harm.MX + 1) * (2LL * s.harm.MY + 1);
  const std::string kept = NH == all || s.hdr.TRC <= 0
                               ? "NH = " + std::to_string(NH)
                               : "more than " + std::to_string(MAX_STORE_NH);
  throw qx::InputError(input(), 3,
                       "HM = " + number(s.hdr.HM) + " and TRC = " + number(s.hdr.TRC) + " keep " +
                           kept + " harmonics (highest orders " + std::to_string(s.harm.MX) +
                           " and " + std::to_string(s.harm.MY) +
                           "); the layer matrices of order 2*NH exceed the 16-bit row numbers "
                           "of the stores (at most " +
                           std::to_string(MAX_STORE_NH) + " harmonics)");
}

void checkPhase(const QxrState& s) {
  // THICK is still in micrometres here, K0 in 1/m.
  const double n = std::max(1.0, s.inc.NMAX);
  for (int L = 1; L <= s.st.NL; ++L) {
    const double phase = s.inc.K0 * (s.st.THICK(L) * qx::qxr_const::UM) * n;
    if (phase > 4503599627370496.0)  // 2^52
      throw qx::InputError(input(), s.st.LAY_LINE(L),
                           "layer " + std::to_string(L) + " of thickness " + number(s.st.THICK(L)) +
                               " um is " + number(phase) + " radians thick at the wavelength " +
                               number(s.hdr.LAMBDA) +
                               " um; beyond 2^52 radians a double no longer holds its phase");
  }
}

void checkLevels(const QxrState& s) {
  if (s.hdr.DIGITS >= 20)
    throw qx::InputError(
        input(), 3,
        "DIGITS = " + std::to_string(s.hdr.DIGITS - 4) +
            " scales the permittivity levels of \"eps.out\" beyond 64-bit integers");
}

}  // namespace

void CHECK_RUN_SIZES(QxrState& s, int NZ) {
  if (s.harm.MX != 0 && s.harm.MY != 0 && s.hdr.TRC < 0)
    throw qx::InputError(input(), 3,
                         "the truncation parameter TRC = " + number(s.hdr.TRC) +
                             " is negative: it keeps no harmonic");
  checkHarmonics(s);
  checkLevels(s);
  checkPhase(s);

  RunSizes z;
  z.NX = s.grid.NX;
  z.NY = s.grid.NY;
  z.NZ = NZ;
  z.NL = s.st.NL;
  z.NMAT = s.st.NMAT;
  z.MX = s.harm.MX;
  z.MY = s.harm.MY;
  z.NH = static_cast<int>(KEPT_HARMONICS(s.harm.MX, s.harm.MY, s.hdr.TRC, MAX_STORE_NH));
  z.FX = s.grid.FX;
  z.FY = s.grid.FY;
  z.margin = s.hdr.MARGIN != 0;
  s.run.MEM_ESTIMATE = RUN_MEMORY(z);
  const double avail = s.run.MEM_LIMIT > 0 ? s.run.MEM_LIMIT : qx::platform::availableMemory();
  if (avail > 0 && s.run.MEM_ESTIMATE > avail)
    throw qx::InputError(input(), 0,
                         "the run needs an estimated " + mb(s.run.MEM_ESTIMATE) + " (grid " +
                             std::to_string(z.NX) + " x " + std::to_string(z.NY) + ", " +
                             std::to_string(NZ) + " z slices, NH = " + std::to_string(z.NH) +
                             " harmonics, " + std::to_string(z.NL) + " layers), more than the " +
                             mb(avail) + " of memory available");
}

void MEMORY_ESTIMATE(QxrState& s) {
  s.run.report->line(
      qx::fformat("(4X,'Estimated memory =',F10.2,' MB')", {s.run.MEM_ESTIMATE / 1048576.0}));
}

}  // namespace qxr
