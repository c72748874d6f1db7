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
// part graded along it, zero from the start, is left out.  Three loops
// over k (static split) in one parallel region.  E and H are complex, or
// real (read as x + 0i, the real part of the sum of the parts stored).
#include "parallel.h"
#include "pml.h"
#include "pml_rows.h"

namespace qxf {

namespace {

using pmlrows::axisPresent;
using pmlrows::factor;
using pmlrows::TableRow;
using pmlrows::tableRow;

template <Model M, int C, class T>
void hComponent(PmlBlock& B, const PmlBlocks& pb, const PmlStepInputs& in) {
  constexpr int A0 = (C + 1) % 3, A1 = (C + 2) % 3;
  constexpr bool act0 = axisPresent(M, A0), act1 = axisPresent(M, A1);
  const GridArray<std::int8_t>* const maps[3] = {in.MATHX, in.MATHY, in.MATHZ};
  GridArray<T>& H = *pmlH<T>(in, C);
  const GridArray<T>& E0 = *pmlE<T>(in, (C + 2) % 3);
  const GridArray<T>& E1 = *pmlE<T>(in, (C + 1) % 3);
  const GridArray<std::int8_t>& map = *maps[C];
  GridArray<cplx>& P0 = B.hPart(C, 0);
  GridArray<cplx>& P1 = B.hPart(C, 1);
  const std::size_t q0 = static_cast<std::size_t>(2 * C), q1 = q0 + 1;

  const int lo[3] = {B.I0, B.J0, B.K0}, hi[3] = {B.I1, B.J1, B.K1};
  int r0[3], r1[3];
  for (int a = 0; a < 3; ++a) {
    r0[a] = a == C ? lo[a] + 1 : lo[a];
    r1[a] = hi[a] - 1;
    if (!axisPresent(M, a)) r0[a] = r1[a] = 1;
  }
  const long o0 = pmlrows::neighbour(E0, A0), o1 = pmlrows::neighbour(E1, A1);
  const long fx = H.lo(1), bx = P0.lo(1);

#pragma omp for schedule(static) nowait
  for (int k = r0[2]; k <= r1[2]; ++k) {
    const double N = in.DZ / (*in.DZK)(k);
    const double N0 = A0 == 2 ? N : 1.0, N1 = A1 == 2 ? N : 1.0;
    for (int j = r0[1]; j <= r1[1]; ++j) {
      T* h = H.row(j, k) - fx;
      const T* e0 = E0.row(j, k) - fx;
      const T* e1 = E1.row(j, k) - fx;
      const std::int8_t* mrow = map.row(j, k) - fx;
      cplx* p0 = P0.row(j, k) - bx;
      cplx* p1 = P1.row(j, k) - bx;
      const TableRow pa0 = tableRow(pb.PA_H[q0], A0, j, k), pb0 = tableRow(pb.PB_H[q0], A0, j, k);
      const TableRow pa1 = tableRow(pb.PA_H[q1], A1, j, k), pb1 = tableRow(pb.PB_H[q1], A1, j, k);
      for (int i = r0[0]; i <= r1[0]; ++i) {
        const int mc = mrow[i];
        if constexpr (act0)
          p0[i] = factor<A0>(pa0, mc, i) * p0[i] -
                  (factor<A0>(pb0, mc, i) * N0) * (asCplx(e0[i + o0]) - asCplx(e0[i]));
        if constexpr (act1)
          p1[i] = factor<A1>(pa1, mc, i) * p1[i] +
                  (factor<A1>(pb1, mc, i) * N1) * (asCplx(e1[i + o1]) - asCplx(e1[i]));
        if constexpr (act0 && act1)
          store(h[i], p0[i] + p1[i]);
        else if constexpr (act0)
          store(h[i], p0[i]);
        else
          store(h[i], p1[i]);
      }
    }
  }
}

}  // namespace

PmlStatus HPML(PmlBlock& B, const PmlBlocks& pb, const PmlStepInputs& in) {
  if (!B.built) return PmlStatus::NotSetUp;
  const long long work = static_cast<long long>(B.HXY.size());
  dispatchModel(in.model, [&](auto tag) {
    constexpr Model M = decltype(tag)::value;
    auto run = [&](auto elem) {
      using T = decltype(elem);
#pragma omp parallel if (qx::parallelWorth(work))
      {
        hComponent<M, 0, T>(B, pb, in);
        hComponent<M, 1, T>(B, pb, in);
        hComponent<M, 2, T>(B, pb, in);
      }
    };
    if (in.HXR)
      run(0.0);
    else
      run(cplx());
  });
  return PmlStatus::Ok;
}

}  // namespace qxf
