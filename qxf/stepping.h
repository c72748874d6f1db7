// Kernels of the qxf time loop: coefficients, field updates, periodic
// walls, incident wave and sources, running spectra.
//
// Kernels take explicit arrays and values, print nothing and return a
// status where they can fail; the phases of time_loop.cpp unpack the run
// state, call them in the order of a time step and write the report.
//
// Field layout: GridArray over the node indices 0..NX, 0..NY, 0..NZ, x
// fastest, the absent axis of a two-dimensional model the single index 1.
// Staggered positions: EX(i,j,k) at (i+1/2, j, k), EY at (i, j+1/2, k),
// EZ at (i, j, k+1/2), HX at (i, j+1/2, k+1/2), HY at (i+1/2, j, k+1/2),
// HZ at (i+1/2, j+1/2, k); z node k at ZK(k).  Every loop over the grid is
// split over the z planes into one contiguous range per thread (statically,
// or for the E and H sweeps by the threads' paces, thread_pace.h); results
// do not depend on the number of threads or on the cut (sums are formed
// per plane and added in plane order).
#pragma once

#include <complex>

#include "incident_wave.h"
#include "model.h"
#include "phases.h"

namespace qxf {

// ---- Coefficients (coefficients.cpp) ----------------------------------------
void EH_COEF(int NMAT, const qx::FArray<int, 1>& MAT_KIND, const qx::FArray<int, 1>& MAT_CODE,
             double DT, double FREQ0, double DX, double DY, double DZ, Media& md);

// ---- Lookup tables and dispersive lists (update_tables.cpp) -----------------
// The update box: the region box grown by one node on each side and
// clipped to the grid (1..1 along an absent axis).
NodeBox updateBox(const Grid& g);
// Byte tables of the coefficient rows (Stepping), DZ/DZK(k), exp(a DT) per
// material and term, and the compact list of the dispersive cells of each
// electric component inside its update ranges.
void prepareUpdates(const Grid& g, const Media& md, double DT, Stepping& t);

// ---- Field updates (e_update.cpp, h_update.cpp) ------------------------------
// Cells beyond the interior that a sweep updates in the same pass as the
// rows it walks (the x blocks, whose cells lie at both ends of the x rows
// of the grid: done with the row, they are read from the lines the sweep
// brings in).  The sweep calls row(c, j, k) right after its own row (j, k)
// of component c (0..2), for every row of its ranges, also when the
// interior part of the row is empty, from the thread that owns the plane
// k; the hook must write only the cells of that row (its own component's
// cells and the data that belong to them).  owns(c, i, j, k) is true for
// the cells of component c the hook writes: the electric sweep leaves
// their pole sums out, as the hook's value replaces the sweep's.
struct SweepRows {
  virtual ~SweepRows() = default;
  virtual void row(int c, int j, int k) const = 0;
  virtual bool owns(int c, int i, int j, int k) const = 0;
};
// Work done plane by plane beside a sweep (the absorbing blocks, whose
// rows lie in whole z planes and read only the other field): plane(k) is
// called once for each plane lo()..hi(), after the sweep's own rows of
// that plane, from the thread that owns it; it must write only cells of
// plane k.  The planes are split among the threads in contiguous ranges,
// a plane costing its sweep cells plus weight(k) (in interior cells), each
// thread's share of the cost in proportion to its pace (thread_pace.h);
// each cell's arithmetic does not depend on the split.
struct SweepPlanes {
  virtual ~SweepPlanes() = default;
  virtual int lo() const = 0;
  virtual int hi() const = 0;
  virtual double weight(int k) const = 0;
  virtual void plane(int k) const = 0;
};
// E over its update ranges (see e_update.cpp), the pole states of the
// dispersive cells included; `rows` (may be null) joins the sweep, and
// `planes` (may be null) goes with it plane by plane, each plane's work
// after the pole sums of the plane's cells.
void E_CAL(const Grid& g, Stepping& t, Media& md, Fields& f, const SweepRows* rows = nullptr,
           const SweepPlanes* planes = nullptr);
// H over its update ranges (see h_update.cpp), with rows and planes as E_CAL.
void H_CAL(const Grid& g, const Stepping& t, const Media& md, Fields& f,
           const SweepRows* rows = nullptr, const SweepPlanes* planes = nullptr);
// The sweeps alone, for model M, on complex or real fields (T = cplx or
// double).
template <Model M, class T>
void eUpdate(const NodeBox& b, const Stepping& t, const Media& md, FieldArrays<T>& f,
             const SweepRows* rows = nullptr);
template <Model M, class T>
void hUpdate(const NodeBox& b, const Stepping& t, const Media& md, FieldArrays<T>& f,
             const SweepRows* rows = nullptr);
// Pole states of the dispersive cells: PSI(., n) and EOLD(n) advanced from
// the field before its update; the pole sum of cell q goes to sums[q].
template <class T>
void dispersivePrepass(const std::vector<DispersiveCell>& cells, const GridArray<T>& E,
                       const qx::FArray<std::int8_t, 1>& NPOLE, const qx::FArray<cplx, 3>& POLE_C1,
                       const qx::FArray<cplx, 3>& POLE_C2, const qx::FArray<cplx, 2>& EXPA,
                       qx::FArray<cplx, 2>& PSI, qx::FArray<cplx, 1>& EOLD, double* sums);

// ---- Periodic walls (bloch_walls.cpp) ----------------------------------------
void E_PBC(const Grid& g, char BCX, char BCY, cplx PHASEX, cplx PHASEY, Fields& f);
void H_PBC(const Grid& g, char BCX, char BCY, cplx PHASEX, cplx PHASEY, Fields& f);

// ---- Incident wave (source_set.cpp) --------------------------------------------
// Fills w; sets the Bloch phases from the incidence medium's lateral wave
// number and whether the fields stay real.
void SRC_SET(const SetupValues& h, const Grid& g, const Media& md, IncidentWave& w, cplx& PHASEX,
             cplx& PHASEY, bool& REAL_FIELDS);

// ---- Sources (e_source.cpp, h_source.cpp) --------------------------------------
struct SourceInputs {
  int TFSF = 0, KDR = 0, ISRC = 0, JSRC = 0, KSRC = 0;
  double SRC_WX = 1, SRC_WY = 1, SRC_A1 = 0, SRC_A2 = 0;
  int SRC_PROF = 0, SRC_OPT = 0;
  double DX = 1, DY = 1, DZ = 1;
};
SourceInputs sourceInputs(const SetupValues& h, const Grid& g);
// FZ(k) = DZ/DZK(k), 0..NZ.  A source whose extent is empty along an axis
// (AMP = 0) drives nothing.
void E_ADD(const Grid& g, const SourceInputs& si, const IncidentWave& w, double TNOW,
           const Media& md, const qx::FArray<double, 1>& FZ, Fields& f);
void H_ADD(const Grid& g, const SourceInputs& si, const IncidentWave& w, double TNOW,
           const Media& md, const qx::FArray<double, 1>& FZ, Fields& f);

// ---- Running spectra (running_fourier_sums.cpp) -------------------------------------
struct SpectraInputs {
  int NLAM = -1;
  double LAM0 = 0, DLAM = 0, DT = 0, PSI = 0;
  int KDR = 0, ISRC = 0, JSRC = 0, KSRC = 0;
};
void FREQ(int J, const Grid& g, const SpectraInputs& si, const IncidentWave& w, double TNOW,
          const Media& md, const Fields& f, qx::FArray<double, 3>& FLOWT,
          qx::FArray<cplx, 3>& FLOWF);

// ---- Saved H (time_loop.cpp) -----------------------------------------------------
void TSTCK(Fields& f);

}  // namespace qxf
