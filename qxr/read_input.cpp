// Input reader of qxr: "qxr.dat" header and structure, "sub.dat", the
// materials at the run wavelength, and every run size derived from them.
//
// Header of "qxr.dat" (lines 1..12; lines 1, 2, 4, 6, 8, 10, 12 are titles):
//   3: HM, TRC, MARGIN (3F10.5), OPT_FULLMAP, DIGITS, OPT_MAP3, OPT_TUNE (4I10)
//   5: PX, PY, DX_REQ, DZ (4F10.5, micrometres)
//   7: LAMBDA (um), THETA, PHI, PSI (degrees) (4F10.5)
//   9: WX, WY (relative to the periods), X0, Y0 (um) (4F10.5)
//  11: XOFF, YOFF, XCUT, YCUT (4F10.4, micrometres)
//
// Values the run cannot use are refused with the line and the value:
// a header that cannot be read or ends early (the report, just replaced,
// is then left empty and the message goes to the console alone), a value
// that is not a finite number, a negative period, margin or slice step, a
// wavelength of 0 or less, harmonic orders, slice counts or a transform
// grid that do not fit the 32-bit sizes of the run, no layers, and a used
// material whose permittivity n = k = 0 has no inverse.  A grid step DX of
// 0 or less asks for no grid: the harmonic orders alone size it.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <string>

#include "constants.h"
#include "fortran_format.h"
#include "input_error.h"
#include "materials.h"
#include "phases.h"
#include "profile.h"
#include "report.h"
#include "structure_reader.h"

namespace qxr {

namespace {

const std::string& INPUT = qx::qxrProfile().input_name;

using qx::qxr_const::PI;
using qx::qxr_const::UM;

std::string numberText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// Fixed-column fields of one header line, read one at a time so that a
// failure can name the field, its columns and its text.
class HeaderLine {
 public:
  HeaderLine(const std::string& text, long line) : text_(text), line_(line) {}

  double real(int w, int d, const char* name) {
    const std::string f = field(w);
    double v = 0;
    if (!qx::parseRealField(f, d, v))
      throw qx::InputError(INPUT, line_, cannot(name, f));
    if (!std::isfinite(v))
      throw qx::InputError(INPUT, line_, std::string(name) + " = \"" + trim(f) + "\" (" + cols() +
                                             ") is not a finite number");
    col_ += w;
    return v;
  }

  int integer(int w, const char* name, long add = 0) {
    const std::string f = field(w);
    long v = 0;
    if (!qx::parseIntField(f, v)) throw qx::InputError(INPUT, line_, cannot(name, f));
    if (v + add > INT_MAX || v + add < INT_MIN)
      throw qx::InputError(INPUT, line_, std::string(name) + " = " + std::to_string(v) + " (" +
                                             cols() + ") does not fit a 32-bit integer");
    col_ += w;
    return static_cast<int>(v);
  }

 private:
  std::string field(int w) {
    w_ = w;
    if (static_cast<std::size_t>(col_) >= text_.size()) return std::string(w, ' ');
    std::string f = text_.substr(col_, w);
    f.resize(w, ' ');
    return f;
  }
  std::string cols() const {
    return "columns " + std::to_string(col_ + 1) + "-" + std::to_string(col_ + w_);
  }
  static std::string trim(const std::string& f) {
    const auto a = f.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return f.substr(a, f.find_last_not_of(' ') - a + 1);
  }
  std::string cannot(const char* name, const std::string& f) const {
    return std::string("cannot read ") + name + " from \"" + trim(f) + "\" (" + cols() + ")";
  }

  std::string text_;
  long line_;
  int col_ = 0;
  int w_ = 0;
};

void refuse(long line, const std::string& what) { throw qx::InputError(INPUT, line, what); }

// 2^e for e = 0..62.
long long pow2(int e) { return 1LL << e; }

}  // namespace

namespace {

// Lines 1..12 and their fields; throws InputError when a line is missing
// or a field does not read as its number.
void readHeaderFields(qx::LineReader& in, QxrState& s) {
  std::string text[13];
  for (int l = 1; l <= 12; ++l) {
    if (!in.next(text[l]))
      refuse(l, "the file ends within the header (lines 1 to 12 of \"" + INPUT + "\")");
  }
  {
    HeaderLine h(text[3], 3);
    s.HM = h.real(10, 5, "HM");
    s.TRC = h.real(10, 5, "TRC");
    s.MARGIN = h.real(10, 5, "MARGIN");
    s.OPT_FULLMAP = h.integer(10, "OPT_FULLMAP");
    s.DIGITS = h.integer(10, "DIGITS", 4) + 4;
    s.OPT_MAP3 = h.integer(10, "OPT_MAP3");
    s.OPT_TUNE = h.integer(10, "OPT_TUNE");
  }
  {
    HeaderLine h(text[5], 5);
    s.PX = h.real(10, 5, "PX");
    s.PY = h.real(10, 5, "PY");
    s.DX_REQ = h.real(10, 5, "DX");
    s.DZ = h.real(10, 5, "DZ");
  }
  {
    HeaderLine h(text[7], 7);
    s.LAMBDA = h.real(10, 5, "LAMBDA");
    s.THETA = h.real(10, 5, "THETA");
    s.PHI = h.real(10, 5, "PHI");
    s.PSI = h.real(10, 5, "PSI");
  }
  {
    HeaderLine h(text[9], 9);
    s.WX = h.real(10, 5, "WX");
    s.WY = h.real(10, 5, "WY");
    s.X0 = h.real(10, 5, "X0");
    s.Y0 = h.real(10, 5, "Y0");
  }
  {
    HeaderLine h(text[11], 11);
    s.XOFF = h.real(10, 4, "XOFF");
    s.YOFF = h.real(10, 4, "YOFF");
    s.XCUT = h.real(10, 4, "XCUT");
    s.YCUT = h.real(10, 4, "YCUT");
  }
}

}  // namespace

void READ_HEADER(qx::LineReader& in, QxrState& s) {
  try {
    readHeaderFields(in, s);
  } catch (const qx::InputError&) {
    // A header that cannot be read ends the run before anything is
    // computed: the report, already replaced, is closed empty and the
    // message goes to the console alone.
    if (s.report) s.report->close();
    throw;
  }

  // Values that make the run sizes undefined.
  if (s.MARGIN < 0) refuse(3, "the margin MARGIN = " + numberText(s.MARGIN) + " um is negative");
  if (s.PX < 0) refuse(5, "the period PX = " + numberText(s.PX) + " um is negative");
  if (s.PY < 0) refuse(5, "the period PY = " + numberText(s.PY) + " um is negative");
  if (s.DZ < 0) refuse(5, "the slice step DZ = " + numberText(s.DZ) + " um is negative");
  if (!(s.LAMBDA > 0))
    refuse(7, "the wavelength LAMBDA = " + numberText(s.LAMBDA) + " um is not positive");
}

void HARMONIC_ORDERS(QxrState& s) {
  // Periods, margin and wavelength are still micrometres here.
  const double aX = (s.PX + 2.0 * s.MARGIN) * s.HM / s.LAMBDA;
  const double aY = (s.PY + 2.0 * s.MARGIN) * s.HM / s.LAMBDA;
  // An order must leave (2M+1)^2 harmonics and 4M grid points countable
  // in 32 bits; anything larger could never get a transform grid.
  const double limit = 1 << 28;
  for (double a : {aX, aY}) {
    if (!std::isfinite(a) || std::fabs(0.5 * a) >= limit)
      refuse(3, "the harmonics factor HM = " + numberText(s.HM) +
                    " gives a highest harmonic order of " + numberText(a) +
                    ", beyond the 32-bit sizes of the run");
  }
  if (s.HM >= 0) {
    s.MX = 2 * static_cast<int>(0.5 * aX) + 1;
    s.MY = 2 * static_cast<int>(0.5 * aY) + 1;
  } else {
    s.MX = 2 * static_cast<int>(-0.5 * aX);
    s.MY = 2 * static_cast<int>(-0.5 * aY);
  }
  if (s.PX == 0) {
    s.MX = 0;
    s.PX = s.PY;
  }
  if (s.PY == 0) {
    s.MY = 0;
    s.PY = s.PX;
  }
}

void TRANSFORM_GRID(QxrState& s) {
  long long N0 = 0;
  if (s.MEXP_VALID && s.MEXP >= 0 && s.MEXP <= 31) N0 = pow2(s.MEXP);
  const long long mmax = std::max(s.MX, s.MY);
  bool reset = false;
  if (4 * mmax >= N0) {
    if (mmax == 0)
      refuse(5, "no transform grid: the grid step DX = " + numberText(s.DX_REQ / UM) +
                    " um gives no grid over the width " + numberText(s.WIDTH_X / UM) +
                    " um and no axis has harmonics (both periods 0?)");
    s.MEXP = static_cast<int>(std::floor(std::log(static_cast<double>(4 * mmax)) /
                                         0.6931471805599453)) + 1;
    reset = true;
  }
  // The grid and the far-field grid (8 times as many points per present
  // axis) must have their points countable in 32 bits.
  const bool both = s.MX != 0 && s.MY != 0;
  const int max_exp = both ? 12 : 27;
  if (s.MEXP < 0 || s.MEXP > max_exp) {
    refuse(reset ? 3 : 5,
           "the transform exponent m = " + std::to_string(s.MEXP) + " gives a grid of 2^" +
               std::to_string(s.MEXP) + (both ? " x 2^" + std::to_string(s.MEXP) : std::string()) +
               " points, whose far-field grid does not fit in 32 bits");
  }
  if (reset) s.report->line(qx::fformat("('Reset !  m=',I2)", {s.MEXP}));
  s.NFFT = pow2(s.MEXP);
  if (s.MY == 0) {
    s.NX = static_cast<int>(s.NFFT);
    s.NY = 1;
  } else if (s.MX == 0) {
    s.NX = 1;
    s.NY = static_cast<int>(s.NFFT);
  } else {
    s.NX = s.NY = static_cast<int>(s.NFFT);
  }
  s.IC = s.NX / 2 + 1;
  s.JC = s.NY / 2 + 1;
  s.DX = s.NX > 1 ? s.WIDTH_X / (s.NX - 1) : 1.0;
  s.DY = s.NY > 1 ? s.WIDTH_Y / (s.NY - 1) : 1.0;
  s.DDIAG = std::sqrt(s.DX * s.DX + s.DY * s.DY);
  s.MRG_KMAX_X = (s.MARGIN_X != 0 && s.DX != 1) ? 2 * s.LAMBDA / (PI * UM) : 0.0;
  s.MRG_KMAX_Y = (s.MARGIN_Y != 0 && s.DY != 1) ? 2 * s.LAMBDA / (PI * UM) : 0.0;
}

void Z_SLICES(QxrState& s) {
  qx::Structure& st = s.st;
  const int NL = st.NL;
  // Slice count per layer; THICK and DZ are micrometres here.  A DZ of 0
  // gives one slice per layer.
  std::vector<int> nslice(static_cast<std::size_t>(NL) + 1, 1);
  long long total = 0;
  for (int L = 1; L <= NL; ++L) {
    long long n = 1;
    if (s.DZ > 0) {
      const double q = std::ceil(st.THICK(L) / s.DZ);
      if (!(q <= static_cast<double>(INT_MAX / 2)))
        refuse(st.LAY_LINE(L), "the layer of thickness " + numberText(st.THICK(L)) +
                                   " um with the slice step DZ = " + numberText(s.DZ) +
                                   " um gives more z slices than a 32-bit count holds");
      n = std::max(1LL, static_cast<long long>(q));
    }
    total += n;
    if (total > INT_MAX / 2)
      refuse(st.LAY_LINE(L), "the stack has more z slices than a 32-bit count holds (slice step DZ = " +
                                 numberText(s.DZ) + " um)");
    nslice[static_cast<std::size_t>(L)] = static_cast<int>(n);
  }
  s.NZ = static_cast<int>(total);
  s.ZCUM.allocate(qx::Range(-1, NL + 1));
  s.PLANE_STEP.allocate(qx::Range(0, s.NZ + 2));
  s.ZCUM(0) = 0;
  int k = 0;
  for (int L = 1; L <= NL; ++L) {
    const int n = nslice[static_cast<std::size_t>(L)];
    const double slice = st.THICK(L) * UM / n;
    for (int i = 0; i < n; ++i) s.SLICE_DZ(++k) = slice;
    st.THICK(L) = st.THICK(L) * UM;
    s.ZCUM(L) = s.ZCUM(L - 1) + st.THICK(L);
  }
  s.DZ = s.DZ * UM;
  s.ZCUM(-1) = -s.DZ;
  s.ZCUM(NL + 1) = s.ZCUM(NL) + s.DZ;
  s.PLANE_STEP(0) = s.DZ;
  s.PLANE_STEP(1) = 2 * s.DZ;
  s.PLANE_STEP(s.NZ + 2) = s.DZ;
}

void READ_INPUT(QxrState& s) {
  qx::Structure& st = s.st;
  const qx::Profile& profile = qx::qxrProfile();

  // 1. Input file (created empty when missing), then the report.
  qx::LineReader in(s.path(profile.input_name), true);
  if (!in.is_open())
    throw qx::RunTimeError(" *** run-time error: cannot open \"" + profile.input_name + "\"");
  if (!s.report) s.report = std::make_shared<qx::Report>();
  s.report->openOrThrow(s.path(profile.report_name));

  // 2. Header.
  READ_HEADER(in, s);

  // 3. Materials and their model codes.
  qx::StructureReader reader(profile, in, st);
  reader.readMaterials();

  // 4. Highest harmonic orders.
  HARMONIC_ORDERS(s);

  // 5. Angles and lengths.
  s.THETA = s.THETA * PI / 180;
  s.PSI = s.PSI * PI / 180;
  s.PX *= UM;
  s.PY *= UM;
  s.X0 *= UM;
  s.Y0 *= UM;
  s.XOFF *= UM;
  s.YOFF *= UM;
  s.XCUT *= UM;
  s.YCUT *= UM;
  s.DX_REQ *= UM;
  if (s.MX != 0) {
    s.MARGIN_X = s.MARGIN * UM;
  } else {
    s.MARGIN_X = 0;
    s.WX = s.WY;
  }
  if (s.MY != 0) {
    s.MARGIN_Y = s.MARGIN * UM;
  } else {
    s.MARGIN_Y = 0;
    s.WY = s.WX;
  }
  if (s.MY == 0)
    s.PHI = 0;
  else if (s.MX == 0)
    s.PHI = PI / 2;
  else
    s.PHI = s.PHI * PI / 180;

  // 6. Widths and the first transform exponent.
  s.WIDTH_X = s.PX + 2 * s.MARGIN_X;
  s.WIDTH_Y = s.PY + 2 * s.MARGIN_Y;
  {
    const double qx_ = s.WIDTH_X / s.DX_REQ, qy_ = s.WIDTH_Y / s.DX_REQ;
    s.MEXP_VALID = std::isfinite(qx_) && qx_ > 0 && std::isfinite(qy_) && qy_ > 0;
    s.MEXP = 0;
    if (s.MEXP_VALID) {
      const long ex = std::lround(std::log10(qx_) / 0.3010299956639812);
      const long ey = std::lround(std::log10(qy_) / 0.3010299956639812);
      s.MEXP = static_cast<int>(std::max(ex, ey));
    }
  }

  // 7. Masks and elements in metres and radians (an axis without harmonics
  // is absent), layers, zero squeeze.
  reader.readLists(s.MX == 0, s.MY == 0);
  if (st.NL < 1)
    refuse(std::max(reader.elementsEndLine(), in.line_number()),
           "the layer list holds no layer of positive thickness");

  // 8. Outline file, subtype-0 rule and used materials.
  reader.readOutlines(s.path("sub.dat"));

  // 9. Materials at the run wavelength (micrometres).
  st.MAT_N(0) = 1;
  st.MAT_K(0) = 0;
  s.NMAX = 0;
  {
    qx::MaterialOptions mo = profile.materials;
    mo.nk_path = s.path("nk.dat");
    for (int m = 1; m <= st.NMAT; ++m) {
      qx::materialAtWavelength(st, m, s.LAMBDA, mo);
      if (st.MAT_USED(m) == 1) {
        s.NMAX = std::max(s.NMAX, st.MAT_N(m));
        if (!std::isfinite(st.MAT_N(m)) || !std::isfinite(st.MAT_K(m)))
          refuse(st.MAT_LINE(m), "material " + std::to_string(m) + " has no finite n and k at " +
                                     numberText(s.LAMBDA) + " um");
        if (st.MAT_N(m) == 0 && st.MAT_K(m) == 0)
          refuse(st.MAT_LINE(m), "material " + std::to_string(m) +
                                     " has n = 0 and k = 0 at the run wavelength: its "
                                     "permittivity 0 has no inverse");
      }
    }
  }

  // 10. Half-space media.
  s.MAT_TOP = st.LAY_BG(1);
  s.MAT_BOT = st.LAY_BG(st.NL);
  // n - ik formed as the difference of the parts, so that k = 0 leaves an
  // imaginary part of +0.
  s.N_TOP = cplx(st.MAT_N(s.MAT_TOP), 0.0 - st.MAT_K(s.MAT_TOP));
  s.N_BOT = cplx(st.MAT_N(s.MAT_BOT), 0.0 - st.MAT_K(s.MAT_BOT));

  // 11. Source layer and incidence medium.
  s.SRC_LAYER = -1;
  for (int L = 1; L <= st.NL; ++L)
    if (st.LAY_SRC(L) == 1) s.SRC_LAYER = L;
  if (s.SRC_LAYER < 0) s.SRC_LAYER = std::cos(s.THETA) < 0 ? st.NL + 1 : 0;
  if (s.SRC_LAYER == 0) {
    s.NINC = s.N_TOP;
  } else if (s.SRC_LAYER == st.NL + 1) {
    s.NINC = s.N_BOT;
  } else {
    const int b = st.LAY_BG(s.SRC_LAYER);
    s.NINC = cplx(st.MAT_N(b), 0.0 - st.MAT_K(b));
  }
  s.SRC_IFACE = std::cos(s.THETA) >= 0 ? s.SRC_LAYER : s.SRC_LAYER - 1;

  // 12. Wavelength in metres.
  s.LAMBDA = s.LAMBDA * UM;
  s.K0 = 2 * PI / s.LAMBDA;

  // 13. Half-space layers, mixed-layer flags and the used counts of the
  // element lists.
  reader.finishLayers(s.MARGIN_X, s.MARGIN_Y);

  // 14. Orders of a negative period plus margins (kept for completeness;
  // the header check refuses negative periods and margins).
  if (s.MX < 0) s.MX = static_cast<int>(s.WIDTH_X * s.NMAX / s.LAMBDA) + 1;
  if (s.MY < 0) s.MY = static_cast<int>(s.WIDTH_Y * s.NMAX / s.LAMBDA) + 1;

  // 15. Transform grid, before the harmonic mask is allocated, so that
  // orders too high for any grid are refused before their mask would be.
  TRANSFORM_GRID(s);

  // 16. Harmonic mask.
  s.HMASK.allocate(qx::Range(1, (2L * s.MX + 1) * (2L * s.MY + 1)));

  // 17. z slices.
  Z_SLICES(s);

  // 18. Far-field grid.
  s.PADEXP = 3;
  s.FX = s.NX == 1 ? 1 : 8 * s.NX;
  s.FY = s.NY == 1 ? 1 : 8 * s.NY;
  s.FMAX = std::max(s.FX, s.FY);

  // 19. Run arrays.
  ALLOCATE_RUN_ARRAYS(s);
}

}  // namespace qxr
