// One row of a field update on a flat run of positions.
//
// For n positions p = 0..n-1 of the row, with m = mat[p]:
//   X(p) <- (A[m] X(p) S1 (T1[m] f1) D1(p)) S2 (T2[m] f2) D2(p)
// (or, with SWAP, the S2 term first and the S1 term second), where
// Dq(p) = aq(p) - bq(p), S1, S2 in {+1, -1} (0 drops the term) and f1,
// f2 the z scaling DZ/DZK(k) of a z difference (1 otherwise).  T is the
// element type of the fields (field_kind.h): complex, each real
// coefficient multiplying real and imaginary parts alike, or double (a real
// run, whose imaginary parts would stay 0).  Complex values are read as
// (re, im) pairs of doubles.
#pragma once

#include <omp.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <vector>

#include "model.h"
#include "parallel.h"
#include "state.h"
#include "stepping.h"
#include "thread_pace.h"

namespace qxf {

// The doubles e0..e1-1 of a run of positions of one material: every double
// (a real part, an imaginary part or a real value) takes the same
// coefficients.
template <int S1, int S2, bool SWAP>
inline void updateRun(long e0, long e1, double* __restrict x, double ca, double c1, double c2,
                      const double* __restrict a1, const double* __restrict b1,
                      const double* __restrict a2, const double* __restrict b2) {
#pragma omp simd
  for (long e = e0; e < e1; ++e) {
    double r = ca * x[e];
    double t1 = 0, t2 = 0;
    if (S1 != 0) t1 = c1 * (a1[e] - b1[e]);
    if (S2 != 0) t2 = c2 * (a2[e] - b2[e]);
    if (!SWAP) {
      if (S1 > 0) r = r + t1;
      if (S1 < 0) r = r - t1;
      if (S2 > 0) r = r + t2;
      if (S2 < 0) r = r - t2;
    } else {
      if (S2 > 0) r = r + t2;
      if (S2 < 0) r = r - t2;
      if (S1 > 0) r = r + t1;
      if (S1 < 0) r = r - t1;
    }
    x[e] = r;
  }
}

// The row is walked as runs of equal map bytes, each with its coefficients
// looked up once.
template <class T, int S1, int S2, bool SWAP>
inline void updateLine(long n, T* xc, const std::int8_t* mat, const ByteTable& A,
                       const ByteTable& T1, const ByteTable& T2, double f1, double f2, const T* a1c,
                       const T* b1c, const T* a2c, const T* b2c) {
  double* x = doubles(xc);
  const double* a1 = doubles(a1c);
  const double* b1 = doubles(b1c);
  const double* a2 = doubles(a2c);
  const double* b2 = doubles(b2c);
  constexpr long W = fieldWidth<T>();
  for (long p0 = 0; p0 < n;) {
    const std::int8_t m = mat[p0];
    long p1 = p0 + 1;
    while (p1 < n && mat[p1] == m) ++p1;
    const double ca = A[m];
    const double c1 = S1 != 0 ? T1[m] * f1 : 0.0;
    const double c2 = S2 != 0 ? T2[m] * f2 : 0.0;
    updateRun<S1, S2, SWAP>(W * p0, W * p1, x, ca, c1, c2, a1, b1, a2, b2);
    p0 = p1;
  }
}

// Calls fn(offset, n) for the rows of positions i = ilo..ihi, j = jlo..jhi
// of plane k: rows along x, or in the y-z model (x extent 1, y then
// contiguous) one row along y.  Offsets are element offsets into any grid
// array of the run (they share one layout).
template <Model M, class G, class Fn>
inline void planeRows(const G& a, int ilo, int ihi, int jlo, int jhi, int k, Fn&& fn) {
  if (ihi < ilo || jhi < jlo) return;
  const long base = static_cast<long>(&a(ilo, jlo, k) - a.data());
  if constexpr (M == Model::YZ) {
    fn(base, static_cast<long>(jhi - jlo + 1));
  } else {
    const long sj = a.stride(2);
    for (int j = jlo; j <= jhi; ++j) fn(base + (j - jlo) * sj, static_cast<long>(ihi - ilo + 1));
  }
}

// The same with the rows of component c of a hook (stepping.h) after each
// row j = jlo..jhi, also when ilo..ihi is empty; a model without x has
// no such rows (its one row along y is walked as above).
template <Model M, class G, class Fn>
inline void planeRows(const G& a, int ilo, int ihi, int jlo, int jhi, int k, Fn&& fn,
                      const SweepRows* rows, int c) {
  if (!rows || M == Model::YZ) return planeRows<M>(a, ilo, ihi, jlo, jhi, k, fn);
  for (int j = jlo; j <= jhi; ++j) {
    if (ihi >= ilo)
      fn(static_cast<long>(&a(ilo, j, k) - a.data()), static_cast<long>(ihi - ilo + 1));
    rows->row(c, j, k);
  }
}

// Calls fn(k0 + i) for the planes i = 0..cost.size()-1 of a sweep in one
// team, cut into one contiguous range per thread by the planes' costs
// (cost[i]) and the threads' paces (thread_pace.h), each range walked in
// order; on one thread (or when the work is too small to share) the
// planes in order.
template <class Fn>
inline void pacedPlanes(int k0, const std::vector<double>& cost, ThreadPace& pace, long long work,
                        Fn&& fn) {
  const int n = static_cast<int>(cost.size());
  const int parts = std::max(1, omp_get_max_threads());
  if (parts == 1 || !qx::parallelWorth(work)) {
    for (int i = 0; i < n; ++i) fn(k0 + i);
    return;
  }
  const std::vector<int> start = pace.cut(cost, parts);
#pragma omp parallel for schedule(static, 1)
  for (int q = 0; q < parts; ++q) {
    const double t0 = omp_get_wtime();
    double units = 0;
    for (int i = start[static_cast<std::size_t>(q)]; i < start[static_cast<std::size_t>(q) + 1];
         ++i) {
      fn(k0 + i);
      units += cost[static_cast<std::size_t>(i)];
    }
    pace.record(q, units, omp_get_wtime() - t0);
  }
  pace.learn();
}

// Calls fn(k) for the planes k0..k1 of a sweep of the update box b with
// the work of `planes` beside it, in one team: a plane costs b's cells of
// a plane Z0..Z1-1 plus planes.weight(k).
template <class Fn>
inline void overPlanes(const NodeBox& b, int k0, int k1, const SweepPlanes& planes,
                       ThreadPace& pace, Fn&& fn) {
  const double cells = static_cast<double>(b.X1 - b.X0 + 1) * (b.Y1 - b.Y0 + 1);
  std::vector<double> cost;
  double total = 0;
  for (int k = k0; k <= k1; ++k) {
    const double c = (k >= b.Z0 && k <= b.Z1 - 1 ? cells : 0.0) + planes.weight(k);
    cost.push_back(c);
    total += c;
  }
  pacedPlanes(k0, cost, pace, static_cast<long long>(total), fn);
}

}  // namespace qxf
