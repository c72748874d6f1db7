// Row access shared by the block update kernels.
//
// The field arrays and the material maps share one layout (x fastest);
// a neighbour along axis a lies stride(a + 1) elements away.  A factor
// table T (-NMAT:NMAT, n) is read through a pointer at T(0, n0) indexed by
// the signed material number, plus (n - n0) W for a table that varies
// along the row (an x-graded part), W = 2 NMAT + 1.
#pragma once

#include "farray.h"
#include "grid_array.h"
#include "model.h"

namespace qxf {
namespace pmlrows {

constexpr bool axisPresent(Model M, int a) { return a == 2 || (a == 0 ? hasX(M) : hasY(M)); }

template <class T>
long neighbour(const GridArray<T>& f, int a) {
  return f.stride(a + 1);
}

struct TableRow {
  const double* p = nullptr;  // at T(0, n0)
  long W = 0;
  long n0 = 0;
  // Entry of material mc at node i of an x-graded table, or of the row's node.
  double at(int mc) const { return p[mc]; }
  double atX(int mc, int i) const { return p[static_cast<long>(i - n0) * W + mc]; }
};

// The row of table t at node n along its axis (x-graded tables: n is the
// first node of the table, the row index then follows i).
inline TableRow tableRow(const qx::FArray<double, 2>& t, int a, int j, int k) {
  const long n = a == 0 ? t.lo(2) : a == 1 ? j : k;
  return {&t(0, n), t.extent(1), t.lo(2)};
}

template <int A>
inline double factor(const TableRow& r, int mc, int i) {
  if constexpr (A == 0)
    return r.atX(mc, i);
  else
    return r.at(mc);
}

}  // namespace pmlrows
}  // namespace qxf
