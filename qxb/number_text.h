// Values in refusal messages: the shortest text that names them exactly
// enough for the user to find them in the file (up to ten digits).
#pragma once

#include <cstdio>
#include <string>

namespace qxb {

inline std::string numberText(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

}  // namespace qxb
