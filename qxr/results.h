// The result phases of qxr, after the diffraction efficiencies, and the
// grid loops they run.
//
// Run order (phases of the main program):
//   15  FIELD_RECONSTRUCTION  field of every z plane, cell flows, intensity
//                             and absorbed power per cell, the power balance
//                             per material with its two report tables
//   16  MAP_FILES             i_, a_, m_, n_, k_ maps of the run's planes
//   17  VIEWER_START          the contour viewer, when "qxcnt.exe" is there
//   18  FAR_FIELD             far field of both half-spaces in "i_far.out"
//   19  BALANCE_SUMMARY       material table, balance line, "qxr1.out"
// then the end stage.  Every phase takes the run state by reference; the
// loops are parallel over the grid rows (or the z indices) with a static
// split, and their sums are formed so that the results do not depend on
// the number of threads.
//
// Field components are numbered as the order spectra: 1 z, 2 y, 3 x
// (ORD_B1/ORD_A1 hold z, FLD_A the z component on the grid, ...); field
// kind 1 is the electric field, kind 2 the magnetic field times i/Z0.
#pragma once

#include <complex>
#include <cstdint>
#include <string>

#include "parallel.h"
#include "state.h"

namespace qxr {

constexpr int COMP_Z = 1, COMP_Y = 2, COMP_X = 3;
// Spectra whose power does not exceed this are neither transformed nor
// added.
constexpr double SPECTRUM_POWER_MIN = 1e-20;
using qx::PARALLEL_MIN_WORK;

// ---- Phases ------------------------------------------------------------------

// Phase 15.  Writes "* Intensity distributions...", one timing line per
// layer, the divergence/absorption table per layer and material and the
// outflow table; leaves MATFLOW, BND_FLOW, I_MAP, A_MAP and SLICE_LAYER for
// the later phases and releases the mode stores and the solver arrays that
// only the field needs.
void FIELD_RECONSTRUCTION(QxrState& s);

// Phase 16.  Levels of the i_ and a_ maps (scaled in place), then the
// headers and rows of the run's map files.
void MAP_FILES(QxrState& s);

// Phase 17.  Words 1..3 of the command line s.run.args are read only when the
// viewer file is present.  The second form stores argc/argv in s.run.args first.
void VIEWER_START(QxrState& s);
void VIEWER_START(QxrState& s, int argc, char** argv);
// The viewer command line of the three words (each exactly 10 characters)
// for a run with the highest orders mx, my; empty for the word "bch".
std::string VIEWER_COMMAND(const std::string words[3], int mx, int my);

// Phase 18.
void FAR_FIELD(QxrState& s);

// Phase 19.  Also releases the run arrays no later phase needs.
void BALANCE_SUMMARY(QxrState& s);

// ---- Field of a plane (field_loops.cpp) ----------------------------------------

// Plane slot 1 of FLD_A, FLD_B, FLD_C := 0 (both kinds, every cell).
void FLD_CLEAR(QxrState& s);
// Slot 0 := slot 1, then slot 1 := 0; the point values of S of slot 1
// become those of slot 0.  On a grid transformed by lines
// (FIELD_LINES_ONLY) slot 1 is left as it is: the plane's line transforms
// overwrite it.
void FLD_SHIFT(QxrState& s);
// Fills FFTWORK with the spectrum of component c (1 z, 2 y, 3 x) of field
// kind `kind` from the forward half (ORD_B<c> / ORD_A<c>) and, when
// `backward` is set, the backward half (ORDW_B<c> / ORDW_A<c>): cell
// (i, j) takes the order (i - IC, j - JC) when it lies in -MX..MX,
// -MY..MY, else 0; kind 2 takes i A / Z0.  pf and pb receive the power
// sum |value|^2 of each half in single precision; a half whose power does
// not exceed SPECTRUM_POWER_MIN is left out.  Returns true when a half
// remains (the caller then transforms).
bool FILL_SPECTRUM(QxrState& s, int c, int kind, bool backward, float& pf, float& pb);
// FLD_<c>(kind, i, j, 1) += FFTWORK(i, j) for every cell.
void ADD_FIELD(QxrState& s, int c, int kind);

// Kernels of the same names on explicit arrays (field_loops.cpp): a field
// store is (1..2, 1..NX, 1..NY, 0..1) as FLD_A; the order spectra F, B
// are indexed (m, n); W is the NX x NY transform grid.
using FieldStore = qx::FArray<std::complex<double>, 4>;
void FLD_CLEAR(FieldStore& A, FieldStore& B, FieldStore& C, int NX, int NY);
void FLD_SHIFT(FieldStore& A, FieldStore& B, FieldStore& C, int NX, int NY, bool clear = true);
// The spectrum value of an order amplitude a of field kind `kind`: E
// itself, or i H / Z0 formed as (-Im/Z0, Re/Z0).
inline std::complex<double> SPECTRUM_VALUE(std::complex<double> a, int kind, double Z0) {
  if (kind == 1) return a;
  return std::complex<double>(-a.imag() / Z0, a.real() / Z0);
}
// The powers pf, pb of the halves F and B (B may be null) over the orders
// -MX..MX x -MY..MY (n outer, m inner, summed in single precision), and
// which halves the spectrum takes: loadF the forward one, useB the
// backward one.  Returns whether a half has power (the caller then
// transforms).
bool SPECTRUM_HALVES(const qx::FArray<std::complex<double>, 2>& F,
                     const qx::FArray<std::complex<double>, 2>* B, int kind, int MX, int MY,
                     double Z0, float& pf, float& pb, bool& loadF, bool& useB);
bool FILL_SPECTRUM(qx::FArray<std::complex<double>, 2>& W,
                   const qx::FArray<std::complex<double>, 2>& F,
                   const qx::FArray<std::complex<double>, 2>* B, int kind, int MX, int MY, int IC,
                   int JC, int NX, int NY, double Z0, float& pf, float& pb);
void ADD_FIELD(FieldStore& f, const qx::FArray<std::complex<double>, 2>& W, int kind, int NX,
               int NY);

// ---- Transforms of a plane (plane_transforms.cpp) -----------------------------

// The order spectra of a plane: fwd[kind - 1][c - 1] the forward half of
// component c (COMP_Z, COMP_Y, COMP_X) of field kind `kind`, bwd the
// backward half.
struct PlaneOrderSpectra {
  const qx::FArray<std::complex<double>, 2>* fwd[2][3] = {};
  const qx::FArray<std::complex<double>, 2>* bwd[2][3] = {};
};
// The (component, kind) pairs of a plane whose spectrum has power
// (SPECTRUM_HALVES), in the order of the field loop (kind 1 then 2; COMP_X,
// COMP_Y, COMP_Z), with the halves each takes.
struct PlaneSpectrum {
  int c = 0, kind = 0;
  bool loadF = false, useB = false;
};
// Fills used[0..count-1] (at most 6) and returns count.
int PLANE_SPECTRA_USED(const PlaneOrderSpectra& sp, int MX, int MY, double Z0,
                       PlaneSpectrum used[6]);
// The first of base, base + 1, .., base + 3 with the address of `like`
// modulo 64 bytes (null when none has), so that a transform plan made on
// `like` may run on it.
std::complex<double>* ALIGNED_LIKE(std::complex<double>* base, const std::complex<double>* like);
// The first of base, base + 1, .., base + 3 on a 64-byte boundary (a
// logic error when none is: the caller allocates three spare points).
std::complex<double>* ALIGNED_64(std::complex<double>* base);
// W (NX x NY) := the spectrum of F (forward half, when loadF) plus B
// (backward half, when useB) as FILL_SPECTRUM loads it, each order put
// straight at the position the half-size shift SFTW moves it to; every
// other cell 0.
void FILL_SHIFTED(std::complex<double>* W, const qx::FArray<std::complex<double>, 2>& F,
                  const qx::FArray<std::complex<double>, 2>& B, bool loadF, bool useB, int kind,
                  int MX, int MY, int IC, int JC, int NX, int NY, double Z0);
// For every (c, kind) whose spectrum has power (SPECTRUM_HALVES):
// store[c - 1](kind, i, j, 1) += the backward transform of the spectrum,
// as FILL_SPECTRUM, plan.shifted() and ADD_FIELD give it.  The transforms
// run on up to nwork threads, thread t on work[t] (NX x NY points each, of
// the planned array's alignment); the result does not depend on nwork.
void PLANE_FIELD_TRANSFORMS(qx::Transform2D& plan, std::complex<double>* const work[], int nwork,
                            const PlaneOrderSpectra& sp, FieldStore* const store[3], int MX, int MY,
                            int IC, int JC, int NX, int NY, double Z0);

// ---- Line transforms of a plane (plane_line_transforms.cpp) -------------------

using PlaneLines = ResultArrays::PlaneLines;
// Whether the field of a plane is transformed by lines (PLANE_FIELD_LINES):
// grids of two axes with at least 128 x 128 points.
bool FIELD_LINES_ONLY(int NX, int NY);
// The plans and buffers of PLANE_FIELD_LINES for orders -MX..MX on an
// NX x NY grid and `threads` threads; PLANE_LINES_RELEASE frees them.
// Throws std::runtime_error when a plan cannot be made.
void PLANE_LINES_ALLOCATE(PlaneLines& w, int MX, int NX, int NY, int threads);
void PLANE_LINES_RELEASE(PlaneLines& w);
// PLANE_FIELD_TRANSFORMS by one-dimensional transforms of the columns that
// hold orders and then of every row: the same sums up to rounding, on any
// number of threads the same values.  With `overwrite`, slot 1 of the
// stores gets what the additions into a cleared slot 1 would give,
// whatever it held.  Given S (3 x NX x NY), it also receives what
// PLANE_POYNTING gives for slot 1 afterwards.
void PLANE_FIELD_LINES(PlaneLines& w, const PlaneOrderSpectra& sp, FieldStore* const store[3],
                       int MX, int MY, int IC, int JC, int NX, int NY, double Z0,
                       bool overwrite = false, std::complex<double>* S = nullptr);

// ---- Cells of a slice (cell_flows.cpp) -----------------------------------------

struct CellFlows {
  std::complex<double> Fmx, Fpx, Fmy, Fpy, Fz0, Fz1;  // face flows
  std::complex<double> Ex, Ey, Ez, Hx, Hy, Hz;        // means over the 8 corners
};
// Face flows of cell (i, j) of the slice of thickness t between plane slot
// 0 and slot 1; the corner means only when `means` is set.
CellFlows CELL_FLOWS(const QxrState& s, int i, int j, double t, bool means);
// The same on the field stores A (z), B (y), C (x) of an NX x NY grid with
// steps DX, DY.
CellFlows CELL_FLOWS(const FieldStore& A, const FieldStore& B, const FieldStore& C, int NX, int NY,
                     double DX, double DY, int i, int j, double t, bool means);
// The point values S = E x conj(H) of the two plane slots: slot0 and slot1
// each hold (Sx, Sy, Sz) of grid point (i, j) at 3 ((i - 1) + NX (j - 1)).
struct PlanePoynting {
  const std::complex<double>* slot0 = nullptr;
  const std::complex<double>* slot1 = nullptr;
};
// S(q, i, j) := component q (1 x, 2 y, 3 z) of S at grid point (i, j) of
// plane slot `slot` of the stores, for the whole grid; S is (1..3, NX, NY).
void PLANE_POYNTING(const FieldStore& A, const FieldStore& B, const FieldStore& C, int NX, int NY,
                    int slot, qx::FArray<std::complex<double>, 3>& S);
// CELL_FLOWS with the corner values of S read from P: the same numbers.
CellFlows CELL_FLOWS(const FieldStore& A, const FieldStore& B, const FieldStore& C,
                     const PlanePoynting& P, int NX, int NY, double DX, double DY, int i, int j,
                     double t, bool means);

// What the cell loop of a plane does.
struct SliceStep {
  enum Part {
    WHOLE,         // the slice above plane k and the faces of plane k
    ABOVE_SOURCE,  // the same at the source interface, with the field above it
    BELOW_SOURCE,  // only the faces of plane k, with the field below the source
  };
  int k = 0;
  Part part = WHOLE;
};
// The grid and the tables the balance sums of a cell read: sizes, the
// source interface, the analysed window (whose edges bound the lateral
// faces when there is a margin), the direction of incidence (down: cos
// THETA >= 0), MATMAP (0..NX+1, 0..NY+1, 0..NL+1), BAL_LAYER and
// IFACE_PLANE (0..NZ+2).  balanceGrid(s) unpacks them from the run state.
struct BalanceGrid {
  int NX = 0, NY = 0, NZ = 0, NL = 0, NMAT = 0;
  int SRC_IFACE = 0;
  bool margin = false;
  int WIN_I1 = 1, WIN_I2 = 1, WIN_J1 = 1, WIN_J2 = 1;
  bool down = true;
  const qx::FArray<std::int32_t, 3>* MATMAP = nullptr;
  const qx::FArray<int, 1>* BAL_LAYER = nullptr;
  const qx::FArray<int, 1>* IFACE_PLANE = nullptr;
};
BalanceGrid balanceGrid(const QxrState& s);

// What the maps of a slice take: OPT_MAP3, the layer Lmap = SLICE_LAYER(k)
// whose materials' indices MAT_N (0..NMAT) scale the intensity, Z0, and
// the maps I_MAP, A_MAP (0..NX, 0..NY, -1..NZ+1).
struct SliceMaps {
  int OPT_MAP3 = 0;
  int Lmap = 0;
  double Z0 = 0;
  const qx::FArray<double, 1>* MAT_N = nullptr;
  qx::FArray<double, 3>* I_MAP = nullptr;
  qx::FArray<double, 3>* A_MAP = nullptr;
};

// The cells of plane k (slice_cells.cpp): I_MAP and A_MAP of the slice
// (k >= 2) from the field stores A (z), B (y), C (x) with the grid steps
// DX, DY and the slice thickness t = PLANE_STEP(k), and the face inflows
// of the materials and of the grid: per row into ROW_BND (0..7, 1..NY) and
// ROW_MAT (0..6, 0..NMAT, 0..1, 1..NY), then merged in row order into
// BND_FLOW (0..7) and MATFLOW (0..NL+1, 0..NMAT, 0..6); P holds S of both
// slots, or nothing (null pointers: each cell forms S at its corners).  The
// second form unpacks the run state; when the tables POYNT_0, POYNT_1 are
// there (grids worth a team of threads) it forms the point values of S
// they lack: those of slot 1 once per plane, those of slot 0 only when
// FLD_SHIFT did not hand them over from the plane before.
void SLICE_CELLS(const FieldStore& A, const FieldStore& B, const FieldStore& C,
                 const PlanePoynting& P, double DX, double DY, double t, const SliceStep& step,
                 const BalanceGrid& g, const SliceMaps& sm, qx::FArray<double, 2>& ROW_BND,
                 qx::FArray<double, 4>& ROW_MAT, qx::FArray<double, 1>& BND_FLOW,
                 qx::FArray<double, 3>& MATFLOW);
void SLICE_CELLS(QxrState& s, const SliceStep& step);

// ---- Power balance (power_balance.cpp) -------------------------------------------

// BAL_LAYER and IFACE_PLANE from the slices of the layers.
void BALANCE_PLANES(QxrState& s);
// Balance sums of a plane (balance_cells.cpp): the flows of cell (i, j)
// added to the row sums of row j, and the row sums of the plane added to
// BND_FLOW and MATFLOW (rows in order) and cleared.
void BALANCE_CELL(const BalanceGrid& g, const SliceStep& step, int i, int j, const CellFlows& f,
                  qx::FArray<double, 2>& ROW_BND, qx::FArray<double, 4>& ROW_MAT);
void BALANCE_MERGE_ROWS(const BalanceGrid& g, const SliceStep& step, qx::FArray<double, 2>& ROW_BND,
                        qx::FArray<double, 4>& ROW_MAT, qx::FArray<double, 1>& BND_FLOW,
                        qx::FArray<double, 3>& MATFLOW);
// MATFLOW(L, m, 1..6) /= D, MATFLOW(L, m, 0) and MATFLOW(0, m, 0) += their
// sum, for every material m = 0..NMAT.
void MATFLOW_NORM(QxrState& s, int L, double D);
// After the plane walk: normalisation by the source power, the layer totals
// in row 0 of MATFLOW, the two report tables.
void POWER_BALANCE(QxrState& s);
// The report records of the two tables.
std::string MATDIV_TABLE(const QxrState& s);
std::string OUTFLOW_TABLE(const QxrState& s);
// The same on explicit arrays: PLANE_STEP (0..NZ+2), THICK (1..NL),
// MATFLOW (0..NL+1, 0..NMAT, 0..6), b = BND_FLOW (0..7).
void BALANCE_PLANES(const qx::FArray<double, 1>& PLANE_STEP, const qx::FArray<double, 1>& THICK,
                    int NZ, int NL, qx::FArray<int, 1>& BAL_LAYER, qx::FArray<int, 1>& IFACE_PLANE);
void MATFLOW_NORM(qx::FArray<double, 3>& MATFLOW, int NMAT, int L, double D);
std::string MATDIV_TABLE(const qx::FArray<double, 3>& MATFLOW, int NL, int NMAT);
std::string OUTFLOW_TABLE(const qx::FArray<double, 1>& b, int MX, int MY);

// ---- Map levels (map_phase.cpp) ------------------------------------------------------

void MAP_MAX(QxrState& s);
void MAP_MIN(QxrState& s);
void MAP_LEVELS(QxrState& s);
// The same on explicit arrays: I and A are I_MAP and A_MAP, (0..NX, 0..NY,
// -1..NZ+1), of which the cells 1..NX x 1..NY, z indices 0..NZ are used.
void MAP_MAX(const qx::FArray<double, 3>& I, const qx::FArray<double, 3>& A, int NX, int NY, int NZ,
             double& vi, double& va);
void MAP_MIN(const qx::FArray<double, 3>& I, const qx::FArray<double, 3>& A, int NX, int NY, int NZ,
             float& vi, float& va);
void MAP_LEVELS(qx::FArray<double, 3>& I, qx::FArray<double, 3>& A, int NX, int NY, int NZ,
                double fi, double fa, std::int32_t& bi, std::int32_t& ba);

// ---- Far field (far_field.cpp, far_field_intensity.cpp) -------------------------------

// Spectrum of electric component c of one side into FFTWORK; c = 3 (x)
// first clears INTENSITY_MAP.  power receives the sum |value|^2.
void FAR_FILL(QxrState& s, int c, float& power);
// LEVEL_MAX_I := max(LEVEL_MAX_I, |INTENSITY_MAP|) over the window NI x NJ.
void FAR_MAX(QxrState& s);
// INTENSITY_MAP *= 10^EXP_I over the window.
void FAR_LEVELS(QxrState& s);
// Far-field intensity of the component in FFTWORK over the directions that
// propagate in a medium of index n, added into INTENSITY_MAP.
void FRE(QxrState& s, double n, int& I1, int& I2, int& J1, int& J2, int& NI, int& NJ);
// The same on a fine grid (FAR_WINDOW_ONLY) for a component given by its
// order spectrum F (indexed (m, n), as FAR_FILL loads it), from the orders
// alone (FAR_ORDER_WINDOW); with `clear` the window of INTENSITY_MAP is
// cleared first (and INTENSITY_MAP allocated when it does not hold it).
void FRE_ORDERS(QxrState& s, double n, const qx::FArray<std::complex<double>, 2>& F, bool clear,
                int& NI, int& NJ);

// Kernels of the far field on explicit arrays (far_field.cpp,
// far_field_intensity.cpp): MAP is INTENSITY_MAP, FARBUF the FX x FY far
// grid, W the NX x NY transform grid.
double FAR_MAX(const qx::FArray<double, 2>& MAP, int NI, int NJ, double v);
void FAR_LEVELS(qx::FArray<double, 2>& MAP, int NI, int NJ, double f);
std::string FAR_BLOCK(const qx::FArray<double, 2>& MAP, int NI, int NJ, int MX, int MY, int E);
void FAR_PAD(const qx::FArray<std::complex<double>, 2>& W, int NX, int NY,
             qx::FArray<std::complex<double>, 2>& FARBUF, int FX, int FY);
void FAR_WINDOW_SEARCH(double n, double e, double d, int FX, int FY, long& a, long& b);
// Far grids of at least this many points (FX FY) are not formed: only the
// values the window reads are computed (a padded grid of 2048 x 2048, a
// transform grid of 256 x 256, and finer).  Coarser grids keep the whole
// transform.
constexpr long long FAR_WINDOW_MIN_POINTS = 1LL << 22;
bool FAR_WINDOW_ONLY(int FX, int FY);
// G(c, r) over c1..c2 x r1..r2 (allocated here): the values FARBUF(c, r)
// that the spectrum F (orders -MX..MX x -MY..MY at grid cells (m + IC,
// n + JC), indexed (m, n)), its shifted backward transform to the NX x NY
// grid, FAR_PAD and the shifted forward transform of the far grid give, up
// to rounding, as sums over the orders (far_order_window.cpp).
void FAR_ORDER_WINDOW(const qx::FArray<std::complex<double>, 2>& F, int MX, int MY, int IC, int JC,
                      int NX, int NY, int FX, int FY, long c1, long c2, long r1, long r2,
                      qx::FArray<std::complex<double>, 2>& G);
// G(c, r) over c1..c2 x r1..r2 (allocated here): the values FARBUF(c, r)
// that FAR_PAD of W and the shifted forward transform of the far grid
// give, up to rounding, computed from the nonzero rows and the columns
// c1..c2 alone (far_window_lines.cpp).
void FAR_WINDOW_SPECTRUM(const qx::FArray<std::complex<double>, 2>& W, int NX, int NY, int FX,
                         int FY, long c1, long c2, long r1, long r2,
                         qx::FArray<std::complex<double>, 2>& G);
// The same with W(i, j) read from W[((i - 1 + hx) mod NX) + NX ((j - 1 +
// hy) mod NY)] (hx = hy = 0: the grid in natural order).
void FAR_WINDOW_SPECTRUM(const std::complex<double>* W, int hx, int hy, int NX, int NY, int FX,
                         int FY, long c1, long c2, long r1, long r2,
                         qx::FArray<std::complex<double>, 2>& G);
// MAP(i, j) += |FARBUF(i - i0 + cx, j - j0 + cy)|^2 / (FX FY) over the
// window (FARBUF may hold only the columns and rows the window reads).
void FAR_ACCUMULATE(const qx::FArray<std::complex<double>, 2>& FARBUF, int FX, int FY, long i0,
                    long j0, int NI, int NJ, qx::FArray<double, 2>& MAP);

}  // namespace qxr
