// Accumulation of the surface currents of one face of the far-field box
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
// The angles are split statically among the threads; the bins of an angle
// form one row, written by its thread alone, so no two threads touch the
// same value and each bin receives its additions in the cell order.  A
// thread works on a group of angles at a time in a copy of the bins that
// the face reaches, the two accumulators of a bin side by side, so that
// the four additions of a cell and angle are two paired ones; the order
// of the additions into every single value stays that of the cells.
#include <algorithm>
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

// Work space of one thread: the bins of the angles of one group, the two
// accumulators of a bin side by side (acc0, acc1), and per cell of the
// current row the place of its bin n in that space and its weight f.
struct GroupScratch {
  std::vector<float> bins;
  std::vector<int> at;
  std::vector<double> f;
};

// Bin places and weights of the ni cells of one row of one angle:
// rhat . r' = (ri + a) + b with a, b the two row constants in the order
// that keeps the terms in x, y, z order, R = t - (rhat . r') / C_DT, n =
// BIN_FLOOR(R), f = R - n; at = 2 n + base.  The
// vector forms do the same operations lane by lane (the whole part toward
// zero, less one where R < 0) and so give the same bits.
void rowBinsTail(long i, const double* ri, long ni, double a, double b, double t, double C_DT,
                 int base, int* at, double* fr) {
  for (; i < ni; ++i) {
    const double R = t - ((ri[i] + a) + b) / C_DT;
    const long n = BIN_FLOOR(R);
    const double f = R - static_cast<double>(n);
    at[i] = static_cast<int>(2 * n + base);
    fr[i] = f;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QXF_FAR_AVX2 1
__attribute__((target("avx2"))) void rowBinsAvx2(const double* ri, long ni, double a, double b,
                                                 double t, double C_DT, int base, int* at,
                                                 double* fr) {
  const __m256d va = _mm256_set1_pd(a), vb = _mm256_set1_pd(b), vt = _mm256_set1_pd(t),
                vc = _mm256_set1_pd(C_DT);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m128i vbase = _mm_set1_epi32(base);
  long i = 0;
  for (; i + 4 <= ni; i += 4) {
    const __m256d x = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(ri + i), va), vb);
    const __m256d R = _mm256_sub_pd(vt, _mm256_div_pd(x, vc));
    const __m256d neg = _mm256_and_pd(_mm256_cmp_pd(R, zero, _CMP_LT_OQ), one);
    const __m256d nd = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm256_cvttpd_epi32(R)), neg);
    const __m256d f = _mm256_sub_pd(R, nd);
    const __m128i n = _mm256_cvttpd_epi32(nd);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), _mm_add_epi32(_mm_add_epi32(n, n), vbase));
    _mm256_storeu_pd(fr + i, f);
  }
  rowBinsTail(i, ri, ni, a, b, t, C_DT, base, at, fr);
}
#endif

void rowBinsSse2(const double* ri, long ni, double a, double b, double t, double C_DT, int base,
                 int* at, double* fr) {
  long i = 0;
#if defined(__SSE2__)
  const __m128d va = _mm_set1_pd(a), vb = _mm_set1_pd(b), vt = _mm_set1_pd(t),
                vc = _mm_set1_pd(C_DT);
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
  const __m128i vbase = _mm_set1_epi32(base);
  for (; i + 2 <= ni; i += 2) {
    const __m128d x = _mm_add_pd(_mm_add_pd(_mm_loadu_pd(ri + i), va), vb);
    const __m128d R = _mm_sub_pd(vt, _mm_div_pd(x, vc));
    const __m128d neg = _mm_and_pd(_mm_cmplt_pd(R, zero), one);
    const __m128d nd = _mm_sub_pd(_mm_cvtepi32_pd(_mm_cvttpd_epi32(R)), neg);
    const __m128d f = _mm_sub_pd(R, nd);
    const __m128i n = _mm_cvttpd_epi32(nd);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + i), _mm_add_epi32(_mm_add_epi32(n, n), vbase));
    _mm_storeu_pd(fr + i, f);
  }
#endif
  rowBinsTail(i, ri, ni, a, b, t, C_DT, base, at, fr);
}

using RowBins = void (*)(const double*, long, double, double, double, double, int, int*, double*);

RowBins pickRowBins() {
#ifdef QXF_FAR_AVX2
  if (__builtin_cpu_supports("avx2")) return rowBinsAvx2;
#endif
  return rowBinsSse2;
}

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

// Bin of R, as the rule gives it, for the bin range of a face.
inline long binOf(double ri, double a, double b, double t, double C_DT) {
  return BIN_FLOOR(t - ((ri + a) + b) / C_DT);
}

template <Face F>
void addFace(const FaceCall& c, const double* v0, const double* v1, qx::FArray<float, 2>& acc0,
             qx::FArray<float, 2>& acc1) {
  constexpr int D = normalAxis(F), AO = outerAxis(F), AI = innerAxis(F);
  const FarBox& b = *c.box;
  int lo[3], hi[3], cn[3];
  for (int ax = 0; ax < 3; ++ax) faceNodes(b, ax, lo[ax], hi[ax], cn[ax]);
  const int m = facePlus(F) ? hi[D] : lo[D];
  const long no = hi[AO] - lo[AO], ni = hi[AI] - lo[AI];
  if (no <= 0 || ni <= 0 || c.NANG < 0) return;
  const double s = static_cast<double>(m - cn[D]) * c.step[D];
  std::vector<double> po(static_cast<std::size_t>(no)), pi(static_cast<std::size_t>(ni));
  for (long o = 0; o < no; ++o)
    po[static_cast<std::size_t>(o)] = (static_cast<double>(lo[AO] + o - cn[AO]) + 0.5) * c.step[AO];
  for (long i = 0; i < ni; ++i)
    pi[static_cast<std::size_t>(i)] = (static_cast<double>(lo[AI] + i - cn[AI]) + 0.5) * c.step[AI];
  // The two values of a cell side by side.
  std::vector<double> vv(static_cast<std::size_t>(2 * no * ni));
  for (long n = 0; n < no * ni; ++n) {
    vv[static_cast<std::size_t>(2 * n)] = v0[n];
    vv[static_cast<std::size_t>(2 * n + 1)] = v1[n];
  }

  const double t = c.t, C_DT = b.C_DT;
  const double cph = std::cos(c.FAR_PHI), sph = std::sin(c.FAR_PHI);
  const long na = std::min(static_cast<long>(c.NANG) + 1, acc0.extent(2));
  const long B0 = b.B0, B1 = b.B1;
  const long bins = acc0.extent(1);
  float* base0 = acc0.data();
  float* base1 = acc1.data();
  const qx::FArray<double, 1>& ang = *c.FAR_ANG;
  // rhat . r' = term_x + term_y + term_z, summed in that order: on x and
  // y faces the inner term comes first, then the normal one, then the
  // outer one; on z faces inner, outer, normal.
  constexpr bool outer_second = D == 2;
  // Angles are taken in groups of G: the additions of one angle form a
  // chain through its bins, and G independent chains keep the core busy.
  // A group copies the bins that its face reaches into the thread's work
  // space, two accumulators per bin, and back at the end; a missing angle
  // of the last group repeats the first one into space that is not copied
  // back.
  constexpr long G = 8;
  const long ngroups = (na + G - 1) / G;
  static const RowBins rowBins = pickRowBins();
#pragma omp parallel if (qx::parallelWorth(na * no * ni))
  {
    GroupScratch w;
    std::vector<double> ri(static_cast<std::size_t>(G * ni));
    w.at.resize(static_cast<std::size_t>(G * ni));
    w.f.resize(static_cast<std::size_t>(G * ni));
#pragma omp for schedule(static)
    for (long ag = 0; ag < ngroups; ++ag) {
      double rh[G][3];
      long nlo[G], nhi[G], off[G];
      long total = 0;
      for (long g = 0; g < G; ++g) {
        const long a = ag * G + g;
        const double th = ang(a < na ? a : ag * G);
        rh[g][0] = std::sin(th) * cph, rh[g][1] = std::sin(th) * sph, rh[g][2] = std::cos(th);
        double* rig = ri.data() + g * ni;
        for (long i = 0; i < ni; ++i) rig[i] = rh[g][AI] * pi[static_cast<std::size_t>(i)];
        // R is monotone along each face axis, so the bins of the face lie
        // between those of its corner cells.
        const double rn = rh[g][D] * s;
        long lo_n = 0, hi_n = 0;
        for (int q = 0; q < 4; ++q) {
          const double ro = rh[g][AO] * po[static_cast<std::size_t>(q < 2 ? 0 : no - 1)];
          const double x = rig[q % 2 ? ni - 1 : 0];
          const long n = outer_second ? binOf(x, ro, rn, t, C_DT) : binOf(x, rn, ro, t, C_DT);
          lo_n = q ? std::min(lo_n, n) : n;
          hi_n = q ? std::max(hi_n, n) : n;
        }
#ifdef QX_BOUNDS_CHECK
        if (lo_n < B0 || hi_n + 1 > B1) {
          std::fprintf(stderr, "far field: bins %ld..%ld outside %ld..%ld\n", lo_n, hi_n + 1, B0,
                       B1);
          std::abort();
        }
#endif
        nlo[g] = lo_n, nhi[g] = hi_n + 1;
        off[g] = total;
        total += 2 * (nhi[g] - nlo[g] + 1);
      }
      w.bins.resize(static_cast<std::size_t>(total));
      float* wb = w.bins.data();
      for (long g = 0; g < G; ++g) {
        const long a = ag * G + g;
        if (a >= na) break;
        const float* r0 = base0 + a * bins - B0;
        const float* r1 = base1 + a * bins - B0;
        float* q = wb + off[g];
        for (long n = nlo[g]; n <= nhi[g]; ++n, q += 2) q[0] = r0[n], q[1] = r1[n];
      }
      for (long o = 0; o < no; ++o) {
        for (long g = 0; g < G; ++g) {
          const double rn = rh[g][D] * s, ro = rh[g][AO] * po[static_cast<std::size_t>(o)];
          const std::size_t k = static_cast<std::size_t>(g * ni);
          rowBins(ri.data() + k, ni, outer_second ? ro : rn, outer_second ? rn : ro, t, C_DT,
                  static_cast<int>(off[g] - 2 * nlo[g]), w.at.data() + k, w.f.data() + k);
#ifdef QX_BOUNDS_CHECK
          for (long i = 0; i < ni; ++i) {
            const long at = w.at[k + static_cast<std::size_t>(i)];
            if (at < off[g] || at + 3 >= off[g] + 2 * (nhi[g] - nlo[g] + 1)) {
              std::fprintf(stderr, "far field: cell bin outside the face's bins\n");
              std::abort();
            }
          }
#endif
        }
        const double* vo = vv.data() + 2 * o * ni;
        const int* at = w.at.data();
        const double* fr = w.f.data();
        for (long i = 0; i < ni; ++i) {
          const double* v = vo + 2 * i;
#pragma GCC unroll 8
          for (long g = 0; g < G; ++g) {
            const long k = g * ni + i;
            float* p = wb + at[k];
            addBin(p, 1 - fr[k], v);
            addBin(p + 2, fr[k], v);
          }
        }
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
  }
  (void)B1;
}

}  // namespace

void faceCells(Face f, const FarBox& b, long& n_outer, long& n_inner) {
  int lo, hi, c;
  faceNodes(b, outerAxis(f), lo, hi, c);
  n_outer = std::max(hi - lo, 0);
  faceNodes(b, innerAxis(f), lo, hi, c);
  n_inner = std::max(hi - lo, 0);
}

void addFaceCurrents(Face f, const FaceCall& c, const double* v0, const double* v1,
                     qx::FArray<float, 2>& acc0, qx::FArray<float, 2>& acc1) {
  switch (f) {
    case Face::MinusX: return addFace<Face::MinusX>(c, v0, v1, acc0, acc1);
    case Face::PlusX: return addFace<Face::PlusX>(c, v0, v1, acc0, acc1);
    case Face::MinusY: return addFace<Face::MinusY>(c, v0, v1, acc0, acc1);
    case Face::PlusY: return addFace<Face::PlusY>(c, v0, v1, acc0, acc1);
    case Face::MinusZ: return addFace<Face::MinusZ>(c, v0, v1, acc0, acc1);
    case Face::PlusZ: return addFace<Face::PlusZ>(c, v0, v1, acc0, acc1);
  }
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

void accumulateFace(QxfState& s, Face f, bool magnetic_side) {
  FarField& ff = s.far;
  std::array<qx::FArray<float, 2>, 3>& acc = magnetic_side ? ff.FF_W : ff.FF_U;
  if (acc[0].size() == 0) return;
  const FarBox b = farBoxOf(ff);
  FaceCall c = faceCall(s);
  c.box = &b;
  if (magnetic_side)
    faceCurrentsH(s.grid.model(), f, b, c.step, s.fields, ff.FF_CELL[0], ff.FF_CELL[1]);
  else
    faceCurrentsE(s.grid.model(), f, b, c.step, s.fields, ff.FF_CELL[0], ff.FF_CELL[1]);
  const int d = faceAxis(f);
  addFaceCurrents(f, c, ff.FF_CELL[0].data(), ff.FF_CELL[1].data(), acc[(d + 1) % 3],
                  acc[(d + 2) % 3]);
}

}  // namespace qxf
