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
#include <exception>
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
    if (!qx::parseRealField(f, d, v)) throw qx::InputError(INPUT, line_, cannot(name, f));
    if (!std::isfinite(v))
      throw qx::InputError(
          INPUT, line_,
          std::string(name) + " = \"" + trim(f) + "\" (" + cols() + ") is not a finite number");
    col_ += w;
    return v;
  }

  int integer(int w, const char* name, long add = 0) {
    const std::string f = field(w);
    long v = 0;
    if (!qx::parseIntField(f, v)) throw qx::InputError(INPUT, line_, cannot(name, f));
    if (v + add > INT_MAX || v + add < INT_MIN)
      throw qx::InputError(INPUT, line_,
                           std::string(name) + " = " + std::to_string(v) + " (" + cols() +
                               ") does not fit a 32-bit integer");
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
    s.hdr.HM = h.real(10, 5, "HM");
    s.hdr.TRC = h.real(10, 5, "TRC");
    s.hdr.MARGIN = h.real(10, 5, "MARGIN");
    s.hdr.OPT_FULLMAP = h.integer(10, "OPT_FULLMAP");
    s.hdr.DIGITS = h.integer(10, "DIGITS", 4) + 4;
    s.hdr.OPT_MAP3 = h.integer(10, "OPT_MAP3");
    s.hdr.OPT_TUNE = h.integer(10, "OPT_TUNE");
  }
  {
    HeaderLine h(text[5], 5);
    s.hdr.PX = h.real(10, 5, "PX");
    s.hdr.PY = h.real(10, 5, "PY");
    s.hdr.DX_REQ = h.real(10, 5, "DX");
    s.hdr.DZ = h.real(10, 5, "DZ");
  }
  {
    HeaderLine h(text[7], 7);
    s.hdr.LAMBDA = h.real(10, 5, "LAMBDA");
    s.hdr.THETA = h.real(10, 5, "THETA");
    s.hdr.PHI = h.real(10, 5, "PHI");
    s.hdr.PSI = h.real(10, 5, "PSI");
  }
  {
    HeaderLine h(text[9], 9);
    s.hdr.WX = h.real(10, 5, "WX");
    s.hdr.WY = h.real(10, 5, "WY");
    s.hdr.X0 = h.real(10, 5, "X0");
    s.hdr.Y0 = h.real(10, 5, "Y0");
  }
  {
    HeaderLine h(text[11], 11);
    s.hdr.XOFF = h.real(10, 4, "XOFF");
    s.hdr.YOFF = h.real(10, 4, "YOFF");
    s.hdr.XCUT = h.real(10, 4, "XCUT");
    s.hdr.YCUT = h.real(10, 4, "YCUT");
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
    if (s.run.report) s.run.report->close();
    throw;
  }

  // Values that make the run sizes undefined.
  if (s.hdr.MARGIN < 0)
    refuse(3, "the margin MARGIN = " + numberText(s.hdr.MARGIN) + " um is negative");
  if (s.hdr.PX < 0) refuse(5, "the period PX = " + numberText(s.hdr.PX) + " um is negative");
  if (s.hdr.PY < 0) refuse(5, "the period PY = " + numberText(s.hdr.PY) + " um is negative");
  if (s.hdr.DZ < 0) refuse(5, "the slice step DZ = " + numberText(s.hdr.DZ) + " um is negative");
  if (!(s.hdr.LAMBDA > 0))
    refuse(7, "the wavelength LAMBDA = " + numberText(s.hdr.LAMBDA) + " um is not positive");

  // The run's own copies, still micrometres and degrees; READ_INPUT
  // converts them, the header group keeps what the file says.
  const QxrHeader& h = s.hdr;
  s.grid.PX = h.PX;
  s.grid.PY = h.PY;
  s.grid.DX_REQ = h.DX_REQ;
  s.slices.DZ = h.DZ;
  s.inc.LAMBDA = h.LAMBDA;
  s.inc.THETA = h.THETA;
  s.inc.PHI = h.PHI;
  s.inc.PSI = h.PSI;
  s.grid.WX = h.WX;
  s.grid.WY = h.WY;
  s.grid.X0 = h.X0;
  s.grid.Y0 = h.Y0;
  s.grid.XOFF = h.XOFF;
  s.grid.YOFF = h.YOFF;
  s.grid.XCUT = h.XCUT;
  s.grid.YCUT = h.YCUT;
}

void HARMONIC_ORDERS(QxrState& s) {
  // Periods, margin and wavelength are still micrometres here.
  const double aX = (s.grid.PX + 2.0 * s.hdr.MARGIN) * s.hdr.HM / s.inc.LAMBDA;
  const double aY = (s.grid.PY + 2.0 * s.hdr.MARGIN) * s.hdr.HM / s.inc.LAMBDA;
  // An order must leave (2M+1)^2 harmonics and 4M grid points countable
  // in 32 bits; anything larger could never get a transform grid.
  const double limit = 1 << 28;
  for (double a : {aX, aY}) {
    if (!std::isfinite(a) || std::fabs(0.5 * a) >= limit)
      refuse(3, "the harmonics factor HM = " + numberText(s.hdr.HM) +
                    " gives a highest harmonic order of " + numberText(a) +
                    ", beyond the 32-bit sizes of the run");
  }
  if (s.hdr.HM >= 0) {
    s.harm.MX = 2 * static_cast<int>(0.5 * aX) + 1;
    s.harm.MY = 2 * static_cast<int>(0.5 * aY) + 1;
  } else {
    s.harm.MX = 2 * static_cast<int>(-0.5 * aX);
    s.harm.MY = 2 * static_cast<int>(-0.5 * aY);
  }
  if (s.grid.PX == 0) {
    s.harm.MX = 0;
    s.grid.PX = s.grid.PY;
  }
  if (s.grid.PY == 0) {
    s.harm.MY = 0;
    s.grid.PY = s.grid.PX;
  }
}

void TRANSFORM_GRID(QxrState& s) {
  long long N0 = 0;
  if (s.grid.MEXP_VALID && s.grid.MEXP >= 0 && s.grid.MEXP <= 31) N0 = pow2(s.grid.MEXP);
  const long long mmax = std::max(s.harm.MX, s.harm.MY);
  bool reset = false;
  if (4 * mmax >= N0) {
    if (mmax == 0)
      refuse(5, "no transform grid: the grid step DX = " + numberText(s.grid.DX_REQ / UM) +
                    " um gives no grid over the width " + numberText(s.grid.WIDTH_X / UM) +
                    " um and no axis has harmonics (both periods 0?)");
    s.grid.MEXP =
        static_cast<int>(std::floor(std::log(static_cast<double>(4 * mmax)) / 0.6931471805599453)) +
        1;
    reset = true;
  }
  // The grid and the far-field grid (8 times as many points per present
  // axis) must have their points countable in 32 bits.
  const bool both = s.harm.MX != 0 && s.harm.MY != 0;
  const int max_exp = both ? 12 : 27;
  if (s.grid.MEXP < 0 || s.grid.MEXP > max_exp) {
    refuse(reset ? 3 : 5, "the transform exponent m = " + std::to_string(s.grid.MEXP) +
                              " gives a grid of 2^" + std::to_string(s.grid.MEXP) +
                              (both ? " x 2^" + std::to_string(s.grid.MEXP) : std::string()) +
                              " points, whose far-field grid does not fit in 32 bits");
  }
  if (reset) s.run.report->line(qx::fformat("('Reset !  m=',I2)", {s.grid.MEXP}));
  s.grid.NFFT = pow2(s.grid.MEXP);
  if (s.harm.MY == 0) {
    s.grid.NX = static_cast<int>(s.grid.NFFT);
    s.grid.NY = 1;
  } else if (s.harm.MX == 0) {
    s.grid.NX = 1;
    s.grid.NY = static_cast<int>(s.grid.NFFT);
  } else {
    s.grid.NX = s.grid.NY = static_cast<int>(s.grid.NFFT);
  }
  s.grid.IC = s.grid.NX / 2 + 1;
  s.grid.JC = s.grid.NY / 2 + 1;
  s.grid.DX = s.grid.NX > 1 ? s.grid.WIDTH_X / (s.grid.NX - 1) : 1.0;
  s.grid.DY = s.grid.NY > 1 ? s.grid.WIDTH_Y / (s.grid.NY - 1) : 1.0;
  s.grid.DDIAG = std::sqrt(s.grid.DX * s.grid.DX + s.grid.DY * s.grid.DY);
  s.grid.MRG_KMAX_X = (s.grid.MARGIN_X != 0 && s.grid.DX != 1) ? 2 * s.inc.LAMBDA / (PI * UM) : 0.0;
  s.grid.MRG_KMAX_Y = (s.grid.MARGIN_Y != 0 && s.grid.DY != 1) ? 2 * s.inc.LAMBDA / (PI * UM) : 0.0;
}

int Z_SLICE_COUNT(const qx::Structure& st, double DZ, std::vector<int>* per_layer) {
  const int NL = st.NL;
  if (per_layer) per_layer->assign(static_cast<std::size_t>(NL) + 1, 1);
  // Slice count per layer; THICK and DZ are micrometres here.  A DZ of 0
  // gives one slice per layer.
  long long total = 0;
  for (int L = 1; L <= NL; ++L) {
    long long n = 1;
    if (DZ > 0) {
      const double q = std::ceil(st.THICK(L) / DZ);
      if (!(q <= static_cast<double>(INT_MAX / 2)))
        refuse(st.LAY_LINE(L), "the layer of thickness " + numberText(st.THICK(L)) +
                                   " um with the slice step DZ = " + numberText(DZ) +
                                   " um gives more z slices than a 32-bit count holds");
      n = std::max(1LL, static_cast<long long>(q));
    }
    total += n;
    if (total > INT_MAX / 2)
      refuse(st.LAY_LINE(L),
             "the stack has more z slices than a 32-bit count holds (slice step DZ = " +
                 numberText(DZ) + " um)");
    if (per_layer) (*per_layer)[static_cast<std::size_t>(L)] = static_cast<int>(n);
  }
  return static_cast<int>(total);
}

void Z_SLICES(QxrState& s) {
  qx::Structure& st = s.st;
  const int NL = st.NL;
  std::vector<int> nslice;
  const int total = Z_SLICE_COUNT(st, s.slices.DZ, &nslice);
  s.slices.NZ = total;
  s.slices.ZCUM.allocate(qx::Range(-1, NL + 1));
  s.slices.PLANE_STEP.allocate(qx::Range(0, s.slices.NZ + 2));
  s.slices.ZCUM(0) = 0;
  int k = 0;
  for (int L = 1; L <= NL; ++L) {
    const int n = nslice[static_cast<std::size_t>(L)];
    const double slice = st.THICK(L) * UM / n;
    for (int i = 0; i < n; ++i) s.slices.SLICE_DZ(++k) = slice;
    st.THICK(L) = st.THICK(L) * UM;
    s.slices.ZCUM(L) = s.slices.ZCUM(L - 1) + st.THICK(L);
  }
  s.slices.DZ = s.slices.DZ * UM;
  s.slices.ZCUM(-1) = -s.slices.DZ;
  s.slices.ZCUM(NL + 1) = s.slices.ZCUM(NL) + s.slices.DZ;
  s.slices.PLANE_STEP(0) = s.slices.DZ;
  s.slices.PLANE_STEP(1) = 2 * s.slices.DZ;
  s.slices.PLANE_STEP(s.slices.NZ + 2) = s.slices.DZ;
}

void READ_INPUT(QxrState& s) {
  qx::Structure& st = s.st;
  const qx::Profile& profile = qx::qxrProfile();

  // 1. Input file (created empty when missing), then the report.
  qx::LineReader in;
  std::exception_ptr unusable;  // a directory in place of the input file
  try {
    in.open(s.path(profile.input_name), true);
  } catch (const qx::InputError&) {
    unusable = std::current_exception();
  }
  if (!unusable && !in.is_open())
    throw qx::RunTimeError(" *** run-time error: cannot open \"" + profile.input_name + "\"");
  if (!s.run.report) s.run.report = std::make_shared<qx::Report>();
  s.run.report->openOrThrow(s.path(profile.report_name));
  if (unusable) {
    // As a header that cannot be read: the report stays empty.
    s.run.report->close();
    std::rethrow_exception(unusable);
  }

  // 2. Header.
  READ_HEADER(in, s);

  // 3. Materials and their model codes.
  qx::StructureReader reader(profile, in, st);
  reader.readMaterials();

  // 4. Highest harmonic orders.
  HARMONIC_ORDERS(s);

  // 5. Angles and lengths.
  s.inc.THETA = s.inc.THETA * PI / 180;
  s.inc.PSI = s.inc.PSI * PI / 180;
  s.grid.PX *= UM;
  s.grid.PY *= UM;
  s.grid.X0 *= UM;
  s.grid.Y0 *= UM;
  s.grid.XOFF *= UM;
  s.grid.YOFF *= UM;
  s.grid.XCUT *= UM;
  s.grid.YCUT *= UM;
  s.grid.DX_REQ *= UM;
  if (s.harm.MX != 0) {
    s.grid.MARGIN_X = s.hdr.MARGIN * UM;
  } else {
    s.grid.MARGIN_X = 0;
    s.grid.WX = s.grid.WY;
  }
  if (s.harm.MY != 0) {
    s.grid.MARGIN_Y = s.hdr.MARGIN * UM;
  } else {
    s.grid.MARGIN_Y = 0;
    s.grid.WY = s.grid.WX;
  }
  if (s.harm.MY == 0)
    s.inc.PHI = 0;
  else if (s.harm.MX == 0)
    s.inc.PHI = PI / 2;
  else
    s.inc.PHI = s.inc.PHI * PI / 180;

  // 6. Widths and the first transform exponent.
  s.grid.WIDTH_X = s.grid.PX + 2 * s.grid.MARGIN_X;
  s.grid.WIDTH_Y = s.grid.PY + 2 * s.grid.MARGIN_Y;
  {
    const double qx_ = s.grid.WIDTH_X / s.grid.DX_REQ, qy_ = s.grid.WIDTH_Y / s.grid.DX_REQ;
    s.grid.MEXP_VALID = std::isfinite(qx_) && qx_ > 0 && std::isfinite(qy_) && qy_ > 0;
    s.grid.MEXP = 0;
    if (s.grid.MEXP_VALID) {
      const long ex = std::lround(std::log10(qx_) / 0.3010299956639812);
      const long ey = std::lround(std::log10(qy_) / 0.3010299956639812);
      s.grid.MEXP = static_cast<int>(std::max(ex, ey));
    }
  }

  // 7. Masks and elements in metres and radians (an axis without harmonics
  // is absent), layers, zero squeeze.
  reader.readLists(s.harm.MX == 0, s.harm.MY == 0);
  if (st.NL < 1)
    refuse(std::max(reader.elementsEndLine(), in.line_number()),
           "the layer list holds no layer of positive thickness");

  // 8. Outline file, subtype-0 rule and used materials.
  reader.readOutlines(s.path("sub.dat"));

  // 9. Materials at the run wavelength (micrometres).
  st.MAT_N(0) = 1;
  st.MAT_K(0) = 0;
  s.inc.NMAX = 0;
  {
    qx::MaterialOptions mo = profile.materials;
    mo.nk_path = s.path("nk.dat");
    for (int m = 1; m <= st.NMAT; ++m) {
      qx::materialAtWavelength(st, m, s.inc.LAMBDA, mo);
      if (st.MAT_USED(m) == 1) {
        s.inc.NMAX = std::max(s.inc.NMAX, st.MAT_N(m));
        if (!std::isfinite(st.MAT_N(m)) || !std::isfinite(st.MAT_K(m)))
          refuse(st.MAT_LINE(m), "material " + std::to_string(m) + " has no finite n and k at " +
                                     numberText(s.inc.LAMBDA) + " um");
        // The permittivity (n - ik)^2 and that of the raised index of a
        // half-space must be finite numbers too.
        const double n = st.MAT_N(m) + 0.001, k = st.MAT_K(m);
        if (!std::isfinite(n * n - k * k) || !std::isfinite(2 * n * k) ||
            !std::isfinite(n * n + k * k))
          refuse(st.MAT_LINE(m), "material " + std::to_string(m) + " (\"" + st.MAT_NAME(m) +
                                     "\") has n = " + numberText(st.MAT_N(m)) + " and k = " +
                                     numberText(k) + " at " + numberText(s.inc.LAMBDA) +
                                     " um: its permittivity (n - ik)^2 is not a finite number");
        if (st.MAT_N(m) == 0 && st.MAT_K(m) == 0)
          refuse(st.MAT_LINE(m), "material " + std::to_string(m) +
                                     " has n = 0 and k = 0 at the run wavelength: its "
                                     "permittivity 0 has no inverse");
      }
    }
  }

  // 10. Half-space media.
  s.inc.MAT_TOP = st.LAY_BG(1);
  s.inc.MAT_BOT = st.LAY_BG(st.NL);
  // n - ik formed as the difference of the parts, so that k = 0 leaves an
  // imaginary part of +0.
  s.inc.N_TOP = cplx(st.MAT_N(s.inc.MAT_TOP), 0.0 - st.MAT_K(s.inc.MAT_TOP));
  s.inc.N_BOT = cplx(st.MAT_N(s.inc.MAT_BOT), 0.0 - st.MAT_K(s.inc.MAT_BOT));

  // 11. Source layer and incidence medium.
  s.inc.SRC_LAYER = -1;
  for (int L = 1; L <= st.NL; ++L)
    if (st.LAY_SRC(L) == 1) s.inc.SRC_LAYER = L;
  if (s.inc.SRC_LAYER < 0) s.inc.SRC_LAYER = std::cos(s.inc.THETA) < 0 ? st.NL + 1 : 0;
  if (s.inc.SRC_LAYER == 0) {
    s.inc.NINC = s.inc.N_TOP;
  } else if (s.inc.SRC_LAYER == st.NL + 1) {
    s.inc.NINC = s.inc.N_BOT;
  } else {
    const int b = st.LAY_BG(s.inc.SRC_LAYER);
    s.inc.NINC = cplx(st.MAT_N(b), 0.0 - st.MAT_K(b));
  }
  s.inc.SRC_IFACE = std::cos(s.inc.THETA) >= 0 ? s.inc.SRC_LAYER : s.inc.SRC_LAYER - 1;

  // 12. Wavelength in metres.
  s.inc.LAMBDA = s.inc.LAMBDA * UM;
  s.inc.K0 = 2 * PI / s.inc.LAMBDA;

  // 13. Half-space layers, mixed-layer flags and the used counts of the
  // element lists.
  reader.finishLayers(s.grid.MARGIN_X, s.grid.MARGIN_Y);

  // 14. Orders of a negative period plus margins (kept for completeness;
  // the header check refuses negative periods and margins).
  if (s.harm.MX < 0) s.harm.MX = static_cast<int>(s.grid.WIDTH_X * s.inc.NMAX / s.inc.LAMBDA) + 1;
  if (s.harm.MY < 0) s.harm.MY = static_cast<int>(s.grid.WIDTH_Y * s.inc.NMAX / s.inc.LAMBDA) + 1;

  // 15. Transform grid, before the harmonic mask is allocated, so that
  // orders too high for any grid are refused before their mask would be.
  TRANSFORM_GRID(s);

  // 16. Far-field grid.
  s.grid.PADEXP = 3;
  s.grid.FX = s.grid.NX == 1 ? 1 : 8 * s.grid.NX;
  s.grid.FY = s.grid.NY == 1 ? 1 : 8 * s.grid.NY;
  s.grid.FMAX = std::max(s.grid.FX, s.grid.FY);

  // 17. Every size is known: the refusals that depend on them come now,
  // before anything large is allocated and before the output reset.
  CHECK_RUN_SIZES(s, Z_SLICE_COUNT(st, s.slices.DZ));

  // 18. Harmonic mask and z slices.
  s.harm.HMASK.allocate(qx::Range(1, (2L * s.harm.MX + 1) * (2L * s.harm.MY + 1)));
  Z_SLICES(s);

  // 19. Run arrays.
  qx::ScopedTimer t(s.run.timers, "RUN_ARRAYS");
  ALLOCATE_RUN_ARRAYS(s);
}

}  // namespace qxr
