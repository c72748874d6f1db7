// The split-field absorbing blocks of qxf: set-up, graded profiles and
// update factors, the E and H updates of one block and the source
// corrections on the source plane inside a block.
//
// Six blocks cover the borders of the grid (faces -x, +x, -y, +y, -z, +z,
// those the model has), each spanning the whole grid along its two other
// axes, so that they overlap along the edges and in the corners.  Every
// block grades along all three axes by the depth beyond the region box,
// so the factors of a node are the same in every block that holds it.
//
// The kernels work on explicit arrays handed over in the structs below;
// none prints.  The time loop calls, per step and only when NPML > 0:
//   after the interior E update:  for the x pair (BCX = '0'), then the y
//     pair (BCY = '0'), then the z pair, the blocks the model has:
//     EPML_ADD(block) where the source conditions hold, then EPML(block);
//   after the interior H update:  the same with HPML_ADD and HPML.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "farray.h"
#include "grid_array.h"
#include "model.h"
#include "phases.h"
#include "state.h"
#include "stepping.h"

namespace qxf {

enum class PmlStatus {
  Ok,
  NotSetUp,       // the block has not been built (or the model lacks it)
  CountMismatch,  // the numbering found more dispersive cells than the pole arrays hold
};

// What the block set-up reads.
struct PmlSetupInputs {
  const Grid* grid = nullptr;  // NX, NY, NZ, RX0..RZ1, DX, DY, DZ (metres), DZK (0..NZ+1),
                               // PML_ORDER, PML_RDB, MODE_XZ, MODE_YZ
  int NPML = 0;                // absorbing thickness in cells (header)
  int NMAT = 0;                // materials 0..NMAT
  double DT = 0;               // time step, seconds
  // Material maps (E maps: -m marks a cell of the dispersive material m).
  const GridArray<std::int8_t>*MATEX = nullptr, *MATEY = nullptr, *MATEZ = nullptr;
  const GridArray<std::int8_t>*MATHX = nullptr, *MATHY = nullptr, *MATHZ = nullptr;
  const qx::FArray<double, 1>*EPS_M = nullptr, *MU_M = nullptr;  // 0..NMAT
  // Dispersion tables, read for the dispersive materials only:
  // NPOLE (-NMAT..NMAT); POLE_S1, POLE_S2, POLE_C1, POLE_C2
  // (-NMAT..NMAT, 1..MAX_POLE_TERMS, 0..1), read at their third index 0 (row m the
  // constant part, row -m the part proportional to the conductivity);
  // EPS_INF, EPS_RE0 (0..NMAT at least).
  const qx::FArray<std::int8_t, 1>* NPOLE = nullptr;
  const qx::FArray<cplx, 3>*POLE_S1 = nullptr, *POLE_S2 = nullptr, *POLE_C1 = nullptr,
                         *POLE_C2 = nullptr;
  const qx::FArray<double, 1>*EPS_INF = nullptr, *EPS_RE0 = nullptr;
  // Signed model codes of the materials (0..NMAT; a negative code -c marks
  // the built-in dispersion model c); a material whose model has a free-
  // carrier term is graded in displacement form.  Without them every
  // dispersive material takes the pole form.
  const qx::FArray<int, 1>* MAT_CODE = nullptr;
  // Whether the run's fields are real: the split parts are then real.
  bool REAL = false;
};

// What one block update reads and writes.
struct PmlStepInputs {
  Model model = Model::D3;
  GridArray<cplx>*EX = nullptr, *EY = nullptr, *EZ = nullptr;  // written by EPML, read by HPML
  GridArray<cplx>*HX = nullptr, *HY = nullptr, *HZ = nullptr;  // read by EPML, written by HPML
  // The same for a run with real fields (field_kind.h), the complex ones
  // then null; the blocks' split parts are then real too.
  GridArray<double>*EXR = nullptr, *EYR = nullptr, *EZR = nullptr;
  GridArray<double>*HXR = nullptr, *HYR = nullptr, *HZR = nullptr;
  const GridArray<std::int8_t>*MATEX = nullptr, *MATEY = nullptr, *MATEZ = nullptr;
  const GridArray<std::int8_t>*MATHX = nullptr, *MATHY = nullptr, *MATHZ = nullptr;
  int NMAT = 0;
  const qx::FArray<std::int8_t, 1>* NPOLE = nullptr;  // -NMAT..NMAT
  const qx::FArray<cplx, 2>* POLE_A = nullptr;  // (0..NMAT, 1..MAX_POLE_TERMS), pole exponents, 1/s
  double DT = 0;                                // time step, seconds
  double DZ = 0;                                // reference z step, metres
  const qx::FArray<double, 1>* DZK = nullptr;   // 0..NZ+1, z cell heights, metres
  int KSRC = 0;                                 // z node of the source plane (EPML_ADD, HPML_ADD)
};

// Component c = 0, 1, 2 of E or H of the element type T (cplx or double).
template <class T>
GridArray<T>* pmlE(const PmlStepInputs& in, int c) {
  if constexpr (isComplexField<T>())
    return c == 0 ? in.EX : c == 1 ? in.EY : in.EZ;
  else
    return c == 0 ? in.EXR : c == 1 ? in.EYR : in.EZR;
}
template <class T>
GridArray<T>* pmlH(const PmlStepInputs& in, int c) {
  if constexpr (isComplexField<T>())
    return c == 0 ? in.HX : c == 1 ? in.HY : in.HZ;
  else
    return c == 0 ? in.HXR : c == 1 ? in.HYR : in.HZR;
}

// The incident field on the source plane, at the current time, at the node
// indices (i, j, KSRC) (the absent axis index 1): for EPML_ADD the
// evaluators HINC_X, HINC_Y, HINC_Z; for HPML_ADD EINC_X, EINC_Y, EINC_Z.
// They are called from several threads at once and must not keep state.
// In a run whose fields stay real only the real parts are added; a
// complex run (Bloch phases) adds the complex values.
struct IncidentPlane {
  std::function<cplx(int, int, int)> X, Y, Z;
  bool complex = false;
};

// ---- Profile (pml_profile.cpp) ------------------------------------------
// A = (a PML_RDB) (PML_ORDER + 1), a the single-precision -1.528006250737235e-4.
double pmlProfileConstant(int PML_ORDER, double PML_RDB);
// Maximum conductivity A / (step NPML).
double pmlMaxConductivity(double A, double step, int NPML);
// (d / NPML)^PML_ORDER in single precision (d single precision).
float pmlWeight(float d, int NPML, int PML_ORDER);
// Depth beyond the region box R0..R1 of node n (half = false) or of the
// half node n + 1/2 (half = true); negative inside the box.
float pmlDepth(int n, bool half, int R0, int R1);
// Graded conductivity at that position: smax w, 0 inside the box.
double pmlSigma(int n, bool half, int R0, int R1, double smax, int NPML, int PML_ORDER);
// Conductivity of a split part graded along axis (0 x, 1 y, 2 z) at node n
// (E parts) or half node n + 1/2 (H parts); 0 along an absent axis.
double partSigma(const Grid& g, int NPML, int axis, int n, bool half);
// Whether the dispersion tables of in hold material m.
bool hasPoleTables(const PmlSetupInputs& in, int m);
// Factors of an electric split part (decay, curl, reciprocal denominator)
// and of a magnetic one (decay, curl).
struct EFactors {
  double PA = 0, PB = 0, PG = 0;
};
EFactors ePartFactors(double sigma, double DT, double step, double eps);
EFactors ePartFactorsDispersive(double sigma, double DT, double step, int m,
                                const PmlSetupInputs& in);
// Factors of the split displacement of a part in displacement form:
// decay PA, curl PB and loss PG = 1 - PA.
EFactors ePartFactorsDisplacement(double sigma, double DT, double step);
// Whether material m (dispersive, with pole tables) has a free-carrier
// term, a pole of its permittivity at zero frequency.
bool hasFreeCarrierTerm(const PmlSetupInputs& in, int m);
void hPartFactors(double sigma, double DT, double step, double eps, double mu, double& PA,
                  double& PB);
// Graded axis (0 x, 1 y, 2 z) of split part p of component c in record
// order: Ex (y, z), Ey (z, x), Ez (x, y); the same for H.
int partAxis(int c, int p);
// Fills the factor tables PA_E, PB_E, PG_E, PA_H, PB_H of pb and the
// displacement-form tables DFORM, DCA, DCC.
void pmlFactorTables(const PmlSetupInputs& in, PmlBlocks& pb);

// ---- Set-up (pml_setup.cpp) -------------------------------------------------
// The node box of every block of the model (slabBox); the others are unused.
PmlStatus ADDPML(PmlBlock& B, const NodeBox& box, const PmlSetupInputs& in, PmlBlocks& pb,
                 int cnt[3]);
// Builds the factor tables and the blocks of the model in face order; the
// dispersive numbering runs on through the blocks from 0 and ends in
// pb.DCNT_EX, DCNT_EY, DCNT_EZ.
PmlStatus PML_SET(const PmlSetupInputs& in, PmlBlocks& pb);
// The inputs of the set-up and of the block updates, taken from the run
// state (the tables EPS_INF and EPS_RE0 are the dispersion models').
PmlSetupInputs pmlSetupInputs(const QxfState& s, const qx::FArray<double, 1>& EPS_INF,
                              const qx::FArray<double, 1>& EPS_RE0);
PmlStepInputs pmlStepInputs(QxfState& s);

// ---- Block updates (pml_update_e.cpp, pml_update_h.cpp, pml_sources.cpp) ----
// The rows of the x blocks -x and +x in one half step, done by the passes
// that walk the x rows of the grid anyway: the interior sweep (SweepRows,
// stepping.h) and the y and z blocks (EPML / HPML with xrows), each x-block
// row by the first pass that reaches it, right after (in a y or z block:
// right before) that pass's own row of the same component, so that its
// cells are read from the lines of the fields the pass brings in; rest()
// then does the rows no pass has reached.  Every value is that of the
// blocks' own update in face order (each cell's arithmetic is the same; an
// E update reads only H, an H update only E, and a cell the x blocks share
// with a y or z block still ends with that block's value).  The blocks and
// pb must outlive the rows, which keep a copy of in.
// restPlane(k) does the rows of plane k no pass has reached, in place of
// rest() when the passes go plane by plane (SweepPlanes); the rows lie in
// the planes k0()..k1(), cellsPerPlane() cells to a plane.
struct XBlockRows : SweepRows {
  virtual void rest() const = 0;
  virtual void restPlane(int k) const = 0;
  virtual int k0() const = 0;
  virtual int k1() const = 0;
  virtual double cellsPerPlane() const = 0;
};
// Null for a model without x or a block not set up.
std::unique_ptr<XBlockRows> xBlockRowsE(PmlBlock& mx, PmlBlock& px, PmlBlocks& pb,
                                        const PmlStepInputs& in);
std::unique_ptr<XBlockRows> xBlockRowsH(PmlBlock& mx, PmlBlock& px, const PmlBlocks& pb,
                                        const PmlStepInputs& in);
// The blocks of one half step after the x pair (the y and z blocks of
// the model, in face order), with xrows (may be null) the x blocks' rows,
// as work the interior sweep does plane by plane (E_CAL, H_CAL with
// planes): each plane's rows of the blocks in face order, then the x
// blocks' rows of the plane left.  The values are those of EPML / HPML
// over the blocks in turn followed by rest().  Null when a block is not
// set up.  The blocks, pb and xrows must outlive the result.
std::unique_ptr<SweepPlanes> ePlanes(const std::vector<PmlBlock*>& blocks, PmlBlocks& pb,
                                     const PmlStepInputs& in, const XBlockRows* xrows);
std::unique_ptr<SweepPlanes> hPlanes(const std::vector<PmlBlock*>& blocks, const PmlBlocks& pb,
                                     const PmlStepInputs& in, const XBlockRows* xrows);
PmlStatus EPML(PmlBlock& B, PmlBlocks& pb, const PmlStepInputs& in,
               const SweepRows* xrows = nullptr);
PmlStatus HPML(PmlBlock& B, const PmlBlocks& pb, const PmlStepInputs& in,
               const SweepRows* xrows = nullptr);
PmlStatus EPML_ADD(PmlBlock& B, PmlBlocks& pb, const PmlStepInputs& in, const IncidentPlane& hinc);
PmlStatus HPML_ADD(PmlBlock& B, const PmlBlocks& pb, const PmlStepInputs& in,
                   const IncidentPlane& einc);

}  // namespace qxf
