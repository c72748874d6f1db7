// The structure sections of "qxb.dat" (materials, mask elements, elements,
// layers) and "sub.dat", read by the shared reader with the qxb variants of
// the profile: the material list reads on past the end of the file, model
// codes without sign, 32-bit tables, an axis absent for the element scaling
// when its header range is 0.  After the layer list the element lists are
// closed up over their empty positions, "sub.dat" is read and the used
// materials marked (an element of subtype 0 takes material 0 first).
#include "phases.h"
#include "profile.h"

namespace qxb {

void READ_STRUCTURE(qx::LineReader& in, QxbState& s) {
  const qx::Profile& p = qx::qxbProfile();
  qx::Structure& st = s.st;
  const bool x_absent = s.hdr.RANGE_X == 0, y_absent = s.hdr.RANGE_Y == 0;
  qx::readMaterialList(in, st, p.structure);
  qx::assignModelCodes(st, p.structure);
  qx::readMaskList(in, st, p.structure);
  qx::convertElements(st, -st.NMASK, -1, x_absent, y_absent, p.DEG);
  qx::readElementList(in, st, p.structure);
  qx::readLayerList(in, st, p.structure);  // closes "qxb.dat"
  qx::squeezeElementLists(st);
  qx::readOutlineFile(s.path("sub.dat"), st, p.structure);
  qx::markUsedMaterials(st);
  qx::convertElements(st, 1, st.NELEM, x_absent, y_absent, p.DEG);
  qx::setHalfSpaces(st, 0.0, 0.0);
  qx::countLayerElements(st);
}

}  // namespace qxb
