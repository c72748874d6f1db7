// PRP: the propagating part FPROP across one z step, one slot (or slot
// pair at an index change) at a time.
//
// Every spectral sample u(a, b) of the share is divided by the Fresnel
// equations between the real entry-side index n_e and the slot's complex
// index N = n_s + i k_s.  The suite elsewhere writes complex indices
// n - ik; here the extinction enters N with a plus sign.  Powers do not
// depend on that choice: only |r|^2 and |t|^2 of the sample enter the
// balance, and the path absorption carries k separately.
//   sin1 = sqrt(a^2 + b^2) / n_e, cos1 = sqrt(1 - sin1^2) (0 beyond 1),
//   sin2 = sin1 n_e / N, cos2 = sqrt(1 - sin2^2) (principal root),
//   r_s = (n_e cos1 - N cos2) / (n_e cos1 + N cos2),
//   r_p = (n_e cos2 - N cos1) / (N cos1 + n_e cos2),
//   t_{s,p} = w 2 n_e cos1 / (same denominators), w = sqrt(n_s cos2 / (n_e cos1)),
//   and t = 0 when cos1 = 0;
// transmission B and reflection C of the sample: B = 1, C = 0 when
// |N| = n_e; unpolarised: the roots of the mean squares; normal incidence:
// the p coefficients; else the s and p coefficients weighted by the
// squared projections of the polarisation angle psi on the plane of
// incidence, normalised to |B|^2 + |C|^2 = 1; C takes the sign that makes
// Re C of the sign of n_e - n_s.  Cases:
//   E1  sin1^2 > 1:        part 2 = u exp(-c), part 3 = u sqrt(1 - exp(-2 c)),
//                          c = K0 dz sqrt(a^2 - n_e^2 + b^2);
//   P   n_s^2 - b^2 - a^2 >= 0: part 1 = exp(-i phi) B u, part 3 = C u,
//                          phi = K0 dz sqrt(n_s^2 - b^2 - a^2);
//   E2  otherwise:         part 2 = u exp(-c), part 3 = sqrt(1 - exp(-2 c)) C u,
//                          c = K0 dz sqrt(a^2 - n_s^2 + b^2).
// Part 1 joins FPROP_OUT with the path absorption and, outside the share,
// the phase K0 dz (n_s - n_c) |W|^2 / Q of the cell's own index n_c (Q the
// peak intensity outside the share); part 2 joins FEVAN_OUT with the path
// absorption; part 3 joins REFL.  A slot at a partial boundary renormalises
// by g = sqrt(P / S1) and rescales the whole of REFL by g when the step's
// reflections cancel (Z = R_new / (R_old + R_3) below 0.1, tapered from
// 0.05).
#include <cmath>

#include "complex_root.h"
#include "constants.h"
#include "step_kernels.h"

namespace qxb {

namespace {

enum : std::uint8_t { PROPAGATES = 0, ENTRY_EVANESCENT = 1, TOTAL_REFLECTION = 2 };

void fresnelFactors(double a, double b, double n_e, cplx N, double n_s, const PrpCall& c, cplx* B,
                    cplx* C) {
  const double sin1 = std::sqrt(a * a + b * b) / n_e;
  const double cos1 = sin1 * sin1 <= 1 ? std::sqrt(1 - sin1 * sin1) : 0.0;
  const cplx sin2 = (sin1 * n_e) / N;
  const cplx cos2 = qx::sqrtBranch(1.0 - sin2 * sin2);
  const cplx rs = (n_e * cos1 - N * cos2) / (n_e * cos1 + N * cos2);
  const cplx rp = (n_e * cos2 - N * cos1) / (N * cos1 + n_e * cos2);
  cplx ts(0, 0), tp(0, 0);
  if (cos1 != 0) {
    const cplx w = qx::sqrtBranch(n_s * cos2 / (n_e * cos1));
    ts = w * 2.0 * n_e * cos1 / (n_e * cos1 + N * cos2);
    tp = w * 2.0 * n_e * cos1 / (N * cos1 + n_e * cos2);
  }
  if (std::sqrt(c.n_s * c.n_s + c.k_s * c.k_s) == n_e) {
    *B = 1;
    *C = 0;
  } else if (c.POL_CODE == 0) {
    *C = qx::sqrtBranch((rs * rs + rp * rp) / 2.0);
    *B = qx::sqrtBranch((ts * ts + tp * tp) / 2.0);
  } else if (a == 0 && b == 0) {
    *B = tp;
    *C = rp;
  } else {
    const double rho = std::sqrt(a * a + b * b);
    const double cp = (a * std::cos(c.POL_ANG) + b * std::sin(c.POL_ANG)) / rho;
    const double cs = (b * std::cos(c.POL_ANG) - a * std::sin(c.POL_ANG)) / rho;
    cplx Cv = rp * (cp * cp) + rs * (cs * cs);
    cplx Bv = tp * (cp * cp) + ts * (cs * cs);
    const double norm = std::sqrt(std::norm(Bv) + std::norm(Cv));
    if (norm > 0) {
      Bv /= norm;
      Cv /= norm;
    }
    *B = Bv;
    *C = Cv;
  }
  if (C->real() * (n_e - n_s) < 0) *C = -*C;
}

SplitTable prpTable(const StepFrame& F, const PrpCall& c) {
  const long NC = F.G.cells();
  SplitTable t;
  t.code.assign(NC, PROPAGATES);
  t.E.assign(NC, cplx(0, 0));
  t.B.assign(NC, cplx(0, 0));
  t.C.assign(NC, cplx(0, 0));
  t.d.assign(NC, 0.0);
  t.e.assign(NC, 0.0);
  const double kdz = F.K0 * c.dz, n_e = c.n_e, n_s = c.n_s;
  const cplx N(c.n_s, c.k_s);
  forBlocks(F.G, [&](long blk) {
    long k0 = 0, k1 = 0;
    blockRange(F.G, blk, &k0, &k1);
    for (long p = k0; p < k1; ++p) {
      double a = 0, b = 0;
      sinesOf(F, p, &a, &b);
      const double sin1 = std::sqrt(a * a + b * b) / n_e;
      if (sin1 * sin1 > 1) {
        const double cc = kdz * std::sqrt((a * a - n_e * n_e) + b * b);
        t.code[p] = ENTRY_EVANESCENT;
        t.d[p] = std::exp(-cc);
        t.e[p] = std::sqrt(1 - std::exp(-2 * cc));
        continue;
      }
      fresnelFactors(a, b, n_e, N, n_s, c, &t.B[p], &t.C[p]);
      if ((n_s * n_s - b * b) - a * a >= 0) {
        const double phi = kdz * std::sqrt((n_s * n_s - b * b) - a * a);
        t.E[p] = cplx(std::cos(phi), -std::sin(phi));
      } else {
        const double cc = kdz * std::sqrt((a * a - n_s * n_s) + b * b);
        t.code[p] = TOTAL_REFLECTION;
        t.d[p] = std::exp(-cc);
        t.e[p] = std::sqrt(1 - std::exp(-2 * cc));
      }
    }
  });
  return t;
}

// The sample split with the parts' power sums S1, S2, S3.
void splitSamples(const StepFrame& F, const SplitTable& t, double S[3]) {
  const SpectralGeom& G = F.G;
  const double r = G.r;
  BlockSums sums(G, 3);
  forBlocks(G, [&](long blk) {
    long k0 = 0, k1 = 0;
    blockRange(G, blk, &k0, &k1);
    double s1 = 0, s2 = 0, s3 = 0;
    for (long p = k0; p < k1; ++p) {
      const cplx u(F.FFTWORK[p].real() * r, F.FFTWORK[p].imag() * r);
      cplx p1(0, 0), p2(0, 0), p3(0, 0);
      switch (t.code[p]) {
        case PROPAGATES:
          p1 = cmul(t.E[p], cmul(t.B[p], u));
          p3 = cmul(t.C[p], u);
          break;
        case ENTRY_EVANESCENT:
          p2 = u * t.d[p];
          p3 = u * t.e[p];
          break;
        default:
          p2 = u * t.d[p];
          p3 = t.e[p] * cmul(t.C[p], u);
          break;
      }
      F.FFTWORK[p] = p1;
      F.SPEC2[p] = p2;
      F.SPEC3[p] = p3;
      s1 += p1.real() * p1.real() + p1.imag() * p1.imag();
      s2 += p2.real() * p2.real() + p2.imag() * p2.imag();
      s3 += p3.real() * p3.real() + p3.imag() * p3.imag();
    }
    double* o = sums.at(blk);
    o[0] = s1;
    o[1] = s2;
    o[2] = s3;
  });
  for (int k = 0; k < 3; ++k) S[k] = sums.total(k);
}

// Part 1 into FPROP_OUT: path absorption, and the phase of the cell's own
// index outside the share.
void addTransmitted(const StepFrame& F, const PrpCall& c, double Q, const StepOutputs& out) {
  const SpectralGeom& G = F.G;
  const double r = G.r, kdz = F.K0 * c.dz;
  forBlocks(G, [&](long blk) {
    Segment seg[2];
    const int n = blockSegments(G, blk, seg);
    for (int k = 0; k < n; ++k)
      for (long q = 0; q < seg[k].len; ++q) {
        const long g = seg[k].g + q;
        const cplx x = F.FFTWORK[seg[k].f + q];
        const double wr = x.real() * r, wi = x.imag() * r;
        const double w2 = wr * wr + wi * wi;
        out.ABS_DENS[g] += w2 * F.ATT_A[g];
        const cplx tw(F.ATT_T[g] * wr, F.ATT_T[g] * wi);
        const int slot = F.SLOT_CUR[g];
        if (slot == c.sh.s || Q == 0) {
          out.FPROP_OUT_RE[g] += tw.real();
          out.FPROP_OUT_IM[g] += tw.imag();
        } else {
          const double theta = kdz * (c.n_s - c.slot_n[slot]) * w2 / Q;
          const cplx v = cmul(tw, cplx(std::cos(theta), std::sin(theta)));
          out.FPROP_OUT_RE[g] += v.real();
          out.FPROP_OUT_IM[g] += v.imag();
        }
      }
  });
}

// Part 3 into REFL, with R_old, R_3 and R_new.
void addReflected(const StepFrame& F, const StepOutputs& out, double R[3]) {
  const SpectralGeom& G = F.G;
  const double r = G.r;
  BlockSums sums(G, 3);
  forBlocks(G, [&](long blk) {
    Segment seg[2];
    const int n = blockSegments(G, blk, seg);
    double ro = 0, r3 = 0, rn = 0;
    for (int k = 0; k < n; ++k)
      for (long q = 0; q < seg[k].len; ++q) {
        const long g = seg[k].g + q;
        const cplx x = F.SPEC3[seg[k].f + q];
        const double wr = x.real() * r, wi = x.imag() * r;
        ro += out.REFL_RE[g] * out.REFL_RE[g] + out.REFL_IM[g] * out.REFL_IM[g];
        r3 += wr * wr + wi * wi;
        out.REFL_RE[g] += wr;
        out.REFL_IM[g] += wi;
        rn += out.REFL_RE[g] * out.REFL_RE[g] + out.REFL_IM[g] * out.REFL_IM[g];
      }
    double* o = sums.at(blk);
    o[0] = ro;
    o[1] = r3;
    o[2] = rn;
  });
  for (int k = 0; k < 3; ++k) R[k] = sums.total(k);
}

void rescaleReflected(const StepFrame& F, double g, const StepOutputs& out) {
  forBlocks(F.G, [&](long blk) {
    long k0 = 0, k1 = 0;
    blockRange(F.G, blk, &k0, &k1);
    for (long k = k0; k < k1; ++k) {
      out.REFL_RE[k] *= g;
      out.REFL_IM[k] *= g;
    }
  });
}

// The taper of the reflection rescale (single-precision constants,
// compared in double precision).
double taperedFactor(double g, double Z) {
  const double HI = 0.10000000149011612, LO = 0.05000000074505806, MID = 0.07500000298023224;
  if (Z > HI) return 1;
  if (Z >= LO) return 1 + (g - 1) * 0.5 * (1 + std::sin((qx::qxb_const::PI / LO) * (MID - Z)));
  return g;
}

}  // namespace

KernelStatus PRP(const StepFrame& F, SpectralCache& cache, const PrpCall& c, const double* FPROP_RE,
                 const double* FPROP_IM, std::int8_t& partmark, const StepOutputs& out) {
  if (c.cells == 0) return KernelStatus::NoPower;  // P = 0: never marked
  double P = 0, P_all = 0, Q = 0;
  maskedCopy(F, c.sh, FPROP_RE, FPROP_IM, nullptr, nullptr, &P, &P_all, &Q);
  if (partialShare(c.marked, P, P_all)) partmark = 1;
  if (P < SHARE_MIN) return KernelStatus::NoPower;
  transformOn(*F.PLAN_FWD, F.FFTWORK, F.FFTWORK);

  SplitKey key;
  key.kind = 2;
  key.pol = c.POL_CODE;
  const double v[8] = {c.n_e, c.n_s, c.k_s, c.POL_ANG, c.dz, F.DXs, F.DYs, F.K0};
  for (int k = 0; k < 8; ++k) key.v[k] = v[k];
  const SplitTable* t = cache.find(key);
  if (!t) t = &cache.put(key, prpTable(F, c));

  double S[3];
  splitSamples(F, *t, S);
  double g = 1;
  if (partmark == 1 && S[0] > 0) g = std::sqrt(P / S[0]);
  if (S[0] >= PART_MIN) {
    transformOn(*F.PLAN_BWD, F.FFTWORK, F.FFTWORK);
    addTransmitted(F, c, Q, out);
  }
  if (S[1] >= PART_MIN) {
    transformOn(*F.PLAN_BWD, F.SPEC2, F.FFTWORK);
    addAbsorbed(F, F.SPEC2, out.FEVAN_OUT_RE, out.FEVAN_OUT_IM, out.ABS_DENS);
  }
  if (S[2] < PART_MIN) return KernelStatus::Done;
  transformOn(*F.PLAN_BWD, F.SPEC3, F.FFTWORK);
  double R[3];
  addReflected(F, out, R);
  if (partmark == 1) {
    const double Z = R[2] / (R[0] + R[1]);
    const double f = taperedFactor(g, Z);
    if (Z <= 0.10000000149011612) rescaleReflected(F, f, out);
  }
  return KernelStatus::Done;
}

}  // namespace qxb
