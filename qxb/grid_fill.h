// Parallel clearing of run arrays: the array's outermost index (its last
// dimension: the grid row, the step or the pass) is split statically over
// the threads; small arrays stay on the calling thread.
#pragma once

#include <cstddef>

#include "farray.h"
#include "parallel.h"

namespace qxb {

template <class T, int R>
void fillOuter(qx::FArray<T, R>& a, const T& v) {
  if (a.empty()) return;
  const long outer = a.extent(R);
  const std::size_t inner = a.size() / static_cast<std::size_t>(outer);
  T* p = a.data();
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(a.size())))
  for (long k = 0; k < outer; ++k) {
    T* q = p + static_cast<std::size_t>(k) * inner;
    for (std::size_t i = 0; i < inner; ++i) q[i] = v;
  }
}

}  // namespace qxb
