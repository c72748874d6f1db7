// The result phase of qxf and the kernels it calls after the time loop.
//
//   OUTPUT (result_phase.cpp)   final maps, closing tables and balance,
//                               summary, "i_far.out" or the flow files,
//                               end records
//   plane_levels.cpp            decimal level scaling of one map plane
//   final_maps.cpp              i_ and a_ blocks of the x-z, y-z, x-y planes
//   diagonal_maps.cpp           sample nodes and blocks of z045 and z135
//   balance_tables.cpp          reduction of the series, closing rows,
//                               material table
//   summary.cpp                 balance line on the console, in the report
//                               and in "qxf1.out"
//   cw_far_field.cpp            "i_far.out" of a continuous wave
//   flow_files.cpp              "flow_t.out", "flow_f.out" of a pulse
// Kernels work on explicit arrays and values; the phase steps take the run
// state.  A failed open or write throws qx::RunTimeError naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state.h"
#include "transform2d.h"

namespace qxf {

// ---- Level scaling of a map plane (plane_levels.cpp) -----------------------
// A plane of n1 x n2 values, value a of row b at v[b * n1 + a], scaled to
// integer levels: minimum and maximum from 1e10 and -1e10, E from their
// span, x = v 10^E (single-precision power), base L0 = min(1410065408,
// trunc(x)), level trunc(x - L0); every conversion saturates.
struct PlaneLevels {
  int E = 0;
  std::int32_t L0 = 0;
  std::vector<std::int32_t> levels;
};
PlaneLevels planeLevels(const std::vector<double>& v, long n1, long n2, int digits);

// ---- Final maps (final_maps.cpp, diagonal_maps.cpp) -------------------------
// One i_ or a_ block: the values of a plane scaled and appended to path.
void appendLevelBlock(const std::string& path, const std::vector<double>& v, long n1, long n2,
                      double ext1_um, double ext2_um, int digits);
// The cut planes by model: x-z, y-z (three-dimensional: then the diagonals)
// and the selected x-y planes.
void FINAL_MAPS(QxfState& s);

// Diagonal samples of the three-dimensional map window: N = the smaller of
// NWX and NWY positions, c half the difference of the two counts.  Position
// a = 0..N-1 is counted from the window's first node on both axes, so the
// line stays inside the window whatever the widths of the absorbing layers:
//   NWX <= NWY: z045 (MAP_I1 + a, MAP_J1 + c + a), z135 (NX + 1 - (MAP_I1 + a), MAP_J1 + c + a)
//   NWX >  NWY: z045 (MAP_I1 + c + a, MAP_J1 + a), z135 (MAP_I1 + c + a, NY + 1 - (MAP_J1 + a))
// diag 0 is z045, 1 is z135.  The set-up's m_, n_ and k_ maps use the same
// nodes.
long diagonalCount(const Grid& g);
void diagonalNode(const Grid& g, int diag, long a, int& i, int& j);
void DIAGONAL_MAPS(QxfState& s);

// ---- Closing tables (balance_tables.cpp) ------------------------------------
// Entry 0 of STAB_T, EREG_T, EIN_T, HIST and of HISTM for the monitored
// materials: a continuous wave (WAVE_KIND = 0) the sum of X(i)/NPER over
// the last NPER steps (all steps of a shorter run), the stability figure
// the spread of STAB_T over them; a pulse the plain sum over all steps,
// the stability figure that of the last step.
void reduceSeries(Monitors& mo, int WAVE_KIND, int NSTEP, int NPER);
// |EIN_T(0)|, or 1 when it is exactly 0.
double balanceNorm(double ein0);
// The "Last Cycle Average" row, the title line and the normalised row of
// the monitor table, from entry 0 of the series, MONAVG (raw values) and
// BAL_NORM.
std::vector<std::string> closingRows(Model m, const Monitors& mo);
// Reduction, closing rows, MONAVG normalised, the material table.
void BALANCE_TABLES(QxfState& s);

// ---- Summary (summary.cpp) -----------------------------------------------------
struct BalanceFractions {
  double T = 0, R = 0, A = 0, total = 0;
};
// T = HIST(0,6)/N, R = HIST(0,5)/N, A = (EIN_T(0) - HIST(0,0))/N, each
// rounded to single precision; total = A + (T + R) in single precision.
BalanceFractions balanceFractions(const Monitors& mo);
// The balance line to the console (after an empty line), the report and
// "qxf1.out".
void SUMMARY(QxfState& s);

// ---- Continuous-wave far field (cw_far_field.cpp) ----------------------------
struct FarBlock {
  long n1 = 0, n2 = 0;
  int EXP_I = 0;
  std::vector<std::int32_t> levels;  // value a of row b at levels[b * n1 + a]
};
// One block of "i_far.out" from a plane phasor over RX0..RX1 x RY0..RY1:
// the plane placed on the transform grid with the structure origin (IC,
// JC) on the zero order, shifted, transformed (sign +1), shifted back,
// normalised by sqrt(NFX NFY) over the window of the orders that
// propagate in index n plus one on each side, levels |z|^2 10^EXP_I.
// plan is the transform planned on FARFFT (unused for an empty grid).
FarBlock farFieldBlock(Model m, const Grid& g, double LAMBDA, int DIGITS, double n,
                       const qx::FArray<cplx, 2>& plane, FarField& far, qx::Transform2D& plan);
// Header (2I10,7X,'2.0',7X,'2.0',I10,9X,'0') and rows; the x-z row twice,
// the y-z values twice each.
std::string farBlockText(Model m, const FarBlock& b);
void CW_FAR_FIELD(QxfState& s);

// ---- Spectral flow files (flow_files.cpp) ---------------------------------
// Header of "flow_t.out" (time = true) or "flow_f.out".
std::string flowHeader(bool time, Model m, const std::vector<int>& monitored);
void FLOW_FILES(QxfState& s);

// ---- Result phase (result_phase.cpp) ----------------------------------------
// Files that get the end record, in order: the x-z group (every model but
// y-z), the y-z group (every model but x-z), the x-y and diagonal group
// (three-dimensional), "mnt.out", and the flow files when written.
std::vector<std::string> endRecordFiles(Model m, bool flows);

}  // namespace qxf
