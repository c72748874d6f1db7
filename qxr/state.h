// Run state of the coupled-wave program qxr.
//
// Everything one run of qxr knows lives in one QxrState: the header of
// "qxr.dat", the structure tables, the run sizes derived from them, the
// run arrays over the lateral grid, the orders and the layers, the kept
// harmonics with their wave vectors, the convolution matrices of every
// layer, the store estimates and the solver arrays.  The phases of the run
// take the state by reference, so that a phase can be run alone on a small
// hand-made state.
//
// Conventions of the members:
//   - lengths are metres and angles radians once READ_INPUT has converted
//     them (it says where a value is still in micrometres);
//   - complex indices are n - ik with k >= 0 for absorption;
//   - arrays are qx::FArray with inclusive index ranges, first index
//     fastest; an index range written n alone is 1..n;
//   - harmonic (m, n), m = -MX..MX, n = -MY..MY, is entry
//     (n + MY)(2MX + 1) + (m + MX) + 1 of HMASK; the kept harmonics are
//     numbered r = 1..NH in that order (HARM_M(r), HARM_N(r) hold them).
#pragma once

#include <fftw3.h>

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "farray.h"
#include "phase_table.h"
#include "results_state.h"
#include "solver_state.h"
#include "structure.h"

namespace qx {
class Report;
}

namespace qxr {

using cplx = std::complex<double>;

struct QxrState {
  QxrState() = default;
  QxrState(const QxrState&) = delete;
  QxrState& operator=(const QxrState&) = delete;
  ~QxrState();

  // ---- Constants, set by READ_INPUT ------------------------------------
  double UM = 1e-6;
  double PI = 3.141592653589793;
  double DEG = 0.017453292519943295;
  double Z0 = 376.7303161621094;
  double C0 = 299792458.0;
  cplx CI{0.0, 1.0}, CONE{1.0, 0.0}, CZERO{0.0, 0.0};

  // ---- Header of "qxr.dat" ---------------------------------------------
  double HM = 0, TRC = 0, MARGIN = 0;   // MARGIN stays in micrometres
  int OPT_FULLMAP = 0;
  int DIGITS = 0;                       // value read + 4
  int OPT_MAP3 = 0, OPT_TUNE = 0;
  double PX = 0, PY = 0, DX_REQ = 0, DZ = 0;
  double LAMBDA = 0, THETA = 0, PHI = 0, PSI = 0;
  double WX = 0, WY = 0, X0 = 0, Y0 = 0;
  double XOFF = 0, YOFF = 0, XCUT = 0, YCUT = 0;

  // ---- Structure tables (materials, elements, layers, outlines) ---------
  qx::Structure st;
  double NMAX = 0;  // largest n of the used materials at the run wavelength

  // ---- Run sizes --------------------------------------------------------
  int MX = 0, MY = 0;                   // highest harmonic orders
  double MARGIN_X = 0, MARGIN_Y = 0;    // metres, 0 along an absent axis
  double WIDTH_X = 0, WIDTH_Y = 0;      // period plus both margins
  int MEXP = 0;                         // transform exponent
  bool MEXP_VALID = false;              // first exponent was a finite number
  long NFFT = 0;                        // 2^MEXP
  int NX = 0, NY = 0, IC = 0, JC = 0;
  double DX = 1, DY = 1, DDIAG = 0;
  double MRG_KMAX_X = 0, MRG_KMAX_Y = 0;
  double K0 = 0;
  int MAT_TOP = 0, MAT_BOT = 0;
  cplx N_TOP, N_BOT, NINC;
  int SRC_LAYER = 0, SRC_IFACE = 0;
  int NZ = 0;
  qx::FArray<double, 1> ZCUM;           // -1..NL+1
  qx::FArray<double, 1> PLANE_STEP;     // 0..NZ+2: DZ, 2DZ, slices, DZ
  double& SLICE_DZ(int k) { return PLANE_STEP(k + 1); }  // k = 1..NZ
  int PADEXP = 3;
  int FX = 0, FY = 0, FMAX = 0;

  // ---- Run arrays over the lateral grid ---------------------------------
  qx::FArray<std::int8_t, 2> POSMAP, SHAPE_MASK, CUT_MASK;  // NX, NY
  qx::FArray<std::int32_t, 3> MATMAP;   // 0..NX+1, 0..NY+1, 0..NL+1
  qx::FArray<cplx, 2> FFTWORK, FFTSAVE; // NX, NY
  qx::FArray<double, 2> INTENSITY_MAP;  // 4NX (1), 4NY (1)
  qx::FArray<double, 3> I_MAP, A_MAP;   // 0..NX, 0..NY, -1..NZ+1
  qx::FArray<double, 3> MRG_EXT;        // NX, NY, NL (1, 1, 1 without margin)
  qx::FArray<cplx, 4> FLD_A, FLD_B, FLD_C;  // 1..2, NX, NY, 0..1

  // ---- Arrays over the diffraction orders -------------------------------
  // An absent axis gets the two indices 0..1.
  qx::FArray<cplx, 2> INC_SPEC;
  qx::FArray<cplx, 2> ORD_A1, ORD_A2, ORD_A3, ORD_B1, ORD_B2, ORD_B3;
  qx::FArray<cplx, 2> EPS_COEF;         // -2MX..2MX, -2MY..2MY
  qx::FArray<double, 3> ORD_POWER;      // orders, 1..5
  qx::FArray<std::int8_t, 1> HMASK;     // (2MX+1)(2MY+1)

  // ---- Arrays over the layers and materials -----------------------------
  qx::FArray<double, 1> TUNE1, TUNE2, TUNE3, TUNE4;  // NL
  qx::FArray<double, 1> RATE1, RATE2, RATE3, RATE4;  // 0..NL
  qx::FArray<std::int64_t, 1> CW_START, CV_START, CS_START1, CS_START2;  // NL
  qx::FArray<std::int32_t, 1> LAYER_KIND;            // NL
  qx::FArray<double, 1> BAL_WORK;                    // 2NL+5
  qx::FArray<double, 3> MATFLOW;                     // 0..NL+1, 0..NMAT, 0..6
  qx::FArray<double, 2> MATREP_FLOW;                 // NMAT, 0..6
  qx::FArray<std::int32_t, 1> MAT_REPLIST;           // NMAT

  // ---- Far-field grid ---------------------------------------------------
  qx::FArray<cplx, 2> FARBUF, FARSAVE;  // FX, FY

  // ---- Windows, incidence and kept harmonics ----------------------------
  int WIN_I1 = 1, WIN_I2 = 1, WIN_J1 = 1, WIN_J2 = 1;  // analysed window
  int ICUT = 1, JCUT = 1;                              // yz column, xz row
  int MAP_I1 = 1, MAP_J1 = 1, MAP_I2 = 1, MAP_J2 = 1;  // map window
  int NWX = 1, NWY = 1;
  cplx KX0, KY0, KZ0;                   // incidence direction / k0
  cplx POL1, POL2, POL3;                // unit polarisation (x, y, z)
  int NH = 0;                           // kept harmonics
  qx::FArray<int, 1> HARM_M, HARM_N;    // orders of kept harmonic r = 1..NH
  qx::FArray<cplx, 1> KX, KY;           // 1..NH, units of k0
  qx::FArray<cplx, 2> KZ;               // 1..NH, 0..NL+1
  fftw_plan PLAN_FWD = nullptr, PLAN_BWD = nullptr, PLAN_FAR = nullptr;

  // ---- Convolution matrices of the layers -------------------------------
  qx::FArray<cplx, 3> CONV_EPS, CONV_INV;  // 1..NH, 1..NH, 0..NL+1
  qx::FArray<cplx, 2> NN_WORK;             // 1..NH, 1..NH (identity)
  int EXP_I = 0;                           // level exponent of the last block

  // ---- Store estimates ---------------------------------------------------
  float MIX_FILL = 0.0f;
  std::int64_t CW_CAP = 0, CV_CAP = 0, CS_CAP = 0;

  // ---- Solver arrays (eigenmodes, stores, amplitudes) -------------------
  SolverArrays sv;
  ResultArrays rs;

  // ---- Run control -------------------------------------------------------
  double T_START = 0;      // first reading of the elapsed-seconds clock
  int IERR = 0;            // error flag of the layer solver
  std::shared_ptr<qx::Report> report;  // "qxr.out" and the console
  std::string dir;         // working folder ("" = current folder)
  std::vector<std::string> args;  // command-line words argv[1..argc-1]
  qx::PhaseTimers timers;  // seconds per phase of the table (and its parts)

  // Path of a file of the working folder.
  std::string path(const std::string& name) const {
    return dir.empty() ? name : dir + "/" + name;
  }
};

}  // namespace qxr
