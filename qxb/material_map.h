// Material map of one layer from its slot map (kernel of DKCL).
//
// MATMAP(i, j, L) := the material of the cell's slot (slot_mat[s], s the
// current slot), then the window's edge rows and columns take the values
// of their inner neighbours (first edge first), and with margins every
// margin row and column takes the window's edge row or column.  With
// margins MRG_EXT(i, j, L) rises linearly from 0 on the window's edge to
// kmax on the outermost cell: |(WIN_J1 - j) / my| KMAX_Y below the window
// (ratios in single precision), likewise the other sides; with margins
// along both axes (or neither) the grid is cut into four triangles by its
// diagonals and each takes the value of its own axis only.  At step 1
// MATMAP(:, :, 0) takes the map of layer 1: right after the fill without
// margins, the finished map with margins.
// Arrays: slot (NX, NY); MATMAP (NX, NY, 0..NL+1); MRG_EXT (NX, NY, 0..NL).
#pragma once

#include <cstdint>

#include "farray.h"

namespace qxb {

struct MaterialMapInput {
  int NX = 1, NY = 1, L = 0;
  bool first_layer_step = false;              // step 1: also layer 0
  bool x_present = false, y_present = false;  // DX_UM, DY_UM nonzero
  bool margin = false;                        // MARGIN nonzero
  int WIN_I1 = 1, WIN_I2 = 1, WIN_J1 = 1, WIN_J2 = 1;
  double KMAX_X = 0, KMAX_Y = 0;
  const int* slot_mat = nullptr;  // material of slot 0..100
};

void materialMap(const MaterialMapInput& in, const qx::FArray<std::int8_t, 2>& slot,
                 qx::FArray<std::int32_t, 3>& MATMAP, qx::FArray<double, 3>& MRG_EXT);

}  // namespace qxb
