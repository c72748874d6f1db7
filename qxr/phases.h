// The phases of a qxr run, in run order, and the grid loops they call.
//
// Every phase takes the run state by reference and works on it; phases
// that write report lines write them through s.report (console first, then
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
// qx::runPhases(qxrPhases(), s, s.timers[, last]).  LAYER_SOLUTION returns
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
// Allocation of the run arrays over the grid, the orders and the layers.
void ALLOCATE_RUN_ARRAYS(QxrState& s);

// ---- Output reset (output_reset.cpp) ---------------------------------------
void OUTPUT_RESET(QxrState& s);

// ---- Incidence and retained harmonics (harmonics.cpp) ---------------------
// Windows, cut indices, incidence direction, polarisation, HMASK and NH,
// the run header, the harmonic tables of the layer problem.
void RETAINED_HARMONICS(QxrState& s);
// The four-line run header (REPORT_ECHO).
std::string RUN_HEADER(const QxrState& s);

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
void STORE_ESTIMATES(QxrState& s);    // store_estimates.cpp
void WAVENUMBER_CHECK(QxrState& s);   // wavenumber_check.cpp
// z wave number of one harmonic from q = eps - kx^2 - ky^2 (q != 0): the
// root with positive real part, or on the branch cut the decaying one.
cplx KZ_BRANCH(cplx q);

// ---- End stage (end_stage.cpp) ----------------------------------------------
// END_MARK records, TIMING_LINE, report closed.
void END_STAGE(QxrState& s);
std::string TIMING_LINE(const QxrState& s);

}  // namespace qxr
