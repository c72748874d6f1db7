// TREF: the field that the previous pass reflected, taken up by the
// current pass, one slot (or slot pair) at a time.
//
// Source: REFL_STORE of the step plus the scattered field SCAT handed on by
// the previous step of the pass.  Within the share, every spectral sample
// u(a, b) with q = n_s^2 - a^2 - b^2 >= 0 (n_s the slot's real index as a
// 32-bit real, squared in 32 bits) propagates over the step,
// part 1 = exp(-i phi) u, phi = K0 dz sqrt(q), and joins FPROP_OUT; a
// sample with q < 0 is carried on unchanged as part 2 into SCATN, unless
// the slot lies at a partial index change (PARTMARK) or in the thin layers
// behind one (THINMARK).  No Fresnel division and no path absorption: the
// stored field already is the reflected one.
//
// Marks, before the early return: the partial mark as in PRP; a slot
// without a partial mark inherits the thin mark from the neighbour step
// (where that slot was partially marked or thin); a thin mark is cleared
// in a layer thicker than a quarter wave (NEFF THICK > LAMBDA / 4).
#include <cmath>

#include "step_kernels.h"

namespace qxb {

namespace {

enum : std::uint8_t { PROPAGATES = 0, CARRIED = 1 };

SplitTable trefTable(const StepFrame& F, double n_s, double dz) {
  const long NC = F.G.cells();
  SplitTable t;
  t.code.assign(NC, CARRIED);
  t.E.assign(NC, cplx(0, 0));
  const float nf = static_cast<float>(n_s);
  const double nsq = static_cast<double>(nf * nf);
  const double kdz = F.K0 * dz;
  forBlocks(F.G, [&](long blk) {
    long k0 = 0, k1 = 0;
    blockRange(F.G, blk, &k0, &k1);
    for (long p = k0; p < k1; ++p) {
      double a = 0, b = 0;
      sinesOf(F, p, &a, &b);
      const double q = (nsq - a * a) - b * b;
      if (q >= 0) {
        const double phi = kdz * std::sqrt(q);
        t.code[p] = PROPAGATES;
        t.E[p] = cplx(std::cos(phi), -std::sin(phi));
      }
    }
  });
  return t;
}

void updateMarks(const TrefCall& c, double P, double P_all, const TrefMarks& m) {
  if (partialShare(c.marked, P, P_all)) *m.part = 1;
  if (*m.part == 0) {
    if (m.part_nb == 1) *m.thin = 1;
    if (m.thin_nb == 1) *m.thin = 1;
  }
  if (*m.thin == 1 && c.thick) *m.thin = 0;
}

}  // namespace

KernelStatus TREF(const StepFrame& F, SpectralCache& cache, const TrefCall& c,
                  const double* STORE_RE, const double* STORE_IM, const double* SCAT_RE,
                  const double* SCAT_IM, const TrefMarks& marks, const StepOutputs& out) {
  double P = 0, P_all = 0, Q = 0;
  if (c.cells > 0) maskedCopy(F, c.sh, STORE_RE, STORE_IM, SCAT_RE, SCAT_IM, &P, &P_all, &Q);
  updateMarks(c, P, P_all, marks);
  if (P < SHARE_MIN) return KernelStatus::NoPower;
  transformOn(*F.PLAN_FWD, F.FFTWORK, F.FFTWORK);

  SplitKey key;
  key.kind = 3;
  const double v[8] = {c.n_s, 0, 0, 0, c.dz, F.DXs, F.DYs, F.K0};
  for (int k = 0; k < 8; ++k) key.v[k] = v[k];
  const SplitTable* t = cache.find(key);
  if (!t) t = &cache.put(key, trefTable(F, c.n_s, c.dz));

  const SpectralGeom& G = F.G;
  const double r = G.r;
  BlockSums sums(G, 2);
  forBlocks(G, [&](long blk) {
    long k0 = 0, k1 = 0;
    blockRange(G, blk, &k0, &k1);
    double s1 = 0, s2 = 0;
    for (long p = k0; p < k1; ++p) {
      const cplx u(F.FFTWORK[p].real() * r, F.FFTWORK[p].imag() * r);
      if (t->code[p] == PROPAGATES) {
        const cplx p1 = cmul(t->E[p], u);
        F.FFTWORK[p] = p1;
        F.SPEC2[p] = cplx(0, 0);
        s1 += p1.real() * p1.real() + p1.imag() * p1.imag();
      } else {
        F.FFTWORK[p] = cplx(0, 0);
        F.SPEC2[p] = u;
        s2 += u.real() * u.real() + u.imag() * u.imag();
      }
    }
    double* o = sums.at(blk);
    o[0] = s1;
    o[1] = s2;
  });
  if (sums.total(0) >= PART_MIN) {
    transformOn(*F.PLAN_BWD, F.FFTWORK, F.FFTWORK);
    addPlain(F, F.FFTWORK, out.FPROP_OUT_RE, out.FPROP_OUT_IM);
  }
  if (sums.total(1) < PART_MIN || *marks.part == 1 || *marks.thin == 1) return KernelStatus::Done;
  transformOn(*F.PLAN_BWD, F.SPEC2, F.FFTWORK);
  addPlain(F, F.SPEC2, out.SCATN_RE, out.SCATN_IM);
  return KernelStatus::Done;
}

}  // namespace qxb
