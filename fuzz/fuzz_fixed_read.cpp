// Fuzz target: fixed-column fields on arbitrary text.
//
// Input: two control bytes (field width, implied decimals), then the text.
// Checks that every numeric field either fails or yields a finite value,
// that blanks inside a field do not change its value, that an integer
// field reads the same as a real field without decimals, that character
// fields keep their width, and that the record layouts of the structure
// section walk any line without reading outside it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixed_read.h"

namespace {

void check(bool cond) {
  if (!cond) std::abort();
}

std::string withoutBlanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

void fields(std::string_view text, int w, int d) {
  const std::string_view f = text.substr(0, static_cast<size_t>(w));
  long iv = 0;
  double rv = 0;
  const bool iok = qx::parseIntField(f, iv);
  const bool rok = qx::parseRealField(f, d, rv);
  if (rok) check(std::isfinite(rv));

  const std::string packed = withoutBlanks(f);
  long iv2 = 0;
  double rv2 = 0;
  check(qx::parseIntField(packed, iv2) == iok);
  if (iok) check(iv2 == iv);
  check(qx::parseRealField(packed, d, rv2) == rok);
  if (rok) check(rv2 == rv || (std::isnan(rv) && std::isnan(rv2)));

  if (iok && std::labs(iv) < (1L << 52)) {
    double r0 = 0;
    check(qx::parseRealField(f, 0, r0));
    check(r0 == static_cast<double>(iv));
  }
}

// The layouts of the material, mask, element, layer and outline lines.
void records(std::string_view line) {
  {
    qx::FixedRecord r(line);
    r.skip(8);
    check(r.readA(8).size() == 8);
    r.readI(4);
    for (int i = 0; i < 3; ++i) r.readF(10, 6);
    check(r.column() == 51);
  }
  {
    qx::FixedRecord r(line);
    r.skip(5);
    r.readI(4);
    r.readI(5);
    r.readI(3);
    r.readI(5);
    r.readF(8, 2);
    for (int i = 0; i < 8; ++i) {
      const double v = r.readF(10, 4);
      check(std::isfinite(v));
      if (!r.ok()) check(v == 0);
    }
  }
  {
    qx::FixedRecord r(line);
    check(r.readA(1).size() == 1);
    r.skip(4);
    r.readI(3);
    r.readI(4);
    r.readI(4);
    r.readF(9, 5);
    for (int p = 0; p < 100; ++p) {
      const long e = r.readI(5);
      check(e > -10000 && e < 100000);
    }
  }
  {
    qx::FixedRecord r(line);
    r.skip(1);
    const long n = r.readI(4);
    check(n > -1000 && n < 10000);
    for (int i = 0; i < 8; ++i) r.readF(10, 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int w = data[0] % 40;
  const int d = data[1] % 12;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  fields(text, w, d);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    records(line);
    for (size_t off = 0; off < line.size() && off < 64; off += 7) fields(line.substr(off), w, d);
    start = end + 1;
  }
  return 0;
}
