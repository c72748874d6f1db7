// The structure-section reader of a program; see structure_reader.h.
#include "structure_reader.h"

#include <cstdlib>

#include "materials.h"

namespace qx {

// Fills one shared Structure from the input by running the reading and checking functions in a
// fixed order, with the profile choosing the variants. The steps advance the same LineReader and
// build on tables filled before them, so their order matters. materialAtWavelength then works on
// the material tables alone, one material per call.
StructureReader::StructureReader(const Profile& profile, LineReader& in, Structure& st)
    : profile_(profile), in_(in), st_(st) {}

void StructureReader::readMaterials() {
  readMaterialList(in_, st_, profile_.structure);
  assignModelCodes(st_, profile_.structure);
}

void StructureReader::readLists(bool x_absent, bool y_absent) {
  const StructureOptions& opt = profile_.structure;
  readMaskList(in_, st_, opt);
  // Masks sit at negative indices: NMASK = 3 converts -3..-1.
  convertElements(st_, -st_.NMASK, -1, x_absent, y_absent, profile_.DEG);
  readElementList(in_, st_, opt);
  // Taken here because readLayerList moves the reader on and closes the input.
  elements_end_line_ = in_.line_number();
  convertElements(st_, 1, st_.NELEM, x_absent, y_absent, profile_.DEG);
  readLayerList(in_, st_, opt);
  squeezeElementLists(st_);
}

void StructureReader::readOutlines(const std::string& outline_path) {
  readOutlineFile(outline_path, st_);
  // markUsedMaterials applies the subtype-0 rule itself, so either branch applies it once.
  if (profile_.structure.mark_used_materials) {
    markUsedMaterials(st_);
  } else {
    applySubtypeZeroRule(st_);
    st_.MAT_USED.fill(0);
  }
}

void StructureReader::finishLayers(double margin_x, double margin_y) {
  setHalfSpaces(st_, margin_x, margin_y);
  countLayerElements(st_);
}

void StructureReader::readAll(bool x_absent, bool y_absent, const std::string& outline_path,
                              double margin_x, double margin_y) {
  readMaterials();
  readLists(x_absent, y_absent);
  readOutlines(outline_path);
  finishLayers(margin_x, margin_y);
}

void materialAtWavelength(Structure& st, int m, double lambda_um, const MaterialOptions& opt) {
  const int code = st.MAT_CODE(m);
  // A code of -5 is passed on as 5; code 0 without a positive Abbe number leaves n and k
  // unchanged.
  if (code != 0)
    MAT_NK(std::abs(code), st.MAT_NAME(m), lambda_um, st.MAT_N(m), st.MAT_K(m), st.MAT_ABBE(m),
           opt);
  else if (st.MAT_ABBE(m) > 0)
    ABBE_STEP(st.MAT_N(m), st.MAT_ABBE(m), lambda_um, opt.abbe_weight_single);
}

}  // namespace qx
