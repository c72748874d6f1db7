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
// and then adds PG sigma to the real part of the updated part.
//
// Cells (inclusive): Ex x I0..I1-1, y J0+1..J1-1, z K0+1..K1-1; Ey x
// I0+1..I1-1, y J0..J1-1, z K0+1..K1-1; Ez x I0+1..I1-1, y J0+1..J1-1, z
// K0..K1-1; the absent axis of a two-dimensional model is 1..1 and the part
// graded along it, zero from the start, is left out (the component is the
// other part).  Three loops over k (static split) in one parallel region.
// E and H are complex, or real (read as x + 0i, the real part of the sum
// of the parts stored).
#include <algorithm>
#include <cmath>
#include <vector>

#include "parallel.h"
#include "pml.h"
#include "pml_rows.h"

namespace qxf {

namespace {

using pmlrows::axisPresent;
using pmlrows::factor;
using pmlrows::TableRow;
using pmlrows::tableRow;

const GridArray<std::int8_t>& eMap(const PmlStepInputs& in, int c) {
  return *(c == 0 ? in.MATEX : c == 1 ? in.MATEY : in.MATEZ);
}

// Pole states of one part of a dispersive cell; returns the single-precision
// sum of their new real parts.
inline float advancePoles(int P, int n, const cplx& now, const cplx* e, qx::FArray<cplx, 2>& psi,
                          const qx::FArray<cplx, 2>& pc1, const qx::FArray<cplx, 2>& pc2,
                          qx::FArray<cplx, 1>& eold) {
  float s = 0.0f;
  const cplx old = eold(n);
  for (int l = 1; l <= P; ++l) {
    const cplx v = (pc2(l, n) * now + pc1(l, n) * old) + e[l - 1] * psi(l, n);
    psi(l, n) = v;
    s = static_cast<float>(static_cast<double>(s) + v.real());
  }
  eold(n) = now;
  return s;
}

template <Model M, int C, class T>
void eComponent(PmlBlock& B, PmlBlocks& pb, const PmlStepInputs& in,
                const std::vector<cplx>& expA) {
  constexpr int A0 = (C + 1) % 3, A1 = (C + 2) % 3;
  constexpr bool act0 = axisPresent(M, A0), act1 = axisPresent(M, A1);
  GridArray<T>& E = *pmlE<T>(in, C);
  const GridArray<T>& H0 = *pmlH<T>(in, (C + 2) % 3);
  const GridArray<T>& H1 = *pmlH<T>(in, (C + 1) % 3);
  const GridArray<std::int8_t>& map = eMap(in, C);
  GridArray<cplx>& P0 = B.ePart(C, 0);
  GridArray<cplx>& P1 = B.ePart(C, 1);
  const GridArray<std::int32_t>& num = B.pnum(C);
  const std::size_t q0 = static_cast<std::size_t>(2 * C), q1 = q0 + 1;
  auto& psi0 = pb.PMLPSI[q0];
  auto& psi1 = pb.PMLPSI[q1];
  auto& eold0 = pb.PMLEOLD[q0];
  auto& eold1 = pb.PMLEOLD[q1];
  const auto& pc1_0 = pb.PMLPC[4 * C];
  const auto& pc2_0 = pb.PMLPC[4 * C + 1];
  const auto& pc1_1 = pb.PMLPC[4 * C + 2];
  const auto& pc2_1 = pb.PMLPC[4 * C + 3];

  const int lo[3] = {B.I0, B.J0, B.K0}, hi[3] = {B.I1, B.J1, B.K1};
  int r0[3], r1[3];
  for (int a = 0; a < 3; ++a) {
    r0[a] = a == C ? lo[a] : lo[a] + 1;
    r1[a] = hi[a] - 1;
    if (!axisPresent(M, a)) r0[a] = r1[a] = 1;
  }
  const long o0 = pmlrows::neighbour(H0, A0), o1 = pmlrows::neighbour(H1, A1);
  const long fx = E.lo(1), bx = P0.lo(1);

#pragma omp for schedule(static) nowait
  for (int k = r0[2]; k <= r1[2]; ++k) {
    const double N = in.DZ / (*in.DZK)(k);
    const double N0 = A0 == 2 ? N : 1.0, N1 = A1 == 2 ? N : 1.0;
    for (int j = r0[1]; j <= r1[1]; ++j) {
      T* e = E.row(j, k) - fx;
      const T* h0 = H0.row(j, k) - fx;
      const T* h1 = H1.row(j, k) - fx;
      const std::int8_t* mrow = map.row(j, k) - fx;
      cplx* p0 = P0.row(j, k) - bx;
      cplx* p1 = P1.row(j, k) - bx;
      const TableRow pa0 = tableRow(pb.PA_E[q0], A0, j, k), pb0 = tableRow(pb.PB_E[q0], A0, j, k);
      const TableRow pa1 = tableRow(pb.PA_E[q1], A1, j, k), pb1 = tableRow(pb.PB_E[q1], A1, j, k);
      for (int i = r0[0]; i <= r1[0]; ++i) {
        const int mc = mrow[i];
        cplx d0{}, d1{};
        if constexpr (act0) d0 = asCplx(h0[i]) - asCplx(h0[i - o0]);
        if constexpr (act1) d1 = asCplx(h1[i]) - asCplx(h1[i - o1]);
        float s0 = 0.0f, s1 = 0.0f;
        if (mc < 0) {
          const int m = -mc, n = num(i, j, k), P = std::min<int>((*in.NPOLE)(m), MAX_POLE_TERMS);
          const cplx* ex = expA.data() + MAX_POLE_TERMS * m;
          if constexpr (act0) s0 = advancePoles(P, n, p0[i], ex, psi0, pc1_0, pc2_0, eold0);
          if constexpr (act1) s1 = advancePoles(P, n, p1[i], ex, psi1, pc1_1, pc2_1, eold1);
        }
        if constexpr (act0) {
          cplx v = factor<A0>(pa0, mc, i) * p0[i] + (factor<A0>(pb0, mc, i) * N0) * d0;
          if (mc < 0)
            v.real(v.real() +
                   factor<A0>(tableRow(pb.PG_E[q0], A0, j, k), mc, i) * static_cast<double>(s0));
          p0[i] = v;
        }
        if constexpr (act1) {
          cplx v = factor<A1>(pa1, mc, i) * p1[i] - (factor<A1>(pb1, mc, i) * N1) * d1;
          if (mc < 0)
            v.real(v.real() +
                   factor<A1>(tableRow(pb.PG_E[q1], A1, j, k), mc, i) * static_cast<double>(s1));
          p1[i] = v;
        }
        if constexpr (act0 && act1)
          store(e[i], p0[i] + p1[i]);
        else if constexpr (act0)
          store(e[i], p0[i]);
        else
          store(e[i], p1[i]);
      }
    }
  }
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

}  // namespace

PmlStatus EPML(PmlBlock& B, PmlBlocks& pb, const PmlStepInputs& in) {
  if (!B.built) return PmlStatus::NotSetUp;
  const std::vector<cplx> expA = poleFactors(in);
  const long long work = static_cast<long long>(B.EXY.size());
  dispatchModel(in.model, [&](auto tag) {
    constexpr Model M = decltype(tag)::value;
    auto run = [&](auto elem) {
      using T = decltype(elem);
#pragma omp parallel if (qx::parallelWorth(work))
      {
        eComponent<M, 0, T>(B, pb, in, expA);
        eComponent<M, 1, T>(B, pb, in, expA);
        eComponent<M, 2, T>(B, pb, in, expA);
      }
    };
    if (in.EXR)
      run(0.0);
    else
      run(cplx());
  });
  return PmlStatus::Ok;
}

}  // namespace qxf
