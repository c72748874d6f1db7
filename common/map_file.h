// Text maps of integer levels: the map files of the three programs.
//
// A map file ("i_xz.out", "n_z045.out", ...) is a sequence of blocks and
// a final end record (END_MARK, report_records.h).  A block (MAP_BLOCK) is
// one header record
//     N1, N2   (2I10)      values per row, number of rows
//     X1, X2   (2F10.d)    extent along a row and across the rows, in
//                          micrometres; d = 6 in qxr, 4 in qxf and qxb
//     -E, L0   (2I10)      minus the decimal exponent, the level base
// and N2 row records (<N1>(1X,I0)): each value after one blank in as few
// columns as it needs.  A stored value v stands for (v + L0) x 10^-E.
// An extent too wide for its field is written as ten asterisks.
//
// Every write opens the file with status "old" and position "append",
// writes one header, one row or one whole block, and closes it again; a
// missing file throws RunTimeError (the output reset creates the files).
//
// Level scaling shared by the programs:
//   span D = largest - smallest value; E = 0 when D < 1e-20, else
//   E = DIGITS - trunc(log10 D); factor s = 10^E formed by repeated
//   squaring in double precision and rounded once to single precision;
//   scaled value x = v s (double); base L0 = min(1410065408, trunc(x));
//   written level trunc(x - L0).
// The integer conversions saturate: a value beyond the 32-bit range gives
// the nearest 32-bit bound and NaN gives 0, never an undefined result.
// The exponent is clamped to -37..38, where 10^E is a finite normal
// single-precision number; the header then carries the clamped exponent, so
// (level + L0) x 10^-E still reads the value back in its scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// ---- Level scaling ---------------------------------------------------------

// Start value of a level base before the minimum is taken: the low 32 bits
// of 10^10 (10^10 itself does not fit).
constexpr std::int32_t LEVEL_BASE_START = 1410065408;
// A span below this gives the exponent 0 (a constant map).
constexpr double LEVEL_SPAN_MIN = 1e-20;
// Range of decimal exponents whose single-precision power of ten is a
// finite normal number.
constexpr int LEVEL_EXP_MIN = -37;
constexpr int LEVEL_EXP_MAX = 38;

// x truncated toward zero to a 32-bit integer, saturating: values at or
// beyond the 32-bit bounds (infinities included) give the bound, NaN 0.
std::int32_t truncLevel(double x);

// e clamped to LEVEL_EXP_MIN..LEVEL_EXP_MAX.
int clampLevelExponent(long long e);

// Exponent of a map from its span: 0 when span < 1e-20 (a negative span
// included), else digits - trunc(log10(span)), clamped.
int levelExponent(double span, int digits);

// Exponent from the largest value alone, without the small-span guard
// (the far-field blocks): digits - trunc(log10(vmax)), clamped.  A largest
// value of 0 gives log10 = -inf and so the clamped LEVEL_EXP_MAX.
int peakExponent(double vmax, int digits);

// 10^e (e clamped first): 10, or 0.1 for negative e, raised to |e| by
// repeated squaring in double precision, rounded to single precision and
// returned widened to double.  Exact for 0 <= e <= 10; 10^11 gives
// 99999997952.
double powerOfTen(int e);

// Level of a value under a factor: trunc(v x factor), saturating.
inline std::int32_t scaledLevel(double v, double factor) { return truncLevel(v * factor); }
// Written level of a scaled value x over the base: trunc(x - base), the
// difference in double precision, saturating.
inline std::int32_t writtenLevel(double x, std::int32_t base) {
  return truncLevel(x - static_cast<double>(base));
}

// ---- Map form of a program -------------------------------------------------

struct MapForm {
  // Decimals of the two extent fields (F10.d).
  int extent_decimals = 6;
  // Exponent E of the n_ and k_ maps: their levels are trunc(F x n) with
  // F = powerOfTen(E), and their header carries -E.  DIGITS in qxr and
  // qxf, the fixed 4 (F = 10000) in qxb.
  int index_exponent = 10;

  // qxr: extents F10.6, n_/k_ exponent DIGITS.
  static MapForm qxr(int digits);
  // qxf: extents F10.4, n_/k_ exponent DIGITS.
  static MapForm qxf(int digits);
  // qxb: extents F10.4, n_/k_ exponent 4 whatever DIGITS is.
  static MapForm qxb();

  double indexFactor() const { return powerOfTen(index_exponent); }
  // Level of an n or k value in the n_ and k_ maps.
  std::int32_t indexLevel(double value) const { return scaledLevel(value, indexFactor()); }
};

// ---- Records ---------------------------------------------------------------

struct MapHeader {
  long n1 = 0;         // values per row
  long n2 = 0;         // rows
  double extent1 = 0;  // micrometres between the first and last value of a row
  double extent2 = 0;  // micrometres between the first and last row
  long minus_e = 0;    // -E
  long base = 0;       // L0
};

// The header record (2I10,2F10.d,2I10), d = form.extent_decimals.
std::string mapHeaderRecord(const MapHeader& h, const MapForm& form);
// Appends one row record " v1 v2 ... vn" (no newline) to out.
void appendMapRowRecord(std::string& out, const std::int32_t* levels, long n);

// ---- File writers (each call: open "old"/append, write, close) -------------

void appendMapHeader(const std::string& path, const MapHeader& h, const MapForm& form);
void appendMapRow(const std::string& path, const std::int32_t* levels, long n);
void appendMapRow(const std::string& path, const std::vector<std::int32_t>& levels);
// One row whose k-th value (k = 0..n-1) is level(k).
template <class LevelOf>
void appendMapRowOf(const std::string& path, long n, LevelOf&& level);
// One whole block: the header and h.n2 rows of h.n1 levels, levels stored
// row after row (value a of row b at levels[b * n1 + a]).
void appendMapBlock(const std::string& path, const MapHeader& h, const MapForm& form,
                    const std::int32_t* levels);
// One whole block whose value a (0..n1-1) of row b (0..n2-1) is level(a, b).
template <class LevelOf>
void appendMapBlockOf(const std::string& path, const MapHeader& h, const MapForm& form,
                      LevelOf&& level);

// Appends text and '\n' to an existing file (open "old"/append, close).
void appendMapText(const std::string& path, const std::string& text);

// ---- File names --------------------------------------------------------------

enum class MapPlane { XY, XZ, YZ, Z045, Z135 };

// "xy", "xz", "yz", "z045", "z135".
const char* mapPlaneName(MapPlane plane);
// prefix 'i', 'a', 'm', 'n' or 'k' and a plane: "i_xz.out" and the like.
std::string mapFileName(char prefix, MapPlane plane);

// ---- Template definitions ----------------------------------------------------

template <class LevelOf>
void appendMapRowOf(const std::string& path, long n, LevelOf&& level) {
  std::vector<std::int32_t> row(static_cast<std::size_t>(n > 0 ? n : 0));
  for (long k = 0; k < n; ++k) row[static_cast<std::size_t>(k)] = level(k);
  appendMapRow(path, row.data(), n);
}

template <class LevelOf>
void appendMapBlockOf(const std::string& path, const MapHeader& h, const MapForm& form,
                      LevelOf&& level) {
  std::string text = mapHeaderRecord(h, form);
  std::vector<std::int32_t> row(static_cast<std::size_t>(h.n1 > 0 ? h.n1 : 0));
  for (long b = 0; b < h.n2; ++b) {
    for (long a = 0; a < h.n1; ++a) row[static_cast<std::size_t>(a)] = level(a, b);
    text += '\n';
    appendMapRowRecord(text, row.data(), h.n1);
  }
  appendMapText(path, text);
}

}  // namespace qx
