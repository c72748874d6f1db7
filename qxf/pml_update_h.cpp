// H update of one absorbing block (split field).
//
// Each H component inside the block is the sum of two split parts, each
// driven by the forward difference of one E component along one axis:
//   HXY -= PB (EZ(i,j+1,k) - EZ(i,j,k))        HXZ += PB N (EY(i,j,k+1) - EY(i,j,k))
//   HYZ -= PB N (EX(i,j,k+1) - EX(i,j,k))      HYX += PB (EZ(i+1,j,k) - EZ(i,j,k))
//   HZX -= PB (EY(i+1,j,k) - EY(i,j,k))        HZY += PB (EX(i,j+1,k) - EX(i,j,k))
// after the decay P <- PA P; N = DZ / DZK(k) scales the z differences.
// In general: part 0 of component c is graded along (c+1) mod 3 and driven
// by E component (c+2) mod 3 with sign -, part 1 along (c+2) mod 3 by E
// component (c+1) mod 3 with sign +.  PA and PB come from the tables of the
// part's axis and the material of the H map at the cell.
//
// Cells (inclusive): Hx x I0+1..I1-1, y J0..J1-1, z K0..K1-1; Hy x
// I0..I1-1, y J0+1..J1-1, z K0..K1-1; Hz x I0..I1-1, y J0..J1-1, z
// K0+1..K1-1; the absent axis of a two-dimensional model is 1..1 and the
// part graded along it, zero from the start, is left out.  One loop over
// the rows (k, j) of the block, split statically, updates the rows of Hx,
// Hy and Hz that each row holds; a row of one material runs as a flat loop
// (pml_rows.h), other rows node by node.  E, H and the split parts are
// complex, or real in a run with real fields (a real value x is the
// complex x + 0i of the formulas, and the real part of each result is
// stored).
//
// The rows of the x blocks can instead be done by the passes that walk the
// x rows of the grid anyway (XBlockRows, pml.h), as in pml_update_e.cpp.
#include <algorithm>
#include <memory>
#include <vector>

#include "parallel.h"
#include "pml.h"
#include "pml_planes.h"
#include "pml_x_rows.h"
#include "pml_rows.h"

namespace qxf {

namespace {

using pmlrows::axisPresent;
using pmlrows::factor;
using pmlrows::TableRow;
using pmlrows::tableRow;

// One H component of a block: its arrays, its cells and the update of one
// of its rows.
template <Model M, int C, class T>
struct HComponent {
  static constexpr int A0 = (C + 1) % 3, A1 = (C + 2) % 3;
  static constexpr bool act0 = axisPresent(M, A0), act1 = axisPresent(M, A1);
  static constexpr int G0 = act0 ? -1 : 0, G1 = act1 ? 1 : 0;
  static constexpr std::size_t q0 = 2 * C, q1 = q0 + 1;
  // H, the E components that drive its parts, its map and factor tables.
  const pmlrows::ComponentArrays<T, A0, A1> arr;
  GridArray<T>&P0, &P1;
  const PmlBlocks& pb;
  int r0[3], r1[3];
  long o0, o1, bx;
  pmlrows::FlatRuns flat;  // of the x-graded part (unused when neither part is)

  HComponent(PmlBlock& B, const PmlBlocks& p, const PmlStepInputs& in)
      : arr(*pmlH<T>(in, C), *pmlE<T>(in, (C + 2) % 3), *pmlE<T>(in, (C + 1) % 3),
            *(C == 0   ? in.MATHX
              : C == 1 ? in.MATHY
                       : in.MATHZ),
            p.PA_H[q0], p.PB_H[q0], p.PA_H[q1], p.PB_H[q1]),
        P0(B.hPartOf<T>(C, 0)),
        P1(B.hPartOf<T>(C, 1)),
        pb(p) {
    const int lo[3] = {B.I0, B.J0, B.K0}, hi[3] = {B.I1, B.J1, B.K1};
    for (int a = 0; a < 3; ++a) {
      r0[a] = a == C ? lo[a] + 1 : lo[a];
      r1[a] = hi[a] - 1;
      if (!axisPresent(M, a)) r0[a] = r1[a] = 1;
    }
    o0 = pmlrows::neighbour(arr.D0, A0);
    o1 = pmlrows::neighbour(arr.D1, A1);
    bx = P0.lo(1);
    const std::size_t qx = A0 == 0 ? q0 : q1;
    flat = pmlrows::flatRuns(pb.PA_H[qx], pb.PB_H[qx]);
  }

  // Whether the component has the row (j, k).
  bool hasRow(int j, int k) const {
    return k >= r0[2] && k <= r1[2] && j >= r0[1] && j <= r1[1] && r1[0] >= r0[0];
  }
  bool owns(int i, int j, int k) const { return hasRow(j, k) && i >= r0[0] && i <= r1[0]; }

  using Row = typename pmlrows::ComponentArrays<T, A0, A1>::Row;
  Row at(int j, int k) const { return arr.at(j, k); }

  // Row (j, k) of the component, when it has one; N = DZ / DZK(k).
  void row(int j, int k, double N) const {
    if (hasRow(j, k)) cells(at(j, k), j, k, N);
  }
  // The component's cells of row (j, k), which it has; r = at(j, k) of
  // this component or of the same component of another block (the arrays
  // besides the parts are the same).
  void cells(const Row& r, int j, int k, double N) const {
    const int i0 = r0[0], i1 = r1[0];
    const double N0 = A0 == 2 ? N : 1.0, N1 = A1 == 2 ? N : 1.0;
    T* h = r.f;
    const T* e0 = r.d0;
    const T* e1 = r.d1;
    const std::int8_t* mrow = r.m;
    T* p0 = P0.row(j, k) - bx;
    T* p1 = P1.row(j, k) - bx;
    pmlrows::prefetchShortRows(p0 + i0, p1 + i0, i1 - i0 + 1, P0.stride(2));
    const TableRow &pa0 = r.a0, &pb0 = r.b0, &pa1 = r.a1, &pb1 = r.b1;
    bool uniform, dispersive;
    const int mc = pmlrows::rowMaterial(mrow, i0, i1, uniform, dispersive);
    if (uniform) {
      const std::size_t fm = static_cast<std::size_t>(mc - flat.m0);
      pmlrows::splitRowFlat<G0, G1, A0 == 0, A1 == 0, fieldWidth<T>()>(
          i1 - i0 + 1, flat.lo[fm] - i0, flat.hi[fm] - i0, doubles(h + i0), doubles(p0 + i0),
          doubles(p1 + i0), doubles(e0 + i0 + o0), doubles(e0 + i0), doubles(e1 + i0 + o1),
          doubles(e1 + i0), pmlrows::rowFactors<A0>(pa0, pb0, mc, i0),
          pmlrows::rowFactors<A1>(pa1, pb1, mc, i0), N0, N1);
      return;
    }
    for (int i = i0; i <= i1; ++i) {
      const int m = mrow[i];
      if constexpr (act0)
        store(p0[i], factor<A0>(pa0, m, i) * asCplx(p0[i]) -
                         (factor<A0>(pb0, m, i) * N0) * (asCplx(e0[i + o0]) - asCplx(e0[i])));
      if constexpr (act1)
        store(p1[i], factor<A1>(pa1, m, i) * asCplx(p1[i]) +
                         (factor<A1>(pb1, m, i) * N1) * (asCplx(e1[i + o1]) - asCplx(e1[i])));
      if constexpr (act0 && act1)
        store(h[i], asCplx(p0[i]) + asCplx(p1[i]));
      else if constexpr (act0)
        store(h[i], asCplx(p0[i]));
      else
        store(h[i], asCplx(p1[i]));
    }
  }
};

// A block's rows (see pml_planes.h).
template <Model M, class T>
using HBlockRows = BlockRowsOf<HComponent, M, T>;

// The rows (k, j) of the block, split statically.
template <Model M, class T>
void hBlock(PmlBlock& B, const PmlBlocks& pb, const PmlStepInputs& in, const SweepRows* xrows) {
  const HBlockRows<M, T> b(B, pb, in);
#pragma omp for collapse(2) schedule(static) nowait
  for (int k = b.k0; k <= b.k1; ++k)
    for (int j = b.j0; j <= b.j1; ++j) b.row(j, k, xrows);
}

// What the H components of the x rows refer to: the step inputs.
struct HHeld {
  PmlStepInputs in;
  template <class C>
  C make(PmlBlock& B, const PmlBlocks& pb) const {
    return C(B, pb, in);
  }
};

// The planes of the H blocks.
template <Model M, class T>
std::unique_ptr<SweepPlanes> hPlanesOf(const std::vector<PmlBlock*>& blocks, const PmlBlocks& pb,
                                       const PmlStepInputs& in, const XBlockRows* xrows) {
  auto p = std::make_unique<BlockPlanes<HBlockRows<M, T>>>(xrows);
  for (PmlBlock* B : blocks) p->add(std::make_unique<HBlockRows<M, T>>(*B, pb, in));
  return p;
}

}  // namespace

PmlStatus HPML(PmlBlock& B, const PmlBlocks& pb, const PmlStepInputs& in, const SweepRows* xrows) {
  if (!B.built) return PmlStatus::NotSetUp;
  const long long work =
      static_cast<long long>(B.I1 - B.I0 + 1) * (B.J1 - B.J0 + 1) * (B.K1 - B.K0 + 1);
  dispatchModel(in.model, [&](auto tag) {
    constexpr Model M = decltype(tag)::value;
    auto run = [&](auto elem) {
      using T = decltype(elem);
#pragma omp parallel if (qx::parallelWorth(work))
      hBlock<M, T>(B, pb, in, xrows);
    };
    if (in.HXR)
      run(0.0);
    else
      run(cplx());
  });
  return PmlStatus::Ok;
}

std::unique_ptr<XBlockRows> xBlockRowsH(PmlBlock& mx, PmlBlock& px, const PmlBlocks& pb,
                                        const PmlStepInputs& in) {
  if (!mx.built || !px.built || !hasX(in.model)) return nullptr;
  std::unique_ptr<XBlockRows> r;
  dispatchModel(in.model, [&](auto tag) {
    constexpr Model M = decltype(tag)::value;
    if constexpr (hasX(M)) {
      if (in.HXR)
        r = std::make_unique<XRowsOf<HComponent, M, double, HHeld>>(mx, px, pb, HHeld{in});
      else
        r = std::make_unique<XRowsOf<HComponent, M, cplx, HHeld>>(mx, px, pb, HHeld{in});
    }
  });
  return r;
}

std::unique_ptr<SweepPlanes> hPlanes(const std::vector<PmlBlock*>& blocks, const PmlBlocks& pb,
                                     const PmlStepInputs& in, const XBlockRows* xrows) {
  for (const PmlBlock* B : blocks)
    if (!B->built) return nullptr;
  std::unique_ptr<SweepPlanes> r;
  dispatchModel(in.model, [&](auto tag) {
    constexpr Model M = decltype(tag)::value;
    if (in.HXR)
      r = hPlanesOf<M, double>(blocks, pb, in, xrows);
    else
      r = hPlanesOf<M, cplx>(blocks, pb, in, xrows);
  });
  return r;
}

}  // namespace qxf
