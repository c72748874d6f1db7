// Run state of the beam-propagation program qxb.
//
// One QxbState holds everything a run knows, grouped by lifetime and owner:
//   hdr     the header of "qxb.dat" as read, in file units (micrometres,
//           degrees), never converted in place;
//   run     values derived from the header (metres, radians) and constants;
//   grid    the lateral grid, its windows, map window and cut cells;
//   st      the structure tables of the shared reader (THICK in micrometres
//           as read);
//   layers  per-layer tables of the run (THICK in metres, ZCUM, slots);
//   steps   the z-step table;
//   beam    scalars of the incident beam and its spectrum;
//   fields  the per-cell field pairs and transform arrays, with the plans;
//   maps    slot map, work masks, material map, margin extinction;
//   results per-step and per-pass accumulations;
//   ctl     report, clock, working folder, command line, routine timers.
// Arrays are qx::FArray with inclusive index ranges, first index fastest;
// a range written n is 1..n.  Passes are numbered from 1, steps 0..NZSTEP.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "farray.h"
#include "lateral_grid.h"
#include "phase_table.h"
#include "structure.h"
#include "transform2d.h"

namespace qx {
class Report;
}

namespace qxb {

using cplx = std::complex<double>;

// Kind of run: x-z when DY_UM = 0 (tested first), y-z when DX_UM = 0.
enum class RunKind { XZ, YZ, ThreeD };

// Header lines 3, 5, 7, 9 and 11 of "qxb.dat", as read.
struct Header {
  int NPASS = 0;      // signed, as read
  double MARGIN = 0;  // um
  int OPT_FULLMAP = 0;
  int DIGITS = 0;   // as read (the run adds 4)
  int MAP_EXP = 0;  // map stride exponent n
  int COH_IN = 0;
  double RANGE_X = 0, RANGE_Y = 0, GRID_REQ = 0, DZ = 0;  // um
  double LAMBDA = 0;                                      // um
  double THETA = 0, PHI = 0;                              // degrees
  int POL_CODE = 0;
  double SRC_WX = 0, SRC_WY = 0;  // um
  double SRC_EDGE_X = 0, SRC_EDGE_Y = 0;
  double X0 = 0, Y0 = 0;  // um
  float BEAM_ZSHIFT = 0;  // um, a 32-bit field
  int SRC_ELLIPSE = 0;
  double XOFF = 0, YOFF = 0;  // um
  float XCUT = 0, YCUT = 0;   // um, 32-bit fields
  int lines_read = 0;         // header lines present in the file (0..12)
};

// Derived run values and constants.
struct RunValues {
  double PI = 3.141592653589793, DEG = 0.017453292519943295;
  double UM = 1e-6, UM_INV = 1e6, BEAM_REF_Z = 0.01;
  cplx CI{0.0, 1.0};

  int NPASS = 0, DIGITS = 0, MAP_STEP = 0, COHERENT = 0;
  double MARGIN = 0;                              // um (all users take it in micrometres)
  double RANGE_X = 0, RANGE_Y = 0, GRID_REQ = 0;  // um
  double LAMBDA = 0;                              // m
  double K0 = 0;                                  // 1/m
  double DZ = 0;                                  // m
  double THETA = 0, PHI = 0, POL_ANG = 0;         // radians (THETA sign reversed)
  double SRC_WX = 0, SRC_WY = 0;                  // m, with 1e-10 m added
  double SRC_EDGE_X = 0, SRC_EDGE_Y = 0;
  double X0 = 0, Y0 = 0, BEAM_ZSHIFT = 0;  // m
  int SRC_ELLIPSE = 0;
  double MRG_KMAX_X = 0, MRG_KMAX_Y = 0;
  int PADF = 8;
  int MAT_TOP = 0;
  double ABBE_W = 0;  // weight of the last inline Abbe step
  RunKind kind = RunKind::XZ;
};

// The lateral grid (NX, NY, IC, JC, DX, DY, XOFF, YOFF, window) and what
// the reader derives around it.  DX, DY hold grid steps in metres, or the
// spectral steps between a forward and the next backward transform.
struct Grid : qx::LateralGrid {
  int MEXP = 0;
  double DX_UM = 0, DY_UM = 0, DDIAG_UM = 0;  // 0 on an absent axis
  int MRG_NX = 0, MRG_NY = 0;
  int MAP_I1 = 1, MAP_I2 = 1, MAP_J1 = 1, MAP_J2 = 1, MAP_NX = 1, MAP_NY = 1;
  int ICUT = 1, JCUT = 1;
};

// Per-layer tables, layers 0..NL+1 unless noted.
struct LayerTables {
  qx::FArray<double, 1> THICK;             // m; THICK(0) = 0
  qx::FArray<int, 1> LAY_KP;               // 1..NL, after the step-count rule
  qx::FArray<std::int32_t, 2> LAYER_ELEM;  // (0..100, 0..NL+1); 0 = empty
  qx::FArray<int, 1> LAY_NSLOT;
  qx::FArray<double, 1> ZCUM;  // 0..NL, m
};

// The z steps 0..NZSTEP.
struct StepTables {
  int NZSTEP = 0, NSLOT_MAX = 0;
  qx::FArray<int, 1> STEP_LAYER;
  qx::FArray<double, 1> STEP_DZ, STEP_Z;  // m
};

// Scalars of the incident beam and its spectrum.
struct Beam {
  double EDGE_EXP_X = 0;
  float EDGE_EXP_Y = 0;
  double PWR_T = 0, PK = 0, PK0 = 0;
};

// Field pairs and transform arrays over the grid, and the plans on them.
struct Fields {
  qx::FArray<double, 2> WORK_RE, WORK_IM, ZCOS, SCATN_RE, SCATN_IM, FPROP_OUT_RE, FPROP_OUT_IM;
  qx::FArray<double, 2> FPROP_RE, FPROP_IM, FEVAN_RE, FEVAN_IM, ABS_DENS;
  qx::FArray<double, 2> FEVAN_OUT_RE, FEVAN_OUT_IM, REFL_RE, REFL_IM, SCAT_RE, SCAT_IM;
  qx::FArray<cplx, 2> FFTWORK, SPEC2, SPEC3, FFTSAVE;  // NX, NY
  qx::FArray<cplx, 2> FARBUF, FARSAVE;                 // PADF NX, PADF NY
  qx::Transform2D PLAN_FWD, PLAN_BWD, PLAN_FAR;
  // The padded far-field grid did not fit: FARBUF and FARSAVE hold one
  // point, PLAN_FAR is not made, and the far field is transformed line by
  // line over the nonzero rows (far_field.h).
  bool FAR_REDUCED = false;
};

// Slot map, work masks of the rasteriser, material map and margin extinction.
struct Maps {
  qx::FArray<std::int8_t, 2> SLOT_CUR, SLOT_PREV;  // the two slots of SLOTMAP
  qx::FArray<std::int8_t, 2> SHAPE_MASK, CUT_MASK;
  qx::FArray<std::int32_t, 3> MATMAP;  // NX, NY, 0..NL+1
  qx::FArray<double, 3> MRG_EXT;       // NX, NY, 0..NL (1, 1, 1 without margin)
};

// Per-step and per-pass results.
struct Results {
  qx::FArray<double, 3> ABS_STEP, ABS_SUM, INT_STEP;      // NX, NY, 0..NZSTEP
  qx::FArray<double, 4> INT_PASS;                         // 2, NX, NY, 0..NZSTEP
  qx::FArray<cplx, 4> FLD_STORE, FLD_SUM;                 // (0:2|2), NX, NY, 0..NZSTEP
  qx::FArray<double, 3> REFL_STORE_RE, REFL_STORE_IM;     // NX, NY, 0..NZSTEP+1
  qx::FArray<double, 2> FAR_SUM_F, FAR_SUM_B;             // NX, NY
  qx::FArray<std::int8_t, 3> BNDMASK;                     // 0..NZSTEP, 0..NSLOT_MAX, 0..NSLOT_MAX
  qx::FArray<std::int8_t, 2> PARTMARK, THINMARK;          // 0..NZSTEP, 0..NSLOT_MAX
  qx::FArray<double, 2> STEP_ABS;                         // NPASS, 0..NZSTEP
  qx::FArray<double, 1> PASS_T;                           // NPASS
  qx::FArray<double, 3> MAT_ABS, MAT_ZFLOW1, MAT_ZFLOW2;  // NPASS, 0..NMAT, 0..NZSTEP
  qx::FArray<double, 3> MATREP;                           // 0..NPASS, 0..NMAT, 0..2
  qx::FArray<double, 2> MATREP_FLOW;                      // NMAT, 0..2
  qx::FArray<std::int32_t, 1> MAT_REPLIST;                // NMAT
  int NREP = 0;                                           // entries of MAT_REPLIST in use
  // Far-field block of the last far-field call: values per row, rows, and
  // the window of direction samples.
  int FAR_N1 = 1, FAR_N2 = 1, FAR_I1 = 1, FAR_I2 = 1, FAR_J1 = 1, FAR_J2 = 1;
  // The three command-line words of the viewer start, 10 characters each.
  std::string VIEW_ARGS[3];
};

// Scalars of the z step and of the pass (program-wide): DIRECTION +1 in a
// forward (odd) pass, -1 in a backward one; LAYER_CHANGED 1 at a step at
// which the slot map was repainted; BND_STEP 1 when the step has a marked
// slot pair.  Step powers are sums over all cells, margins included; CUM_R,
// CUM_A, SUM_T, SUM_TQ2 are the pass sums, zeroed at every pass start.
struct StepValues {
  int DIRECTION = 1, LAYER_CHANGED = 0, BND_STEP = 0;
  double PWR_T = 0, PWR_R = 0, PWR_A = 0, PWR_S = 0, PWR_SCATN = 0, PWR_IN_R = 0, PWR_OUT = 0;
  double CUM_R = 0, CUM_A = 0, SUM_T = 0, SUM_TQ2 = 0, RMSQ = 0;
  double QCOMP = 1, NEFF = 0, NEFF_PREV = 0, PK = 0;
};

class SpectralCache;  // step_cache.h

// Work of the step kernels, made once before the first pass: the per-cell
// transmission ATT_T = exp(-K0 dz k') and absorbed fraction
// ATT_A = 1 - exp(-2 K0 dz k') of the step, the cell counts of the slot
// pairs (previous slot, current slot) of the step, and the spectral
// multipliers shared by all steps of equal indices and length.
struct StepWork {
  qx::FArray<double, 2> ATT_T, ATT_A;
  std::vector<long> PAIR_COUNT;  // (NSLOT_MAX + 1)^2, s_nb fastest
  std::shared_ptr<SpectralCache> cache;
};

// Report, clock and working folder.
struct RunControl {
  double T_START = 0;
  std::shared_ptr<qx::Report> report;  // "qxb.out" and the console
  std::string dir;                     // working folder ("" = current)
  // Memory the run arrays may take, bytes; 0 = the machine's memory.
  double MEMORY_LIMIT = 0;
  double ARRAY_BYTES = 0;         // estimate of the last allocation
  std::vector<std::string> ARGS;  // command-line words (argv[1..])
  // Seconds spent in each routine the pass loop calls (FLD, IND, DKCL,
  // MARK_BOUNDARY, PASS_TOTALS, FAR, MAT_INFLOW, GRPDRW), summed over the
  // run; read by the benchmark and nothing else.
  qx::PhaseTimers timers;
};

struct QxbState {
  QxbState() = default;
  QxbState(const QxbState&) = delete;
  QxbState& operator=(const QxbState&) = delete;

  Header hdr;
  RunValues run;
  Grid grid;
  qx::Structure st;
  LayerTables layers;
  StepTables steps;
  Beam beam;
  Fields fields;
  Maps maps;
  Results results;
  StepValues step;
  StepWork work;
  RunControl ctl;

  std::string path(const std::string& name) const {
    return ctl.dir.empty() ? name : ctl.dir + "/" + name;
  }
};

// DX, DY := the grid steps in metres; an absent axis takes the step of the
// other axis (DY_UM = 0 tested first).
void SET_DXDY(QxbState& s);

}  // namespace qxb
