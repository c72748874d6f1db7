// Row access and the row kernel shared by the block update kernels.
//
// The field arrays and the material maps share one layout (x fastest);
// a neighbour along axis a lies stride(a + 1) elements away.  A factor
// table T (-NMAT:NMAT, n) is read through a pointer at T(0, n0) indexed by
// the signed material number, plus (n - n0) W for a table that varies
// along the row (an x-graded part), W = 2 NMAT + 1.
//
// A row of one material takes the factors of a y- or z-graded part as two
// numbers and those of an x-graded part as a run with stride W, so that
// the row kernel is a flat loop over the doubles of the row; rows that mix
// materials (or hold dispersive cells) take the factors node by node.
//
// The row helpers are always inlined into the row updates: the x blocks'
// rows are a dozen cells long, and the helpers' calls were a measurable
// part of such a row's cost.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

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

// A factor table read row by row, its pointer and sizes taken once: the
// entries of node n start at base + (n - n0) W.  row(a, j, k) is the row
// of the node along the table's axis a (x-graded tables: the first node,
// the row index then follows i).
struct FactorTable {
  const double* base = nullptr;
  long W = 0, n0 = 0;
  explicit FactorTable(const qx::FArray<double, 2>& t)
      : base(&t(0, t.lo(2))), W(t.extent(1)), n0(t.lo(2)) {}
  TableRow row(int a, int j, int k) const {
    const long n = a == 0 ? n0 : a == 1 ? j : k;
    return {base + (n - n0) * W, W, n0};
  }
};
inline TableRow tableRow(const qx::FArray<double, 2>& t, int a, int j, int k) {
  return FactorTable(t).row(a, j, k);
}

// The arrays a row of a block component reads and writes besides the
// block's own parts, the same arrays in every block: the field it updates
// (F), the fields whose differences drive its parts 0 and 1 (D0, D1), its
// map, and the decay and curl tables of its parts, graded along A0 and A1.
// at(j, k) gives their rows (j, k), indexed by the node index i.
template <class T, int A0, int A1>
struct ComponentArrays {
  GridArray<T>& F;
  const GridArray<T>&D0, &D1;
  const GridArray<std::int8_t>& map;
  const FactorTable ta0, tb0, ta1, tb1;
  const long fx;  // the first x index of the grid arrays

  ComponentArrays(GridArray<T>& f, const GridArray<T>& d0, const GridArray<T>& d1,
                  const GridArray<std::int8_t>& m, const qx::FArray<double, 2>& a0,
                  const qx::FArray<double, 2>& b0, const qx::FArray<double, 2>& a1,
                  const qx::FArray<double, 2>& b1)
      : F(f), D0(d0), D1(d1), map(m), ta0(a0), tb0(b0), ta1(a1), tb1(b1), fx(f.lo(1)) {}

  struct Row {
    T* f;
    const T *d0, *d1;
    const std::int8_t* m;
    TableRow a0, b0, a1, b1;
  };
  Row at(int j, int k) const {
    return {F.row(j, k) - fx,  D0.row(j, k) - fx, D1.row(j, k) - fx, map.row(j, k) - fx,
            ta0.row(A0, j, k), tb0.row(A0, j, k), ta1.row(A1, j, k), tb1.row(A1, j, k)};
  }
};

template <int A>
inline double factor(const TableRow& r, int mc, int i) {
  if constexpr (A == 0)
    return r.atX(mc, i);
  else
    return r.at(mc);
}

// DZ / DZK(k) for the planes k = K0..K1 of a block, at [k - K0].
inline std::vector<double> zFactors(int K0, int K1, double DZ, const qx::FArray<double, 1>& DZK) {
  std::vector<double> f(static_cast<std::size_t>(K1 >= K0 ? K1 - K0 + 1 : 0));
  for (int k = K0; k <= K1; ++k) f[static_cast<std::size_t>(k - K0)] = DZ / DZK(k);
  return f;
}

// The material of position i0 of a map row, whether the positions
// i0..i1 all hold it (uniform) and whether any of them holds a dispersive
// (negative) entry.
[[gnu::always_inline]] inline std::int8_t rowMaterial(const std::int8_t* m, int i0, int i1,
                                                      bool& uniform, bool& dispersive) {
  const std::int8_t m0 = m[i0];
  const int n = i1 - i0 + 1;
  if (n >= 8 && n <= 16) {
    // The short rows of the x blocks: two 8-byte words that cover the
    // row (overlapping when it is shorter than 16), each byte compared
    // with the first and its sign bit tested.
    std::uint64_t a, b;
    std::memcpy(&a, m + i0, 8);
    std::memcpy(&b, m + i1 - 7, 8);
    const std::uint64_t rep = 0x0101010101010101ULL * static_cast<std::uint8_t>(m0);
    uniform = ((a ^ rep) | (b ^ rep)) == 0;
    dispersive = ((a | b) & 0x8080808080808080ULL) != 0;
    return m0;
  }
  std::uint8_t diff = 0, neg = 0;
#pragma omp simd reduction(| : diff, neg)
  for (int i = i0; i <= i1; ++i) {
    const std::uint8_t b = static_cast<std::uint8_t>(m[i]);
    diff |= static_cast<std::uint8_t>(b ^ static_cast<std::uint8_t>(m0));
    neg |= b;
  }
  uniform = diff == 0;
  dispersive = (neg & 0x80) != 0;
  return m0;
}

// The parts of a block's x rows, a dozen cells each, follow one another
// in memory row by row (the block's arrays are as wide as the block), but
// their lines are read late, where each short row starts: the lines of the
// rows two ahead are asked for while this row is done (p0, p1 at the
// row's first position, n positions, s the step from one row to the next).
// The addresses are formed as integers: near the end of a block they lie
// past its arrays, which a prefetch may name but a pointer may not.
template <class T>
[[gnu::always_inline]] inline void prefetchShortRows(const T* p0, const T* p1, long n, long s) {
  if (n > 24) return;
  constexpr long perLine = 64 / static_cast<long>(sizeof(T));
  const std::uintptr_t ahead = static_cast<std::uintptr_t>(2 * s) * sizeof(T);
  for (long q = 0; q < n; q += perLine) {
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p0 + q) + ahead), 1);
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p1 + q) + ahead), 1);
  }
}

// Factors of one part along a one-material row: the decay and curl factor
// at the first position and the stride to the next (0 when they do not
// vary along the row).
struct RowFactors {
  const double* a = nullptr;
  const double* b = nullptr;
  long w = 0;
};
template <int A>
[[gnu::always_inline]] inline RowFactors rowFactors(const TableRow& ta, const TableRow& tb, int mc,
                                                    int i0) {
  if constexpr (A == 0) {
    const long o = static_cast<long>(i0 - ta.n0) * ta.W + mc;
    return {ta.p + o, tb.p + o, ta.W};
  } else {
    return {ta.p + mc, tb.p + mc, 0};
  }
}

// One flag per component c = 0..2 and row (j, k) over the rows of the
// blocks a and b (both x blocks span the grid along y and z): whether the
// row has been done in this half step.  Rows are taken by one thread each.
class RowFlags {
 public:
  struct Row {
    int c, j, k;
  };
  template <class Block>
  RowFlags(const Block& a, const Block& b)
      : j0_(std::min(a.J0, b.J0)),
        j1_(std::max(a.J1, b.J1)),
        k0_(std::min(a.K0, b.K0)),
        k1_(std::max(a.K1, b.K1)),
        nj_(j1_ - j0_ + 1),
        n_(static_cast<std::size_t>(nj_) * static_cast<std::size_t>(k1_ - k0_ + 1)),
        done_(3 * n_, 0) {}
  // True (and the row marked) when row (j, k) of c has not been done.
  bool take(int c, int j, int k) const {
    if (j < j0_ || j > j1_ || k < k0_ || k > k1_) return false;
    std::uint8_t& f = done_[static_cast<std::size_t>(c) * n_ + index(j, k)];
    if (f) return false;
    f = 1;
    return true;
  }
  int j0() const { return j0_; }
  int j1() const { return j1_; }
  int k0() const { return k0_; }
  int k1() const { return k1_; }
  // The rows not yet done, component by component, k slowest.
  std::vector<Row> left() const {
    std::vector<Row> out;
    for (int c = 0; c < 3; ++c)
      for (int k = k0_; k <= k1_; ++k)
        for (int j = j0_; j <= j1_; ++j)
          if (!done_[static_cast<std::size_t>(c) * n_ + index(j, k)]) out.push_back({c, j, k});
    return out;
  }

 private:
  std::size_t index(int j, int k) const {
    return static_cast<std::size_t>(k - k0_) * static_cast<std::size_t>(nj_) +
           static_cast<std::size_t>(j - j0_);
  }
  int j0_, j1_, k0_, k1_;
  long nj_;
  std::size_t n_;
  mutable std::vector<std::uint8_t> done_;
};

// One row of two split parts and their sum over n positions, on the
// interleaved (re, im) doubles of complex values or on real values (the
// field F, its drivers x, y and the parts P0, P1 with WF doubles per
// position: 2 complex, 1 real):
//   P0 <- A0 P0 + G0 (B0 N0) (x0 - y0),  P1 <- A1 P1 + G1 (B1 N1) (x1 - y1),
//   F <- P0 + P1,
// G0, G1 the signs (+1 or -1; 0 drops the part, which is then left as it
// is and F is the other part), the parentheses the order of evaluation.
// X0 (X1): the factors of part 0 (1) vary along the row with stride w.
template <int G0, int G1, bool X0, bool X1, int WF = 2>
[[gnu::always_inline]] inline void splitRow(long n, double* __restrict f, double* __restrict p0,
                                            double* __restrict p1, const double* x0,
                                            const double* y0, const double* x1, const double* y1,
                                            const RowFactors& r0, const RowFactors& r1, double N0,
                                            double N1) {
  const double a0s = r0.a[0], b0s = r0.b[0] * N0, a1s = r1.a[0], b1s = r1.b[0] * N1;
  if constexpr (!X0 && !X1) {
    // Factors constant along the row: one flat loop over its doubles.
#pragma omp simd
    for (long g = 0; g < n * WF; ++g) {
      double v0 = 0, v1 = 0;
      if constexpr (G0 > 0) v0 = a0s * p0[g] + b0s * (x0[g] - y0[g]);
      if constexpr (G0 < 0) v0 = a0s * p0[g] - b0s * (x0[g] - y0[g]);
      if constexpr (G1 > 0) v1 = a1s * p1[g] + b1s * (x1[g] - y1[g]);
      if constexpr (G1 < 0) v1 = a1s * p1[g] - b1s * (x1[g] - y1[g]);
      if constexpr (G0 != 0) p0[g] = v0;
      if constexpr (G1 != 0) p1[g] = v1;
      if constexpr (G0 != 0 && G1 != 0)
        f[g] = v0 + v1;
      else if constexpr (G0 != 0)
        f[g] = v0;
      else
        f[g] = v1;
    }
    return;
  }
#pragma omp simd
  for (long i = 0; i < n; ++i) {
    double a0 = 0, b0 = 0, a1 = 0, b1 = 0;
    if constexpr (G0 != 0) {
      a0 = X0 ? r0.a[i * r0.w] : a0s;
      b0 = X0 ? r0.b[i * r0.w] * N0 : b0s;
    }
    if constexpr (G1 != 0) {
      a1 = X1 ? r1.a[i * r1.w] : a1s;
      b1 = X1 ? r1.b[i * r1.w] * N1 : b1s;
    }
    for (int q = 0; q < WF; ++q) {
      const long g = WF * i + q;
      double v0 = 0, v1 = 0;
      if constexpr (G0 > 0) v0 = a0 * p0[g] + b0 * (x0[g] - y0[g]);
      if constexpr (G0 < 0) v0 = a0 * p0[g] - b0 * (x0[g] - y0[g]);
      if constexpr (G1 > 0) v1 = a1 * p1[g] + b1 * (x1[g] - y1[g]);
      if constexpr (G1 < 0) v1 = a1 * p1[g] - b1 * (x1[g] - y1[g]);
      if constexpr (G0 != 0) p0[g] = v0;
      if constexpr (G1 != 0) p1[g] = v1;
      if constexpr (G0 != 0 && G1 != 0)
        f[g] = v0 + v1;
      else if constexpr (G0 != 0)
        f[g] = v0;
      else
        f[g] = v1;
    }
  }
}

// Per material mc (at [mc - ta.lo(1)]) the nodes lo..hi of an x-graded
// factor table around the middle of its node range where its decay and
// curl factors are bit for bit those of the middle node: the nodes beyond
// the graded depths, where a row's factors do not vary.
struct FlatRuns {
  std::vector<long> lo, hi;
  long m0 = 0;
};
inline FlatRuns flatRuns(const qx::FArray<double, 2>& ta, const qx::FArray<double, 2>& tb) {
  FlatRuns r;
  r.m0 = ta.lo(1);
  const long n0 = ta.lo(2), n1 = ta.hi(2), mid = (n0 + n1) / 2;
  auto same = [&](long mc, long n) {
    return std::memcmp(&ta(mc, n), &ta(mc, mid), sizeof(double)) == 0 &&
           std::memcmp(&tb(mc, n), &tb(mc, mid), sizeof(double)) == 0;
  };
  for (long mc = ta.lo(1); mc <= ta.hi(1); ++mc) {
    long lo = mid, hi = mid;
    while (lo > n0 && same(mc, lo - 1)) --lo;
    while (hi < n1 && same(mc, hi + 1)) ++hi;
    r.lo.push_back(lo);
    r.hi.push_back(hi);
  }
  return r;
}

// splitRow over positions 0..n-1 whose x-graded factors are constant on
// the positions c0..c1: that run as the flat loop of constant factors
// (each position takes the same numbers either way).
template <int G0, int G1, bool X0, bool X1, int WF = 2>
[[gnu::always_inline]] inline void splitRowFlat(long n, long c0, long c1, double* f, double* p0,
                                                double* p1, const double* x0, const double* y0,
                                                const double* x1, const double* y1,
                                                const RowFactors& r0, const RowFactors& r1,
                                                double N0, double N1) {
  c0 = std::max(c0, 0L);
  c1 = std::min(c1, n - 1);
  if ((!X0 && !X1) || c1 - c0 < 8) {
    splitRow<G0, G1, X0, X1, WF>(n, f, p0, p1, x0, y0, x1, y1, r0, r1, N0, N1);
    return;
  }
  // The positions d..d+m-1.
  auto run = [&](auto flat, long d, long m) {
    if (m <= 0) return;
    constexpr bool F = decltype(flat)::value;
    const long g = WF * d;
    const RowFactors s0{r0.a + d * r0.w, r0.b + d * r0.w, F ? 0 : r0.w};
    const RowFactors s1{r1.a + d * r1.w, r1.b + d * r1.w, F ? 0 : r1.w};
    splitRow<G0, G1, X0 && !F, X1 && !F, WF>(m, f + g, p0 + g, p1 + g, x0 + g, y0 + g, x1 + g,
                                             y1 + g, s0, s1, N0, N1);
  };
  run(std::false_type{}, 0, c0);
  run(std::true_type{}, c0, c1 - c0 + 1);
  run(std::false_type{}, c1 + 1, n - 1 - c1);
}

}  // namespace pmlrows
}  // namespace qxf
