// The structure description shared by the three programs.
//
// Tables are kept as one array per field, named after the fields of the
// input records, indexed as the records number them:
//   materials 0..NMAT (0 is the default medium: blank name, n = 1, k = 0);
//   elements -MAX_MASKS..MAX_ELEMENTS: structure element e = 1..NELEM is
//     the e-th element line, mask element -n (n = 1..NMASK) the n-th mask
//     line; records that no line filled hold zeros (kind 0, subtype 0);
//   layers 0..NL+1 (0 and NL+1 are the half-spaces above and below);
//   ELEM_LIST(p, L), list positions p = 1..MAX_LIST.
// Lengths are metres and angles radians after conversion; THICK stays in
// micrometres until the program's reader converts it.
//
// Reading order: readMaterialList, assignModelCodes, readMaskList,
//   convertElements(-NMASK..-1), readElementList, convertElements(1..NELEM),
//   readLayerList, squeezeElementLists, readOutlineFile, markUsedMaterials
//   (or only applySubtypeZeroRule), setHalfSpaces, countLayerElements.
// The programs run it through StructureReader (structure_reader.h), which
// takes the options from the program's profile and leaves room between its
// steps for the program's own.
#pragma once

#include <cstdint>
#include <string>

#include "farray.h"
#include "fixed_read.h"

namespace qx {

enum class Program { Qxr, Qxf, Qxb };

// What differs between the readers of the three programs; each program's
// values are in its profile (profile.h).
struct StructureOptions {
  // qxr and qxf end the material list at the end of the file; qxb reads on
  // (a file ending inside the list counts 200 materials).
  bool materials_end_at_eof = true;
  // qxr keeps its integer tables in 16 bits: values beyond +-32767 are
  // refused.  qxf and qxb use 32 bits.
  bool int16_tables = true;
  // qxf gives the dashed built-in names a negative model code and keeps
  // every name as written; qxr and qxb store codes without sign and the
  // built-in names without the dash.
  bool signed_model_codes = false;
  // qxr and qxb mark the used materials from the layer lists after the
  // outline file; qxf only clears the flags there (it marks them from its
  // material maps) and applies the subtype-0 rule.
  bool mark_used_materials = true;
  std::string input_name = "qxr.dat";  // for messages
};

constexpr int MAX_MATERIALS = 200;
constexpr int MAX_MASKS = 1000;
constexpr int MAX_ELEMENTS = 10000;
constexpr int MAX_LIST = 100;     // element positions per layer
constexpr int MAX_LAYERS = 9999;  // layers of the stack
constexpr int MAX_OUTLINES = 400;
constexpr int MAX_TRIANGLES = 1000;  // per outline

struct Structure {
  // Name of the input file, for messages of the later checks.
  std::string INPUT_NAME;

  // Materials 0..NMAT.
  int NMAT = 0;
  FArray<std::string, 1> MAT_NAME;  // 8 characters
  FArray<int, 1> MAT_REP, MAT_CODE, MAT_USED;
  FArray<double, 1> MAT_N, MAT_ABBE, MAT_K;
  FArray<long, 1> MAT_LINE;  // line of the input file that defined the material (0 = none)

  // Elements -MAX_MASKS..MAX_ELEMENTS.
  int NMASK = 0, NELEM = 0;
  FArray<int, 1> EL_KIND, EL_SUB, EL_MAT, EL_MASK;
  FArray<double, 1> EL_ANG, EL_PX, EL_PY, EL_A, EL_B, EL_XC, EL_YC, EL_P1, EL_P2;
  FArray<long, 1> EL_LINE;  // input line of each element (0 = none)

  // Layers 0..NL+1.
  int NL = 0;
  FArray<int, 1> LAY_SRC, LAY_BG, LAY_STEPS, LAY_NELEM, LAYER_MIXED;
  FArray<double, 1> THICK;
  FArray<int, 2> ELEM_LIST;  // (1..MAX_LIST, 0..NL+1)
  FArray<long, 1> LAY_LINE;  // input line of each layer (0 for 0 and NL+1)

  // Outlines of "sub.dat": SUB_NTRI(N), N = 1..MAX_OUTLINES; triangle t of
  // outline N has vertices v = 1..3 at SUB_X(v, t, N), SUB_Y(v, t, N).
  // SUB_X and SUB_Y span t = 1..max SUB_NTRI and N = 1..the highest outline
  // number that has triangles (empty when there is none); only
  // t <= SUB_NTRI(N) is meaningful.
  FArray<int, 1> SUB_NTRI;
  FArray<double, 3> SUB_X, SUB_Y;
};

// Material lines (8X,A8,I4,3F10.6) into materials 1..NMAT; sets material 0
// (blank name, code 0, n = 1, k = 0).  The list ends at the first line that
// does not read (consumed), at the end of the file when
// materials_end_at_eof, and after the 200th material without reading on.
// With materials_end_at_eof false, the materials after the end of the file
// read as blank lines up to the 200th.
void readMaterialList(LineReader& in, Structure& s, const StructureOptions& opt);

// MAT_CODE of materials 1..NMAT from the names (and the stored names).
void assignModelCodes(Structure& s, const StructureOptions& opt);

// Mask lines (14X,I3,I5,F8.2,7F10.4) into elements -1..-NMASK (at most
// 1000).  Allocates the element tables.
void readMaskList(LineReader& in, Structure& s, const StructureOptions& opt);

// Element lines (5X,I4,I5,I3,I5,F8.2,8F10.4) into elements 1..NELEM (at
// most 10000).  Keeps the mask elements already read.
void readElementList(LineReader& in, Structure& s, const StructureOptions& opt);

// Layer lines (A1,4X,I3,2I4,F9.5,<k>I5), k = min(NELEM, 100), into layers
// 1..NL.  Ends at a line that does not read, at the end of the file or at
// "c" in column 1; a line with a thickness of 0 or less does not count.
// Closes the input file at the end.  Allocates the layer tables 0..NL+1.
void readLayerList(LineReader& in, Structure& s, const StructureOptions& opt);

// Unit conversion of elements first..last (masks -NMASK..-1, structure
// elements 1..NELEM): angle to radians with deg, periods 0 -> 1 m else
// micrometres to metres, sizes 1 m along an absent axis, else positive
// values to metres + 1e-11 and others unchanged, centre to metres.  deg is
// the program's degree (qxf's differs from the double-precision one).
void convertElements(Structure& s, int first, int last, bool x_absent, bool y_absent, double deg);

// One pass per layer 1..NL over positions 1..k-1 that closes up each zero
// entry (two adjacent zeros leave one behind).
void squeezeElementLists(Structure& s);

// "sub.dat": quadrilaterals (1X,I4,8F10.4) stored as triangle pairs.  A
// missing file is created empty.
void readOutlineFile(const std::string& path, Structure& s);

// Elements with subtype 0 get material 0.
void applySubtypeZeroRule(Structure& s);
// applySubtypeZeroRule, then MAT_USED from the layer backgrounds and the
// materials of the listed elements of layers 1..NL.
void markUsedMaterials(Structure& s);

// Half-space layers 0 and NL+1 (background of the first and last layer,
// empty lists, not mixed) and LAYER_MIXED of layers 1..NL.
void setHalfSpaces(Structure& s, double margin_x, double margin_y);

// LAY_NELEM(L), L = 0..NL+1: the highest position holding a nonzero entry.
void countLayerElements(Structure& s);

}  // namespace qx
