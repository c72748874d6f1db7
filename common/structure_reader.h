// The structure section as one program reads it, with the variants of that
// program's profile.
//
// The three programs read the same sections in the same order but put
// steps of their own between them (qxr derives its harmonic orders from the
// header before the element lists, because they decide which axes are
// absent; qxf checks its header right after the material list; all three
// compute the materials at the run wavelength after the outline file).  The
// reader therefore runs the order in four steps, each a fixed run of the
// functions of structure.h:
//   readMaterials   material list, model codes
//   readLists       mask list and its unit conversion, element list and its
//                   conversion, layer list (closes the input), zero squeeze
//   readOutlines    "sub.dat", the subtype-0 rule and the used materials
//   finishLayers    half-space layers, mixed-layer flags, element counts
// readAll runs the four in a row for callers without steps in between.
#pragma once

#include <string>

#include "fixed_read.h"
#include "profile.h"
#include "structure.h"

namespace qx {

class StructureReader {
 public:
  // in stands on the first material line (the program has read its header).
  // The profile, the reader and the structure must outlive this object.
  StructureReader(const Profile& profile, LineReader& in, Structure& st);

  void readMaterials();
  // x_absent / y_absent: the axis has no extent (sizes along it become 1 m).
  // Angles are converted with the profile's degree.
  void readLists(bool x_absent, bool y_absent);
  // With the profile's mark_used_materials the used-material flags come
  // from the layer lists (markUsedMaterials); otherwise they are cleared
  // and only the subtype-0 rule is applied.
  void readOutlines(const std::string& outline_path);
  void finishLayers(double margin_x, double margin_y);

  void readAll(bool x_absent, bool y_absent, const std::string& outline_path, double margin_x = 0,
               double margin_y = 0);

  // Line number of the input after the element list (0 before readLists):
  // where a program that refuses an empty layer list points at the least.
  long elementsEndLine() const { return elements_end_line_; }

 private:
  const Profile& profile_;
  LineReader& in_;
  Structure& st_;
  long elements_end_line_ = 0;
};

// n and k of material m (1..NMAT) at lambda_um micrometres, in place: a
// nonzero model code (its magnitude, qxf's codes being signed) goes to
// MAT_NK, a blank name with a positive Abbe number gets the Abbe step.
// nk.dat is opt.nk_path.
void materialAtWavelength(Structure& st, int m, double lambda_um, const MaterialOptions& opt);

}  // namespace qx
