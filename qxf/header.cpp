// The 18-line header of "qxf.dat".
//
// Lines 1, 2, 4, 6, 8, 10, 12, 14, 16 and 18 are titles, skipped unread
// (line 18 is also the title of the material list).  Data lines, with the
// implied decimals of each real field (a number typed without a point is
// divided by 10^d, a point overrides, a blank field reads 0):
//    3 (3I10,8X,2A1,F10.5,3I10)  RUN_MODE NOUT NPML  BCX BCY COURANT  -  DIGITS MAP_QTY
//    5 (I10,F10.5,2I10,F10.5,2I10) WAVE_KIND PULSE SRC_FIELD KDR DIST CYC_LIM STOP_EXP
//    7 (4I10)                    TFSF TFSF_MX TFSF_MY TFSF_MZ
//    9 (2I10,2F10.5,2I10,2F10.5) FAR_ON NANG FAR_ANG0 FAR_PHI_IN DFT_ON NLAM LAM1 LAM2
//   11 (4F10.5)                  WDX WDY DX DZ
//   13 (4F10.5)                  LAMBDA THETA PHI PSI
//   15 (6F10.5,2I10)             SRC_WX SRC_WY SRC_A1 SRC_A2 SRC_XC SRC_YC SRC_PROF SRC_OPT
//   17 (4F10.5)                  XOFF YOFF MAP_XPOS MAP_YPOS
// A file that ends inside the header, or a field that does not read as its
// type, is refused with the line, the columns and the text of the field.
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "input_error.h"
#include "phases.h"

namespace qxf {

namespace {

const char* const INPUT = "qxf.dat";

std::string trim(const std::string& f) {
  const auto a = f.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return f.substr(a, f.find_last_not_of(' ') - a + 1);
}

// The fields of one data line, read left to right.
class HeaderLine {
 public:
  HeaderLine(const std::string& text, long line) : text_(text), line_(line) {}

  double real(int w, int d, const char* name) {
    const std::string f = field(w);
    double v = 0;
    if (!qx::parseRealField(f, d, v)) fail(name, f);
    if (!std::isfinite(v))
      throw qx::InputError(
          INPUT, line_,
          std::string(name) + " = \"" + trim(f) + "\" (" + cols(w) + ") is not a finite number");
    col_ += w;
    return v;
  }
  int integer(int w, const char* name) {
    const std::string f = field(w);
    long v = 0;
    if (!qx::parseIntField(f, v)) fail(name, f);
    if (v > INT_MAX - 4 || v < INT_MIN)
      throw qx::InputError(INPUT, line_,
                           std::string(name) + " = " + std::to_string(v) + " (" + cols(w) +
                               ") does not fit a 32-bit integer");
    col_ += w;
    return static_cast<int>(v);
  }
  char character(const char*) {
    const std::string f = field(1);
    col_ += 1;
    return f[0];
  }
  void skip(int w) { col_ += w; }

 private:
  std::string field(int w) const {
    if (static_cast<std::size_t>(col_) >= text_.size())
      return std::string(static_cast<std::size_t>(w), ' ');
    std::string f = text_.substr(static_cast<std::size_t>(col_), static_cast<std::size_t>(w));
    f.resize(static_cast<std::size_t>(w), ' ');
    return f;
  }
  std::string cols(int w) const {
    return "columns " + std::to_string(col_ + 1) + "-" + std::to_string(col_ + w);
  }
  [[noreturn]] void fail(const char* name, const std::string& f) const {
    throw qx::InputError(INPUT, line_,
                         std::string("cannot read ") + name + " from \"" + trim(f) + "\" (" +
                             cols(static_cast<int>(f.size())) + ")");
  }

  std::string text_;
  long line_;
  int col_ = 0;
};

}  // namespace

void READ_HEADER(qx::LineReader& in, SetupValues& h) {
  std::string text[19];
  for (int l = 1; l <= 18; ++l)
    if (!in.next(text[l]))
      throw qx::InputError(INPUT, l, "the file ends within the header (lines 1 to 18)");
  {
    HeaderLine f(text[3], 3);
    h.RUN_MODE = f.integer(10, "RUN_MODE");
    h.NOUT = f.integer(10, "NOUT");
    h.NPML = f.integer(10, "NPML");
    f.skip(8);
    h.BCX = f.character("BCX");
    h.BCY = f.character("BCY");
    h.COURANT = f.real(10, 5, "COURANT");
    f.integer(10, "the unused field");
    h.DIGITS = f.integer(10, "DIGITS");
    h.MAP_QTY = f.integer(10, "MAP_QTY");
  }
  {
    HeaderLine f(text[5], 5);
    h.WAVE_KIND = f.integer(10, "WAVE_KIND");
    h.PULSE = f.real(10, 5, "PULSE");
    h.SRC_FIELD = f.integer(10, "SRC_FIELD");
    h.KDR = f.integer(10, "KDR");
    h.DIST = f.real(10, 5, "DIST");
    h.CYC_LIM = f.integer(10, "CYC_LIM");
    h.STOP_EXP = f.integer(10, "STOP_EXP");
  }
  {
    HeaderLine f(text[7], 7);
    h.TFSF = f.integer(10, "TFSF");
    h.TFSF_MX = f.integer(10, "TFSF_MX");
    h.TFSF_MY = f.integer(10, "TFSF_MY");
    h.TFSF_MZ = f.integer(10, "TFSF_MZ");
  }
  {
    HeaderLine f(text[9], 9);
    h.FAR_ON = f.integer(10, "FAR_ON");
    h.NANG = f.integer(10, "NANG");
    h.FAR_ANG0 = f.real(10, 5, "FAR_ANG0");
    h.FAR_PHI_IN = f.real(10, 5, "FAR_PHI");
    h.DFT_ON = f.integer(10, "DFT_ON");
    h.NLAM = f.integer(10, "NLAM");
    h.LAM1 = f.real(10, 5, "LAM1");
    h.LAM2 = f.real(10, 5, "LAM2");
  }
  {
    HeaderLine f(text[11], 11);
    h.WDX = f.real(10, 5, "WDX");
    h.WDY = f.real(10, 5, "WDY");
    h.DX_IN = f.real(10, 5, "DX");
    h.DZ_IN = f.real(10, 5, "DZ");
  }
  {
    HeaderLine f(text[13], 13);
    h.LAMBDA = f.real(10, 5, "LAMBDA");
    h.THETA_IN = f.real(10, 5, "THETA");
    h.PHI_IN = f.real(10, 5, "PHI");
    h.PSI_IN = f.real(10, 5, "PSI");
  }
  {
    HeaderLine f(text[15], 15);
    h.SRC_WX = f.real(10, 5, "SRC_WX");
    h.SRC_WY = f.real(10, 5, "SRC_WY");
    h.SRC_A1 = f.real(10, 5, "SRC_A1");
    h.SRC_A2 = f.real(10, 5, "SRC_A2");
    h.SRC_XC = f.real(10, 5, "SRC_XC");
    h.SRC_YC = f.real(10, 5, "SRC_YC");
    h.SRC_PROF = f.integer(10, "SRC_PROF");
    h.SRC_OPT = f.integer(10, "SRC_OPT");
  }
  {
    HeaderLine f(text[17], 17);
    h.XOFF = f.real(10, 5, "XOFF");
    h.YOFF = f.real(10, 5, "YOFF");
    h.MAP_XPOS = f.real(10, 5, "MAP_XPOS");
    h.MAP_YPOS = f.real(10, 5, "MAP_YPOS");
  }
}

namespace {

std::string num(double v) {
  char b[48];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

}  // namespace

void CHECK_HEADER(const SetupValues& h) {
  if (!(h.LAMBDA > 0))
    throw qx::InputError(INPUT, 13,
                         "the wavelength LAMBDA = " + num(h.LAMBDA) + " um is not positive");
  if (!(h.COURANT > 0) || h.COURANT > 1)
    throw qx::InputError(INPUT, 3,
                         "the time-step factor COURANT = " + num(h.COURANT) +
                             " lies outside 0 < COURANT <= 1 (the update would be unstable"
                             " or the time step undefined)");
  if (h.DIST < 0)
    throw qx::InputError(INPUT, 5,
                         "the propagation distance DIST = " + num(h.DIST) +
                             " um is negative (it would leave no time step to output)");
  if (h.FAR_ON > 0 && h.NANG <= 0)
    throw qx::InputError(INPUT, 9,
                         "the far field is on but the angle count NANG = " +
                             std::to_string(h.NANG) + " is not positive");
  if (!(h.DZ_IN > 0))
    throw qx::InputError(INPUT, 11, "the z step DZ = " + num(h.DZ_IN) + " um is not positive");
  if ((h.WDX != 0 || h.WDY != 0) && !(h.DX_IN > 0))
    throw qx::InputError(INPUT, 11,
                         "the lateral step DX = " + num(h.DX_IN) + " um is not positive");
  if (h.WDX < 0 || h.WDY < 0)
    throw qx::InputError(
        INPUT, 11,
        "the window width " +
            std::string(h.WDX < 0 ? "WDX = " + num(h.WDX) : "WDY = " + num(h.WDY)) +
            " um is negative");
  if (h.NPML < 0)
    throw qx::InputError(
        INPUT, 3,
        "the absorbing thickness NPML = " + std::to_string(h.NPML) + " cells is negative");
}

}  // namespace qxf
