// Run state of the time-domain program qxf, split by lifetime and owner.
//
//   SetupValues  the header of "qxf.dat" and the run values the set-up
//                derives from it (source, angles, spectra, time step)
//   Grid         node counts, absorbing widths, the z grid, the boxes, the
//                map window
//   Media        the structure tables, the material values and kinds, the
//                seven material maps of the staggered grid, the dispersive
//                numbering and the per-material coefficient tables
//   Fields       E and H on the staggered grid (and H of the step start),
//                complex, or real in a run whose periodic phases are 1
//   PmlBlocks    the six absorbing blocks and their dispersive storage
//   Stepping     the clock TNOW, the incident wave, the update lookup
//                tables and the compact lists of dispersive cells
//   Monitors     per-step series, accumulators, flows
//   FarField     far-field angles and transform buffers
//   RunControl   the report, the working folder, the viewer words, the run
//                clock and STOP_FLAG
//
// Member names are the names of the run's quantities (NX, MATEX, DZK...).
// Conventions: lengths are metres and angles radians once the set-up has
// converted them (a member says where it holds micrometres); grid arrays
// run over the node indices 0..NX, 0..NY, 0..NZ, x fastest, the absent axis
// of a two-dimensional model having the single index 1; one-dimensional
// tables are qx::FArray with the index ranges noted beside them.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "farray.h"
#include "field_kind.h"
#include "grid_array.h"
#include "incident_wave.h"
#include "model.h"
#include "thread_pace.h"
#include "phase_table.h"
#include "structure.h"

namespace qx {
class Report;
}

namespace qxf {

using cplx = std::complex<double>;

// Exponential terms of one material's dispersion model: six poles, an
// overdamped pole taking two terms (one per real exponent).
constexpr int MAX_POLE_TERMS = 8;

// ---- Header values and the run values derived from them -------------------
struct SetupValues {
  // Line 3.
  int RUN_MODE = 0, NOUT = 0, NPML = 0;
  char BCX = ' ', BCY = ' ';
  double COURANT = 0;
  int DIGITS = 0;  // value read + 4
  int MAP_QTY = 0;
  // Line 5.
  int WAVE_KIND = 0;
  double PULSE = 0;  // micrometres
  int SRC_FIELD = 0, KDR = 0;
  double DIST = 0;  // micrometres
  int CYC_LIM = 0, STOP_EXP = 0;
  // Line 7.
  int TFSF = 0, TFSF_MX = 0, TFSF_MY = 0, TFSF_MZ = 0;
  // Line 9.
  int FAR_ON = 0, NANG = 0;
  double FAR_ANG0 = 0, FAR_PHI_IN = 0;  // degrees
  int DFT_ON = 0, NLAM = 0;
  double LAM1 = 0, LAM2 = 0;  // micrometres, metres after conversion
  // Line 11 (micrometres; DX and DZ as read, the grid keeps the converted steps).
  double WDX = 0, WDY = 0, DX_IN = 0, DZ_IN = 0;
  // Line 13.
  double LAMBDA = 0;                            // micrometres as read, metres after conversion
  double THETA_IN = 0, PHI_IN = 0, PSI_IN = 0;  // degrees
  // Line 15.
  double SRC_WX = 0, SRC_WY = 0;  // metres after conversion
  double SRC_A1 = 0, SRC_A2 = 0;
  double SRC_XC = 0, SRC_YC = 0;  // metres after conversion
  int SRC_PROF = 0, SRC_OPT = 0;
  // Line 17.
  double XOFF = 0, YOFF = 0, MAP_XPOS = 0, MAP_YPOS = 0;  // metres after conversion

  // Derived.
  double THETA = 0, PHI = 0, PSI = 0, FAR_PHI = 0;  // radians
  double LAM0 = 0, DLAM = 0;
  cplx PHASEX{1, 0}, PHASEY{1, 0};
  double FREQ0 = 0, DT = 0;
  int NPER = 0, NSTEP = 0;
  double T0 = 0, PWIDTH = 0;
  int SRC_LAYER = 0;
  double ZSRC = 0;
  int ISRC = 0, JSRC = 0, KSRC = 0;
};

// ---- Grid, boxes, map window ------------------------------------------------
struct Grid {
  int NPMLX = 0, NPMLY = 0, NPMLZ = 0;
  int MODE_XZ = 0, MODE_YZ = 0;
  int NX = 0, NY = 0, NZ = 0;
  double DX = 1, DY = 1, DZ = 0;   // DZ micrometres until the z grid is built
  qx::FArray<double, 1> DZK, ZK;   // 0..NZ+1
  qx::FArray<int, 1> PLANE_LAYER;  // 0..NZ+2: entry k+1 is the layer of cell k
  double DZ_MIN = 0;
  qx::FArray<double, 1> ZCUM;  // 0..NL+1
  int IC = 1, JC = 1;
  int RX0 = 1, RX1 = 1, RY0 = 1, RY1 = 1, RZ0 = 0, RZ1 = 0;
  int FBX1 = 1, FBX2 = 1, FBY1 = 1, FBY2 = 1, FBZ1 = 0, FBZ2 = 0;
  int MAP_I1 = 1, MAP_I2 = 1, MAP_J1 = 1, MAP_J2 = 1, MAP_K1 = 0, MAP_K2 = 0;
  int NWX = 1, NWY = 1, NWZ = 0;
  int MAP_IX = 1, MAP_JY = 1;
  double DDIAG = 0;
  int PML_ORDER = 5;
  double PML_RDB = -120.0;

  Model model() const { return modelOf(MODE_XZ, MODE_YZ); }
  // Index range of x (y) in the grid arrays: 0..NX, or 1..1 along an absent axis.
  qx::Range xRange() const { return model() == Model::YZ ? qx::Range(1, 1) : qx::Range(0, NX); }
  qx::Range yRange() const { return model() == Model::XZ ? qx::Range(1, 1) : qx::Range(0, NY); }
  qx::Range zRange() const { return qx::Range(0, NZ); }
};

// ---- Structure, materials, maps, dispersive cells, coefficients ---------
struct Media {
  qx::Structure st;                                  // materials, elements, layers, outlines
  qx::FArray<int, 1> MAT_KIND;                       // 0..NMAT
  qx::FArray<double, 1> EPS_M, SIG_M, MU_M, SIGM_M;  // 0..NMAT
  int INC_MAT = 0;

  // Seven signed-byte material maps over the grid.
  GridArray<std::int8_t> MATC, MATEX, MATEY, MATEZ, MATHX, MATHY, MATHZ;
  // Painting scratch: POSMAP (0..NX, 0..NY) and the shape and cut planes.
  qx::FArray<std::int8_t, 2> POSMAP, SHAPE_MASK, CUT_MASK;
  qx::FArray<double, 3> PLANEBUF;  // (1:4 or 1:2, 0:M, 0:M)

  // Dispersive cells of the interior.
  int DCNT_EX = 0, DCNT_EY = 0, DCNT_EZ = 0;
  GridArray<std::int32_t> DIDX_EX, DIDX_EY, DIDX_EZ;  // over the numbering box
  qx::FArray<cplx, 2> PSI_EX, PSI_EY, PSI_EZ;         // (1:MAX_POLE_TERMS, 1:n)
  qx::FArray<cplx, 1> EOLD_EX, EOLD_EY, EOLD_EZ;      // (1:n)

  // Per-material update coefficients over the material numbers 0..NMAT,
  // filled by EH_COEF before the time loop and read-only afterwards.  The
  // electric row of a material advances a component E of that material as
  //   E <- CA E + CB1 (difference of H) + CB2 (difference of H) [+ CC psi]
  // and the magnetic row advances H as
  //   H <- DA H + DB1 (difference of E) + DB2 (difference of E);
  // CBX_/DBX_ tables carry 1/DX, CBY_/DBY_ 1/DY and CBZ_/DBZ_ 1/DZ (the
  // reference z step: a z difference in row k is scaled by DZ/DZK(k)).
  // The absorbing blocks read EPS_M, MU_M and the pole tables below, not
  // these rows.
  qx::FArray<double, 1> CA_EX, CA_EY, CA_EZ, CC_EX, CC_EY, CC_EZ;
  qx::FArray<double, 1> CBY_EX, CBZ_EX, CBX_EY, CBZ_EY, CBX_EZ, CBY_EZ;
  qx::FArray<double, 1> DA_HX, DA_HY, DA_HZ;
  qx::FArray<double, 1> DBY_HX, DBZ_HX, DBX_HY, DBZ_HY, DBX_HZ, DBY_HZ;
  // Dispersion of the materials of kind -1 (built-in models) and 2 (a
  // conductivity given by k), written by DSP_COEF (dispersion.h):
  //   NPOLE(m)        number of exponential terms p = 1..NPOLE(m) of
  //                   material m (at most MAX_POLE_TERMS), -NMAT..NMAT
  //   POLE_A(m, p)    exponent a of the term's kernel beta exp(a t), 1/s
  //   POLE_S2(m,p,s)  integral of the kernel over step s = 0, 1 (chi_s)
  //   POLE_S1(m,p,s)  its first moment over the same step (xi_s)
  //   POLE_C1(m,p,0)  xi_0 - xi_1, POLE_C2(m,p,0) (chi_0 - chi_1) - C1:
  //                   psi <- exp(a DT) psi + C2 E(n) + C1 E(n-1)
  //   at -m           the same values rescaled for the absorbing blocks
  //   EPS_INF(m)      permittivity at infinite frequency
  //   EPS_RE0(m)      EPS_INF plus the static part of the resonant poles
  // Pole tables are (0:NMAT, 1:MAX_POLE_TERMS) and (-NMAT:NMAT,
  // 1:MAX_POLE_TERMS, 0:1) when some used material is of kind -1 or 2,
  // else single elements.
  qx::FArray<std::int8_t, 1> NPOLE;    // -NMAT..NMAT
  qx::FArray<cplx, 2> POLE_A, POLE_B;  // (0:NMAT, 1:MAX_POLE_TERMS) or (1:1, 1:1)
  qx::FArray<cplx, 3> POLE_C1, POLE_C2, POLE_S1, POLE_S2;
  qx::FArray<double, 1> EPS_INF, EPS_RE0;  // 0..NMAT
};

// ---- Fields ---------------------------------------------------------------
// E and H on the staggered grid and H of the step start, of one element
// type: cplx, or double in a real run (field_kind.h).
template <class T>
struct FieldArrays {
  GridArray<T> EX, EY, EZ, HX, HY, HZ;
  GridArray<T> HXPREV, HYPREV, HZPREV;

  // Component c = 0..5: EX, EY, EZ, HX, HY, HZ.
  GridArray<T>& comp(int c) {
    GridArray<T>* t[6] = {&EX, &EY, &EZ, &HX, &HY, &HZ};
    return *t[c];
  }
  const GridArray<T>& comp(int c) const { return const_cast<FieldArrays&>(*this).comp(c); }
  // The nine arrays.
  std::array<GridArray<T>*, 9> all() {
    return {&EX, &EY, &EZ, &HX, &HY, &HZ, &HXPREV, &HYPREV, &HZPREV};
  }
};
// The run's fields: the complex arrays CX, or, when REAL, the real arrays
// RE (the other set stays empty).  visit(fn) calls fn with the set in use.
struct Fields {
  FieldArrays<cplx> CX;
  FieldArrays<double> RE;
  bool REAL = false;

  // Allocates the nine arrays of the kind over the node ranges, all zero,
  // and releases those of the other kind.
  void allocate(bool real, qx::Range rx, qx::Range ry, qx::Range rz);
  template <class Fn>
  decltype(auto) visit(Fn&& fn) {
    if (REAL) return fn(RE);
    return fn(CX);
  }
  template <class Fn>
  decltype(auto) visit(Fn&& fn) const {
    if (REAL) return fn(RE);
    return fn(CX);
  }
  // Component c = 0..5 (EX..HZ) at node (i, j, k) as a complex number.
  cplx value(int c, long i, long j, long k) const {
    return REAL ? asCplx(RE.comp(c)(i, j, k)) : CX.comp(c)(i, j, k);
  }
};

// ---- Absorbing blocks -----------------------------------------------------
// One block: its node bounds; the split fields and graded coefficients
// belong to the absorbing-layer set-up of the time loop.
struct PmlBlock {
  int I0 = 0, I1 = 0, J0 = 0, J1 = 0, K0 = 0, K1 = 0;
  // Over the block's nodes (I0:I1, J0:J1, K0:K1), the absent axis of a
  // two-dimensional model 1:1.  PNUM_EX, PNUM_EY, PNUM_EZ: the number of a
  // dispersive E cell in the block pole arrays (allocated only when the
  // component has dispersive cells in the blocks; other entries 0).  The
  // twelve split parts, named by component and the axis of the difference
  // that drives them (EXY: the part of Ex driven by the y difference of
  // Hz); a component inside the block is the sum of its two parts.
  GridArray<std::int32_t> PNUM_EX, PNUM_EY, PNUM_EZ;
  GridArray<cplx> EXY, EXZ, EYZ, EYX, EZX, EZY;
  GridArray<cplx> HXY, HXZ, HYZ, HYX, HZX, HZY;
  // A run with real fields (Fields::REAL) keeps its parts real instead,
  // index 2c + p in the order of ePart / hPart (the complex ones then
  // empty): the factors are real and the parts of such a run would keep
  // imaginary parts of 0.
  std::array<GridArray<double>, 6> EPR, HPR;
  bool built = false;  // set up by ADDPML

  // Part p = 0, 1 of component c = 0, 1, 2 in record order:
  // Ex (EXY, EXZ), Ey (EYZ, EYX), Ez (EZX, EZY); the same for H.
  GridArray<cplx>& ePart(int c, int p) {
    GridArray<cplx>* t[6] = {&EXY, &EXZ, &EYZ, &EYX, &EZX, &EZY};
    return *t[2 * c + p];
  }
  GridArray<cplx>& hPart(int c, int p) {
    GridArray<cplx>* t[6] = {&HXY, &HXZ, &HYZ, &HYX, &HZX, &HZY};
    return *t[2 * c + p];
  }
  GridArray<std::int32_t>& pnum(int c) { return c == 0 ? PNUM_EX : c == 1 ? PNUM_EY : PNUM_EZ; }
  // The parts of element type T (cplx or double).
  template <class T>
  GridArray<T>& ePartOf(int c, int p) {
    if constexpr (isComplexField<T>())
      return ePart(c, p);
    else
      return EPR[static_cast<std::size_t>(2 * c + p)];
  }
  template <class T>
  GridArray<T>& hPartOf(int c, int p) {
    if constexpr (isComplexField<T>())
      return hPart(c, p);
    else
      return HPR[static_cast<std::size_t>(2 * c + p)];
  }
  // The twelve parts over the block's box, all zero, real or complex; the
  // other kind released.
  void allocateParts(bool real);
};
struct PmlBlocks {
  std::array<PmlBlock, 6> PMLB;  // -x, +x, -y, +y, -z, +z
  PmlBlock& block(Face f) { return PMLB[static_cast<std::size_t>(static_cast<int>(f) - 1)]; }
  // Dispersive storage of the cells inside the blocks, per electric
  // component c = 0, 1, 2 (x, y, z) and split part p = 0, 1: pole states
  // (1:MAX_POLE_TERMS, 1:m), two coefficient columns per part (same shape), previous
  // values (1:m); m = the component's slab count (extent 1 when 0).
  int SLAB_CNT[3] = {0, 0, 0};
  std::array<qx::FArray<cplx, 2>, 6> PMLPSI;   // index 2c + p
  std::array<qx::FArray<cplx, 2>, 12> PMLPC;   // index 4c + 2p + q
  std::array<qx::FArray<cplx, 1>, 6> PMLEOLD;  // index 2c + p

  // Written by the block set-up.  DCNT_EX, DCNT_EY, DCNT_EZ: the dispersive
  // E cells numbered in all blocks (equal to SLAB_CNT).  The update
  // factors of the split parts, index 2c + p as above: a factor depends
  // only on the part's graded conductivity, which varies along the part's
  // own axis alone, and on the material of the cell, so each is a table
  // (-NMAT:NMAT, n) of the signed material number of the cell's map entry
  // by the node index n along the part's axis (0..NX, 0..NY or 0..NZ; 1..1
  // along an absent axis).  PA_ decay, PB_ curl, PG_ reciprocal
  // denominator (multiplies the pole sum; electric parts only).
  int DCNT_EX = 0, DCNT_EY = 0, DCNT_EZ = 0;
  std::array<qx::FArray<double, 2>, 6> PA_E, PB_E, PG_E, PA_H, PB_H;
  // Materials whose permittivity has a pole at zero frequency (a free-
  // carrier term) are graded in displacement form: DFORM(m) = 1 for them
  // (0..NMAT), DCA(m), DCC(m) their interior factors (E <- DCA E + DCC
  // (change of the displacement) + DCC pole sum), and PMLD (index 2c + p,
  // 1:m as PMLEOLD) the split displacement of each numbered cell.
  qx::FArray<std::int8_t, 1> DFORM;
  qx::FArray<double, 1> DCA, DCC;
  std::array<qx::FArray<cplx, 1>, 6> PMLD;
};

// ---- Monitors, accumulators, flows ------------------------------------------
struct MonitorScratch;  // work space of the per-step monitor (monitors.h)
struct Monitors {
  double EREG_MAX = 0, EIN_MAX = 0;
  int LASTOUT = 1, CYC_CNT = 0;
  qx::FArray<double, 1> STAB_T, EREG_T, AMPIN_T, EIN_T;  // 0..NSTEP
  qx::FArray<double, 2> HIST;                            // (0:NSTEP, 0:6)
  qx::FArray<double, 3> HISTM;                           // (0:NSTEP, 0:6, 0:NMAT)
  qx::FArray<double, 2> MONAVG;                          // (1:NMAT, 0:6)
  qx::FArray<std::int8_t, 1> MONLIST;                    // 1..NMAT
  int NMON = 0;
  GridArray<double> PSUM, ASUM, ISUM;  // (0:NX, 0:NY, 0:NZ)
  qx::FArray<cplx, 3> SRCPLANE;        // (RX0:RX1, RY0:RY1, 1:2)
  qx::FArray<double, 3> FLOWT;         // pulse (0:6, 0:NMAT, 1:NSTEP)
  qx::FArray<cplx, 3> FLOWF;           // pulse (0:6, 0:NMAT, 0:NLAM)
  double BAL_NORM = 1;                 // |EIN_T(0)|, 1 for a zero input
  double STAB_MAX = 0;                 // largest |B - A| of a continuous wave
  // Per-plane work space of OUT_DTC, made at its first call and kept.
  std::shared_ptr<MonitorScratch> scratch;
};

// ---- Far field --------------------------------------------------------------
struct FarField {
  qx::FArray<double, 1> FAR_ANG;  // 0..NANG, radians
  int NFX = 1, NFY = 1;
  qx::FArray<cplx, 2> FARFFT, FARFFT_W;  // (1:NFX, 1:NFY)
  qx::FArray<cplx, 2> FARPL1, FARPL2;    // (RX0:RX1, RY0:RY1), pulse (1:1, 1:1)

  // Angular far field of a pulse run (far_box.cpp, far_surface_*.cpp,
  // far_file.cpp).  The box faces (grid nodes) and the centre node from
  // which every position is measured; C_DT = C0 DT.  FF_N0..FF_N1 are the
  // time bins of the box's nominal reach, FF_NWIN the last bin of the
  // evaluated window; the stored bins FF_B0..FF_B1 cover them and every bin
  // that a face cell can reach at any angle, two more at both ends.
  int HB_I1 = 1, HB_I2 = 1, HB_J1 = 1, HB_J2 = 1, HB_K1 = 0, HB_K2 = 0;
  int HB_IC = 1, HB_JC = 1, HB_KC = 0;
  double C_DT = 0;
  int FF_N0 = 0, FF_N1 = -1, FF_NWIN = 0;
  int FF_B0 = 0, FF_B1 = -1;
  // Single-precision accumulators (FF_B0:FF_B1, 0:NANG), bins fastest, so
  // that the bins of one angle are one contiguous row: FF_U the integral of
  // the magnetic surface current E x n, FF_W that of the electric current
  // n x H, components x, y, z; FF_ETH, FF_EPH the far-field components.
  std::array<qx::FArray<float, 2>, 3> FF_U, FF_W;
  qx::FArray<float, 2> FF_ETH, FF_EPH;
  // Scratch of one half step: the current values of every face cell.
  std::vector<double> FF_CELL;
};

// ---- Run control --------------------------------------------------------
struct RunControl {
  std::string dir;                     // working folder ("" = current)
  std::shared_ptr<qx::Report> report;  // console first, then "qxf.out"
  std::string VIEW_ARGS[3];            // 10 characters each
  int argc = 0;
  char** argv = nullptr;
  int STOP_FLAG = 0;
  double T_START = 0;
  qx::PhaseTimers timers;

  std::string path(const std::string& name) const { return dir.empty() ? name : dir + "/" + name; }
};

// ---- The time loop's own data ----------------------------------------------
// Per-material coefficients looked up by the signed byte of a material map:
// entry b (as unsigned byte) holds the row of material |b|.
struct ByteTable {
  double v[256] = {};
  double operator[](std::int8_t b) const { return v[static_cast<std::uint8_t>(b)]; }
};
// One dispersive cell of the interior: the element offset in its field
// array, its number n in the pole states (PSI(., n), EOLD(n)) and its
// material.
struct DispersiveCell {
  long off;
  int n;
  int mat;
};
struct Stepping {
  double TNOW = 0;   // simulation time, s
  IncidentWave inc;  // the incident wave (SRC_SET)
  // True when every periodic phase is real: the imaginary parts would
  // stay exactly 0, and the run's fields are allocated real (Fields::REAL).
  bool REAL_FIELDS = true;
  // Lookup tables of the updates, components x, y, z: CA, CB1 and CB2 of
  // the electric updates (CB1/CB2 = the tables of the first and second
  // difference as the update lists them: Ex CBY, CBZ; Ey CBZ, CBX; Ez
  // CBX, CBY), DA, DB1, DB2 of the magnetic ones (Hx DBY, DBZ; Hy DBZ,
  // DBX; Hz DBX, DBY).
  ByteTable CA[3], CB1[3], CB2[3], DA[3], DB1[3], DB2[3];
  std::vector<DispersiveCell> DLIST[3];  // the dispersive cells of EX, EY, EZ
  std::vector<double> PSUM[3];           // pole sums of the cells of one step
  qx::FArray<cplx, 2> EXPA;              // exp(POLE_A(m, p) DT), (0:NMAT, 1:MAX_POLE_TERMS)
  qx::FArray<double, 1> FZ;              // DZ / DZK(k), 0..NZ
  // The threads' paces in the E and H sweeps, learnt as the steps go
  // (thread_pace.h); they decide only which thread sweeps which planes.
  mutable ThreadPace paceE, paceH;
};

struct QxfState {
  QxfState() = default;
  QxfState(const QxfState&) = delete;
  QxfState& operator=(const QxfState&) = delete;

  SetupValues set;
  Grid grid;
  Media media;
  Fields fields;
  PmlBlocks pml;
  Stepping step;
  Monitors mon;
  FarField far;
  RunControl ctl;

  qx::Report& report() const;
  std::string path(const std::string& name) const { return ctl.path(name); }
};

}  // namespace qxf
