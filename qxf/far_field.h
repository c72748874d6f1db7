// Time-domain near-to-far-field transformation of a qxf run.
//
// A closed box five cells inside the region box (the far-field box) is
// walked every half step: the tangential E of each face cell gives the
// magnetic surface current M = E x n, the tangential H the electric
// current J = n x H (n the outward normal).  Each current, times the cell
// area, is added for every observation angle into the two time bins around
// the cell's retarded index R = TNOW/DT - (rhat . r')/C_DT, r' the cell
// centre measured from the box centre node: bin BIN_FLOOR(R) gets (1 - f)
// of it and the next bin f, f = R - BIN_FLOOR(R).  After the loop the
// accumulated integrals give the theta and phi far field per angle and
// bin, and "360far.out" the squared peak-to-peak of its time derivative.
//
// Positions use DX, DY and the reference z step DZ (the z grid is taken
// as uniform); an absent axis has the step 1 m, the box is one cell thick
// along it (nodes 1 and 2, centre 1) and every field index along it is 1.
#pragma once

#include <string>
#include <vector>

#include "farray.h"
#include "model.h"
#include "state.h"

namespace qxf {

// Whole part toward zero, less one for a negative x (so a negative whole
// number x gives x - 1 and a weight 1 on bin x).
inline long BIN_FLOOR(double x) {
  long n = static_cast<long>(x);
  if (x < 0) n -= 1;
  return n;
}

// The far-field box, its centre and its bins.
struct FarBox {
  int I1 = 1, I2 = 1, J1 = 1, J2 = 1, K1 = 0, K2 = 0;
  int IC = 1, JC = 1, KC = 0;
  double C_DT = 0;
  int N0 = 0, N1 = -1, NWIN = 0;  // nominal bins and window end
  int B0 = 0, B1 = -1;            // stored bins
};

// Margin of the box faces inside the region box, in cells.
constexpr int FAR_MARGIN = 5;

// The box of the region box R0..R1 per axis (x, y, z) and its bins for
// NSTEP planned steps and the angles FAR_ANG(0..NANG) at azimuth FAR_PHI.
// The stored bins reach the largest |rhat . r'| / C_DT over the box and
// angles plus two bins at both ends, and at least FF_N0..FF_NWIN + 1.
FarBox farBox(Model m, const int R0[3], const int R1[3], const double step[3], double C0, double DT,
              int NSTEP, const qx::FArray<double, 1>& FAR_ANG, int NANG, double FAR_PHI);

// The axis (0, 1, 2) along which the region box leaves the far-field box
// without a cell between its faces, or -1 when the box fits.
int farBoxTooNarrow(Model m, const int R0[3], const int R1[3]);

// The inputs of one face call shared by the E and H sides.
struct FaceCall {
  const FarBox* box;
  double step[3];  // DX, DY, DZ
  double t;        // TNOW / DT
  const qx::FArray<double, 1>* FAR_ANG;
  int NANG;
  double FAR_PHI;
};

// Adds the two current values v0, v1 of every cell of face f (outer axis
// then inner axis, as the face's cells are visited) into the accumulators
// acc0 (component (normal + 1) mod 3) and acc1 (component (normal + 2)
// mod 3) at every angle, split over the two bins around each retarded
// index.  One parallel loop over the angles: each angle's row is written
// by one thread, in the cell order, so the sums do not depend on the
// thread count.
void addFaceCurrents(Face f, const FaceCall& c, const double* v0, const double* v1,
                     qx::FArray<float, 2>& acc0, qx::FArray<float, 2>& acc1);

// Caps the vector width of the accumulation kernels at `bits` (512, 256,
// or 0 for plain scalar code; -1 lifts the cap); by default they use the
// widest the processor has.  Every width gives the same bits; the tests
// run each one.  Not to be called while a pass runs.
void capFarVectorWidth(int bits);

// Cell counts of face f of the box: outer and inner tangential axis.
void faceCells(Face f, const FarBox& b, long& n_outer, long& n_inner);

// The box of the run state.
FarBox farBoxOf(const FarField& ff);
FaceCall faceCall(const QxfState& s);

// The E side (M = E x n) and the H side (J = n x H) of face f: the two
// current values v0, v1 of every cell of the rows o0..o1-1 (outer axis) of
// the face, times the cell area, cell n of those rows at v[4 n] as v0, v1,
// v0, v1 (the values of two bins side by side).
void faceRowsE(Model m, Face f, const FarBox& b, const double step[3], const Fields& fl, long o0,
               long o1, double* v);
void faceRowsH(Model m, Face f, const FarBox& b, const double step[3], const Fields& fl, long o0,
               long o1, double* v);

// One half step of the faces faces[0..nfaces-1] in that order: the
// currents of the E side (magnetic_side = false: M = E x n into FF_U) or
// the H side (J = n x H into FF_W), accumulated over all angles in one
// parallel region; nothing when the far field is off.  The same additions
// in the same order as one call per face.
void accumulateFaces(QxfState& s, const Face* faces, int nfaces, bool magnetic_side);
void accumulateFace(QxfState& s, Face f, bool magnetic_side);

// The E (H) side of all the faces of the model, in the calling order of
// the face routines.
void MSUR_ALL(QxfState& s);
void JSUR_ALL(QxfState& s);

// The twelve face routines of the model's faces.
void MSUR1(QxfState& s);
void MSUR2(QxfState& s);
void MSUR3(QxfState& s);
void MSUR4(QxfState& s);
void MSUR5(QxfState& s);
void MSUR6(QxfState& s);
void JSUR1(QxfState& s);
void JSUR2(QxfState& s);
void JSUR3(QxfState& s);
void JSUR4(QxfState& s);
void JSUR5(QxfState& s);
void JSUR6(QxfState& s);

// One row of "360far.out": the angle in degrees and the squared
// peak-to-peak swing of the far field's time derivative.
struct FarRow {
  double theta_deg;
  double D;
};
// The far field of every angle from the accumulators (FF_ETH and FF_EPH
// written over all stored bins) and its rows.  WAVE_KIND 0 evaluates the
// last NPER bins before NSTEP + FF_N0, a pulse the whole window
// FF_N0..FF_NWIN; D is divided by the square of FF_NWIN - FF_N0 + 1.
std::vector<FarRow> farRows(FarField& ff, int NANG, double FAR_PHI, int WAVE_KIND, int NSTEP,
                            int NPER);
// The records of "360far.out": header, then one per row.
std::string farRecords(const std::vector<FarRow>& rows);

}  // namespace qxf
