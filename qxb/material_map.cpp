// DKCL and its kernel; see material_map.h.
#include "material_map.h"

#include <cmath>

#include "parallel.h"
#include "phases.h"

namespace qxb {

namespace {

void copyLayerToZero(const MaterialMapInput& in, qx::FArray<std::int32_t, 3>& M) {
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(static_cast <long long>(in.NX) * in.NY))
  for (int j = 1; j <= in.NY; ++j)
    for (int i = 1; i <= in.NX; ++i) M(i, j, 0) = M(i, j, 1);
}

double ratio(int num, int den) {
  return static_cast<double>(std::fabs(static_cast<float>(num) / static_cast<float>(den)));
}

// Both sides of an axis divide by the width of the low-side margin: with WIN_I1 = 5, cell i = 3
// gets 2/4 of KMAX_X. The high side therefore ends exactly at KMAX_X only if its margin is equally
// wide.
double marginExtinction(const MaterialMapInput& in, int i, int j) {
  const int mx = in.WIN_I1 - 1, my = in.WIN_J1 - 1;
  auto y = [&]() {
    if (j < in.WIN_J1) return ratio(in.WIN_J1 - j, my) * in.KMAX_Y;
    if (j > in.WIN_J2) return ratio(j - in.WIN_J2, my) * in.KMAX_Y;
    return 0.0;
  };
  auto x = [&]() {
    if (i < in.WIN_I1) return ratio(in.WIN_I1 - i, mx) * in.KMAX_X;
    if (i > in.WIN_I2) return ratio(i - in.WIN_I2, mx) * in.KMAX_X;
    return 0.0;
  };
  if (in.WIN_I1 == 1 && in.WIN_J1 >= 2) return y();
  if (in.WIN_I1 >= 2 && in.WIN_J1 == 1) return x();
  const int N = in.NX;
  // The diagonals are built from NX alone. With N = 100, cell (50, 10) falls in the low-j triangle
  // and uses y, (90, 50) in the high-i one and uses x. A cell with i = j fails both j < i tests
  // and goes to the low-i or high-j triangle.
  if (j < i && j < N - i) return j < in.WIN_J1 ? y() : 0.0;
  if (j < i) return i > in.WIN_I2 ? x() : 0.0;
  if (j < N - i) return i < in.WIN_I1 ? x() : 0.0;
  return j > in.WIN_J2 ? y() : 0.0;
}

}  // namespace

void materialMap(const MaterialMapInput& in, const qx::FArray<std::int8_t, 2>& slot,
                 qx::FArray<std::int32_t, 3>& M, qx::FArray<double, 3>& MRG_EXT) {
  const int NX = in.NX, NY = in.NY, L = in.L;
  const bool par = qx::parallelWorth(static_cast<long long>(NX) * NY);
  // 2. Fill.
#pragma omp parallel for schedule(static) if (par)
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      M(i, j, L) = in.slot_mat[slot(i, j)];
      // Copied before the window edges are rewritten, so without margins layer 0 keeps the painted
      // materials there. It reads layer 1, so it relies on L = 1 at step 1.
      if (in.first_layer_step) M(i, j, 0) = M(i, j, 1);
    }
  // 3. Window rows (over the columns i).
  if (in.y_present) {
#pragma omp parallel for schedule(static) if (par)
    for (int i = 1; i <= NX; ++i) {
      M(i, in.WIN_J1, L) = M(i, in.WIN_J1 + 1, L);
      M(i, in.WIN_J2, L) = M(i, in.WIN_J2 - 1, L);
    }
  }
  // 4. Window columns.
  if (in.x_present) {
#pragma omp parallel for schedule(static) if (par)
    // Running after the rows settles the corners: (WIN_I1, WIN_J1) takes (WIN_I1 + 1, WIN_J1),
    // which by then holds the material of (WIN_I1 + 1, WIN_J1 + 1).
    for (int j = 1; j <= NY; ++j) {
      M(in.WIN_I1, j, L) = M(in.WIN_I1 + 1, j, L);
      M(in.WIN_I2, j, L) = M(in.WIN_I2 - 1, j, L);
    }
  }
  // Without margins MRG_EXT is left as it was.
  if (!in.margin) return;
  // 6. Margin rows.
  if (in.y_present) {
#pragma omp parallel for schedule(static) if (par)
    for (int j = 1; j <= NY; ++j) {
      int src = 0;
      if (j < in.WIN_J1) src = in.WIN_J1;
      if (j > in.WIN_J2) src = in.WIN_J2;
      // The source rows belong to the window and are skipped here, so no thread reads a row that
      // another is writing.
      if (src == 0) continue;
      for (int i = 1; i <= NX; ++i) M(i, j, L) = M(i, src, L);
    }
  }
  // 7. Margin columns.
  if (in.x_present) {
#pragma omp parallel for schedule(static) if (par)
    // Relies on the margin rows being filled already, so that a corner cell ends up with the
    // window's corner material.
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) {
        if (i < in.WIN_I1) M(i, j, L) = M(in.WIN_I1, j, L);
        if (i > in.WIN_I2) M(i, j, L) = M(in.WIN_I2, j, L);
      }
  }
  // 8. Graded extinction.
  if (in.first_layer_step) copyLayerToZero(in, M);
#pragma omp parallel for schedule(static) if (par)
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) MRG_EXT(i, j, L) = marginExtinction(in, i, j);
}

void DKCL(QxbState& s, int step) {
  const int L = s.steps.STEP_LAYER(step);
  int slot_mat[qx::MAX_LIST + 1];
  slot_mat[0] = s.st.LAY_BG(L);
  for (int k = 1; k <= qx::MAX_LIST; ++k) {
    const int e = s.layers.LAYER_ELEM(k, L);
    // Positions whose entry names no element are never painted.
    slot_mat[k] = (e >= 1 && e <= s.st.NELEM) ? s.st.EL_MAT(e) : s.st.LAY_BG(L);
  }
  MaterialMapInput in;
  in.NX = s.grid.NX;
  in.NY = s.grid.NY;
  in.L = L;
  in.first_layer_step = step == 1;
  in.x_present = s.grid.DX_UM != 0;
  in.y_present = s.grid.DY_UM != 0;
  in.margin = s.run.MARGIN != 0;
  in.WIN_I1 = s.grid.WIN_I1;
  in.WIN_I2 = s.grid.WIN_I2;
  in.WIN_J1 = s.grid.WIN_J1;
  in.WIN_J2 = s.grid.WIN_J2;
  in.KMAX_X = s.run.MRG_KMAX_X;
  in.KMAX_Y = s.run.MRG_KMAX_Y;
  // Points at an array local to DKCL, so the input struct must not be kept beyond this call.
  in.slot_mat = slot_mat;
  materialMap(in, s.maps.SLOT_CUR, s.maps.MATMAP, s.maps.MRG_EXT);
}

}  // namespace qxb
