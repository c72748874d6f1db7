// CELLPOW for a row of nodes, the same bits as cellPowerChain node by node.
//
// The chain of cellPowerChain, S = sqrt(Sx^2 + Sy^2 + Sz^2) with Sx = p1 -
// p2, Sy = p3 - p4, Sz = p5 - p6, then ((((S DX) DY) dzk) / DT) EPS0 Z0,
// runs in extended precision (64-bit significands, u = 2^-64, round to
// nearest) and is rounded once to double.  Its x87 operations cost most of
// the monitor pass, so on processors with AVX2 and FMA four nodes at a
// time (with AVX-512 eight) take a shorter road that gives the same double:
//   V = K S with K = DX DY dzk EPS0 Z0 / DT, both S and K as unevaluated
//   sums of two doubles (Sx exact by the two-sum, the squares exact by the
//   fused product, the root by one Newton step), relative error below
//   2^-90; V = h + l with h the double nearest to it.
//   The roundings of the extended chain (differences, squares, sums, root
//   and the six scalings) keep its value X within 10 u V of the exact V
//   (all terms of the sum are squares, nothing cancels).  When h has a nonzero significand field
//   and |l| < ulp(h)/2 - 2^-60 h, X lies strictly inside the rounding interval of h, and the double
//   of the chain is h. A node where the test fails (about one in a hundred), or whose sum of
//   squares or result lies outside [2^-900, 2^900] (no underflow in the
//   low parts, no overflow; NaN and infinity fail the same comparisons)
//   takes the extended chain itself.  A node with Sx = Sy = Sz = 0 gives
//   +0, as the chain does with positive DX, DY, dzk and DT; when one of
//   these lies outside [2^-300, 2^300], or K outside [2^-500, 2^500],
//   every node takes the chain.
// Rows: p[0..5][s], s = 0..n-1, into pow[s].
#include <algorithm>
#include <atomic>
#include <cmath>

#include "cell_flux.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QXF_POWER_AVX2 1
#endif

namespace qxf {

namespace {

void powerRowChain(const double* const p[6], long s0, long n, double DX, double DY, double dzk,
                   double DT, double* pow) {
  for (long s = s0; s < n; ++s)
    pow[s] = cellPowerChain(p[0][s], p[1][s], p[2][s], p[3][s], p[4][s], p[5][s], DX, DY, dzk, DT);
}

#ifdef QXF_POWER_AVX2
// Every routine of the vector road is built for AVX2 with FMA (a function
// attribute, which GCC and Clang both take), chosen at run time.
#define QXF_POWER_TARGET __attribute__((target("avx2,fma")))

// Pairs (h, l) of doubles standing for h + l.
struct Pair {
  double h, l;
};
QXF_POWER_TARGET Pair mulPair(Pair a, double b) {
  const double p = a.h * b;
  const double e = std::fma(a.h, b, -p) + a.l * b;
  const double s = p + e;
  return {s, e - (s - p)};
}
QXF_POWER_TARGET Pair divPair(Pair a, double b) {
  const double q = a.h / b;
  const double r = std::fma(-q, b, a.h) + a.l;
  const double c = r / b;
  const double s = q + c;
  return {s, c - (s - q)};
}

// The exact difference a - b as (h, l), h = a - b rounded.
QXF_POWER_TARGET inline void twoDiff(__m256d a, __m256d b, __m256d& h, __m256d& l) {
  h = _mm256_sub_pd(a, b);
  const __m256d a1 = _mm256_add_pd(h, b);
  const __m256d b1 = _mm256_sub_pd(a1, h);
  l = _mm256_add_pd(_mm256_sub_pd(a, a1), _mm256_sub_pd(b1, b));
}
// (h + l)^2 as (ph, pl), the term l^2 (below 2^-104 h^2) left out.
QXF_POWER_TARGET inline void square(__m256d h, __m256d l, __m256d& ph, __m256d& pl) {
  ph = _mm256_mul_pd(h, h);
  pl = _mm256_add_pd(_mm256_fmsub_pd(h, h, ph), _mm256_mul_pd(_mm256_add_pd(h, h), l));
}
// The sum a + b of two pairs of nonnegative values.
QXF_POWER_TARGET inline void addPairs(__m256d ah, __m256d al, __m256d bh, __m256d bl, __m256d& sh,
                                      __m256d& sl) {
  const __m256d s = _mm256_add_pd(ah, bh);
  const __m256d v = _mm256_sub_pd(s, ah);
  const __m256d e = _mm256_add_pd(_mm256_sub_pd(ah, _mm256_sub_pd(s, v)), _mm256_sub_pd(bh, v));
  sh = s;
  sl = _mm256_add_pd(e, _mm256_add_pd(al, bl));
}

// K = DX DY dzk EPS0 Z0 / DT as a pair; false when the vector road does
// not apply to these cell sizes.
QXF_POWER_TARGET bool powerScale(double DX, double DY, double dzk, double DT, Pair& K) {
  K = Pair{DX * DY, std::fma(DX, DY, -(DX * DY))};
  K = mulPair(K, dzk);
  K = divPair(K, DT);
  K = mulPair(K, qx::qxf_const::EPS0);
  K = mulPair(K, qx::qxf_const::Z0);
  auto inRange = [](double v) { return v >= 0x1p-300 && v <= 0x1p300; };
  return inRange(DX) && inRange(DY) && inRange(dzk) && inRange(DT) && K.h >= 0x1p-500 &&
         K.h <= 0x1p500;
}

// Four nodes to a register from s0 on, the rest by the chain.
QXF_POWER_TARGET void powerLanes4(const double* const p[6], long s0, long n, double DX, double DY,
                                  double dzk, double DT, Pair K, double* pow) {
  const double lo = 0x1p-900, hi = 0x1p900;
  const __m256d kh = _mm256_set1_pd(K.h), kl = _mm256_set1_pd(K.l);
  const __m256d vlo = _mm256_set1_pd(lo), vhi = _mm256_set1_pd(hi);
  const __m256d zero = _mm256_setzero_pd(), half = _mm256_set1_pd(0.5);
  const __m256d ulpHalf = _mm256_set1_pd(0x1p-53), margin = _mm256_set1_pd(0x1p-60);
  const __m256i expBits = _mm256_set1_epi64x(0x7FF0000000000000LL);
  const __m256i fracBits = _mm256_set1_epi64x(0x000FFFFFFFFFFFFFLL);
  const __m256d allBits = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d absBits = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  long s = s0;
  for (; s + 4 <= n; s += 4) {
    __m256d xh, xl, yh, yl, zh, zl;
    twoDiff(_mm256_loadu_pd(p[0] + s), _mm256_loadu_pd(p[1] + s), xh, xl);
    twoDiff(_mm256_loadu_pd(p[2] + s), _mm256_loadu_pd(p[3] + s), yh, yl);
    twoDiff(_mm256_loadu_pd(p[4] + s), _mm256_loadu_pd(p[5] + s), zh, zl);
    const __m256d some = _mm256_or_pd(
        _mm256_or_pd(_mm256_cmp_pd(xh, zero, _CMP_NEQ_UQ), _mm256_cmp_pd(yh, zero, _CMP_NEQ_UQ)),
        _mm256_cmp_pd(zh, zero, _CMP_NEQ_UQ));
    __m256d ah, al, bh, bl, ch, cl, qh, ql;
    square(xh, xl, ah, al);
    square(yh, yl, bh, bl);
    square(zh, zl, ch, cl);
    addPairs(ah, al, bh, bl, qh, ql);
    addPairs(qh, ql, ch, cl, qh, ql);
    // S = r + c: r the rounded root of qh, c its Newton correction
    const __m256d r = _mm256_sqrt_pd(qh);
    const __m256d c =
        _mm256_div_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_fnmadd_pd(r, r, qh), ql), half), r);
    // V = K S
    const __m256d vh = _mm256_mul_pd(r, kh);
    const __m256d vl = _mm256_add_pd(_mm256_fmsub_pd(r, kh, vh),
                                     _mm256_add_pd(_mm256_mul_pd(r, kl), _mm256_mul_pd(c, kh)));
    const __m256d h = _mm256_add_pd(vh, vl);
    const __m256d l = _mm256_sub_pd(vl, _mm256_sub_pd(h, vh));
    // the rounding test
    const __m256i hb = _mm256_castpd_si256(h);
    const __m256d E = _mm256_castsi256_pd(_mm256_and_si256(hb, expBits));
    const __m256d fracZero = _mm256_castsi256_pd(
        _mm256_cmpeq_epi64(_mm256_and_si256(hb, fracBits), _mm256_setzero_si256()));
    const __m256d room = _mm256_sub_pd(_mm256_mul_pd(E, ulpHalf), _mm256_mul_pd(h, margin));
    __m256d ok =
        _mm256_and_pd(_mm256_cmp_pd(qh, vlo, _CMP_GE_OQ), _mm256_cmp_pd(qh, vhi, _CMP_LE_OQ));
    ok = _mm256_and_pd(ok, _mm256_cmp_pd(h, vlo, _CMP_GE_OQ));
    ok = _mm256_and_pd(ok, _mm256_cmp_pd(h, vhi, _CMP_LE_OQ));
    ok = _mm256_andnot_pd(fracZero, ok);
    ok = _mm256_and_pd(ok, _mm256_cmp_pd(_mm256_and_pd(l, absBits), room, _CMP_LT_OQ));
    // nodes without field: +0
    ok = _mm256_or_pd(ok, _mm256_andnot_pd(some, allBits));
    _mm256_storeu_pd(pow + s, _mm256_and_pd(h, some));
    const int m = _mm256_movemask_pd(ok);
    if (m != 0xF)
      for (int q = 0; q < 4; ++q)
        if (!((m >> q) & 1)) powerRowChain(p, s + q, s + q + 1, DX, DY, dzk, DT, pow);
  }
  powerRowChain(p, s, n, DX, DY, dzk, DT, pow);
}

QXF_POWER_TARGET void powerRowAvx2(const double* const p[6], long n, double DX, double DY,
                                   double dzk, double DT, double* pow) {
  Pair K;
  if (!powerScale(DX, DY, dzk, DT, K)) return powerRowChain(p, 0, n, DX, DY, dzk, DT, pow);
  powerLanes4(p, 0, n, DX, DY, dzk, DT, K, pow);
}

// The same road eight nodes to a register (the operations of powerLanes4
// lane by lane, comparisons into mask registers), the rest four at a time.
#define QXF_POWER_TARGET512 __attribute__((target("avx512f,avx2,fma")))
// The pair operations of the AVX2 road, eight lanes.
QXF_POWER_TARGET512 inline void twoDiff8(__m512d a, __m512d b, __m512d& h, __m512d& l) {
  h = _mm512_sub_pd(a, b);
  const __m512d a1 = _mm512_add_pd(h, b);
  const __m512d b1 = _mm512_sub_pd(a1, h);
  l = _mm512_add_pd(_mm512_sub_pd(a, a1), _mm512_sub_pd(b1, b));
}
QXF_POWER_TARGET512 inline void square8(__m512d h, __m512d l, __m512d& ph, __m512d& pl) {
  ph = _mm512_mul_pd(h, h);
  pl = _mm512_add_pd(_mm512_fmsub_pd(h, h, ph), _mm512_mul_pd(_mm512_add_pd(h, h), l));
}
QXF_POWER_TARGET512 inline void addPairs8(__m512d ah, __m512d al, __m512d bh, __m512d bl,
                                          __m512d& sh, __m512d& sl) {
  const __m512d s = _mm512_add_pd(ah, bh);
  const __m512d v = _mm512_sub_pd(s, ah);
  const __m512d e = _mm512_add_pd(_mm512_sub_pd(ah, _mm512_sub_pd(s, v)), _mm512_sub_pd(bh, v));
  sh = s;
  sl = _mm512_add_pd(e, _mm512_add_pd(al, bl));
}

QXF_POWER_TARGET512 void powerRowAvx512(const double* const p[6], long n, double DX, double DY,
                                        double dzk, double DT, double* pow) {
  Pair K;
  if (!powerScale(DX, DY, dzk, DT, K)) return powerRowChain(p, 0, n, DX, DY, dzk, DT, pow);
  const __m512d kh = _mm512_set1_pd(K.h), kl = _mm512_set1_pd(K.l);
  const __m512d vlo = _mm512_set1_pd(0x1p-900), vhi = _mm512_set1_pd(0x1p900);
  const __m512d zero = _mm512_setzero_pd(), half = _mm512_set1_pd(0.5);
  const __m512d ulpHalf = _mm512_set1_pd(0x1p-53), margin = _mm512_set1_pd(0x1p-60);
  const __m512i expBits = _mm512_set1_epi64(0x7FF0000000000000LL);
  const __m512i fracBits = _mm512_set1_epi64(0x000FFFFFFFFFFFFFLL);
  const __m512i absBits = _mm512_set1_epi64(0x7FFFFFFFFFFFFFFFLL);
  long s = 0;
  for (; s + 8 <= n; s += 8) {
    __m512d xh, xl, yh, yl, zh, zl;
    twoDiff8(_mm512_loadu_pd(p[0] + s), _mm512_loadu_pd(p[1] + s), xh, xl);
    twoDiff8(_mm512_loadu_pd(p[2] + s), _mm512_loadu_pd(p[3] + s), yh, yl);
    twoDiff8(_mm512_loadu_pd(p[4] + s), _mm512_loadu_pd(p[5] + s), zh, zl);
    const __mmask8 some = _mm512_cmp_pd_mask(xh, zero, _CMP_NEQ_UQ) |
                          _mm512_cmp_pd_mask(yh, zero, _CMP_NEQ_UQ) |
                          _mm512_cmp_pd_mask(zh, zero, _CMP_NEQ_UQ);
    __m512d ah, al, bh, bl, ch, cl, qh, ql;
    square8(xh, xl, ah, al);
    square8(yh, yl, bh, bl);
    square8(zh, zl, ch, cl);
    addPairs8(ah, al, bh, bl, qh, ql);
    addPairs8(qh, ql, ch, cl, qh, ql);
    const __m512d r = _mm512_maskz_sqrt_pd(0xFF, qh);  // (the unmasked form trips a GCC 12 warning)
    const __m512d c =
        _mm512_div_pd(_mm512_mul_pd(_mm512_add_pd(_mm512_fnmadd_pd(r, r, qh), ql), half), r);
    const __m512d vh = _mm512_mul_pd(r, kh);
    const __m512d vl = _mm512_add_pd(_mm512_fmsub_pd(r, kh, vh),
                                     _mm512_add_pd(_mm512_mul_pd(r, kl), _mm512_mul_pd(c, kh)));
    const __m512d h = _mm512_add_pd(vh, vl);
    const __m512d l = _mm512_sub_pd(vl, _mm512_sub_pd(h, vh));
    const __m512i hb = _mm512_castpd_si512(h);
    const __m512d E = _mm512_castsi512_pd(_mm512_and_si512(hb, expBits));
    const __mmask8 fracZero =
        _mm512_cmpeq_epi64_mask(_mm512_and_si512(hb, fracBits), _mm512_setzero_si512());
    const __m512d room = _mm512_sub_pd(_mm512_mul_pd(E, ulpHalf), _mm512_mul_pd(h, margin));
    const __m512d absl = _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(l), absBits));
    __mmask8 ok = _mm512_cmp_pd_mask(qh, vlo, _CMP_GE_OQ) &
                  _mm512_cmp_pd_mask(qh, vhi, _CMP_LE_OQ) & _mm512_cmp_pd_mask(h, vlo, _CMP_GE_OQ) &
                  _mm512_cmp_pd_mask(h, vhi, _CMP_LE_OQ) & static_cast<__mmask8>(~fracZero) &
                  _mm512_cmp_pd_mask(absl, room, _CMP_LT_OQ);
    ok = static_cast<__mmask8>(ok | static_cast<__mmask8>(~some));
    _mm512_storeu_pd(pow + s, _mm512_maskz_mov_pd(some, h));
    if (ok != 0xFF)
      for (int q = 0; q < 8; ++q)
        if (!((ok >> q) & 1)) powerRowChain(p, s + q, s + q + 1, DX, DY, dzk, DT, pow);
  }
  powerLanes4(p, s, n, DX, DY, dzk, DT, K, pow);
}

#undef QXF_POWER_TARGET512
#undef QXF_POWER_TARGET
#endif

using PowerRow = void (*)(const double* const[6], long, double, double, double, double, double*);

void powerRowPlain(const double* const p[6], long n, double DX, double DY, double dzk, double DT,
                   double* pow) {
  powerRowChain(p, 0, n, DX, DY, dzk, DT, pow);
}

// The widest vectors of the processor, in bits.
int widestVectors() {
#ifdef QXF_POWER_AVX2
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (avx2 && __builtin_cpu_supports("avx512f")) return 512;
  if (avx2) return 256;
#endif
  return 0;
}

// Cap on the vector width, -1 for none; set only between passes.
std::atomic<int> width_cap{-1};

}  // namespace

int monitorVectorWidth() {
  static const int widest = widestVectors();
  const int cap = width_cap.load(std::memory_order_relaxed);
  return cap < 0 ? widest : std::min(cap, widest);
}

void capMonitorVectorWidth(int bits) { width_cap.store(bits, std::memory_order_relaxed); }

void cellPowerRow(const double* const p[6], long n, double DX, double DY, double dzk, double DT,
                  double* pow) {
  PowerRow row = powerRowPlain;
#ifdef QXF_POWER_AVX2
  const int w = monitorVectorWidth();
  if (w >= 512)
    row = powerRowAvx512;
  else if (w >= 256)
    row = powerRowAvx2;
#endif
  row(p, n, DX, DY, dzk, DT, pow);
}

}  // namespace qxf
