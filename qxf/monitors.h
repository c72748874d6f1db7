// The per-step monitor of qxf (OUT_DTC) and its parts.
//
//   map_sums.cpp      the per-plane pass over the region box: cell power,
//                     map quantity and face powers of every node, in
//                     parallel over z planes; PSUM, ISUM, ASUM, SRCPLANE;
//                     per plane the region energy and, in cell order, the
//                     balance contributions of the flux-box cells, which
//                     one ordered pass then adds into HIST, HISTM, EIN_T,
//                     so that the series are those of a walk in cell order
//                     whatever the number of threads
//   frame_files.cpp   the frame blocks of PSUM on the model's planes
//   stop_test.cpp     the stability value and the stop test
//   monitor_file.cpp  the monitor-table row and the "mnt.out" row
//   monitors.cpp      OUT_DTC: output steps, carry-forward, column sums,
//                     plane phasors, source amplitude, rows
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cell_flux.h"
#include "state.h"

namespace qxf {

// One balance contribution of a flux-box cell: target 1..6 adds v to HIST
// column target, 7..12 to HISTM column target - 6 of material mat.
// Subtractions are stored as the added negative value.  The output pass
// keeps the EIN_T terms, one per source-region cell, apart (a series of its
// own, so only their order among themselves matters).
struct MonitorEvent {
  std::int16_t target;
  std::int16_t mat;
  double v;
};
constexpr int EVENT_HISTM = 6;

// Scratch rows of one thread of the output pass (face products, face
// powers, the node field and its products), reused from step to step.
struct PlaneWork {
  std::vector<double> rows;
  std::vector<unsigned char> flags;
};

struct MonitorScratch {
  int RZ0 = 0, RZ1 = -1;
  std::vector<std::vector<MonitorEvent>> events;  // per plane k - RZ0, in cell order
  std::vector<std::vector<double>> ein;           // per plane: the EIN_T terms, in cell order
  std::vector<double> plane_energy;               // per plane: sum of CELLPOW in cell order
  std::vector<char> source_plane;          // per plane: its cells belong to the source region
  std::vector<PlaneWork> work;             // per thread
  bool psum_cleared = false;               // PSUM outside the region box cleared once
  std::vector<std::int32_t> frame_levels;  // levels of one frame block
};

// ---- Per-plane pass (map_sums.cpp) ----------------------------------------
// Whether the cells spanning the layer L (the layer of the z cell ending at
// their node) belong to the source region: THICK(L) > d and L = SRC_LAYER,
// or THICK(L) <= d and a boundary of L lies within d of ZSRC, d a quarter
// wavelength in the incidence medium.  Layers outside 1..NL do not.
bool sourceRegionLayer(int L, int NL, double d, const qx::FArray<double, 1>& THICK,
                       const qx::FArray<double, 1>& ZCUM, double ZSRC, int SRC_LAYER);
// Output step: PSUM := CELLPOW over the region box; when `accumulate`
// ISUM += CELLQ and ASUM += net inflow; SRCPLANE from the first and last
// plane; the plane energies and balance events of sc.
template <class T>
void mapSumPass(const CellInputsOf<T>& c, const Grid& g, bool accumulate, GridArray<double>& PSUM,
                GridArray<double>& ISUM, GridArray<double>& ASUM, qx::FArray<cplx, 3>& SRCPLANE,
                MonitorScratch& sc);
// Any other step: the plane energies alone.
template <class T>
void energyPass(const CellInputsOf<T>& c, const Grid& g, MonitorScratch& sc);
// The region energy: the plane energies added in plane order.
double regionEnergy(const MonitorScratch& sc);
// The balance events of the last output pass added in plane order into
// HIST(J, 1..6), HISTM(J, 1..6, m), its EIN_T terms into EIN (which must
// not be a value of HIST or HISTM).
void applyBalance(const MonitorScratch& sc, int J, qx::FArray<double, 2>& HIST,
                  qx::FArray<double, 3>& HISTM, double& EIN);

// ---- Frames (frame_files.cpp) ---------------------------------------------
// The z nodes of the x-y frames of a three-dimensional run, ascending.
std::vector<int> frameXyPlanes(const Grid& g, int NL, const qx::FArray<int, 1>& LAY_SRC, int KSRC);
// Levels of one frame block: the values PLANEBUF(2, a0 + a, b0 + b), a =
// 0..n1-1 along a row, b = 0..n2-1 over the rows, scaled by the frame rule
// (minimum kept in single precision) into levels[b * n1 + a]; returns the
// exponent E and sets the level base L0.
int frameLevels(const qx::FArray<double, 3>& PLANEBUF, int a0, long n1, int b0, long n2, int DIGITS,
                std::int32_t& L0, std::vector<std::int32_t>& levels);
// The frame blocks of the model's planes from PSUM.
void FRAMES(QxfState& s);

// ---- Stability and stop test (stop_test.cpp) ------------------------------
// Lag of the continuous-wave comparison at step J.
int stabilityLag(int J, int NPER);
struct StopInputs {
  int RUN_MODE = 0, CYC_LIM = 0, STOP_EXP = 0, NPER = 1, WAVE_KIND = 0;
};
// EREG_MAX, STAB_T(J), STAB_MAX, CYC_CNT; returns true when the run stops.
bool STAB_TEST(const StopInputs& in, int J, const qx::FArray<double, 1>& EREG_T, double& EREG_MAX,
               double& STAB_MAX, int& CYC_CNT, qx::FArray<double, 1>& STAB_T);

// ---- Rows (monitor_file.cpp) -----------------------------------------------
struct MonitorRow {
  int J = 0;
  double D = 0;  // distance, micrometres
  double STAB = 0, AMPIN = 0, EREG = 0, EIN = 0;
  double HIST[7] = {0, 0, 0, 0, 0, 0, 0};
  std::vector<double> MONAVG;  // 7 per monitored material, in MONLIST order
};
std::string monitorTableRow(Model m, const MonitorRow& r);
std::string monitorFileRow(Model m, const MonitorRow& r);
// Appends the row to "mnt.out" (which must exist); a failed write drops
// the rest of the row and the run goes on.
void appendMonitorRow(const std::string& path, const std::string& row);

}  // namespace qxf
