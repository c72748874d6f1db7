// Periodic edges of the node map MATC.
//
// Across a Bloch-periodic side the last two nodes of the region box along
// that axis are made equal to the first two, on every plane RZ0..RZ1 and
// every node of the other lateral axis: with a = R0, b = min(R0+1, R1),
// c = max(R1-1, floor), d = R1:  M(c) := M(a), then M(d) := M(b).  The low
// side always wins.  The kernel reports whether any pair differed before
// the correction (the phase then writes the axis's notice once).  Only
// MATC changes; the maps of the field positions stay as painted.
#include <algorithm>
#include <cstdint>

#include "phases.h"
#include "report.h"

namespace qxf {

bool pbcEdge(int axis, const Grid& g, GridArray<std::int8_t>& MATC) {
  const Model m = g.model();
  bool differed = false;
  for (int k = g.RZ0; k <= g.RZ1; ++k) {
    if (axis == 1) {  // y
      const int a = g.RY0, b = std::min(g.RY0 + 1, g.RY1), c = std::max(g.RY1 - 1, 1), d = g.RY1;
      for (int i = g.RX0; i <= g.RX1; ++i) {
        if (!differed && (MATC(i, a, k) != MATC(i, c, k) || MATC(i, b, k) != MATC(i, d, k)))
          differed = true;
        MATC(i, c, k) = MATC(i, a, k);
        MATC(i, d, k) = MATC(i, b, k);
      }
    } else {  // x
      const int floor = m == Model::XZ ? g.RX0 : 1;
      const int a = g.RX0, b = std::min(g.RX0 + 1, g.RX1), c = std::max(g.RX1 - 1, floor),
                d = g.RX1;
      for (int j = g.RY0; j <= g.RY1; ++j) {
        if (!differed && (MATC(a, j, k) != MATC(c, j, k) || MATC(b, j, k) != MATC(d, j, k)))
          differed = true;
        MATC(c, j, k) = MATC(a, j, k);
        MATC(d, j, k) = MATC(b, j, k);
      }
    }
  }
  return differed;
}

void PBC_EDGE(QxfState& s) {
  const Grid& g = s.grid;
  const Model m = g.model();
  if (m != Model::XZ && s.set.BCY == '1' && pbcEdge(1, g, s.media.MATC))
    s.report().line(" ### PBC-index in y-directions is corrected. ###");
  if (m != Model::YZ && s.set.BCX == '1' && pbcEdge(0, g, s.media.MATC))
    s.report().line(" ### PBC-index in x-directions is corrected. ###");
}

}  // namespace qxf
