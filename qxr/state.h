// Run state of the coupled-wave program qxr.
//
// Everything one run of qxr knows lives in one QxrState, grouped by what
// it is and who fills it: the header of "qxr.dat" as read, the structure
// tables, the lateral grid, the incidence, the harmonics, the z slices, the
// structure maps, the transforms, the layer matrices, the store estimates,
// the order spectra, the solver arrays, the field maps, the balances, the
// result values and the run control.  Member names are the run's own names
// (s.grid.NX, s.harm.NH, s.layers.CONV_EPS).  The phases of the run take
// the state by reference and hand explicit arrays to their kernels, so that
// a phase can be run alone on a small hand-made state.
//
// Conventions of the members:
//   - the header group keeps micrometres and degrees; every other group
//     holds metres and radians once READ_INPUT has converted them (it says
//     where a value is still in micrometres);
//   - complex indices are n - ik with k >= 0 for absorption;
//   - the program's constants (UM, PI, DEG, Z0, C0, CI, CONE, CZERO) are
//     qx::qxr_const (constants.h), not members;
//   - arrays are qx::FArray with inclusive index ranges, first index
//     fastest; an index range written n alone is 1..n;
//   - harmonic (m, n), m = -MX..MX, n = -MY..MY, is entry
//     (n + MY)(2MX + 1) + (m + MX) + 1 of HMASK; the kept harmonics are
//     numbered r = 1..NH in that order (HARM_M(r), HARM_N(r) hold them).
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "constants.h"
#include "farray.h"
#include "lateral_grid.h"
#include "phase_table.h"
#include "results_state.h"
#include "solver_state.h"
#include "structure.h"
#include "transform2d.h"

namespace qx {
class Report;
}

namespace qxr {

using cplx = std::complex<double>;

// "qxr.dat" lines 3 to 11 as read: micrometres and degrees, never converted
// in place (DIGITS is the value read + 4).  The run's own values in metres
// and radians are in the groups below, under the same names.
struct QxrHeader {
  double HM = 0, TRC = 0, MARGIN = 0;
  int OPT_FULLMAP = 0;
  int DIGITS = 0;
  int OPT_MAP3 = 0, OPT_TUNE = 0;
  double PX = 0, PY = 0, DX_REQ = 0, DZ = 0;
  double LAMBDA = 0, THETA = 0, PHI = 0, PSI = 0;
  double WX = 0, WY = 0, X0 = 0, Y0 = 0;
  double XOFF = 0, YOFF = 0, XCUT = 0, YCUT = 0;
};

// The lateral grid (metres): periods and margins, the transform grid, the
// analysed window, the map window and cut planes, the far-field grid.
struct QxrGrid : qx::LateralGrid {
  double PX = 0, PY = 0;  // periods; an absent axis takes the other's
  double WX = 0, WY = 0;  // window widths relative to the periods
  double X0 = 0, Y0 = 0, XCUT = 0, YCUT = 0;
  double DX_REQ = 0;                  // requested grid step
  double MARGIN_X = 0, MARGIN_Y = 0;  // 0 along an absent axis
  double WIDTH_X = 0, WIDTH_Y = 0;    // period plus both margins
  int MEXP = 0;                       // transform exponent
  bool MEXP_VALID = false;            // first exponent was a finite number
  long NFFT = 0;                      // 2^MEXP
  double DDIAG = 0;
  double MRG_KMAX_X = 0, MRG_KMAX_Y = 0;
  int ICUT = 1, JCUT = 1;                              // yz column, xz row
  int MAP_I1 = 1, MAP_J1 = 1, MAP_I2 = 1, MAP_J2 = 1;  // map window
  int NWX = 1, NWY = 1;
  int PADEXP = 3;
  int FX = 0, FY = 0, FMAX = 0;  // far-field grid
};

// Wavelength, incidence and the media of the half-spaces and the source.
struct QxrIncidence {
  double LAMBDA = 0, K0 = 0;           // metres, 2 pi / LAMBDA
  double THETA = 0, PHI = 0, PSI = 0;  // radians
  double NMAX = 0;                     // largest n of the used materials at the run wavelength
  int MAT_TOP = 0, MAT_BOT = 0;
  cplx N_TOP, N_BOT, NINC;
  int SRC_LAYER = 0, SRC_IFACE = 0;
  cplx KX0, KY0, KZ0;     // incidence direction / k0
  cplx POL1, POL2, POL3;  // unit polarisation (x, y, z)
};

// Highest orders and the kept harmonics with their wave vectors.
struct QxrHarmonics {
  int MX = 0, MY = 0;                 // highest harmonic orders
  qx::FArray<std::int8_t, 1> HMASK;   // (2MX+1)(2MY+1)
  int NH = 0;                         // kept harmonics
  qx::FArray<int, 1> HARM_M, HARM_N;  // orders of kept harmonic r = 1..NH
  qx::FArray<cplx, 1> KX, KY;         // 1..NH, units of k0
  qx::FArray<cplx, 2> KZ;             // 1..NH, 0..NL+1
};

// z slices of the stack (metres).
struct QxrSlices {
  double DZ = 0;  // slice step
  int NZ = 0;
  qx::FArray<double, 1> ZCUM;                            // -1..NL+1
  qx::FArray<double, 1> PLANE_STEP;                      // 0..NZ+2: DZ, 2DZ, slices, DZ
  double& SLICE_DZ(int k) { return PLANE_STEP(k + 1); }  // k = 1..NZ
};

// The structure on the lateral grid.
struct QxrMaps {
  qx::FArray<std::int8_t, 2> POSMAP, SHAPE_MASK, CUT_MASK;  // NX, NY
  qx::FArray<std::int32_t, 3> MATMAP;                       // 0..NX+1, 0..NY+1, 0..NL+1
  qx::FArray<double, 3> MRG_EXT;                            // NX, NY, NL (1, 1, 1 without margin)
};

// Transform arrays and their plans.
struct QxrTransforms {
  qx::FArray<cplx, 2> FFTWORK, FFTSAVE;  // NX, NY
  // NX NY + 3 points during the permittivity spectra: the second grid
  // transformed beside FFTWORK, on its run of FFTWORK's alignment.
  qx::FArray<cplx, 1> EPS_WORK;
  qx::FArray<cplx, 2> FARBUF, FARSAVE;  // FX, FY
  // PLAN_FWD (sign -1) and PLAN_BWD (+1) in place on FFTWORK, PLAN_FAR
  // (-1) in place on FARBUF (transform_plans.cpp, far_field.cpp).
  qx::Transform2D PLAN_FWD, PLAN_BWD, PLAN_FAR;
};

// Convolution matrices and kinds of the layers.
struct QxrLayers {
  qx::FArray<cplx, 2> EPS_COEF;            // -2MX..2MX, -2MY..2MY
  qx::FArray<cplx, 3> CONV_EPS, CONV_INV;  // 1..NH, 1..NH, 0..NL+1
  qx::FArray<cplx, 2> NN_WORK;             // 1..NH, 1..NH (identity)
  qx::FArray<std::int32_t, 1> LAYER_KIND;  // NL
  int EXP_I = 0;                           // level exponent of the last block
};

// Store estimates of the tuning pass and the per-layer store starts.
struct QxrStores {
  qx::FArray<double, 1> TUNE1, TUNE2, TUNE3, TUNE4;                      // NL
  qx::FArray<double, 1> RATE1, RATE2, RATE3, RATE4;                      // 0..NL
  qx::FArray<std::int64_t, 1> CW_START, CV_START, CS_START1, CS_START2;  // NL
  float MIX_FILL = 0.0f;
  std::int64_t CW_CAP = 0, CV_CAP = 0, CS_CAP = 0;
};

// Spectra over the diffraction orders (an absent axis gets the indices
// 0..1) and the order powers with their totals.
struct QxrOrders {
  qx::FArray<cplx, 2> INC_SPEC;
  qx::FArray<cplx, 2> ORD_A1, ORD_A2, ORD_A3, ORD_B1, ORD_B2, ORD_B3;
  qx::FArray<double, 3> ORD_POWER;  // orders, 1..5
  qx::FArray<double, 1> BAL_WORK;   // 2NL+5
};

// Field of a plane and the intensity and absorption of every cell.
struct QxrField {
  qx::FArray<double, 2> INTENSITY_MAP;      // 4NX (1), 4NY (1); a fine far grid: its window
  qx::FArray<double, 3> I_MAP, A_MAP;       // 0..NX, 0..NY, -1..NZ+1
  qx::FArray<cplx, 4> FLD_A, FLD_B, FLD_C;  // 1..2, NX, NY, 0..1
};

// Power balance per layer and material.
struct QxrBalance {
  qx::FArray<double, 3> MATFLOW;            // 0..NL+1, 0..NMAT, 0..6
  qx::FArray<double, 2> MATREP_FLOW;        // NMAT, 0..6
  qx::FArray<std::int32_t, 1> MAT_REPLIST;  // NMAT
};

// Run control: clock, error flag, report, working folder.
struct QxrRun {
  double T_START = 0;                  // first reading of the elapsed-seconds clock
  int IERR = 0;                        // error flag of the layer solver
  double MEM_ESTIMATE = 0;             // bytes of the arrays the header sizes
  double MEM_LIMIT = 0;                // bytes the run may take; 0: what the system has
  std::shared_ptr<qx::Report> report;  // "qxr.out" and the console
  std::string dir;                     // working folder ("" = current folder)
  std::vector<std::string> args;       // command-line words argv[1..argc-1]
  qx::PhaseTimers timers;              // seconds per phase of the table (and its parts)
};

struct QxrState {
  QxrState() = default;
  QxrState(const QxrState&) = delete;
  QxrState& operator=(const QxrState&) = delete;

  QxrHeader hdr;       // "qxr.dat" as read
  qx::Structure st;    // materials, elements, layers, outlines
  QxrGrid grid;        // lateral grid, windows, far-field grid
  QxrIncidence inc;    // wavelength, incidence, media
  QxrHarmonics harm;   // orders, kept harmonics, wave vectors
  QxrSlices slices;    // z slices
  QxrMaps maps;        // structure on the grid
  QxrTransforms fft;   // transform arrays and plans
  QxrLayers layers;    // convolution matrices of the layers
  QxrStores stores;    // store estimates and starts
  QxrOrders orders;    // order spectra and powers
  SolverArrays sv;     // eigenmodes, stores, amplitudes
  QxrField field;      // field maps
  QxrBalance balance;  // balance per layer and material
  ResultArrays rs;     // result-phase values
  QxrRun run;          // clock, error flag, report, folder

  // Path of a file of the working folder.
  std::string path(const std::string& name) const {
    return run.dir.empty() ? name : run.dir + "/" + name;
  }
};

}  // namespace qxr
