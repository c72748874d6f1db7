// The structure description shared by the three programs.
//
// Tables are kept as one array per field, named after the fields of the
// input records, indexed as the records number them:
//   materials 0..NMAT (0 is the default medium: blank name, n = 1, k = 0);
//   elements -NMASK_CAP..NELEM_CAP: structure element e = 1..NELEM is the
//     e-th element line, mask element -n (n = 1..NMASK) the n-th mask line;
//   layers 0..NL+1 (0 and NL+1 are the half-spaces above and below);
//   ELEM_LIST(p, L), list positions p = 1..100.
// Lengths are metres and angles radians after conversion; THICK stays in
// micrometres until the program's reader converts it.
#pragma once

#include <cstdint>
#include <string>

#include "farray.h"

namespace qx {

enum class Program { Qxr, Qxf, Qxb };

// What differs between the readers of the three programs.
struct StructureOptions {
  Program program = Program::Qxr;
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
  std::string input_name = "qxr.dat";  // for messages
};

constexpr int MAX_MATERIALS = 200;
constexpr int MAX_MASKS = 1000;
constexpr int MAX_ELEMENTS = 10000;
constexpr int MAX_LIST = 100;       // element positions per layer
constexpr int MAX_LAYERS = 9999;    // layers of the stack
constexpr int MAX_OUTLINES = 400;
constexpr int MAX_TRIANGLES = 1000; // per outline

struct Structure {
  // Materials 0..NMAT.
  int NMAT = 0;
  FArray<std::string, 1> MAT_NAME;  // 8 characters
  FArray<int, 1> MAT_REP, MAT_CODE, MAT_USED;
  FArray<double, 1> MAT_N, MAT_ABBE, MAT_K;
  FArray<long, 1> MAT_LINE;  // line of the input file that defined the material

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
  FArray<long, 1> LAY_LINE;  // input line of each layer

  // Outlines of "sub.dat": SUB_NTRI(N), N = 1..MAX_OUTLINES; triangle t of
  // outline N has vertices v = 1..3 at SUB_X(v, t, N), SUB_Y(v, t, N).
  FArray<int, 1> SUB_NTRI;
  FArray<double, 3> SUB_X, SUB_Y;
};

}  // namespace qx
