// The forward transform of a grid where only a window of its spectrum is
// read, for fine grids.
//
// The two-dimensional forward transform (sign -1, not normalised)
//     T(a, b) = sum_{p, q} W(p, q) exp(-2 pi i (a p / NX + b q / NY)),
// p, a = 0..NX-1, q, b = 0..NY-1, W(p, q) at W[p + NX q], is separable:
// every row is transformed along x, and of the results only the columns
// a of the window are kept and transformed along y, of which only the rows
// b of the window are kept.  That is NY + (window columns) transforms of
// one line instead of NX + NY, with the values of the two-dimensional
// transform up to rounding.  The window's values are written back into W
// at their own positions (a + NX b); the rest of W is left as it was, so
// the caller must read only the window.
//
// The lines are copied into buffers of the alignment the plans were made
// on (one per thread and grid) and split statically over the threads; a
// line gets the same values whichever thread transforms it.
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "parallel.h"
#include "permittivity.h"
#include "platform.h"
#include "results.h"
#include "transform2d.h"

namespace qxr {

namespace {}  // namespace

bool EPS_WINDOW_ONLY(int NX, int NY, int MX, int MY) {
  return NX > 1 && NY > 1 && static_cast<long long>(NX) * NY >= EPS_WINDOW_MIN_POINTS &&
         4L * MX + 1 <= NX && 4L * MY + 1 <= NY;
}

void WINDOW_FORWARD_LINES(cplx* const W[], int grids, int NX, int NY, const std::vector<int>& cols,
                          const std::vector<int>& rows) {
  const int na = static_cast<int>(cols.size());
  if (grids <= 0 || na == 0 || rows.empty()) return;
  const int threads =
      qx::parallelWorth(static_cast<long long>(grids) * NX * NY) ? omp_get_max_threads() : 1;
  const long ld = (std::max(NX, NY) + 3L) / 4 * 4;
  std::vector<cplx> lines(static_cast<std::size_t>(threads * ld + 3));
  cplx* first = ALIGNED_64(lines.data());
  qx::Transform2D alongX, alongY;
  try {
    alongX = qx::Transform2D::plan1d(first, NX, qx::Transform2D::Forward);
    alongY = qx::Transform2D::plan1d(first, NY, qx::Transform2D::Forward);
  } catch (const std::runtime_error&) {
    throw qx::RunTimeError(" *** run-time error: cannot make the transform plans");
  }
  // R[(g NY + q) na + k]: column cols[k] of the x transform of row q of grid g.
  std::vector<cplx> R(static_cast<std::size_t>(grids) * NY * na);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
  for (int gq = 0; gq < grids * NY; ++gq) {
    cplx* line = first + (threads > 1 ? omp_get_thread_num() : 0) * ld;
    const cplx* src = W[gq / NY] + static_cast<long>(gq % NY) * NX;
    std::copy(src, src + NX, line);
    alongX.execute(line);
    for (int k = 0; k < na; ++k) R[static_cast<std::size_t>(gq) * na + k] = line[cols[k]];
  }
#pragma omp parallel for schedule(static) num_threads( \
    threads) if (threads > 1 && qx::parallelWorth(static_cast <long long>(grids) * na * NY))
  for (int gk = 0; gk < grids * na; ++gk) {
    cplx* line = first + (threads > 1 ? omp_get_thread_num() : 0) * ld;
    const int g = gk / na, k = gk % na;
    for (int q = 0; q < NY; ++q) line[q] = R[(static_cast<std::size_t>(g) * NY + q) * na + k];
    alongY.execute(line);
    for (int b : rows) W[g][cols[k] + static_cast<long>(NX) * b] = line[b];
  }
}

}  // namespace qxr
