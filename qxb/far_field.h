// Kernels of the far field of qxb.
//
// Window of the padded spectrum.  The field f(i, j) = re + i im on the
// NX x NY grid (layout (i-1) + (j-1) NX) is set into a zero grid of
// M1 = PADF NX by M2 = PADF NY points with its centre cell (IC, JC) =
// (NX/2 + 1, NY/2 + 1) on the centre (M1/2 + 1, M2/2 + 1), transformed with
// sign +1 between two half shifts, and the central NX x NY points are kept,
// divided by sqrt(M1 M2):
//   w(i, j) = sum_{p, q} f(p, q) exp(+2 pi i ((i-IC)(p-IC)/M1 + (j-JC)(q-JC)/M2))
//             / sqrt(M1 M2),   i = 1..NX, j = 1..NY.
// Along an axis of one point (NY = 1 in an x-z run, NX = 1 in a y-z run)
// the transform is one-dimensional along the other axis.
//   farWindowFull   on the whole padded grid FARBUF (M1 x M2) with its
//                   work copy FARSAVE and the plan PLAN_FAR on FARBUF
//                   (two-dimensional, or the one line of index 1 along the
//                   absent axis);
//   farWindowLines  the same values up to rounding from the rows and
//                   columns that can be nonzero: NY row transforms of M1
//                   points, then NX column transforms of M2 points, each
//                   kept to its central part; memory of one line per thread
//                   and one NX x NY complex scratch `tmp`.
// Both write w into out_re, out_im (NX x NY) and return 0, or 1 when the
// sizes do not match the buffers or a plan cannot be made.
//
// Intensity of the window (farIntensity): sample (i, j) stands for the
// direction a = float(i - IC) DXF, b = float(j - JC) DYF; with n the
// single-precision index of the exit medium of grid cell (i, j) (material
// cell_mat[slot(i, j)]), the sample propagates when n^2 - b^2 - a^2 >= 0
// (n^2 in single precision); its |w|^2 is then added to sum(i, j), and mx,
// my become the largest trunc(2 |a / DXF|), trunc(2 |b / DYF|) of a
// propagating sample along a present axis.
//
// Block (farBlockText): the window FAR_I1..FAR_I2 x FAR_J1..FAR_J2 of the
// sum, scaled in place by 10^E (single precision), E = 0 when the largest
// |value| is 0, else DIGITS - trunc(log10 max); header
// (2I10,2(7X,'2.0'),I10,9X,'0') and rows of trunc(value) in (<n>(1X,I0)):
// both axes N1 = FAR_N1 values per row, rows j = FAR_J1..FAR_J2; x-z run
// the one row twice (N2 = 2); y-z run each row the value (1, j) twice
// (N1 = 2).
#pragma once

#include <complex>
#include <cstdint>
#include <string>

#include "farray.h"
#include "state.h"
#include "transform2d.h"

namespace qxb {

int farWindowFull(const double* re, const double* im, int NX, int NY, int PADF, RunKind kind,
                  qx::FArray<cplx, 2>& FARBUF, qx::FArray<cplx, 2>& FARSAVE,
                  qx::Transform2D& PLAN_FAR, double* out_re, double* out_im);

int farWindowLines(const double* re, const double* im, int NX, int NY, int PADF, cplx* tmp,
                   double* out_re, double* out_im);

struct FarIntensityInput {
  int NX = 1, NY = 1, IC = 1, JC = 1;
  double DXF = 0, DYF = 0;  // direction steps
  bool x_present = false, y_present = false;
  const std::int8_t* slot = nullptr;  // NX x NY slot of every cell
  const int* slot_mat = nullptr;      // material of slot 0..100
  const double* MAT_N = nullptr;      // n of material 0..NMAT
};

// Adds the propagating intensities into sum (NX x NY); returns mx, my.
void farIntensity(const FarIntensityInput& in, const double* w_re, const double* w_im, double* sum,
                  int* mx, int* my);

// FAR_N1 from mx: mx rounded down to even, minus 1, at least 1.
inline int farBlockSize(int m) { return std::max(1, m - m % 2 - 1); }

struct FarBlockWindow {
  int N1 = 1, N2 = 1, I1 = 1, I2 = 1, J1 = 1, J2 = 1;
};

std::string farBlockText(double* sum, int NX, const FarBlockWindow& w, RunKind kind, int digits);

}  // namespace qxb
