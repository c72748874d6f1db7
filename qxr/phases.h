// The phases of a qxr run, in run order, and the grid loops they call.
//
// Every phase takes the run state by reference and works on it; phases
// that write report lines write them through s.run.report (console first, then
// "qxr.out").  A value from "qxr.dat" that the run cannot use throws
// qx::InputError; a failed file operation throws qx::RunTimeError.
#pragma once

#include <string>
#include <vector>

#include "phase_table.h"
#include "state.h"

namespace qxr {

// ---- The run (phase_table.cpp) ---------------------------------------------
// The phases of a run in run order under their names (START_UP ...
// END_STAGE), as main, the benchmark and the tests run them with
// qx::runPhases(qxrPhases(), s, s.run.timers[, last]).  LAYER_SOLUTION returns
// ToEnd on failure; END_STAGE is the final phase.
const std::vector<qx::Phase<QxrState>>& qxrPhases();

// ---- Start-up ------------------------------------------------------------
// Subnormals flushed to zero in every thread, the elapsed-seconds clock
// started (T_START).
void START_UP(QxrState& s);

// ---- Input (read_input.cpp, run_arrays.cpp) -------------------------------
// Opens "qxr.dat" and the report "qxr.out", reads the header and the
// structure, "sub.dat", evaluates the materials and derives every run
// size; ends by allocating the run arrays.
void READ_INPUT(QxrState& s);
// The header lines 1..12 of "qxr.dat" from an open reader (used by
// READ_INPUT; DIGITS is returned as read + 4).
void READ_HEADER(qx::LineReader& in, QxrState& s);
// Highest harmonic orders MX, MY from HM, the periods, the margin and the
// wavelength (all still in micrometres); PX, PY take over the other
// period along an absent axis.
void HARMONIC_ORDERS(QxrState& s);
// Transform grid (MEXP, NFFT, NX, NY, IC, JC, DX, DY, DDIAG, the margin
// extinctions) from the first exponent and the orders; writes the
// "Reset !  m=" line when it enlarges the grid.
void TRANSFORM_GRID(QxrState& s);
// z slices: NZ, ZCUM, PLANE_STEP; THICK and DZ turn into metres.
void Z_SLICES(QxrState& s);
// Slice count of the stack (THICK and DZ in micrometres) with the refusal
// of a count beyond 32 bits; per_layer, when given, receives the count of
// each layer 1..NL at index L.
int Z_SLICE_COUNT(const qx::Structure& st, double DZ, std::vector<int>* per_layer = nullptr);
// Allocation of the run arrays over the grid, the orders and the layers.
void ALLOCATE_RUN_ARRAYS(QxrState& s);

// ---- Run-size checks (run_checks.cpp) -------------------------------------
// The sizes the memory estimate takes.
struct RunSizes {
  int NX = 1, NY = 1, NZ = 0, NL = 0, NMAT = 0, MX = 0, MY = 0, NH = 0, FX = 1, FY = 1;
  bool margin = false;
};
// Bytes of the arrays whose sizes the header fixes: the run arrays, the
// harmonic mask, the layer matrices, the dense solver matrices and the
// tables over the slices (the compressed stores, which grow with what the
// layers hold, are not counted).
double RUN_MEMORY(const RunSizes& sizes);
// True when harmonic (m, n) is kept by the rule of TRC (see harmonics.cpp).
bool KEEPS_HARMONIC(int m, int n, int MX, int MY, double TRC);
// Number of kept harmonics, counted without a mask; the count stops once
// it passes `limit` (the value returned is then some count above it).
long long KEPT_HARMONICS(int MX, int MY, double TRC, long long limit);
// Refusals of READ_INPUT before its allocations (TRC, NH, DIGITS, phase
// thickness, memory; NZ the slice count to come); sets s.run.MEM_ESTIMATE.
void CHECK_RUN_SIZES(QxrState& s, int NZ);
// The estimate's report line.
void MEMORY_ESTIMATE(QxrState& s);

// ---- Output reset (output_reset.cpp) ---------------------------------------
void OUTPUT_RESET(QxrState& s);

// ---- Incidence and retained harmonics (harmonics.cpp) ---------------------
// Windows, cut indices, incidence direction, polarisation, HMASK and NH,
// the run header, the harmonic tables of the layer problem.
void RETAINED_HARMONICS(QxrState& s);
// The four-line run header (REPORT_ECHO).
std::string RUN_HEADER(const QxrState& s);
// Kernels of the same phase (harmonics.cpp).
void POLARISATION(double PSI, cplx KX0, cplx KY0, cplx KZ0, cplx& POL1, cplx& POL2, cplx& POL3);
int HARMONIC_MASK(int MX, int MY, double TRC, qx::FArray<std::int8_t, 1>& HMASK);
void HARMONIC_TABLE(const qx::FArray<std::int8_t, 1>& HMASK, int MX, int MY, int NH,
                    qx::FArray<int, 1>& HARM_M, qx::FArray<int, 1>& HARM_N);

// ---- Transform plans (transform_plans.cpp) --------------------------------
void TRANSFORM_PLANS(QxrState& s);
// The half-size shift of FFTWORK through FFTSAVE (NX, NY).
void SFTW(QxrState& s);

// ---- Permittivity spectra (permittivity.cpp, layer_grids.cpp) -------------
void HALF_SPACE_MATRICES(QxrState& s);
void HALF_SPACE_MAP(QxrState& s);
void LAYER_MAP(QxrState& s, int L);
void WIN_EDGE_Y(QxrState& s, int L);
void WIN_EDGE_X(QxrState& s, int L);
void MARGIN_MAP_Y(QxrState& s, int L);
void MARGIN_MAP_X(QxrState& s, int L);
void MARGIN_EXT(QxrState& s, int L);
void EPS_GRID(QxrState& s, int L);
void INV_EPS_GRID(QxrState& s, int L);
// Per layer: IND, material map, margins, permittivity spectrum, one block
// of "eps.out", CONV_EPS, inverse spectrum, CONV_INV, LAYER_KIND.
void PERMITTIVITY_SPECTRA(QxrState& s);
// The steps of one layer of PERMITTIVITY_SPECTRA.
void LAYER_SPECTRUM(QxrState& s, int L);

// ---- Store estimates and wave-number check ---------------------------------
void STORE_ESTIMATES(QxrState& s);   // store_estimates.cpp
void WAVENUMBER_CHECK(QxrState& s);  // wavenumber_check.cpp
// Moves of the wavelength after which a still grazing order refuses the run.
constexpr int MAX_WAVELENGTH_MOVES = 100;
// z wave number of one harmonic from q = eps - kx^2 - ky^2 (q != 0): the
// root with positive real part, or on the branch cut the decaying one.
cplx KZ_BRANCH(cplx q);
// The wave numbers of the kept harmonics in every layer at one wavelength
// (wavenumber_check.cpp); returns -1, or the first layer where a harmonic
// grazes (q exactly 0).
int WAVE_NUMBERS(const qx::FArray<cplx, 3>& CONV_EPS, const qx::FArray<int, 1>& HARM_M,
                 const qx::FArray<int, 1>& HARM_N, int NH, int NL, cplx KX0, cplx KY0,
                 double LAMBDA, double WIDTH_X, double WIDTH_Y, qx::FArray<cplx, 1>& KX,
                 qx::FArray<cplx, 1>& KY, qx::FArray<cplx, 2>& KZ);

// ---- End stage (end_stage.cpp) ----------------------------------------------
// END_MARK records, TIMING_LINE, report closed.
void END_STAGE(QxrState& s);
std::string TIMING_LINE(const QxrState& s);

}  // namespace qxr
