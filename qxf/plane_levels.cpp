// Decimal level scaling of one i_ or a_ map plane.  The minimum and the
// maximum start at 1e10 and -1e10 (so a plane of values beyond them keeps
// those bounds); the span gives the exponent E (0 below 1e-20); every value
// becomes x = v s with s = 10^E rounded to single precision; the base is
// the smallest trunc(x), at most 1410065408; a level is trunc(x - L0).
// Rows are split statically over the threads; minimum and maximum are
// exact reductions, so the levels do not depend on the thread count.
#include <algorithm>

#include "map_file.h"
#include "parallel.h"
#include "results.h"

namespace qxf {

PlaneLevels planeLevels(const std::vector<double>& v, long n1, long n2, int digits) {
  PlaneLevels p;
  const long n = n1 > 0 && n2 > 0 ? n1 * n2 : 0;
  double vmin = 1e10, vmax = -1e10;
#pragma omp parallel for schedule(static) reduction(min     \
                                                    : vmin) \
    reduction(max                                           \
              : vmax) if (qx::parallelWorth(n))
  for (long b = 0; b < n2; ++b)
    for (long a = 0; a < n1; ++a) {
      const double x = v[static_cast<std::size_t>(b * n1 + a)];
      vmin = std::min(vmin, x);
      vmax = std::max(vmax, x);
    }
  p.E = qx::levelExponent(vmax - vmin, digits);
  const double s = qx::powerOfTen(p.E);
  std::int32_t base = qx::LEVEL_BASE_START;
#pragma omp parallel for schedule(static) reduction(min : base) if (qx::parallelWorth(n))
  for (long b = 0; b < n2; ++b)
    for (long a = 0; a < n1; ++a)
      base = std::min(base, qx::truncLevel(v[static_cast<std::size_t>(b * n1 + a)] * s));
  p.L0 = base;
  p.levels.resize(static_cast<std::size_t>(n));
#pragma omp parallel for schedule(static) if (qx::parallelWorth(n))
  for (long b = 0; b < n2; ++b)
    for (long a = 0; a < n1; ++a) {
      const std::size_t q = static_cast<std::size_t>(b * n1 + a);
      p.levels[q] = qx::writtenLevel(v[q] * s, base);
    }
  return p;
}

}  // namespace qxf
