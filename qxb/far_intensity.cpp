// Far-field intensity per direction and the blocks of "i_far.out"; see
// far_field.h.
#include <algorithm>
#include <cmath>
#include <vector>

#include "far_field.h"
#include "fortran_format.h"
#include "map_file.h"
#include "parallel.h"

namespace qxb {

// Adds the intensity of the propagating directions to a running sum, then turns a window of that
// sum into integer map text. The first function leaves the extents from which FAR sizes the window
// for the second. Both address the sum as column plus row times NX, counting from 1. The text step
// rescales the window in place, so all adding must be done before it.
void farIntensity(const FarIntensityInput& in, const double* w_re, const double* w_im, double* sum,
                  int* mx_out, int* my_out) {
  const int NX = in.NX, NY = in.NY;
  int mx = 0, my = 0;
#pragma omp parallel for schedule(static) \
    reduction(max                         \
              : mx, my) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j) {
    const double b = static_cast<double>(static_cast<float>(j - in.JC)) * in.DYF;
    for (int i = 1; i <= NX; ++i) {
      const long k = (i - 1) + static_cast<long>(j - 1) * NX;
      const double a = static_cast<double>(static_cast<float>(i - in.IC)) * in.DXF;
      // The index is rounded to float and squared in float, so the cone edge is decided in single
      // precision; squaring in double could move edge cells in or out.
      const float n = static_cast<float>(in.MAT_N[in.slot_mat[in.slot[k]]]);
      const double n2 = static_cast<double>(n * n);
      if (n2 - b * b - a * a < 0) continue;
      // About twice the distance from the centre: a cell 5 columns from IC gives 10, even if its
      // intensity is zero.
      if (in.x_present) mx = std::max(mx, static_cast<int>(2.0 * std::fabs(a / in.DXF)));
      if (in.y_present) my = std::max(my, static_cast<int>(2.0 * std::fabs(b / in.DYF)));
      sum[k] += w_re[k] * w_re[k] + w_im[k] * w_im[k];
    }
  }
  *mx_out = mx;
  *my_out = my;
}

std::string farBlockText(double* sum, int NX, const FarBlockWindow& w, RunKind kind, int digits) {
  auto Q = [&](int i, int j) -> double& { return sum[(i - 1) + static_cast<long>(j - 1) * NX]; };
  double vmax = 0;
  for (int j = w.J1; j <= w.J2; ++j)
    for (int i = w.I1; i <= w.I2; ++i) vmax = std::max(vmax, std::fabs(Q(i, j)));
  // A window of zeros takes E = 0, so the factor is 1. The header carries -E, which lets a reader
  // recover the unscaled values.
  const int E = vmax <= 0 ? 0 : qx::peakExponent(vmax, digits);
  const double f = qx::powerOfTen(E);
  for (int j = w.J1; j <= w.J2; ++j)
    for (int i = w.I1; i <= w.I2; ++i) Q(i, j) = Q(i, j) * f;

  long n1 = w.N1, n2 = w.N2;
  if (kind == RunKind::XZ) n2 = 2;
  if (kind == RunKind::YZ) n1 = 2;
  std::string text = qx::editI(n1, 10) + qx::editI(n2, 10) + "       2.0       2.0" +
                     qx::editI(-E, 10) + "         0";
  std::vector<std::int32_t> row;
  auto put = [&]() {
    text += '\n';
    qx::appendMapRowRecord(text, row.data(), static_cast<long>(row.size()));
  };
  switch (kind) {
    case RunKind::ThreeD:
      for (int j = w.J1; j <= w.J2; ++j) {
        row.clear();
        for (int i = w.I1; i <= w.I2; ++i) row.push_back(qx::truncLevel(Q(i, j)));
        put();
      }
      break;
    case RunKind::XZ:
      row.clear();
      for (int i = w.I1; i <= w.I2; ++i) row.push_back(qx::truncLevel(Q(i, 1)));
      put();
      // The single row is written twice to match n2 = 2 in the header; YZ doubles its single
      // column likewise.
      put();
      break;
    case RunKind::YZ:
      for (int j = w.J1; j <= w.J2; ++j) {
        row.assign(2, qx::truncLevel(Q(1, j)));
        put();
      }
      break;
  }
  return text;
}

}  // namespace qxb
