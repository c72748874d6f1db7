// The structure sections of "qxb.dat" (materials, mask elements, elements,
// layers) and "sub.dat", read by the shared reader with the qxb variants of
// the profile: the material list reads on past the end of the file, model
// codes without sign, 32-bit tables, an axis absent for the element scaling
// when its header range is 0.  After the layer list the element lists are
// closed up over their empty positions, "sub.dat" is read and the used
// materials marked (an element of subtype 0 takes material 0 first).
#include "phases.h"
#include "profile.h"
#include "structure_reader.h"

namespace qxb {

void READ_STRUCTURE(qx::LineReader& in, QxbState& s) {
  const bool x_absent = s.hdr.RANGE_X == 0, y_absent = s.hdr.RANGE_Y == 0;
  qx::StructureReader reader(qx::qxbProfile(), in, s.st);  // closes "qxb.dat"
  reader.readAll(x_absent, y_absent, s.path("sub.dat"));
}

}  // namespace qxb
