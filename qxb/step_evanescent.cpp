// EVN: the evanescent part FEVAN across one z step, one slot (or slot
// pair) at a time, in the slot's uniform real index n.
//
// Every spectral sample u(a, b) of the share (direction sines a, b) is
// sorted anew, with F the entry-side index:
//   E1  (sqrt(a^2 + b^2) / F)^2 > 1:  c = K0 dz sqrt(a^2 - F^2 + b^2)
//   E2  otherwise n^2 - b^2 - a^2 < 0: c = K0 dz sqrt(a^2 - n^2 + b^2)
//       in both: part 2 (evanescent) = u exp(-c),
//                part 3 (reflected)  = u sqrt(1 - exp(-2 c));
//   P   otherwise: part 1 (propagating) = u exp(-i phi),
//       phi = K0 dz sqrt(n^2 - b^2 - a^2), in either pass direction.
// Each sample keeps its power across the parts (S1 + S2 + S3 = P): the
// power an evanescent sample loses over the step leaves it backwards.
// Part 1 joins FPROP_OUT and part 2 FEVAN_OUT, both with the path
// absorption of every cell; part 3 joins REFL as it is.
#include <cmath>

#include "step_kernels.h"

namespace qxb {

namespace {

enum : std::uint8_t { PROPAGATES = 0, DECAYS = 1 };

SplitTable evnTable(const StepFrame& F, double Fe, double n, double dz) {
  const long N = F.G.cells();
  SplitTable t;
  t.code.assign(N, PROPAGATES);
  t.E.assign(N, cplx(0, 0));
  t.d.assign(N, 0.0);
  t.e.assign(N, 0.0);
  const double kdz = F.K0 * dz;
  forBlocks(F.G, [&](long blk) {
    long k0 = 0, k1 = 0;
    blockRange(F.G, blk, &k0, &k1);
    for (long p = k0; p < k1; ++p) {
      double a = 0, b = 0;
      sinesOf(F, p, &a, &b);
      const double sine = std::sqrt(b * b + a * a) / Fe;
      const double q = sine * sine;
      double c = -1;
      if (q > 1)
        c = kdz * std::sqrt((a * a - Fe * Fe) + b * b);
      else if ((n * n - b * b) - a * a < 0)
        c = kdz * std::sqrt((a * a - n * n) + b * b);
      if (c >= 0) {
        t.code[p] = DECAYS;
        t.d[p] = std::exp(-c);
        t.e[p] = std::sqrt(1 - std::exp(-2 * c));
      } else {
        const double phi = kdz * std::sqrt((n * n - b * b) - a * a);
        t.E[p] = cplx(std::cos(phi), -std::sin(phi));
      }
    }
  });
  return t;
}

}  // namespace

KernelStatus EVN(const StepFrame& F, SpectralCache& cache, const EvnCall& c, const double* FEVAN_RE,
                 const double* FEVAN_IM, const StepOutputs& out) {
  if (c.cells == 0) return KernelStatus::NoPower;
  double P = 0, P_all = 0, Q = 0;
  maskedCopy(F, c.sh, FEVAN_RE, FEVAN_IM, nullptr, nullptr, &P, &P_all, &Q);
  if (P == 0) return KernelStatus::NoPower;
  transformOn(*F.PLAN_FWD, F.FFTWORK, F.FFTWORK);

  SplitKey key;
  key.kind = 1;
  const double v[8] = {c.F, c.n, 0, 0, c.dz, F.DXs, F.DYs, F.K0};
  for (int k = 0; k < 8; ++k) key.v[k] = v[k];
  const SplitTable* t = cache.find(key);
  if (!t) t = &cache.put(key, evnTable(F, c.F, c.n, c.dz));

  const SpectralGeom& G = F.G;
  const double r = G.r;
  BlockSums sums(G, 3);
  forBlocks(G, [&](long blk) {
    long k0 = 0, k1 = 0;
    blockRange(G, blk, &k0, &k1);
    double s1 = 0, s2 = 0, s3 = 0;
    for (long p = k0; p < k1; ++p) {
      const cplx u(F.FFTWORK[p].real() * r, F.FFTWORK[p].imag() * r);
      if (t->code[p] == PROPAGATES) {
        const cplx p1 = cmul(u, t->E[p]);
        F.FFTWORK[p] = p1;
        F.SPEC2[p] = F.SPEC3[p] = cplx(0, 0);
        s1 += p1.real() * p1.real() + p1.imag() * p1.imag();
      } else {
        const cplx p2 = u * t->d[p], p3 = u * t->e[p];
        F.FFTWORK[p] = cplx(0, 0);
        F.SPEC2[p] = p2;
        F.SPEC3[p] = p3;
        s2 += p2.real() * p2.real() + p2.imag() * p2.imag();
        s3 += p3.real() * p3.real() + p3.imag() * p3.imag();
      }
    }
    double* o = sums.at(blk);
    o[0] = s1;
    o[1] = s2;
    o[2] = s3;
  });
  if (sums.total(0) >= PART_MIN) {
    transformOn(*F.PLAN_BWD, F.FFTWORK, F.FFTWORK);
    addAbsorbed(F, F.FFTWORK, out.FPROP_OUT_RE, out.FPROP_OUT_IM, out.ABS_DENS);
  }
  if (sums.total(1) >= PART_MIN) {
    transformOn(*F.PLAN_BWD, F.SPEC2, F.FFTWORK);
    addAbsorbed(F, F.SPEC2, out.FEVAN_OUT_RE, out.FEVAN_OUT_IM, out.ABS_DENS);
  }
  if (sums.total(2) >= PART_MIN) {
    transformOn(*F.PLAN_BWD, F.SPEC3, F.FFTWORK);
    addPlain(F, F.SPEC3, out.REFL_RE, out.REFL_IM);
  }
  return KernelStatus::Done;
}

}  // namespace qxb
