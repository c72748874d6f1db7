// Pure kernels of the input reader: header conversions, the lateral grid
// and the z-step table.  Each takes explicit values and returns its result
// or a status; the reader phase unpacks the state, calls and reports.
#pragma once

#include <string>
#include <vector>

namespace qxb {

// Map stride 2^n of the header's exponent n; 0 when n is outside 0..30
// (2^31 does not fit the 32-bit stride).
int mapStepOf(int n);

// Polarisation angle of the header's code: 0, PI/2, PI/4, 3 PI/4 for the
// codes 1..4; 0 for any other code.
double polarisationAngle(int code);

// Lateral grid from the header ranges (um).  Inputs: RANGE_X, RANGE_Y,
// MARGIN, GRID_REQ (um), the header's phi (degrees) and the cut positions
// XCUT, YCUT (um, 32-bit values widened).  With N = 2^MEXP,
//   MEXP = max over the widths W = range + 2 margin > 0 of
//          NINT(log10(W / GRID_REQ) / log10 2),
//   DX_UM = WX / (N - 1) on a present x axis, else 0 (likewise y; the x
//          axis is absent when RANGE_X = 0 and RANGE_Y is not);
//   margins in whole cells trunc(MARGIN / D_UM), cut cells
//   trunc(CUT / D_UM + N/2 + 1) clamped to 1..N, windows without the
//   margins; all on present axes only (an absent axis has one cell, index
//   1).  phi becomes 0 in an x-z run and 90 in a y-z run.
struct GridPlan {
  int MEXP = 0;
  long N = 0;  // 2^MEXP
  int NX = 1, NY = 1, IC = 1, JC = 1;
  double DX_UM = 0, DY_UM = 0, DDIAG_UM = 0;
  int MRG_NX = 0, MRG_NY = 0;
  int WIN_I1 = 1, WIN_I2 = 1, WIN_J1 = 1, WIN_J2 = 1;
  int ICUT = 1, JCUT = 1;
  double phi_deg = 0;
};
enum class GridStatus { Ok, NoWidth, ExponentOutOfRange };
GridStatus planGrid(double RANGE_X, double RANGE_Y, double MARGIN, double GRID_REQ, double phi_deg,
                    double XCUT, double YCUT, GridPlan& g);

// One layer of the z-step table: its thickness (um) and the step count of
// its line after the step-count rule (0 = automatic).
struct LayerSteps {
  double thick_um = 0;
  int kp = 0;
};
// The step table: steps 1..b of the layers, each layer L divided into n
// equal steps, n = kp when kp != 0, else ceil(thick / dz) (um) and at
// least 1 (dz <= 0 gives 1); a layer with n < 0 gets no step.  Step 0 has
// layer 0, depth 0 and the length dz; the last step NZSTEP = b + 1 repeats
// the last layer step below the stack (with no layer step at all: layer 0,
// length 0, depth 0).  Lengths and depths in metres.
struct StepTable {
  int NZSTEP = 0;
  std::vector<int> layer;     // 0..NZSTEP
  std::vector<double> dz, z;  // 0..NZSTEP, m
};
// Returns false (and names the layer in *bad_layer) when a layer's
// automatic count exceeds the 32-bit range or the steps of the stack do.
bool buildStepTable(const std::vector<LayerSteps>& layers, double dz_um, StepTable& t,
                    int* bad_layer);

}  // namespace qxb
