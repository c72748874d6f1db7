// Accumulation of the surface currents of the faces of the far-field box
// into the angle-by-bin accumulators, shared by the E side and the H side.
//
// Face f has the normal axis d at node m; its cells run over the outer
// tangential axis, then the inner one (x faces: z then y; y faces: z then
// x; z faces: y then x), from the lower face node to one below the upper.
// The centre of cell (p_outer, p_inner) lies at s = (m - centre_d) step_d
// along the normal and (p - centre + 1/2) step along each tangential axis.
// For each angle, rhat = (sin th cos ph, sin th sin ph, cos th), and each
// cell gives R = t - (rhat_x x' + rhat_y y' + rhat_z z') / C_DT, n =
// BIN_FLOOR(R), f = R - n; each of the cell's two values v is added as
// (1 - f) v into bin n and f v into bin n + 1, every addition done in
// double precision on the stored single-precision value and rounded back.
//
// One pass over the faces of a half step is one parallel region: first
// the current values of every face cell (rows split statically among the
// threads), then the angles in groups, one group at a time to each free
// thread; the bins of an angle form one row, written by the thread of its
// group alone, face after face in the calling order, so no two threads
// touch the same value and each bin receives its additions in the face
// and cell order whatever the thread count.  A group has one lane per
// angle and works in a copy of the bins that the face reaches, the two
// accumulators of a bin side by side, so that the four additions of a
// cell and angle are one vector operation on the values of bins n and
// n + 1; the order of the additions into every single value stays that of
// the cells.  The bin places and the weights (1 - f, f) of a row are formed
// first, eight lanes at a time with 512-bit vectors where the processor
// has them, four with 256-bit ones, else one by one: the same operations
// in the same order, so the same bits at every width.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "far_field.h"
#include "parallel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qxf {

namespace {

// Normal, outer and inner axis of a face.
constexpr int normalAxis(Face f) { return faceAxis(f); }
constexpr int outerAxis(Face f) { return faceAxis(f) == 2 ? 1 : 2; }
constexpr int innerAxis(Face f) { return faceAxis(f) == 0 ? 1 : 0; }

void faceNodes(const FarBox& b, int ax, int& lo, int& hi, int& c) {
  if (ax == 0)
    lo = b.I1, hi = b.I2, c = b.IC;
  else if (ax == 1)
    lo = b.J1, hi = b.J2, c = b.JC;
  else
    lo = b.K1, hi = b.K2, c = b.KC;
}

// Angles are taken in groups of G, one lane per angle (a multiple of
// eight): enough independent chains of additions to keep a core busy, and
// groups small enough to share out evenly among the threads.
constexpr long G = 16;

// The row constants of the G angles of a group: rhat . r' of cell i of the
// row is (rI p_i + c1) + c2, the terms in x, y, z order; base is the place
// of bin 0 of the angle's bins in the work space (two values per bin).
struct RowLanes {
  double rI[G], c1[G], c2[G];
  int base[G];
};

// Bin places and weights of the cells 0..ni-1 of one row, cell by cell
// and lane by lane: R = t - ((rI p_i + c1) + c2) / C_DT, n = BIN_FLOOR(R),
// f = R - n; at[i G + g] = 2 n + base, and the weights of bins n and n + 1
// side by side, wt[2 (i G + g)] = 1 - f, wt[2 (i G + g) + 1] = f.
void rowBinsScalar(const double* p, long ni, const RowLanes& L, double t, double C_DT, int* at,
                   double* wt) {
  for (long i = 0; i < ni; ++i)
    for (long g = 0; g < G; ++g) {
      const double R = t - ((L.rI[g] * p[i] + L.c1[g]) + L.c2[g]) / C_DT;
      const long n = BIN_FLOOR(R);
      const double f = R - static_cast<double>(n);
      at[i * G + g] = static_cast<int>(2 * n + L.base[g]);
      wt[2 * (i * G + g)] = 1 - f;
      wt[2 * (i * G + g) + 1] = f;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QXF_FAR_AVX2 1
// The same four lanes at a time: the same operations in the same order
// (the floor the whole part toward zero, less one where R < 0), so the
// same bits.
__attribute__((target("avx2"))) void rowBinsAvx2(const double* p, long ni, const RowLanes& L,
                                                 double t, double C_DT, int* at, double* wt) {
  const __m256d vt = _mm256_set1_pd(t), vc = _mm256_set1_pd(C_DT);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  constexpr int H = G / 4;
  __m256d rI[H], c1[H], c2[H];
  __m128i base[H];
  for (int h = 0; h < H; ++h) {
    rI[h] = _mm256_loadu_pd(L.rI + 4 * h);
    c1[h] = _mm256_loadu_pd(L.c1 + 4 * h);
    c2[h] = _mm256_loadu_pd(L.c2 + 4 * h);
    base[h] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(L.base + 4 * h));
  }
  for (long i = 0; i < ni; ++i) {
    const __m256d pv = _mm256_set1_pd(p[i]);
    for (int h = 0; h < H; ++h) {
      const __m256d x = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(rI[h], pv), c1[h]), c2[h]);
      const __m256d R = _mm256_sub_pd(vt, _mm256_div_pd(x, vc));
      const __m256d neg = _mm256_and_pd(_mm256_cmp_pd(R, zero, _CMP_LT_OQ), one);
      const __m256d nd =
          _mm256_sub_pd(_mm256_round_pd(R, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), neg);
      const __m128i n = _mm256_cvttpd_epi32(nd);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i * G + 4 * h),
                       _mm_add_epi32(_mm_add_epi32(n, n), base[h]));
      const __m256d f = _mm256_sub_pd(R, nd), w = _mm256_sub_pd(one, f);
      // (1 - f, f) of lanes 0, 2 and 1, 3, then in lane order.
      const __m256d lo = _mm256_unpacklo_pd(w, f), hi = _mm256_unpackhi_pd(w, f);
      double* q = wt + 2 * (i * G + 4 * h);
      _mm256_storeu_pd(q, _mm256_permute2f128_pd(lo, hi, 0x20));
      _mm256_storeu_pd(q + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    }
  }
}

#define QXF_FAR_AVX512 1
// Eight lanes at a time where the processor has 512-bit vectors: the whole
// part toward zero as an integer, one less where R < 0, and f against that
// integer; the same values as the rule.
__attribute__((target("avx512f,avx512vl"))) void rowBinsAvx512(const double* p, long ni,
                                                               const RowLanes& L, double t,
                                                               double C_DT, int* at, double* wt) {
  const __m512d vt = _mm512_set1_pd(t), vc = _mm512_set1_pd(C_DT), one = _mm512_set1_pd(1.0);
  const __m512d zero = _mm512_setzero_pd();
  const __m256i onei = _mm256_set1_epi32(1);
  // (1 - f, f) pairs of lanes 0..3 and 4..7.
  const __m512i pair0 = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
  const __m512i pair1 = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
  constexpr int H = G / 8;
  __m512d rI[H], c1[H], c2[H];
  __m256i base[H];
  for (int h = 0; h < H; ++h) {
    rI[h] = _mm512_loadu_pd(L.rI + 8 * h);
    c1[h] = _mm512_loadu_pd(L.c1 + 8 * h);
    c2[h] = _mm512_loadu_pd(L.c2 + 8 * h);
    base[h] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(L.base + 8 * h));
  }
  for (long i = 0; i < ni; ++i) {
    const __m512d pv = _mm512_set1_pd(p[i]);
    for (int h = 0; h < H; ++h) {
      const __m512d x = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(rI[h], pv), c1[h]), c2[h]);
      const __m512d R = _mm512_sub_pd(vt, _mm512_div_pd(x, vc));
      const __mmask8 neg = _mm512_cmp_pd_mask(R, zero, _CMP_LT_OQ);
      __m256i n = _mm512_maskz_cvttpd_epi32(0xFF, R);
      n = _mm256_mask_sub_epi32(n, neg, n, onei);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + i * G + 8 * h),
                          _mm256_add_epi32(_mm256_add_epi32(n, n), base[h]));
      const __m512d f = _mm512_sub_pd(R, _mm512_maskz_cvtepi32_pd(0xFF, n)),
                    w = _mm512_sub_pd(one, f);
      double* q = wt + 2 * (i * G + 8 * h);
      _mm512_storeu_pd(q, _mm512_permutex2var_pd(w, pair0, f));
      _mm512_storeu_pd(q + 8, _mm512_permutex2var_pd(w, pair1, f));
    }
  }
}
#endif

using RowBins = void (*)(const double*, long, const RowLanes&, double, double, int*, double*);

// One addition of a cell's pair (v0, v1) into the two accumulators of one
// bin, each in double precision on the stored single-precision value.
inline void addBin(float* p, double w, const double* v) {
#if defined(__SSE2__)
  const __m128d s =
      _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  const __m128d x = _mm_add_pd(s, _mm_mul_pd(_mm_set1_pd(w), _mm_loadu_pd(v)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(x)));
#else
  p[0] = static_cast<float>(static_cast<double>(p[0]) + w * v[0]);
  p[1] = static_cast<float>(static_cast<double>(p[1]) + w * v[1]);
#endif
}

// The additions of the cells of one row for the G angles of a group: the
// pair (v0, v1) of cell i (v[4 i], v[4 i + 1], repeated at v[4 i + 2]) times
// 1 - f into the bin at at[i G + g] and times f into the next one, each
// in double precision on the stored single-precision values.
void addRowScalar(const double* v, long ni, const int* at, const double* wt, float* wb) {
  for (long i = 0; i < ni; ++i) {
#pragma GCC unroll 16
    for (long g = 0; g < G; ++g) {
      const long k = i * G + g;
      float* p = wb + at[k];
      addBin(p, wt[2 * k], v + 4 * i);
      addBin(p + 2, wt[2 * k + 1], v + 4 * i);
    }
  }
}

#ifdef QXF_FAR_AVX2
// The same with the four values of the two bins in one vector, the
// weights (1 - f, 1 - f, f, f).
__attribute__((target("avx2"))) void addRowAvx2(const double* v, long ni, const int* at,
                                                const double* wt, float* wb) {
  for (long i = 0; i < ni; ++i) {
    const __m256d vi = _mm256_loadu_pd(v + 4 * i);
#pragma GCC unroll 16
    for (long g = 0; g < G; ++g) {
      const long k = i * G + g;
      float* p = wb + at[k];
      const __m256d w =
          _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(wt + 2 * k)), 0x50);
      const __m256d s = _mm256_cvtps_pd(_mm_loadu_ps(p));
      _mm_storeu_ps(p, _mm256_cvtpd_ps(_mm256_add_pd(s, _mm256_mul_pd(w, vi))));
    }
  }
}
#endif

using AddRow = void (*)(const double*, long, const int*, const double*, float*);

// The kernels of one vector width.
struct Kernels {
  RowBins bins;
  AddRow add;
};

// The widest vectors the processor has (512, 256 or 0 bits).
int widestVectors() {
#ifdef QXF_FAR_AVX512
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return 512;
#endif
#ifdef QXF_FAR_AVX2
  if (__builtin_cpu_supports("avx2")) return 256;
#endif
  return 0;
}

// Cap on the vector width, -1 for none; set only between passes.
std::atomic<int> width_cap{-1};

Kernels kernels() {
  static const int widest = widestVectors();
  const int cap = width_cap.load(std::memory_order_relaxed);
  const int w = cap < 0 ? widest : std::min(cap, widest);
  (void)w;
#ifdef QXF_FAR_AVX512
  if (w >= 512) return {rowBinsAvx512, addRowAvx2};
#endif
#ifdef QXF_FAR_AVX2
  if (w >= 256) return {rowBinsAvx2, addRowAvx2};
#endif
  return {rowBinsScalar, addRowScalar};
}

// Bin of R, as the rule gives it, for the bin range of a face.
inline long binOf(double ri, double a, double b, double t, double C_DT) {
  return BIN_FLOOR(t - ((ri + a) + b) / C_DT);
}

// One face of a pass: its cells, the positions of their centres, their
// values (cell n of the face at v[4 n]: v0, v1, v0, v1) and the two
// accumulators that receive them.
struct FacePlan {
  Face f = Face::MinusX;
  long no = 0, ni = 0;
  double s = 0;                // offset of the face along its normal
  std::vector<double> po, pi;  // centres along the outer and inner axis
  const double* v = nullptr;
  qx::FArray<float, 2>* acc0 = nullptr;
  qx::FArray<float, 2>* acc1 = nullptr;
};

FacePlan facePlan(Face f, const FaceCall& c, const double* v, qx::FArray<float, 2>& acc0,
                  qx::FArray<float, 2>& acc1) {
  const FarBox& b = *c.box;
  int lo[3], hi[3], cn[3];
  for (int ax = 0; ax < 3; ++ax) faceNodes(b, ax, lo[ax], hi[ax], cn[ax]);
  const int D = normalAxis(f), AO = outerAxis(f), AI = innerAxis(f);
  FacePlan p;
  p.f = f;
  p.no = std::max(hi[AO] - lo[AO], 0);
  p.ni = std::max(hi[AI] - lo[AI], 0);
  p.s = static_cast<double>((facePlus(f) ? hi[D] : lo[D]) - cn[D]) * c.step[D];
  p.po.resize(static_cast<std::size_t>(p.no));
  p.pi.resize(static_cast<std::size_t>(p.ni));
  for (long o = 0; o < p.no; ++o)
    p.po[static_cast<std::size_t>(o)] =
        (static_cast<double>(lo[AO] + o - cn[AO]) + 0.5) * c.step[AO];
  for (long i = 0; i < p.ni; ++i)
    p.pi[static_cast<std::size_t>(i)] =
        (static_cast<double>(lo[AI] + i - cn[AI]) + 0.5) * c.step[AI];
  p.v = v;
  p.acc0 = &acc0;
  p.acc1 = &acc1;
  return p;
}

// Work space of one thread: the bins of a group, the bin places and
// weights of one row.
struct GroupScratch {
  std::vector<float> bins;
  std::vector<int> at;
  std::vector<double> wt;  // two weights per cell and angle
};

// Angles shared by the faces of a pass.
struct AngleSet {
  const qx::FArray<double, 1>* ang;
  long na;  // angles 0..na-1
  double cph, sph;
};

// The additions of face F for the angles ag G .. ag G + G - 1.  A group
// copies the bins that its face reaches into the work space, two
// accumulators per bin, and back at the end; a missing angle of the last
// group repeats the first one into space that is not copied back.
template <Face F>
void addFaceGroup(const FacePlan& P, const FaceCall& c, const AngleSet& A, long ag,
                  GroupScratch& w) {
  constexpr int D = normalAxis(F), AO = outerAxis(F), AI = innerAxis(F);
  // rhat . r' = term_x + term_y + term_z, summed in that order: on x and
  // y faces the inner term comes first, then the normal one, then the
  // outer one; on z faces inner, outer, normal.
  constexpr bool outer_second = D == 2;
  const Kernels K = kernels();
  const long no = P.no, ni = P.ni, na = A.na;
  const double t = c.t, C_DT = c.box->C_DT;
  const long B0 = c.box->B0;
  const long bins = P.acc0->extent(1);
  float* base0 = P.acc0->data();
  float* base1 = P.acc1->data();
  double rh[G][3];
  long nlo[G], nhi[G], off[G];
  long total = 0;
  for (long g = 0; g < G; ++g) {
    const long a = ag * G + g;
    const double th = (*A.ang)(a < na ? a : ag * G);
    rh[g][0] = std::sin(th) * A.cph, rh[g][1] = std::sin(th) * A.sph, rh[g][2] = std::cos(th);
    // R is monotone along each face axis, so the bins of the face lie
    // between those of its corner cells.
    const double rn = rh[g][D] * P.s;
    long lo_n = 0, hi_n = 0;
    for (int q = 0; q < 4; ++q) {
      const double ro = rh[g][AO] * P.po[static_cast<std::size_t>(q < 2 ? 0 : no - 1)];
      const double x = rh[g][AI] * P.pi[static_cast<std::size_t>(q % 2 ? ni - 1 : 0)];
      const long n = outer_second ? binOf(x, ro, rn, t, C_DT) : binOf(x, rn, ro, t, C_DT);
      lo_n = q ? std::min(lo_n, n) : n;
      hi_n = q ? std::max(hi_n, n) : n;
    }
#ifdef QX_BOUNDS_CHECK
    if (lo_n < B0 || hi_n + 1 > c.box->B1) {
      std::fprintf(stderr, "far field: bins %ld..%ld outside %ld..%d\n", lo_n, hi_n + 1, B0,
                   c.box->B1);
      std::abort();
    }
#endif
    nlo[g] = lo_n, nhi[g] = hi_n + 1;
    off[g] = total;
    total += 2 * (nhi[g] - nlo[g] + 1);
  }
  if (w.bins.size() < static_cast<std::size_t>(total))
    w.bins.resize(static_cast<std::size_t>(total));
  if (w.at.size() < static_cast<std::size_t>(G * ni)) {
    w.at.resize(static_cast<std::size_t>(G * ni));
    w.wt.resize(static_cast<std::size_t>(2 * G * ni));
  }
  float* wb = w.bins.data();
  for (long g = 0; g < G; ++g) {
    const long a = ag * G + g;
    if (a >= na) break;
    const float* r0 = base0 + a * bins - B0;
    const float* r1 = base1 + a * bins - B0;
    float* q = wb + off[g];
    for (long n = nlo[g]; n <= nhi[g]; ++n, q += 2) q[0] = r0[n], q[1] = r1[n];
  }
  RowLanes L;
  for (long g = 0; g < G; ++g) {
    L.rI[g] = rh[g][AI];
    L.base[g] = static_cast<int>(off[g] - 2 * nlo[g]);
  }
  int* at = w.at.data();
  double* wt = w.wt.data();
  for (long o = 0; o < no; ++o) {
    for (long g = 0; g < G; ++g) {
      const double rn = rh[g][D] * P.s, ro = rh[g][AO] * P.po[static_cast<std::size_t>(o)];
      L.c1[g] = outer_second ? ro : rn;
      L.c2[g] = outer_second ? rn : ro;
    }
    K.bins(P.pi.data(), ni, L, t, C_DT, at, wt);
#ifdef QX_BOUNDS_CHECK
    for (long i = 0; i < ni; ++i)
      for (long g = 0; g < G; ++g) {
        const long k = at[i * G + g];
        if (k < off[g] || k + 3 >= off[g] + 2 * (nhi[g] - nlo[g] + 1)) {
          std::fprintf(stderr, "far field: cell bin outside the face's bins\n");
          std::abort();
        }
      }
#endif
    K.add(P.v + 4 * o * ni, ni, at, wt, wb);
  }
  for (long g = 0; g < G; ++g) {
    const long a = ag * G + g;
    if (a >= na) break;
    float* r0 = base0 + a * bins - B0;
    float* r1 = base1 + a * bins - B0;
    const float* q = wb + off[g];
    for (long n = nlo[g]; n <= nhi[g]; ++n, q += 2) r0[n] = q[0], r1[n] = q[1];
  }
}

void addGroup(const FacePlan& P, const FaceCall& c, const AngleSet& A, long ag, GroupScratch& w) {
  if (P.no <= 0 || P.ni <= 0) return;
  switch (P.f) {
    case Face::MinusX: return addFaceGroup<Face::MinusX>(P, c, A, ag, w);
    case Face::PlusX: return addFaceGroup<Face::PlusX>(P, c, A, ag, w);
    case Face::MinusY: return addFaceGroup<Face::MinusY>(P, c, A, ag, w);
    case Face::PlusY: return addFaceGroup<Face::PlusY>(P, c, A, ag, w);
    case Face::MinusZ: return addFaceGroup<Face::MinusZ>(P, c, A, ag, w);
    case Face::PlusZ: return addFaceGroup<Face::PlusZ>(P, c, A, ag, w);
  }
}

AngleSet angleSet(const FaceCall& c, const qx::FArray<float, 2>& acc) {
  AngleSet A;
  A.ang = c.FAR_ANG;
  A.na = c.NANG < 0 ? 0 : std::min(static_cast<long>(c.NANG) + 1, acc.extent(2));
  A.cph = std::cos(c.FAR_PHI);
  A.sph = std::sin(c.FAR_PHI);
  return A;
}

// The angle groups of the faces of a pass, face after face for each group;
// called by every thread of the enclosing parallel region, as its last
// work (the end of the region waits for all groups).  The groups are
// handed out one at a time as threads come free: a group's additions are
// the same whichever thread makes them, and on a machine shared with other
// work a thread that loses its core no longer holds back a fixed share.
void addGroupsOfPass(const std::vector<FacePlan>& plans, const FaceCall& c, const AngleSet& A) {
  const long ngroups = (A.na + G - 1) / G;
  GroupScratch w;
#pragma omp for schedule(dynamic, 1) nowait
  for (long ag = 0; ag < ngroups; ++ag)
    for (const FacePlan& P : plans) addGroup(P, c, A, ag, w);
}

}  // namespace

void capFarVectorWidth(int bits) { width_cap.store(bits, std::memory_order_relaxed); }

void faceCells(Face f, const FarBox& b, long& n_outer, long& n_inner) {
  int lo, hi, c;
  faceNodes(b, outerAxis(f), lo, hi, c);
  n_outer = std::max(hi - lo, 0);
  faceNodes(b, innerAxis(f), lo, hi, c);
  n_inner = std::max(hi - lo, 0);
}

void addFaceCurrents(Face f, const FaceCall& c, const double* v0, const double* v1,
                     qx::FArray<float, 2>& acc0, qx::FArray<float, 2>& acc1) {
  long no, ni;
  faceCells(f, *c.box, no, ni);
  std::vector<double> v(static_cast<std::size_t>(4 * no * ni));
  for (long n = 0; n < no * ni; ++n) {
    const std::size_t k = static_cast<std::size_t>(4 * n);
    v[k] = v[k + 2] = v0[n];
    v[k + 1] = v[k + 3] = v1[n];
  }
  const std::vector<FacePlan> plans = {facePlan(f, c, v.data(), acc0, acc1)};
  const AngleSet A = angleSet(c, acc0);
#pragma omp parallel if (qx::parallelWorth(A.na * no * ni))
  addGroupsOfPass(plans, c, A);
}

FaceCall faceCall(const QxfState& s) {
  FaceCall c;
  c.box = nullptr;
  c.step[0] = s.grid.DX;
  c.step[1] = s.grid.DY;
  c.step[2] = s.grid.DZ;
  c.t = s.step.TNOW / s.set.DT;
  c.FAR_ANG = &s.far.FAR_ANG;
  c.NANG = s.set.NANG;
  c.FAR_PHI = s.set.FAR_PHI;
  return c;
}

void accumulateFaces(QxfState& s, const Face* faces, int nfaces, bool magnetic_side) {
  FarField& ff = s.far;
  std::array<qx::FArray<float, 2>, 3>& acc = magnetic_side ? ff.FF_W : ff.FF_U;
  if (acc[0].size() == 0 || nfaces <= 0) return;
  const FarBox b = farBoxOf(ff);
  FaceCall c = faceCall(s);
  c.box = &b;
  std::vector<long> start(static_cast<std::size_t>(nfaces));
  long total = 0;
  for (int k = 0; k < nfaces; ++k) {
    long no, ni;
    faceCells(faces[k], b, no, ni);
    start[static_cast<std::size_t>(k)] = total;
    total += no * ni;
  }
  std::vector<double>& v = ff.FF_CELL;
  if (v.size() < static_cast<std::size_t>(4 * total)) v.resize(static_cast<std::size_t>(4 * total));
  std::vector<FacePlan> plans;
  for (int k = 0; k < nfaces; ++k) {
    const int d = faceAxis(faces[k]);
    plans.push_back(facePlan(faces[k], c, v.data() + 4 * start[static_cast<std::size_t>(k)],
                             acc[(d + 1) % 3], acc[(d + 2) % 3]));
  }
  const AngleSet A = angleSet(c, acc[0]);
  const Model m = s.grid.model();
  const Fields& fl = s.fields;
#pragma omp parallel if (qx::parallelWorth(A.na * total))
  {
    for (int k = 0; k < nfaces; ++k) {
      const long no = plans[static_cast<std::size_t>(k)].no;
      const long ni = plans[static_cast<std::size_t>(k)].ni;
      double* vk = v.data() + 4 * start[static_cast<std::size_t>(k)];
#pragma omp for schedule(static) nowait
      for (long o = 0; o < no; ++o) {
        if (magnetic_side)
          faceRowsH(m, faces[k], b, c.step, fl, o, o + 1, vk + 4 * o * ni);
        else
          faceRowsE(m, faces[k], b, c.step, fl, o, o + 1, vk + 4 * o * ni);
      }
    }
#pragma omp barrier
    addGroupsOfPass(plans, c, A);
  }
}

void accumulateFace(QxfState& s, Face f, bool magnetic_side) {
  accumulateFaces(s, &f, 1, magnetic_side);
}

// The faces of the model in the calling order.
void accumulateModelFaces(QxfState& s, bool magnetic_side) {
  Face faces[6];
  int n = 0;
  for (Face f : ALL_FACES)
    if (modelHasFace(s.grid.model(), f)) faces[n++] = f;
  accumulateFaces(s, faces, n, magnetic_side);
}

void MSUR_ALL(QxfState& s) { accumulateModelFaces(s, false); }
void JSUR_ALL(QxfState& s) { accumulateModelFaces(s, true); }

}  // namespace qxf
