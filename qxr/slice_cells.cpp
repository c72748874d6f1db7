// SLICE_CELLS: the cell loop of one plane of the field walk.  Every cell
// of the slice above plane k gets its face flows (cell_flows.cpp), its map
// values and its balance sums (balance_cells.cpp), row by row; the row
// sums are merged in row order once the plane is done, so nothing depends
// on the number of threads.
//
// Map values of the slice (k >= 2, index k - 2 of I_MAP and A_MAP), with
// N = NX NY NZ and n the index of the cell's material in layer
// Lmap = SLICE_LAYER(k):
//     A_MAP = N |(Fmx - Fpx) + (Fmy - Fpy) + (Fz0 - Fz1)|
//     I_MAP by OPT_MAP3: 0  N/2 sqrt(|Fmx+Fpx|^2 + |Fmy+Fpy|^2 + |Fz0+Fz1|^2)
//                        1  N/(2 Z0 n) |Z0^2 SH + n^2 SE|
//                        2  N/(2 Z0 n) |n^2 SE|
//                        3  N/(2 Z0 n) |Z0^2 SH|
//                        otherwise not written;
// SE and SH the sums of the complex squares (not the squared moduli) of
// the means of E and H over the eight corners.
#include <cmath>

#include "cell_flows.h"
#include "results.h"

namespace qxr {

void SLICE_CELLS(const FieldStore& A, const FieldStore& B, const FieldStore& C,
                 const PlanePoynting& P, double DX, double DY, double t, const SliceStep& step,
                 const BalanceGrid& g, const SliceMaps& sm, qx::FArray<double, 2>& ROW_BND,
                 qx::FArray<double, 4>& ROW_MAT, qx::FArray<double, 1>& BND_FLOW,
                 qx::FArray<double, 3>& MATFLOW) {
  const int k = step.k, NX = g.NX, NY = g.NY;
  const double N = static_cast<double>(NX) * NY * g.NZ;
  const int opt = sm.OPT_MAP3;
  const bool maps = k >= 2 && step.part != SliceStep::BELOW_SOURCE;
  const bool means = maps && opt >= 1 && opt <= 3;
  const int Lmap = sm.Lmap;
  const double Z0 = sm.Z0;
  const qx::FArray<std::int32_t, 3>& MATMAP = *g.MATMAP;
  qx::FArray<double, 3>& I_MAP = *sm.I_MAP;
  qx::FArray<double, 3>& A_MAP = *sm.A_MAP;

  const cells::Stores st = cells::storesOf(A, B, C);
  // Each cell reads the six components at its eight corners.
#pragma omp parallel for schedule(static) if (qx::parallelWorth(48LL * NX * NY))
  for (int j = 1; j <= NY; ++j) {
    for (int i = 1; i <= NX; ++i) {
      const CellFlows f =
          P.slot0 ? cells::cellFlowsFromTables(st, P.slot0, P.slot1, NX, NY, DX, DY, i, j, t, means)
                  : CELL_FLOWS(A, B, C, NX, NY, DX, DY, i, j, t, means);
      if (maps) {
        const int d = k - 2;
        if (opt == 0) {
          I_MAP(i, j, d) = 0.5 * N *
                           std::sqrt(std::norm(f.Fmx + f.Fpx) + std::norm(f.Fmy + f.Fpy) +
                                     std::norm(f.Fz0 + f.Fz1));
        } else if (means) {
          const double n = (*sm.MAT_N)(MATMAP(i, j, Lmap));
          const cplx SE = f.Ex * f.Ex + f.Ey * f.Ey + f.Ez * f.Ez;
          const cplx SH = f.Hx * f.Hx + f.Hy * f.Hy + f.Hz * f.Hz;
          const double q = 0.5 * N / (Z0 * n);
          if (opt == 1)
            I_MAP(i, j, d) = q * std::abs(Z0 * Z0 * SH + n * n * SE);
          else if (opt == 2)
            I_MAP(i, j, d) = q * std::abs(n * n * SE);
          else
            I_MAP(i, j, d) = q * std::abs(Z0 * Z0 * SH);
        }
        A_MAP(i, j, d) = N * std::abs((f.Fmx - f.Fpx) + (f.Fmy - f.Fpy) + (f.Fz0 - f.Fz1));
      }
      BALANCE_CELL(g, step, i, j, f, ROW_BND, ROW_MAT);
    }
  }
  BALANCE_MERGE_ROWS(g, step, ROW_BND, ROW_MAT, BND_FLOW, MATFLOW);
}

void SLICE_CELLS(QxrState& s, const SliceStep& step) {
  SliceMaps sm;
  sm.OPT_MAP3 = s.hdr.OPT_MAP3;
  sm.Lmap = s.rs.SLICE_LAYER(step.k);
  sm.Z0 = qx::qxr_const::Z0;
  sm.MAT_N = &s.st.MAT_N;
  sm.I_MAP = &s.field.I_MAP;
  sm.A_MAP = &s.field.A_MAP;
  ResultArrays& r = s.rs;
  const int NX = s.grid.NX, NY = s.grid.NY;
  if (r.POYNT_0.empty() || r.POYNT_1.empty()) {
    SLICE_CELLS(s.field.FLD_A, s.field.FLD_B, s.field.FLD_C, PlanePoynting{}, s.grid.DX, s.grid.DY,
                s.slices.PLANE_STEP(step.k), step, balanceGrid(s), sm, s.rs.ROW_BND, s.rs.ROW_MAT,
                s.rs.BND_FLOW, s.balance.MATFLOW);
    return;
  }
  if (!r.POYNT_0_OK) {
    PLANE_POYNTING(s.field.FLD_A, s.field.FLD_B, s.field.FLD_C, NX, NY, 0, r.POYNT_0);
    r.POYNT_0_OK = true;
  }
  if (!r.POYNT_1_OK) {
    PLANE_POYNTING(s.field.FLD_A, s.field.FLD_B, s.field.FLD_C, NX, NY, 1, r.POYNT_1);
    r.POYNT_1_OK = true;
  }
  const PlanePoynting P{r.POYNT_0.data(), r.POYNT_1.data()};
  SLICE_CELLS(s.field.FLD_A, s.field.FLD_B, s.field.FLD_C, P, s.grid.DX, s.grid.DY,
              s.slices.PLANE_STEP(step.k), step, balanceGrid(s), sm, s.rs.ROW_BND, s.rs.ROW_MAT,
              s.rs.BND_FLOW, s.balance.MATFLOW);
}

}  // namespace qxr
