// Arrays and values of the result phases of qxr: the field of every z
// plane, the cell flows, the power balance per material, the map levels,
// the far field and the viewer words.
//
// Planes k = 0..NZ+2 of the field walk: plane 0 lies DZ above the stack,
// plane 1 on its top surface, plane k = 2..NZ+1 on the lower boundary of
// slice k-1, plane NZ+2 DZ below the stack.  The slice between plane k-1
// and plane k is handled when plane k is reached.
//
//   SLICE_LAYER(k)   the layer plane k belongs to in the walk (0 and NL+1 the
//                    half-spaces); it chooses the modes the field of the
//                    plane is built from and the layer of the map rows
//   BAL_LAYER(k)     the layer that holds the slice between plane k-1 and
//                    plane k (0 above the stack, NL+1 below it); the power
//                    balance counts the slice there
//   IFACE_PLANE(k)   the interface that plane k lies on (0 the top surface,
//                    L the bottom of layer L), -1 for a plane inside a layer
//   BND_FLOW(0..7)   inflows into the grid: 1..4 through its -x, +x, -y, +y
//                    faces, 5 and 6 through the top and bottom measuring
//                    planes, 7 the source power; 0 their sum after the
//                    normalisation
// The per-row partial sums of the cell loop (ROW_BND, ROW_MAT) are added
// row after row in row order once a plane is done, so the sums do not
// depend on how many threads ran the rows.
#pragma once

#include <complex>
#include <cstdint>
#include <string>

#include "farray.h"
#include "transform2d.h"

namespace qxr {

struct ResultArrays {
  // ---- Field walk ---------------------------------------------------------
  qx::FArray<int, 1> SLICE_LAYER, BAL_LAYER, IFACE_PLANE;  // 0..NZ+2
  // Backward halves of the six order spectra of a plane (the forward
  // halves go into ORD_A1..ORD_B3 of the run state); same index ranges.
  qx::FArray<std::complex<double>, 2> ORDW_A1, ORDW_A2, ORDW_A3, ORDW_B1, ORDW_B2, ORDW_B3;
  // The line transforms of a plane on a fine grid (plane_line_transforms.cpp):
  // the backward plans of NY points (alongY) and NX points (alongX); COLS
  // the y transforms of the columns that hold orders, up to 6 maxColumns
  // lines of colLd points from `col`; ROWS one row of rowLd points per
  // thread from `row`; every line starts on a 64-byte boundary.
  struct PlaneLines {
    qx::Transform2D alongY, alongX;
    qx::FArray<std::complex<double>, 1> COLS, ROWS;
    std::complex<double>* col = nullptr;
    std::complex<double>* row = nullptr;
    long colLd = 0, rowLd = 0;
    int maxColumns = 0, threads = 1;
  } PLANE_LINES;
  // Point values of S = E x conj(H) of plane slot 0 (POYNT_0) and slot 1
  // (POYNT_1) of the field stores, (1..3, NX, NY); POYNT_0_OK (POYNT_1_OK)
  // when they hold those of the current contents of the slot.
  qx::FArray<std::complex<double>, 3> POYNT_0, POYNT_1;
  bool POYNT_0_OK = false, POYNT_1_OK = false;
  // Layer whose mode matrices are expanded in MODE_W, MODE_V (-1: none).
  int MODE_LAYER = -1;

  // ---- Power balance --------------------------------------------------------
  qx::FArray<double, 1> BND_FLOW;  // 0..7
  qx::FArray<double, 2> ROW_BND;   // 0..7, 1..NY
  qx::FArray<double, 4> ROW_MAT;   // 0..6, 0..NMAT, 0..1 (layer above, layer below), 1..NY

  // ---- Map levels -------------------------------------------------------------
  double LEVEL_MAX_I = 0, LEVEL_MAX_A = 0;
  float LEVEL_MIN_I = 0, LEVEL_MIN_A = 0;
  std::int32_t LEVEL_BASE_I = 0, LEVEL_BASE_A = 0;
  int EXP_A = 0;  // EXP_I lives in the run state (the far field reuses it)

  // ---- Far field --------------------------------------------------------------
  int NI = 0, NJ = 0;  // window of the last far-field block
  // Last window search of FRE: medium index, steps, far-grid sizes, a, b.
  bool FRE_VALID = false;
  double FRE_N = 0, FRE_E = 0, FRE_D = 0;
  int FRE_FX = 0, FRE_FY = 0;
  long FRE_A = 0, FRE_B = 0;

  // ---- Viewer -------------------------------------------------------------------
  std::string VIEW_ARGS[3];
  int NREP = 0;  // reported materials of the summary
};

}  // namespace qxr
