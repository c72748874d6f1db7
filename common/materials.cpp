// Material models: built-in dispersion tables, the "nk.dat" lookup and the
// Abbe-number step.
//
// Built-in model (codes 1..12), lambda in micrometres, w = 2 pi / lambda:
//   eps(w) = 1 + sum_j S_j / (R_j - w^2 + i G_j w)      (terms in table order)
//   n = sqrt((|eps| + Re eps) / 2),  k = sqrt((|eps| - Re eps) / 2)
// so that eps = (n - ik)^2 with k >= 0.  Every table constant is a
// single-precision number widened to double; the sums run in double.
//
// "nk.dat": blocks of a name line (2X,A8,I10) - the name and the number of
// data lines - followed by data lines (3F10.d): wavelength (um), n, k, in
// ascending wavelength order; a wavelength of 0 ends a block early.
#include "materials.h"

#include <climits>
#include <cmath>

#include "constants.h"
#include "fixed_read.h"

namespace qx {

namespace {

// A single-precision table constant used in double precision.
constexpr double sp(float v) { return static_cast<double>(v); }

struct BuiltinModel {
  int count;
  DispersionTerm terms[MAX_DISPERSION_TERMS];
};

// Index 0 is unused; index c is model code c.
const BuiltinModel kModels[BUILTIN_MODELS + 1] = {
    {0, {}},
    // 1: fused silica (three undamped oscillators)
    {3,
     {{sp(5873.621f), sp(0.0f), sp(8437.095f)},
      {sp(1191.8926f), sp(0.0f), sp(2921.7166f)},
      {sp(0.3622641f), sp(0.0f), sp(0.4036462f)}}},
    // 2: Ag
    {6,
     {{sp(1759.471f), sp(0.243097f), sp(0.0f)},
      {sp(135.344f), sp(19.68071f), sp(17.07876f)},
      {sp(258.1946f), sp(2.289161f), sp(515.022f)},
      {sp(22.90436f), sp(0.329194f), sp(1718.357f)},
      {sp(1749.06f), sp(4.639097f), sp(2116.092f)},
      {sp(11756.18f), sp(12.25f), sp(10559.42f)}}},
    // 3: Al
    {5,
     {{sp(3010.241f), sp(0.238032f), sp(0.0f)},
      {sp(1306.548f), sp(1.686484f), sp(0.673141f)},
      {sp(287.7859f), sp(1.580129f), sp(61.14635f)},
      {sp(955.4493f), sp(6.842161f), sp(83.84415f)},
      {sp(172.6716f), sp(17.12819f), sp(309.3752f)}}},
    // 4: Au
    {6,
     {{sp(1589.516f), sp(0.268419f), sp(0.0f)},
      {sp(50.19525f), sp(1.220548f), sp(4.417455f)},
      {sp(20.91469f), sp(1.747258f), sp(17.66982f)},
      {sp(148.4943f), sp(4.406129f), sp(226.0978f)},
      {sp(1256.973f), sp(12.63f), sp(475.1387f)},
      {sp(9169.0f), sp(11.21284f), sp(4550.765f)}}},
    // 5: Be
    {5,
     {{sp(738.1898f), sp(0.177258f), sp(0.0f)},
      {sp(272.4272f), sp(8.427355f), sp(0.256493f)},
      {sp(1230.316f), sp(17.19403f), sp(27.31715f)},
      {sp(4657.626f), sp(22.55735f), sp(259.8658f)},
      {sp(1142.437f), sp(9.126258f), sp(543.684f)}}},
    // 6: Cr
    {5,
     {{sp(497.9688f), sp(0.238032f), sp(0.0f)},
      {sp(447.5791f), sp(16.07984f), sp(0.375532f)},
      {sp(444.615f), sp(6.609194f), sp(7.562677f)},
      {sp(3405.751f), sp(13.55265f), sp(99.54246f)},
      {sp(2445.382f), sp(6.761129f), sp(1975.014f)}}},
    // 7: Cu
    {5,
     {{sp(1729.819f), sp(0.15193f), sp(0.0f)},
      {sp(183.51123f), sp(1.91438f), sp(2.17201f)},
      {sp(312.8716f), sp(5.348129f), sp(224.2738f)},
      {sp(2175.0593f), sp(16.27229f), sp(720.4895f)},
      {sp(1919.34f), sp(21.8027f), sp(3205.97f)}}},
    // 8: Ni
    {5,
     {{sp(624.07f), sp(0.243097f), sp(0.0f)},
      {sp(650.72f), sp(22.84603f), sp(0.776559f)},
      {sp(877.598f), sp(6.756065f), sp(8.688041f)},
      {sp(689.077f), sp(11.03052f), sp(65.41627f)},
      {sp(4739.031f), sp(31.86594f), sp(950.9723f)}}},
    // 9: Pd
    {5,
     {{sp(799.6913f), sp(0.040516f), sp(0.0f)},
      {sp(1572.726f), sp(14.94032f), sp(2.895706f)},
      {sp(293.2202f), sp(2.810806f), sp(6.438006f)},
      {sp(1546.07f), sp(23.40313f), sp(70.59415f)},
      {sp(1097.758f), sp(16.38877f), sp(837.7383f)}}},
    // 10: Pt
    {5,
     {{sp(785.5202f), sp(0.405161f), sp(0.0f)},
      {sp(450.5536f), sp(2.618355f), sp(15.60505f)},
      {sp(1554.528f), sp(9.308581f), sp(44.28602f)},
      {sp(1290.329f), sp(18.57665f), sp(253.0532f)},
      {sp(8435.496f), sp(43.13448f), sp(2194.146f)}}},
    // 11: Ti
    {5,
     {{sp(201.7403f), sp(0.41529f), sp(0.0f)},
      {sp(1225.436f), sp(11.52684f), sp(15.48524f)},
      {sp(535.7023f), sp(12.75245f), sp(61.22558f)},
      {sp(254.9016f), sp(8.42229f), sp(161.4646f)},
      {sp(1.36311f), sp(8.923677f), sp(9683.258f)}}},
    // 12: W
    {5,
     {{sp(923.4344f), sp(0.324129f), sp(0.0f)},
      {sp(242.0653f), sp(2.684194f), sp(25.85493f)},
      {sp(744.1267f), sp(6.487645f), sp(94.25842f)},
      {sp(3164.78f), sp(16.87497f), sp(328.732f)},
      {sp(11610.17f), sp(29.55652f), sp(1442.005f)}}},
};

// Reference wavelength term (1/lambda_d^2) and spread (1/lambda_F^2 -
// 1/lambda_C^2) of the Abbe step, single-precision constants.  All three
// programs use these (through ABBE_STEP), so they live here and nowhere
// else.
constexpr double kAbbeCentre = sp(2.896646738052368f);
constexpr double kAbbeSpread = sp(1.909654140472412f);

std::string pad8(const std::string& s) {
  std::string r = s.substr(0, 8);
  r.resize(8, ' ');
  return r;
}

// One data line of a table block.
bool readDataLine(LineReader& in, int decimals, double& w, double& n, double& k) {
  std::string line;
  if (!in.next(line)) return false;
  FixedRecord r(line);
  w = r.readF(10, decimals);
  n = r.readF(10, decimals);
  k = r.readF(10, decimals);
  return r.ok();
}

// One name line; a count that does not fit a 32-bit integer is a
// conversion error, as the I10 read into an integer would be.
bool readNameLine(LineReader& in, std::string& name, long& count) {
  std::string line;
  if (!in.next(line)) return false;
  FixedRecord r(line);
  r.skip(2);
  name = r.readA(8);
  count = r.readI(10);
  if (!r.ok()) return false;
  return count >= INT_MIN && count <= INT_MAX;
}

enum class BlockResult { NoPoint, Value, KeepLine };

// Value of the block whose name line announced `count` data lines, the
// reader standing on its first data line.
BlockResult blockValue(LineReader& in, long count, double lambda, int decimals, double& n,
                       double& k) {
  if (count <= 0) return BlockResult::NoPoint;
  double wp = 0, np = 0, kp = 0;  // previous point
  for (long i = 1; i <= count; ++i) {
    double w, ni, ki;
    if (!readDataLine(in, decimals, w, ni, ki) || w == 0) {
      if (i == 1) return BlockResult::NoPoint;
      break;
    }
    if (i == 1 && w > lambda) {  // below the table: first point
      n = ni;
      k = ki;
      return BlockResult::Value;
    }
    if (i > 1 && lambda >= wp && w > lambda) {  // bracketed: linear interpolation
      n = ni * (lambda - wp) / (w - wp) + np * (w - lambda) / (w - wp);
      k = ki * (lambda - wp) / (w - wp) + kp * (w - lambda) / (w - wp);
      if (k < 0) k = 0;
      return BlockResult::Value;
    }
    wp = w;
    np = ni;
    kp = ki;
  }
  // At or beyond the last point read.  A last point with n = 0 gives no
  // usable value: the line's own values stay as they are.
  if (np == 0) return BlockResult::KeepLine;
  n = np;
  k = kp;
  return BlockResult::Value;
}

// Table lookup of code 13.  Returns false when no table value was obtained.
bool tableLookup(const std::string& name8, double lambda, const MaterialOptions& opt, double& n,
                 double& k) {
  const std::string name = pad8(name8);
  if (name.find_first_not_of(' ') == std::string::npos) return false;  // blank name

  LineReader in;
  if (!in.open(opt.nk_path, /*create_missing=*/true)) return false;
  for (;;) {
    std::string block_name;
    long count = 0;
    if (!readNameLine(in, block_name, count)) return false;  // not in the table
    if (block_name == name) {
      BlockResult r = blockValue(in, count, lambda, opt.nk_decimals, n, k);
      return r != BlockResult::NoPoint;
    }
    for (long i = 1; i <= count; ++i) {
      double w, ni, ki;
      if (!readDataLine(in, opt.nk_decimals, w, ni, ki)) return false;
    }
  }
}

}  // namespace

const DispersionTerm* builtinTerms(int code, int* count) {
  if (code < 1 || code > BUILTIN_MODELS) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = kModels[code].count;
  return kModels[code].terms;
}

std::complex<double> builtinPermittivity(int code, double lambda_um) {
  int count = 0;
  const DispersionTerm* t = builtinTerms(code, &count);
  const double w = 2 * shared_const::PI / lambda_um;
  std::complex<double> eps(1.0, 0.0);
  for (int j = 0; j < count; ++j)
    eps += std::complex<double>(t[j].S, 0.0) / std::complex<double>(t[j].R - w * w, t[j].G * w);
  return eps;
}

void ABBE_STEP(double& n, double V, double lambda_um, bool weight_single) {
  if (!(V > 0)) return;
  double q = ((n - 1) / V) / kAbbeSpread;
  if (weight_single) q = static_cast<double>(static_cast<float>(q));
  n = n + (1 / (lambda_um * lambda_um) - kAbbeCentre) * q;
}

void MAT_NK(int code, const std::string& name8, double lambda_um, double& n, double& k, double abbe,
            const MaterialOptions& opt) {
  if (code >= 1 && code <= BUILTIN_MODELS) {
    const std::complex<double> eps = builtinPermittivity(code, lambda_um);
    const double a = std::abs(eps);
    n = std::sqrt((a + eps.real()) / 2);
    k = std::sqrt((a - eps.real()) / 2);
    return;
  }
  if (code != 13) return;
  if (!tableLookup(name8, lambda_um, opt, n, k))
    ABBE_STEP(n, abbe, lambda_um, opt.abbe_weight_single);
}

int modelCode(const std::string& name8, bool signed_codes, std::string& stored_name) {
  struct Entry {
    const char* dashed;  // right-justified, with the dash
    const char* plain;   // right-justified, without the dash
  };
  static const Entry kNames[BUILTIN_MODELS + 1] = {
      {"", ""},
      {"   -SiO2", "    SiO2"},
      {"     -Ag", "      Ag"},
      {"     -Al", "      Al"},
      {"     -Au", "      Au"},
      {"     -Be", "      Be"},
      {"     -Cr", "      Cr"},
      {"     -Cu", "      Cu"},
      {"     -Ni", "      Ni"},
      {"     -Pd", "      Pd"},
      {"     -Pt", "      Pt"},
      {"     -Ti", "      Ti"},
      {"      -W", "       W"},
  };
  const std::string name = pad8(name8);
  stored_name = name;
  if (name == "        ") return 0;
  if (name == kNames[1].plain) return 1;  // undashed silica is built in too
  for (int c = 1; c <= BUILTIN_MODELS; ++c) {
    if (name == kNames[c].dashed) {
      if (signed_codes) return -c;
      stored_name = kNames[c].plain;
      return c;
    }
  }
  return 13;
}

}  // namespace qx
