// The balance sums of the cells of one plane: each cell's flows added into
// the row sums of its row, and the rows of a plane merged in row order
// into the boundary flows and the material flows (see power_balance.cpp
// for the control volumes and the source power).
#include <cmath>

#include "results.h"

namespace qxr {

namespace {

inline bool inWindow(const BalanceGrid& g, int i, int j) {
  return i >= g.WIN_I1 && i <= g.WIN_I2 && j >= g.WIN_J1 && j <= g.WIN_J2;
}

}  // namespace

BalanceGrid balanceGrid(const QxrState& s) {
  BalanceGrid g;
  g.NX = s.grid.NX;
  g.NY = s.grid.NY;
  g.NZ = s.slices.NZ;
  g.NL = s.st.NL;
  g.NMAT = s.st.NMAT;
  g.SRC_IFACE = s.inc.SRC_IFACE;
  g.margin = s.hdr.MARGIN != 0;
  g.WIN_I1 = s.grid.WIN_I1;
  g.WIN_I2 = s.grid.WIN_I2;
  g.WIN_J1 = s.grid.WIN_J1;
  g.WIN_J2 = s.grid.WIN_J2;
  g.down = std::cos(s.inc.THETA) >= 0;
  g.MATMAP = &s.maps.MATMAP;
  g.BAL_LAYER = &s.rs.BAL_LAYER;
  g.IFACE_PLANE = &s.rs.IFACE_PLANE;
  return g;
}

// Row sums of row j: ROW_BND(0..7, j) and ROW_MAT(face, m, slot, j), slot
// 0 for the layer of the slice above plane k, 1 for the layer below the
// interface of plane k.
void BALANCE_CELL(const BalanceGrid& g, const SliceStep& step, int i, int j, const CellFlows& f,
                  qx::FArray<double, 2>& ROW_BND, qx::FArray<double, 4>& ROW_MAT) {
  const int k = step.k, NX = g.NX, NY = g.NY, NZ = g.NZ, NL = g.NL;
  const int Is = g.SRC_IFACE;
  const qx::FArray<std::int32_t, 3>& MATMAP = *g.MATMAP;
  double* bnd = &ROW_BND(0, j);
  const double fz1 = f.Fz1.real();
  const int iface = (*g.IFACE_PLANE)(k);
  auto mat = [&](int slot, int m, int face) -> double& { return ROW_MAT(face, m, slot, j); };

  // The field just below an inner source sheet: its flux and the top faces
  // of the layer below.
  if (step.part == SliceStep::BELOW_SOURCE) {
    bnd[7] += fz1;
    if (inWindow(g, i, j)) mat(1, MATMAP(i, j, iface + 1), 5) += fz1;
    return;
  }

  // Source power.
  if (step.part == SliceStep::ABOVE_SOURCE) {
    bnd[7] -= fz1;
  } else if (Is == 0) {
    if (k == 0) bnd[7] -= fz1;
    if (k == 1) bnd[7] += fz1;
  } else if (Is == NL) {
    if (k == NZ + 1) bnd[7] -= fz1;
    if (k == NZ + 2) bnd[7] += fz1;
  }

  // Outer faces of the grid.
  if (k <= NZ + 1) {
    if (i == 1)
      bnd[1] += f.Fmx.real();
    else if (i == NX)
      bnd[2] -= f.Fpx.real();
    if (j == 1)
      bnd[3] += f.Fmy.real();
    else if (j == NY)
      bnd[4] -= f.Fpy.real();
  }

  // Lateral faces of the materials of the slice's layer.
  const int Lb = (*g.BAL_LAYER)(k);
  if (Lb >= 1 && Lb <= NL) {
    const int m = MATMAP(i, j, Lb);
    if (NX > 1) {
      const int e1 = g.margin ? g.WIN_I1 : 1, e2 = g.margin ? g.WIN_I2 : NX;
      const int im = i > 1 ? i - 1 : NX, ipn = i < NX ? i + 1 : 1;
      if (i == e1 || MATMAP(im, j, Lb) != m) mat(0, m, 1) += f.Fmx.real();
      if (i == e2 || MATMAP(ipn, j, Lb) != m) mat(0, m, 2) -= f.Fpx.real();
    }
    if (NY > 1) {
      const int e1 = g.margin ? g.WIN_J1 : 1, e2 = g.margin ? g.WIN_J2 : NY;
      const int jm = j > 1 ? j - 1 : NY, jpn = j < NY ? j + 1 : 1;
      if (j == e1 || MATMAP(i, jm, Lb) != m) mat(0, m, 3) += f.Fmy.real();
      if (j == e2 || MATMAP(i, jpn, Lb) != m) mat(0, m, 4) -= f.Fpy.real();
    }
  }

  // Measuring planes: on the side of the incidence the half-space plane, on
  // the far side the surface of the stack.  A sheet on a surface of the stack
  // (a source layer 1 sending upwards, a source layer NL sending downwards)
  // sends its wave into the half-space directly, past the surface plane:
  // that side is then measured in the half-space plane as well.
  const int kTop = (g.down || Is == 0) ? 0 : 1;
  const int kBottom = (!g.down || Is == NL) ? NZ + 2 : NZ + 1;
  if (k == kTop) bnd[5] += fz1;
  if (k == kBottom) bnd[6] -= fz1;

  // Top and bottom faces of the materials on an interface plane.
  if (iface >= 0 && inWindow(g, i, j)) {
    if (iface == 0) {
      mat(1, MATMAP(i, j, 1), 5) += fz1;
    } else if (iface == NL) {
      mat(0, MATMAP(i, j, NL), 6) -= fz1;
    } else if (step.part == SliceStep::ABOVE_SOURCE) {
      mat(0, MATMAP(i, j, iface), 6) -= fz1;
    } else {
      const int mu = MATMAP(i, j, iface), md = MATMAP(i, j, iface + 1);
      if (mu != md) {
        mat(0, mu, 6) -= fz1;
        mat(1, md, 5) += fz1;
      }
    }
  }
}

// BND_FLOW(f) += ROW_BND(f, j) and MATFLOW(L, m, f) += ROW_MAT(f, m, slot,
// j) for the layer L of each slot, rows j = 1..NY in order; the row sums
// are cleared.
void BALANCE_MERGE_ROWS(const BalanceGrid& g, const SliceStep& step, qx::FArray<double, 2>& ROW_BND,
                        qx::FArray<double, 4>& ROW_MAT, qx::FArray<double, 1>& BND_FLOW,
                        qx::FArray<double, 3>& MATFLOW) {
  const int NY = g.NY, NL = g.NL, NMAT = g.NMAT;
  const int iface = (*g.IFACE_PLANE)(step.k);
  const int layer[2] = {step.k == 1 ? 0 : (*g.BAL_LAYER)(step.k), iface >= 0 ? iface + 1 : -1};
  for (int j = 1; j <= NY; ++j) {
    for (int f = 0; f <= 7; ++f) {
      BND_FLOW(f) += ROW_BND(f, j);
      ROW_BND(f, j) = 0.0;
    }
    for (int slot = 0; slot <= 1; ++slot) {
      const int L = layer[slot];
      for (int m = 0; m <= NMAT; ++m) {
        for (int f = 1; f <= 6; ++f) {
          double& v = ROW_MAT(f, m, slot, j);
          if (v != 0.0 && L >= 1 && L <= NL) MATFLOW(L, m, f) += v;
          v = 0.0;
        }
      }
    }
  }
}

}  // namespace qxr
