// Header of "qxb.dat": lines 1..12, lines 1, 2, 4, 6, 8, 10, 12 titles.
//   3: NPASS (I10), MARGIN (F10.5, um), OPT_FULLMAP, DIGITS, map stride
//      exponent, coherent option (4I10)
//   5: RANGE_X, RANGE_Y, GRID_REQ, DZ (4F10.5, um)
//   7: LAMBDA (um), THETA, PHI (degrees) (3F10.5), POL_CODE (I10)
//   9: SRC_WX, SRC_WY (um), SRC_EDGE_X, SRC_EDGE_Y, X0, Y0 (um),
//      BEAM_ZSHIFT (um, 32-bit) (7F10.4), SRC_ELLIPSE (I10)
//  11: XOFF, YOFF, XCUT, YCUT (4F10.4, um; the cuts 32-bit)
// The file may end inside the header: the fields after that point stay 0
// and the structure sections are read from there on.  A field that does
// not read as its number is refused with its line, columns and text.
#include <climits>
#include <cmath>
#include <cstdio>

#include "input_error.h"
#include "phases.h"
#include "profile.h"

namespace qxb {

namespace {

std::string trimmed(const std::string& f) {
  const auto a = f.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return f.substr(a, f.find_last_not_of(' ') - a + 1);
}

// The fields of one header line, read left to right.
class HeaderFields {
 public:
  HeaderFields(const std::string& text, long line) : text_(text), line_(line) {}

  double real(int w, int d, const char* name) {
    const std::string f = field(w);
    double v = 0;
    if (!qx::parseRealField(f, d, v)) fail(name, f, "does not read as a number");
    if (!std::isfinite(v)) fail(name, f, "is not a finite number");
    col_ += w;
    return v;
  }
  int integer(int w, const char* name) {
    const std::string f = field(w);
    long v = 0;
    if (!qx::parseIntField(f, v)) fail(name, f, "does not read as an integer");
    if (v > INT_MAX / 2 || v < INT_MIN / 2) fail(name, f, "is beyond the 32-bit range");
    col_ += w;
    return static_cast<int>(v);
  }

 private:
  std::string field(int w) {
    w_ = w;
    std::string f = static_cast<std::size_t>(col_) < text_.size() ? text_.substr(col_, w) : "";
    f.resize(static_cast<std::size_t>(w), ' ');
    return f;
  }
  [[noreturn]] void fail(const char* name, const std::string& f, const char* why) const {
    throw qx::InputError(qx::qxbProfile().input_name, line_,
                         std::string(name) + " = \"" + trimmed(f) + "\" (columns " +
                             std::to_string(col_ + 1) + "-" + std::to_string(col_ + w_) + ") " +
                             why);
  }
  std::string text_;
  long line_;
  int col_ = 0, w_ = 0;
};

}  // namespace

void READ_HEADER(qx::LineReader& in, QxbState& s) {
  Header& h = s.hdr;
  h = Header();
  std::string text;
  for (int l = 1; l <= 12; ++l) {
    if (!in.next(text)) return;  // the fields after this point stay 0
    h.lines_read = l;
    HeaderFields f(text, l);
    switch (l) {
      case 3:
        h.NPASS = f.integer(10, "NPASS");
        h.MARGIN = f.real(10, 5, "MARGIN");
        h.OPT_FULLMAP = f.integer(10, "OPT_FULLMAP");
        h.DIGITS = f.integer(10, "DIGITS");
        h.MAP_EXP = f.integer(10, "MAP_STEP exponent");
        h.COH_IN = f.integer(10, "COHERENT");
        break;
      case 5:
        h.RANGE_X = f.real(10, 5, "RANGE_X");
        h.RANGE_Y = f.real(10, 5, "RANGE_Y");
        h.GRID_REQ = f.real(10, 5, "GRID_REQ");
        h.DZ = f.real(10, 5, "DZ");
        break;
      case 7:
        h.LAMBDA = f.real(10, 5, "LAMBDA");
        h.THETA = f.real(10, 5, "THETA");
        h.PHI = f.real(10, 5, "PHI");
        h.POL_CODE = f.integer(10, "POL_CODE");
        break;
      case 9:
        h.SRC_WX = f.real(10, 4, "SRC_WX");
        h.SRC_WY = f.real(10, 4, "SRC_WY");
        h.SRC_EDGE_X = f.real(10, 4, "SRC_EDGE_X");
        h.SRC_EDGE_Y = f.real(10, 4, "SRC_EDGE_Y");
        h.X0 = f.real(10, 4, "X0");
        h.Y0 = f.real(10, 4, "Y0");
        h.BEAM_ZSHIFT = static_cast<float>(f.real(10, 4, "BEAM_ZSHIFT"));
        h.SRC_ELLIPSE = f.integer(10, "SRC_ELLIPSE");
        break;
      case 11:
        h.XOFF = f.real(10, 4, "XOFF");
        h.YOFF = f.real(10, 4, "YOFF");
        h.XCUT = static_cast<float>(f.real(10, 4, "XCUT"));
        h.YCUT = static_cast<float>(f.real(10, 4, "YCUT"));
        break;
      default: break;  // title line
    }
  }
}

void CHECK_HEADER(const QxbState& s) {
  const Header& h = s.hdr;
  const std::string& file = qx::qxbProfile().input_name;
  auto num = [](double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.10g", v);
    return std::string(b);
  };
  auto refuse = [&](long line, const std::string& what) { throw qx::InputError(file, line, what); };
  if (!(h.LAMBDA > 0))
    refuse(7, "the wavelength LAMBDA = " + num(h.LAMBDA) + " um is not positive" +
                  (h.lines_read < 7 ? " (the file ends within the header)" : ""));
  if (h.NPASS == 0) refuse(3, "the number of passes NPASS = 0 runs no pass");
  if (h.MARGIN < 0) refuse(3, "the margin MARGIN = " + num(h.MARGIN) + " um is negative");
  if (h.MAP_EXP < 0 || h.MAP_EXP > 30)
    refuse(3, "the map stride exponent " + std::to_string(h.MAP_EXP) + " is outside 0..30");
  if (h.RANGE_X < 0) refuse(5, "the x range RANGE_X = " + num(h.RANGE_X) + " um is negative");
  if (h.RANGE_Y < 0) refuse(5, "the y range RANGE_Y = " + num(h.RANGE_Y) + " um is negative");
  if (h.RANGE_X == 0 && h.RANGE_Y == 0)
    refuse(5, "both ranges RANGE_X and RANGE_Y are 0: the run has no lateral axis");
  if (!(h.GRID_REQ > 0))
    refuse(5, "the grid step GRID_REQ = " + num(h.GRID_REQ) + " um is not positive");
  // The beam profile takes arccos(sqrt(edge)): an edge intensity outside
  // 0..1 is usable only along an absent axis with no beam offset on it,
  // where the profile factor is 1.
  const bool x_used = h.RANGE_X != 0 || h.X0 != 0;
  const bool y_used = h.RANGE_Y != 0 || h.Y0 != 0;
  if (x_used && !(h.SRC_EDGE_X >= 0 && h.SRC_EDGE_X <= 1))
    refuse(9, "the beam edge intensity SRC_EDGE_X = " + num(h.SRC_EDGE_X) + " is outside 0..1");
  if (y_used && !(h.SRC_EDGE_Y >= 0 && h.SRC_EDGE_Y <= 1))
    refuse(9, "the beam edge intensity SRC_EDGE_Y = " + num(h.SRC_EDGE_Y) + " is outside 0..1");
}

}  // namespace qxb
