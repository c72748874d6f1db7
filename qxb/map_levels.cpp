// Level scaling of the maps; see map_levels.h.
#include "map_levels.h"

#include <cmath>

#include "map_file.h"
#include "parallel.h"

namespace qxb {

// Fits one decimal scale and one base level to a whole stack of planes, then converts single
// values with them. The exponent comes from the range of the data, so a first sweep finds the
// extremes and a second finds the lowest scaled level.
std::int32_t MapLevels::level(double v) const { return qx::writtenLevel(v * S, L0); }

MapLevels mapLevels(const double* q, long stride, int NX, int NY, int NZSTEP, int digits) {
  const long cells = static_cast<long>(NX) * NY;
  const bool par = qx::parallelWorth(static_cast<long long>(cells) * NZSTEP);
  double vmax = -1e10;
  float vmin = 1e10f;
#pragma omp parallel for schedule(static) reduction(max : vmax) reduction(min : vmin) if (par)
  for (int k = 1; k <= NZSTEP; ++k) {
    // Plane 0 is skipped. With 4 x 4 cells and stride 2, step 1 starts 32 values after q.
    const double* p = q + static_cast<long>(k) * cells * stride;
    for (long c = 0; c < cells; ++c) {
      const double v = p[c * stride];
      if (v > vmax) vmax = v;
      if (v < static_cast<double>(vmin)) vmin = static_cast<float>(v);
    }
  }
  MapLevels L;
  L.E = qx::levelExponent(vmax - static_cast<double>(vmin), digits);
  L.S = qx::powerOfTen(L.E);
  const double S = L.S;
  // The base can only fall from this start, so L0 never exceeds it.
  std::int32_t base = qx::LEVEL_BASE_START;
#pragma omp parallel for schedule(static) reduction(min : base) if (par)
  for (int k = 1; k <= NZSTEP; ++k) {
    const double* p = q + static_cast<long>(k) * cells * stride;
    for (long c = 0; c < cells; ++c) {
      const std::int32_t l = qx::scaledLevel(p[c * stride], S);
      if (l < base) base = l;
    }
  }
  L.L0 = base;
  return L;
}

}  // namespace qxb
