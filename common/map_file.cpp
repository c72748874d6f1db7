/*
 * Turns real-valued spans and samples into saturated 32-bit levels and lays out the text records
 * of map files. The scaling functions feed one another: a span becomes an exponent, which is
 * clamped before it becomes a power of ten. The record functions build strings without touching a
 * file, and the path-taking functions pass the finished text to one platform append. No state is
 * kept between calls, so callers must append header and rows in file order.
 */
#include "map_file.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "fortran_format.h"
#include "platform.h"

namespace qx {

static_assert(std::is_same_v<std::int32_t, int>, "map rows are written from int arrays");

std::int32_t truncLevel(double x) {
  // NaN must go first: it fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);  // truncation toward zero, in range
}

int clampLevelExponent(long long e) {
  if (e < LEVEL_EXP_MIN) return LEVEL_EXP_MIN;
  if (e > LEVEL_EXP_MAX) return LEVEL_EXP_MAX;
  return static_cast<int>(e);
}

int peakExponent(double vmax, int digits) {
  // log10 of a finite positive double lies in -324..309; infinities and NaN
  // saturate (NaN to 0) in truncLevel.
  const long long t = truncLevel(std::log10(vmax));
  // Subtracting in long long keeps a saturated t from overflowing: vmax = 0 with digits = 4 gives
  // 4 + 2147483648, clamped to 38. Truncation is toward zero, so with digits = 4, 250 gives 2 and
  // 0.05 gives 5.
  return clampLevelExponent(static_cast<long long>(digits) - t);
}

int levelExponent(double span, int digits) {
  if (span < LEVEL_SPAN_MIN) return 0;
  return peakExponent(span, digits);
}

double powerOfTen(int e) {
  e = clampLevelExponent(e);
  double base = e < 0 ? 0.1 : 10.0;
  unsigned n = static_cast<unsigned>(e < 0 ? -e : e);
  double r = 1.0;
  // Each set bit of n multiplies in the current square: e = 5 (binary 101) takes 10, skips 100,
  // then takes 10^4.
  while (n != 0) {
    if (n & 1u) r *= base;
    n >>= 1;
    if (n != 0) base *= base;
  }
  return static_cast<double>(static_cast<float>(r));
}

MapForm MapForm::qxr(int digits) {
  MapForm f;
  f.extent_decimals = 6;
  f.index_exponent = clampLevelExponent(digits);
  return f;
}

MapForm MapForm::qxf(int digits) {
  MapForm f;
  f.extent_decimals = 4;
  f.index_exponent = clampLevelExponent(digits);
  return f;
}

MapForm MapForm::qxb() {
  MapForm f;
  f.extent_decimals = 4;
  f.index_exponent = 4;
  return f;
}

std::string mapHeaderRecord(const MapHeader& h, const MapForm& form) {
  std::string s;
  s.reserve(60);
  s += editI(h.n1, 10);
  s += editI(h.n2, 10);
  s += editF(h.extent1, 10, form.extent_decimals);
  s += editF(h.extent2, 10, form.extent_decimals);
  s += editI(h.minus_e, 10);
  s += editI(h.base, 10);
  return s;
}

void appendMapRowRecord(std::string& out, const std::int32_t* levels, long n) {
  if (n > 0) appendI0Row(out, levels, n);
}

void appendMapText(const std::string& path, const std::string& text) {
  platform::appendTo(path, text);
}

void appendMapHeader(const std::string& path, const MapHeader& h, const MapForm& form) {
  appendMapText(path, mapHeaderRecord(h, form));
}

void appendMapRow(const std::string& path, const std::int32_t* levels, long n) {
  std::string text;
  text.reserve(static_cast<std::size_t>(n > 0 ? n : 0) * 8);
  appendMapRowRecord(text, levels, n);
  appendMapText(path, text);
}

void appendMapRow(const std::string& path, const std::vector<std::int32_t>& levels) {
  appendMapRow(path, levels.data(), static_cast<long>(levels.size()));
}

void appendMapBlock(const std::string& path, const MapHeader& h, const MapForm& form,
                    const std::int32_t* levels) {
  std::string text = mapHeaderRecord(h, form);
  if (h.n1 > 0)
    text.reserve(text.size() + static_cast<std::size_t>(h.n1 * (h.n2 > 0 ? h.n2 : 0)) * 8);
  for (long b = 0; b < h.n2; ++b) {
    // The newline precedes each row because appendMapText ends the last record; with no rows the
    // header stands alone.
    text += '\n';
    appendMapRowRecord(text, levels + b * (h.n1 > 0 ? h.n1 : 0), h.n1);
  }
  appendMapText(path, text);
}

const char* mapPlaneName(MapPlane plane) {
  switch (plane) {
    case MapPlane::XY: return "xy";
    case MapPlane::XZ: return "xz";
    case MapPlane::YZ: return "yz";
    case MapPlane::Z045: return "z045";
    case MapPlane::Z135: return "z135";
  }
  return "";
}

std::string mapFileName(char prefix, MapPlane plane) {
  return std::string(1, prefix) + "_" + mapPlaneName(plane) + ".out";
}

}  // namespace qx
