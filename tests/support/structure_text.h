// The structure sections of an input file as text, for tests that write
// "qxr.dat", "qxb.dat" or "qxf.dat": the material lines, the mask and
// element titles, the element lines, the layer title, the layer lines and
// the "c" that ends the layer list.  Each program's helper passes its own
// titles.
#pragma once

#include <string>
#include <vector>

namespace qxtest {

inline std::string structureSection(const std::vector<std::string>& mats, const char* mask_title,
                                    const char* elem_title, const std::vector<std::string>& elems,
                                    const char* layer_title,
                                    const std::vector<std::string>& layers) {
  std::string out;
  for (const auto& l : mats) out += l + "\n";
  out += std::string(mask_title) + "\n" + elem_title + "\n";
  for (const auto& l : elems) out += l + "\n";
  out += std::string(layer_title) + "\n";
  for (const auto& l : layers) out += l + "\n";
  out += "c\n";
  return out;
}

}  // namespace qxtest
