// The set-up phases of a qxf run and the kernels they call.
//
// A phase takes the run state, unpacks what it needs, calls its kernels
// and writes its report lines (console first, then "qxf.out").  Kernels
// work on explicit arrays and values and print nothing.  Input the run
// cannot use throws qx::InputError naming the file, the line and the
// value; a failed file operation throws qx::RunTimeError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fixed_read.h"
#include "materials.h"
#include "phase_table.h"
#include "profile.h"
#include "state.h"

namespace qxf {

// Limits of the grid: the maps hold material numbers as signed bytes; an
// axis of the grid and the z grid must be countable in the 32-bit indices.
constexpr int MAX_MAP_MATERIAL = 127;
constexpr long long MAX_Z_CELLS = 1LL << 28;
constexpr long long MAX_AXIS_NODES = 1LL << 28;

extern const char* const
    INPUT_ERROR_TEXT;  // "*** input error: wdx=0 and kdr=1, or wdy=0 and kdr=2"

// ---- The phase table (phase_table.cpp) --------------------------------------
const std::vector<qx::Phase<QxfState>>& phaseTable();

// ---- Input (read_input.cpp, header.cpp) ------------------------------------
qx::PhaseStatus READ_INPUT(QxfState& s);
// Lines 1..18 of "qxf.dat" into h (DIGITS as read).
void READ_HEADER(qx::LineReader& in, SetupValues& h);
// Header values no run can use: LAMBDA <= 0, COURANT outside (0, 1], DIST < 0,
// NANG <= 0 with the far field on, DZ <= 0, DX <= 0 with a lateral axis,
// negative window widths or NPML.
void CHECK_HEADER(const SetupValues& h);
// The structure sections and "sub.dat" in the shared reader's order;
// after_materials runs right after the material list and returns false to
// stop reading there.
void readStructure(qx::LineReader& in, const std::string& sub_path, qx::Structure& st,
                   const qx::Profile& prof, bool x_absent, bool y_absent,
                   const std::function<bool()>& after_materials);
bool sourceNormalToAbsentAxis(const SetupValues& h);
// Layer backgrounds and listed element materials above 127 are refused.
void CHECK_MATERIAL_NUMBERS(const qx::Structure& st);

// ---- Materials (materials.cpp) ---------------------------------------------
qx::PhaseStatus MATERIAL_VALUES(QxfState& s);
void materialIndices(int NMAT, const qx::FArray<int, 1>& MAT_CODE,
                     const qx::FArray<std::string, 1>& MAT_NAME,
                     const qx::FArray<double, 1>& MAT_ABBE, double lambda_um,
                     const qx::MaterialOptions& opt, qx::FArray<double, 1>& MAT_N,
                     qx::FArray<double, 1>& MAT_K);
void materialProperties(int NMAT, const qx::FArray<double, 1>& MAT_N,
                        const qx::FArray<double, 1>& MAT_K, double FREQ0,
                        qx::FArray<double, 1>& EPS_M, qx::FArray<double, 1>& SIG_M,
                        qx::FArray<double, 1>& MU_M, qx::FArray<double, 1>& SIGM_M);
// MAT_KIND(0..NMAT); applies the subtype-0 rule to st first.
void materialKinds(qx::Structure& st, qx::FArray<int, 1>& MAT_KIND);

// ---- Source layer and z grid (source_layer.cpp, z_grid.cpp) ----------------
qx::PhaseStatus SOURCE_LAYER(QxfState& s);
int sourceLayer(int NL, int KDR, double THETA_IN_deg, const qx::FArray<int, 1>& LAY_SRC);
qx::PhaseStatus Z_GRID(QxfState& s);
// Returns 0, or the layer at which the z cells exceed MAX_Z_CELLS.
int zGrid(int NL, qx::FArray<double, 1>& THICK, double DZ_um, int P, qx::FArray<double, 1>& DZK,
          qx::FArray<double, 1>& ZK, qx::FArray<int, 1>& PLANE_LAYER, int& NZ, double& DZ_MIN);
double sourceDepth(int L, double THETA_IN_deg, int NZ, int P, double w,
                   const qx::FArray<double, 1>& ZK, const qx::FArray<double, 1>& THICK);

// ---- Set-up report, output reset, viewers ----------------------------------
qx::PhaseStatus SETUP_REPORT(QxfState& s);
std::string RUN_HEADER(double WDX, double WDY, double stack_um, double DX, double DY, double DZ_um,
                       double LAMBDA_um, double SRC_WX, double SRC_WY);
std::string STEP_TIME_LINE(double DT, int NPER, double C0);
struct ResetAction {
  std::string name;
  bool empty;  // true: emptied, false: deleted
};
std::vector<ResetAction> iaResetActions(Model m);
std::vector<ResetAction> mnkResetActions(Model m);
void applyResetActions(const QxfState& s, const std::vector<ResetAction>& actions);
qx::PhaseStatus MNK_RESET(QxfState& s);
void viewArgs(int argc, char** argv, std::string words[3]);
std::string monitorViewerCommand(const std::string words[3], double DIST_um);
std::string contourViewerCommand(const std::string words[3], int KDR, double WDX);
void VIEWER_START(QxfState& s);

// ---- Grid, boxes and time step (grid_time.cpp) ------------------------------
qx::PhaseStatus GRID_TIME(QxfState& s);
// 1 for a width of 0, else 2 nint(W / (2 D)).
int windowCells(double W_um, double D_um);
struct AxisBox {
  int N = 0, C = 0, R0 = 0, R1 = 0, F1 = 0, F2 = 0, NW = 0, SRC = 0, MAP = 0;
};
void lateralAxis(int A, int t, double D, double src_off, double map_pos, AxisBox& a);
int nearestNode(double ZSRC, const qx::FArray<double, 1>& ZK, int k0, int k1, double DZ, int KSRC);
void farAngles(int NANG, double FAR_ANG0, qx::FArray<double, 1>& FAR_ANG);
void blochPhases(Model m, int NX, int NY, double DX, double DY, double THETA, double PHI,
                 double LAMBDA, cplx& PHASEX, cplx& PHASEY);
void timeStep(Model m, double COURANT, double DX, double DY, double DZ_MIN, double LAMBDA,
              double DIST_um, double& FREQ0, int& NPER, double& DT, int& NSTEP);

// ---- Run arrays (run_arrays.cpp) ---------------------------------------------
struct MemoryEstimate {
  double nodes = 0, absorbing_nodes = 0, bytes = 0;
};
MemoryEstimate estimateMemory(const Grid& g, const SetupValues& h, int NMAT);
double machineMemoryBytes();
void allocateRunArrays(QxfState& s);
// The field arrays of the kind SRC_SET decided (Stepping::REAL_FIELDS),
// refused with the memory estimate when they cannot be allocated.
void allocateFieldArrays(QxfState& s);
qx::PhaseStatus RUN_ARRAYS(QxfState& s);

// ---- Painting and maps (staggered_paint.cpp, material_maps.cpp) -------------
struct SampleOffset {
  double dx = 0, dy = 0;
};
SampleOffset sampleOffset(int comp, Model m, double DX, double DY);
int paintLayer(int comp, int K, int FBZ1, const qx::FArray<int, 1>& PLANE_LAYER);
// Paints plane K at the position of code comp into s.media.POSMAP over the
// region box; returns the layer painted.
int IND(QxfState& s, int comp, int K);
GridArray<std::int8_t>& mapOfCode(Media& md, int comp);
int fillMapPlane(int comp, int K, int LAY, const qx::Structure& st,
                 const qx::FArray<std::int8_t, 2>& POSMAP, int RX0, int RX1, int RY0, int RY1,
                 GridArray<std::int8_t>& map, std::vector<char>& used);
int farGridExponent(double LAMBDA, double n, double step);
qx::PhaseStatus MATERIAL_MAPS(QxfState& s);

// ---- Slabs, periodic edges, m_/n_/k_ maps -----------------------------------
void PML_MAPS(const Grid& g, Media& md);
qx::PhaseStatus SLAB_MAPS(QxfState& s);
// axis 0: x, 1: y.  Returns whether an edge pair differed.
bool pbcEdge(int axis, const Grid& g, GridArray<std::int8_t>& MATC);
void PBC_EDGE(QxfState& s);
std::vector<int> xyMapPlanes(const Grid& g, int NL, int KSRC);
void MNK_MAPS_XY(QxfState& s);
void MNK_MAPS_VERTICAL(QxfState& s);
qx::PhaseStatus MNK_MAPS(QxfState& s);

// ---- Dispersive cells (dispersive_cells.cpp) --------------------------------
struct NodeBox {
  int X0, X1, Y0, Y1, Z0, Z1;
};
NodeBox slabBox(Face f, const Grid& g);
NodeBox numberingBox(const Grid& g);
void DSP_CNT(const Grid& g, const Media& md, const NodeBox& b, int cnt[3]);
void DSP_NUM(const Grid& g, Media& md, const NodeBox& b, int cnt[3]);
qx::PhaseStatus DISPERSIVE_CELLS(QxfState& s);

// ---- Stepping stage (monitor_header.cpp, loop_setup.cpp, time_loop.cpp) ----
// Title lines of the monitor table: console and report, "mnt.out".
std::string monitorConsoleTitle(Model m, const std::vector<int>& monitored);
std::string monitorFileTitle(Model m, const std::vector<int>& monitored);
// "qxf1.out" emptied, MONLIST/NMON, the monitor titles.
qx::PhaseStatus MONITOR_START(QxfState& s);
// Coefficients, absorbing blocks, far-field box, incident wave, lookup
// tables, initial values.
qx::PhaseStatus LOOP_SETUP(QxfState& s);
struct SourceInputs;
struct SpectraInputs;
SpectraInputs spectraInputs(const SetupValues& h);
// One step J of the loop; true when the monitor raised STOP_FLAG.
bool timeStep(QxfState& s, int J, const SourceInputs& si, const SpectraInputs& sp);
qx::PhaseStatus TIME_LOOP(QxfState& s);
// Far field (when on) and the result files.
qx::PhaseStatus RESULTS(QxfState& s);

// ---- End (end_stage.cpp) ----------------------------------------------------
qx::PhaseStatus END_STAGE(QxfState& s);

}  // namespace qxf
