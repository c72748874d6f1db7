// E update of one absorbing block (split field, recursive convolution in
// dispersive cells).
//
// Each E component inside the block is the sum of two split parts, each
// driven by the difference of one H component along one axis:
//   EXY += PB (HZ(i,j,k) - HZ(i,j-1,k))         EXZ -= PB N (HY(i,j,k) - HY(i,j,k-1))
//   EYZ += PB N (HX(i,j,k) - HX(i,j,k-1))       EYX -= PB (HZ(i,j,k) - HZ(i-1,j,k))
//   EZX += PB (HY(i,j,k) - HY(i-1,j,k))         EZY -= PB (HX(i,j,k) - HX(i,j-1,k))
// after the decay P <- PA P; N = DZ / DZK(k) scales the z differences.
// In general: part 0 of component c is graded along (c+1) mod 3 and driven
// by H component (c+2) mod 3 with sign +, part 1 along (c+2) mod 3 by H
// component (c+1) mod 3 with sign -.  The factors PA, PB, PG come from the
// tables of the part's axis and the cell's signed material number.
//
// A dispersive cell (map entry -m, number n in PNUM) first advances the
// pole states of each part with the part's value P0 before the update:
//   psi_l <- (PC2_l P0 + PC1_l EOLD) + exp(POLE_A(m,l) DT) psi_l,
// sums their real parts in single precision (sigma), stores EOLD <- P0
// and then adds PG sigma to the real part of the updated part.  A cell
// of a metal graded in displacement form (pml_profile.cpp) instead
// advances the part's displacement D by dD = +-PB N (difference) - PG D,
// sums the pole states (the metal's own factors) in double precision and
// sets P <- DCA P0 + DCC dD, plus DCC times the sum on the real part.
//
// Cells (inclusive): Ex x I0..I1-1, y J0+1..J1-1, z K0+1..K1-1; Ey x
// I0+1..I1-1, y J0..J1-1, z K0+1..K1-1; Ez x I0+1..I1-1, y J0+1..J1-1, z
// K0..K1-1; the absent axis of a two-dimensional model is 1..1 and the part
// graded along it, zero from the start, is left out (the component is the
// other part).  One loop over the rows (k, j) of the block, split
// statically, updates the rows of Ex, Ey and Ez that each row holds; a row
// of one non-dispersive material runs as a flat loop (pml_rows.h), other
// rows node by node.  E, H and the split parts are complex, or real in a
// run with real fields (a real value x is the complex x + 0i of the
// formulas, and the real part of each result is stored).
//
// The rows of the x blocks can instead be done by the passes that walk the
// x rows of the grid anyway (XBlockRows, pml.h): the interior sweep calls
// them after its own rows, a y or z block before its own row of the same
// component, each row once, the rows no pass reached at the end.
#include <algorithm>
#include <cmath>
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
using pmlrows::RowFactors;
using pmlrows::TableRow;
using pmlrows::tableRow;

const GridArray<std::int8_t>& eMap(const PmlStepInputs& in, int c) {
  return *(c == 0 ? in.MATEX : c == 1 ? in.MATEY : in.MATEZ);
}

// One part of a cell in displacement form: the displacement takes the
// change dD = sign PB difference - PG D, the part follows through the
// metal's interior factors.
inline cplx displacementPart(const cplx& now, const cplx& drive, double pg, double sum, double ca,
                             double cc, cplx& D) {
  const cplx dD = drive - pg * D;
  D += dD;
  cplx v = ca * now + cc * dD;
  v.real(v.real() + cc * sum);
  return v;
}

// Pole states of one part of a dispersive cell; returns the sum of their
// new real parts, each added in double precision and rounded to Acc:
// float in the split-part update, double in displacement form.
template <class Acc>
inline Acc advancePoles(int P, int n, const cplx& now, const cplx* e, qx::FArray<cplx, 2>& psi,
                        const qx::FArray<cplx, 2>& pc1, const qx::FArray<cplx, 2>& pc2,
                        qx::FArray<cplx, 1>& eold) {
  Acc s = 0;
  const cplx old = eold(n);
  for (int l = 1; l <= P; ++l) {
    const cplx v = (pc2(l, n) * now + pc1(l, n) * old) + e[l - 1] * psi(l, n);
    psi(l, n) = v;
    s = static_cast<Acc>(static_cast<double>(s) + v.real());
  }
  eold(n) = now;
  return s;
}

// exp(POLE_A(m, l) DT) at [MAX_POLE_TERMS m + l - 1] for the materials the pole table holds.
std::vector<cplx> poleFactors(const PmlStepInputs& in) {
  std::vector<cplx> f(MAX_POLE_TERMS * (static_cast<std::size_t>(in.NMAT) + 1), cplx(0, 0));
  if (!in.POLE_A || !in.NPOLE) return f;
  for (int m = 1; m <= in.NMAT; ++m) {
    if (in.POLE_A->hi(1) < m || in.NPOLE->hi(1) < m) break;
    for (int l = 1; l <= (*in.NPOLE)(m) && l <= MAX_POLE_TERMS && l <= in.POLE_A->hi(2); ++l)
      f[static_cast<std::size_t>(MAX_POLE_TERMS * m + l - 1)] =
          std::exp((*in.POLE_A)(m, l) * in.DT);
  }
  return f;
}

// Positions of one row that hold dispersive cells or mix materials: the
// factors node by node, dispersive cells with their pole states (and the
// cells in displacement form with their displacement).
template <Model M, int C>
struct ERowData {
  static constexpr int A0 = (C + 1) % 3, A1 = (C + 2) % 3;
  PmlBlocks& pb;
  const PmlStepInputs& in;
  const GridArray<std::int32_t>& num;
  const std::vector<cplx>& expA;
};

template <Model M, int C, class T>
void eRowByNode(const ERowData<M, C>& d, int i0, int i1, int j, int k, double N0, double N1, T* e,
                const T* h0, long o0, const T* h1, long o1, const std::int8_t* mrow, T* p0, T* p1) {
  constexpr int A0 = (C + 1) % 3, A1 = (C + 2) % 3;
  constexpr bool act0 = axisPresent(M, A0), act1 = axisPresent(M, A1);
  PmlBlocks& pb = d.pb;
  const std::size_t q0 = static_cast<std::size_t>(2 * C), q1 = q0 + 1;
  auto& psi0 = pb.PMLPSI[q0];
  auto& psi1 = pb.PMLPSI[q1];
  auto& eold0 = pb.PMLEOLD[q0];
  auto& eold1 = pb.PMLEOLD[q1];
  const auto& pc1_0 = pb.PMLPC[4 * C];
  const auto& pc2_0 = pb.PMLPC[4 * C + 1];
  const auto& pc1_1 = pb.PMLPC[4 * C + 2];
  const auto& pc2_1 = pb.PMLPC[4 * C + 3];
  const TableRow pa0 = tableRow(pb.PA_E[q0], A0, j, k), pb0 = tableRow(pb.PB_E[q0], A0, j, k);
  const TableRow pa1 = tableRow(pb.PA_E[q1], A1, j, k), pb1 = tableRow(pb.PB_E[q1], A1, j, k);
  const TableRow pg0 = tableRow(pb.PG_E[q0], A0, j, k), pg1 = tableRow(pb.PG_E[q1], A1, j, k);
  for (int i = i0; i <= i1; ++i) {
    const int mc = mrow[i];
    cplx d0{}, d1{};
    if constexpr (act0) d0 = asCplx(h0[i]) - asCplx(h0[i - o0]);
    if constexpr (act1) d1 = asCplx(h1[i]) - asCplx(h1[i - o1]);
    const cplx now0 = asCplx(p0[i]), now1 = asCplx(p1[i]);
    cplx v0 = now0, v1 = now1;
    if (mc < 0 && pb.DFORM(-mc)) {
      const int m = -mc, n = d.num(i, j, k), P = std::min<int>((*d.in.NPOLE)(m), MAX_POLE_TERMS);
      const cplx* ex = d.expA.data() + MAX_POLE_TERMS * m;
      const double ca = pb.DCA(m), cc = pb.DCC(m);
      if constexpr (act0) {
        const double sum = advancePoles<double>(P, n, now0, ex, psi0, pc1_0, pc2_0, eold0);
        const cplx drive = (factor<A0>(pb0, mc, i) * N0) * d0;
        v0 = displacementPart(now0, drive, factor<A0>(pg0, mc, i), sum, ca, cc, pb.PMLD[q0](n));
      }
      if constexpr (act1) {
        const double sum = advancePoles<double>(P, n, now1, ex, psi1, pc1_1, pc2_1, eold1);
        const cplx drive = -((factor<A1>(pb1, mc, i) * N1) * d1);
        v1 = displacementPart(now1, drive, factor<A1>(pg1, mc, i), sum, ca, cc, pb.PMLD[q1](n));
      }
    } else {
      float s0 = 0.0f, s1 = 0.0f;
      if (mc < 0) {
        const int m = -mc, n = d.num(i, j, k), P = std::min<int>((*d.in.NPOLE)(m), MAX_POLE_TERMS);
        const cplx* ex = d.expA.data() + MAX_POLE_TERMS * m;
        if constexpr (act0) s0 = advancePoles<float>(P, n, now0, ex, psi0, pc1_0, pc2_0, eold0);
        if constexpr (act1) s1 = advancePoles<float>(P, n, now1, ex, psi1, pc1_1, pc2_1, eold1);
      }
      if constexpr (act0) {
        v0 = factor<A0>(pa0, mc, i) * now0 + (factor<A0>(pb0, mc, i) * N0) * d0;
        if (mc < 0) v0.real(v0.real() + factor<A0>(pg0, mc, i) * static_cast<double>(s0));
      }
      if constexpr (act1) {
        v1 = factor<A1>(pa1, mc, i) * now1 - (factor<A1>(pb1, mc, i) * N1) * d1;
        if (mc < 0) v1.real(v1.real() + factor<A1>(pg1, mc, i) * static_cast<double>(s1));
      }
    }
    if constexpr (act0) store(p0[i], v0);
    if constexpr (act1) store(p1[i], v1);
    // The sum of the stored parts (a real part holds the real value).
    if constexpr (act0 && act1)
      store(e[i], asCplx(p0[i]) + asCplx(p1[i]));
    else if constexpr (act0)
      store(e[i], asCplx(p0[i]));
    else
      store(e[i], asCplx(p1[i]));
  }
}

// One E component of a block: its arrays, its cells and the update of one
// of its rows.
template <Model M, int C, class T>
struct EComponent {
  static constexpr int A0 = (C + 1) % 3, A1 = (C + 2) % 3;
  static constexpr bool act0 = axisPresent(M, A0), act1 = axisPresent(M, A1);
  static constexpr int G0 = act0 ? 1 : 0, G1 = act1 ? -1 : 0;
  static constexpr std::size_t q0 = 2 * C, q1 = q0 + 1;
  // E, the H components that drive its parts, its map and factor tables.
  const pmlrows::ComponentArrays<T, A0, A1> arr;
  GridArray<T>&P0, &P1;
  PmlBlocks& pb;
  const ERowData<M, C> rd;
  int r0[3], r1[3];
  long o0, o1, bx;
  pmlrows::FlatRuns flat;  // of the x-graded part (unused when neither part is)

  EComponent(PmlBlock& B, PmlBlocks& p, const PmlStepInputs& in, const std::vector<cplx>& expA)
      : arr(*pmlE<T>(in, C), *pmlH<T>(in, (C + 2) % 3), *pmlH<T>(in, (C + 1) % 3), eMap(in, C),
            p.PA_E[q0], p.PB_E[q0], p.PA_E[q1], p.PB_E[q1]),
        P0(B.ePartOf<T>(C, 0)),
        P1(B.ePartOf<T>(C, 1)),
        pb(p),
        rd{p, in, B.pnum(C), expA} {
    const int lo[3] = {B.I0, B.J0, B.K0}, hi[3] = {B.I1, B.J1, B.K1};
    for (int a = 0; a < 3; ++a) {
      r0[a] = a == C ? lo[a] : lo[a] + 1;
      r1[a] = hi[a] - 1;
      if (!axisPresent(M, a)) r0[a] = r1[a] = 1;
    }
    o0 = pmlrows::neighbour(arr.D0, A0);
    o1 = pmlrows::neighbour(arr.D1, A1);
    bx = P0.lo(1);
    const std::size_t qx = A0 == 0 ? q0 : q1;
    flat = pmlrows::flatRuns(pb.PA_E[qx], pb.PB_E[qx]);
  }

  // Whether the component has the row (j, k).
  bool hasRow(int j, int k) const {
    return k >= r0[2] && k <= r1[2] && j >= r0[1] && j <= r1[1] && r1[0] >= r0[0];
  }
  // Whether the cell (i, j, k) is one of the component's.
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
    T* e = r.f;
    const T* h0 = r.d0;
    const T* h1 = r.d1;
    const std::int8_t* mrow = r.m;
    T* p0 = P0.row(j, k) - bx;
    T* p1 = P1.row(j, k) - bx;
    pmlrows::prefetchShortRows(p0 + i0, p1 + i0, i1 - i0 + 1, P0.stride(2));
    bool uniform, dispersive;
    const int mc = pmlrows::rowMaterial(mrow, i0, i1, uniform, dispersive);
    if (!uniform || dispersive) {
      eRowByNode<M, C, T>(rd, i0, i1, j, k, N0, N1, e, h0, o0, h1, o1, mrow, p0, p1);
      return;
    }
    const RowFactors f0 = pmlrows::rowFactors<A0>(r.a0, r.b0, mc, i0);
    const RowFactors f1 = pmlrows::rowFactors<A1>(r.a1, r.b1, mc, i0);
    const std::size_t fm = static_cast<std::size_t>(mc - flat.m0);
    pmlrows::splitRowFlat<G0, G1, A0 == 0, A1 == 0, fieldWidth<T>()>(
        i1 - i0 + 1, flat.lo[fm] - i0, flat.hi[fm] - i0, doubles(e + i0), doubles(p0 + i0),
        doubles(p1 + i0), doubles(h0 + i0), doubles(h0 + i0 - o0), doubles(h1 + i0),
        doubles(h1 + i0 - o1), f0, f1, N0, N1);
  }
};

// A block's rows (see pml_planes.h).
template <Model M, class T>
using EBlockRows = BlockRowsOf<EComponent, M, T>;

// The rows (k, j) of the block, split statically.
template <Model M, class T>
void eBlock(PmlBlock& B, PmlBlocks& pb, const PmlStepInputs& in, const std::vector<cplx>& expA,
            const SweepRows* xrows) {
  const EBlockRows<M, T> b(B, pb, in, expA);
#pragma omp for collapse(2) schedule(static) nowait
  for (int k = b.k0; k <= b.k1; ++k)
    for (int j = b.j0; j <= b.j1; ++j) b.row(j, k, xrows);
}

// What the E components of the x rows refer to: the step inputs and the
// pole factors.
struct EHeld {
  PmlStepInputs in;
  std::vector<cplx> expA;
  template <class C>
  C make(PmlBlock& B, PmlBlocks& pb) const {
    return C(B, pb, in, expA);
  }
};

// The planes of the E blocks; the block rows refer to the inputs and the
// pole factors held here.
template <Model M, class T>
class EPlanes final : public BlockPlanes<EBlockRows<M, T>> {
 public:
  EPlanes(const std::vector<PmlBlock*>& blocks, PmlBlocks& pb, const PmlStepInputs& in,
          const XBlockRows* xrows)
      : BlockPlanes<EBlockRows<M, T>>(xrows), in_(in), expA_(poleFactors(in)) {
    for (PmlBlock* B : blocks) this->add(std::make_unique<EBlockRows<M, T>>(*B, pb, in_, expA_));
  }

 private:
  PmlStepInputs in_;
  std::vector<cplx> expA_;
};

}  // namespace

PmlStatus EPML(PmlBlock& B, PmlBlocks& pb, const PmlStepInputs& in, const SweepRows* xrows) {
  if (!B.built) return PmlStatus::NotSetUp;
  const std::vector<cplx> expA = poleFactors(in);
  const long long work =
      static_cast<long long>(B.I1 - B.I0 + 1) * (B.J1 - B.J0 + 1) * (B.K1 - B.K0 + 1);
  dispatchModel(in.model, [&](auto tag) {
    constexpr Model M = decltype(tag)::value;
    auto run = [&](auto elem) {
      using T = decltype(elem);
#pragma omp parallel if (qx::parallelWorth(work))
      eBlock<M, T>(B, pb, in, expA, xrows);
    };
    if (in.EXR)
      run(0.0);
    else
      run(cplx());
  });
  return PmlStatus::Ok;
}

std::unique_ptr<XBlockRows> xBlockRowsE(PmlBlock& mx, PmlBlock& px, PmlBlocks& pb,
                                        const PmlStepInputs& in) {
  if (!mx.built || !px.built || !hasX(in.model)) return nullptr;
  std::unique_ptr<XBlockRows> r;
  dispatchModel(in.model, [&](auto tag) {
    constexpr Model M = decltype(tag)::value;
    if constexpr (hasX(M)) {
      if (in.EXR)
        r = std::make_unique<XRowsOf<EComponent, M, double, EHeld>>(mx, px, pb,
                                                                    EHeld{in, poleFactors(in)});
      else
        r = std::make_unique<XRowsOf<EComponent, M, cplx, EHeld>>(mx, px, pb,
                                                                  EHeld{in, poleFactors(in)});
    }
  });
  return r;
}

std::unique_ptr<SweepPlanes> ePlanes(const std::vector<PmlBlock*>& blocks, PmlBlocks& pb,
                                     const PmlStepInputs& in, const XBlockRows* xrows) {
  for (const PmlBlock* B : blocks)
    if (!B->built) return nullptr;
  std::unique_ptr<SweepPlanes> r;
  dispatchModel(in.model, [&](auto tag) {
    constexpr Model M = decltype(tag)::value;
    if (in.EXR)
      r = std::make_unique<EPlanes<M, double>>(blocks, pb, in, xrows);
    else
      r = std::make_unique<EPlanes<M, cplx>>(blocks, pb, in, xrows);
  });
  return r;
}

}  // namespace qxf
