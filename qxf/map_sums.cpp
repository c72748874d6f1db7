// The per-plane monitor pass over the region box RX0..RX1, RY0..RY1,
// RZ0..RZ1 (the x-z model visits j = 1 only, the y-z model i = 1 only).
//
// The planes are split statically over the threads, each thread taking a
// contiguous range, which it walks in blocks of rows (see RowPass below).
// Each face power is formed once: a node's +x face is the -x face of its +x
// neighbour (at the upper grid edge its own -x face), its +y face the -y
// face of the next row, its +z face the -z face of the node above.  Then,
// node by node in cell order (j, then i):
//   CELLPOW into the plane energy and PSUM; when accumulating CELLQ into
//   ISUM and the net inflow F(-x) - F(+x) + F(-y) - F(+y) + F(-z) - F(+z)
//   (the model's faces) into ASUM; Ez of the node into SRCPLANE on the
//   first and last plane; for a flux-box node its balance contributions
//   as events of the plane:
//     HIST    column 1 -= F(-x) at i = FBX1, else column 2 += F(+x) at
//             i = FBX2 (y and z alike);
//     HISTM   of m = MATC(i,j,k): column 1 += F(-x) when i = FBX1 or
//             MATC(i-1,j,k) differs from m, column 2 -= F(+x) when i =
//             FBX2 or MATC(i+1,j,k) differs (y and z alike);
//     EIN_T   += F(+x) - F(-x) + F(+y) - F(-y) + F(+z) - F(-z) in the
//             source region.
// The events are applied afterwards plane by plane on one thread, so each
// series receives its additions in the order of a walk in cell order.  A
// row looks for HIST and HISTM terms only where a mask of the row says the
// node lies on a flux-box face or has a neighbour of another material; its
// EIN_T terms are formed as a row of values.  A step that is not an output
// step forms the plane energies alone.
#include <omp.h>
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "monitors.h"
#include "parallel.h"

namespace qxf {

bool sourceRegionLayer(int L, int NL, double d, const qx::FArray<double, 1>& THICK,
                       const qx::FArray<double, 1>& ZCUM, double ZSRC, int SRC_LAYER) {
  if (L < 1 || L > NL) return false;
  if (THICK(L) > d) return L == SRC_LAYER;
  return std::fabs(ZCUM(L - 1) - ZSRC) <= d || std::fabs(ZCUM(L) - ZSRC) <= d;
}

namespace {

struct PassBox {
  int RX0, RX1, RY0, RY1, RZ0, RZ1;
  int FBX1, FBX2, FBY1, FBY2, FBZ1, FBZ2;
  int XE, YE;  // last x and y face formed
  long nxe, nxr, nyr, nye;
};

template <Model M, class T>
PassBox passBox(const CellInputsOf<T>& c, const Grid& g) {
  PassBox b{g.RX0,  g.RX1,  g.RY0,  g.RY1, g.RZ0, g.RZ1, g.FBX1, g.FBX2, g.FBY1,
            g.FBY2, g.FBZ1, g.FBZ2, 0,     0,     0,     0,      0,      0};
  b.XE = hasX(M) ? std::min(b.RX1 + 1, c.NX) : b.RX1;
  b.YE = hasY(M) ? std::min(b.RY1 + 1, c.NY) : b.RY1;
  b.nxr = b.RX1 - b.RX0 + 1;
  b.nyr = b.RY1 - b.RY0 + 1;
  b.nxe = b.XE - b.RX0 + 1;
  b.nye = b.YE - b.RY0 + 1;
  return b;
}

struct PassMaps {
  GridArray<double>* PSUM;
  GridArray<double>* ISUM;
  GridArray<double>* ASUM;
  qx::FArray<cplx, 3>* SRCPLANE;
  bool accumulate;
  int width;  // vector width of the row loops (monitorVectorWidth)
};

// Appends an event, written in place (an event first built elsewhere and
// copied in costs a stalled load per event).
inline void putEvent(std::vector<MonitorEvent>& ev, int target, std::int16_t mat, double v) {
  MonitorEvent& e = ev.emplace_back();
  e.target = static_cast<std::int16_t>(target);
  e.mat = mat;
  e.v = v;
}

// Balance events of flux-box node (i, j, k) with its six face powers F,
// but for its EIN_T term.
template <Model M, class T>
void balanceEvents(const CellInputsOf<T>& c, const PassBox& b, int i, int j, int k,
                   const double F[6], std::vector<MonitorEvent>& ev) {
  if (hasX(M)) {
    if (i == b.FBX1)
      putEvent(ev, 1, 0, -F[0]);
    else if (i == b.FBX2)
      putEvent(ev, 2, 0, F[1]);
  }
  if (hasY(M)) {
    if (j == b.FBY1)
      putEvent(ev, 3, 0, -F[2]);
    else if (j == b.FBY2)
      putEvent(ev, 4, 0, F[3]);
  }
  if (k == b.FBZ1)
    putEvent(ev, 5, 0, -F[4]);
  else if (k == b.FBZ2)
    putEvent(ev, 6, 0, F[5]);
  const long n = c.at(i, j, k);
  const std::int8_t m = c.MATC[n];
  const std::int16_t mat = m;
  if (hasX(M)) {
    if (i == b.FBX1 || c.MATC[n - 1] != m) putEvent(ev, EVENT_HISTM + 1, mat, F[0]);
    if (i == b.FBX2 || c.MATC[n + 1] != m) putEvent(ev, EVENT_HISTM + 2, mat, -F[1]);
  }
  if (hasY(M)) {
    if (j == b.FBY1 || c.MATC[n - c.sj] != m) putEvent(ev, EVENT_HISTM + 3, mat, F[2]);
    if (j == b.FBY2 || c.MATC[n + c.sj] != m) putEvent(ev, EVENT_HISTM + 4, mat, -F[3]);
  }
  if (k == b.FBZ1 || c.MATC[n - c.sk] != m) putEvent(ev, EVENT_HISTM + 5, mat, F[4]);
  if (k == b.FBZ2 || c.MATC[n + c.sk] != m) putEvent(ev, EVENT_HISTM + 6, mat, -F[5]);
}

// Energy pass: per plane the sum of CELLPOW in cell order.
template <Model M, class T>
void energyPlanes(const CellInputsOf<T>& c, const Grid& g, MonitorScratch& sc) {
  const PassBox b = passBox<M>(c, g);
  const int nk = b.RZ1 - b.RZ0 + 1;
  sc.plane_energy.assign(static_cast<std::size_t>(std::max(nk, 0)), 0.0);
  if (nk <= 0 || b.nxr <= 0 || b.nyr <= 0) return;
  const long long work = static_cast<long long>(nk) * b.nxr * b.nyr;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(work))
  for (int k = b.RZ0; k <= b.RZ1; ++k) {
    double e = 0;
    CellResult r;
    for (int j = b.RY0; j <= b.RY1; ++j)
      for (int i = b.RX0; i <= b.RX1; ++i) {
        cellIntensity<M, false>(c, i, j, k, r);
        e += r.CELLPOW;
      }
    sc.plane_energy[static_cast<std::size_t>(k - b.RZ0)] = e;
  }
}

// ---- Output pass, row by row ------------------------------------------------
// A thread walks its planes in blocks of ROW_BLOCK rows: for each block the
// planes k0..k1 in turn, so that the rows of plane k - 1 and k + 1 that a
// row of plane k needs are still in the cache (16 rows: the rows each
// block reads beyond its own are an eighth of its reads, and three planes
// of a block stay within the cache of a core).  Per row the face products
// and face powers are formed into contiguous rows of doubles, the complex
// values taken as (real, imaginary) pairs (a value of real fields as the
// pair (x, 0)) with the arithmetic of the cell kernels; the node field is kept only where a map
// quantity or SRCPLANE needs it, the cell power (its root and scale chains in long double) formed
// with it node by node.  Per block the -z face powers and the y-face products of the plane below
// are carried from one plane to the next, and within a plane the x-face products and the +y face
// powers of a row are those the next row needs; carried rows change hands by pointer.  While a row
// is worked, the cache is asked for what the next one first touches, and PSUM, which only the
// frames read again, is written past the cache.
constexpr int ROW_BLOCK = 16;

// A cache hint for the lines of [p, p + bytes).
inline void prefetchBytes(const void* p, long bytes) {
  const char* a = static_cast<const char*>(p);
  for (long o = 0; o < bytes; o += 64) __builtin_prefetch(a + o, 0, 3);
}

// dst[s] = 0 + src[s] (a -0 becomes +0), written past the cache: PSUM
// is read again only by the frames.  With AVX-512 (w = 512) the whole
// 64-byte lines of dst in one store each, the rest value by value.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx512f"))) void storeLinesAround(double* dst, const double* src, long n) {
  long s = 0;
  for (; s < n && (reinterpret_cast<std::uintptr_t>(dst + s) & 63) != 0; ++s) {
    const double v = 0.0 + src[s];
    long long u;
    std::memcpy(&u, &v, sizeof u);
    _mm_stream_si64(reinterpret_cast<long long*>(dst + s), u);
  }
  const __m512d zero = _mm512_setzero_pd();
  for (; s + 8 <= n; s += 8)
    _mm512_stream_pd(dst + s, _mm512_add_pd(zero, _mm512_loadu_pd(src + s)));
  for (; s < n; ++s) {
    const double v = 0.0 + src[s];
    long long u;
    std::memcpy(&u, &v, sizeof u);
    _mm_stream_si64(reinterpret_cast<long long*>(dst + s), u);
  }
}
#endif
inline void storeAround(double* dst, const double* src, long n, int w) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (w >= 512) return storeLinesAround(dst, src, n);
#endif
  (void)w;
#if defined(__SSE2__) && defined(__x86_64__)
  for (long s = 0; s < n; ++s) {
    const double v = 0.0 + src[s];
    long long u;
    std::memcpy(&u, &v, sizeof u);
    _mm_stream_si64(reinterpret_cast<long long*>(dst + s), u);
  }
#else
  for (long s = 0; s < n; ++s) dst[s] = 0.0 + src[s];
#endif
}
// Orders the stores of storeAround before what follows.
inline void storesDone() {
#if defined(__SSE2__) && defined(__x86_64__)
  _mm_sfence();
#endif
}

// The vector loops of the pass over doubles come in three builds: the
// plain one, one for AVX2 (four lanes to a register instead of two) and one
// for AVX-512 (eight), chosen per pass by monitorVectorWidth() (w: 0, 256
// or 512).  All do the same operations on each element in the same order,
// so they give the same bits.
#if defined(__x86_64__) && defined(__GNUC__)
#define QXF_MAP_AVX2 1
#define QXF_AVX2_BUILD __attribute__((target("avx2")))
#define QXF_AVX512_BUILD __attribute__((target("avx512f,avx2")))
#define QXF_LOOP_BODY __attribute__((always_inline)) inline
#else
#define QXF_LOOP_BODY inline
#endif

// A complex value as a pair of doubles (real, imaginary): sums and
// scalings of pairs are those of the complex values, lane by lane.  A
// value of real fields is the pair (x, +0).
typedef double pair2 __attribute__((vector_size(16)));
inline pair2 ld(const cplx* p) {
  pair2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Re(a b) of the plain product.
inline double reProd(pair2 a, pair2 b) {
  const pair2 p = a * b;
  return p[0] - p[1];
}
// Mean of H and its copy at a and b, summed in this order.
template <class T>
inline pair2 pairMean4(const T* H, const T* P, long a, long b) {
  pair2 m = ld(H + a);
  m += ld(P + a);
  m += ld(H + b);
  m += ld(P + b);
  return m * pair2{0.25, 0.25};
}

template <bool NEG>
QXF_LOOP_BODY void realFaceProducts(const double* __restrict E, const double* __restrict H,
                                    const double* __restrict P, long d, long n,
                                    double* __restrict out) {
#pragma omp simd
  for (long s = 0; s < n; ++s) {
    const double v = E[s - d] * ((((H[s] + P[s]) + H[s - d]) + P[s - d]) * 0.25);
    out[s] = NEG ? 0.0 - v : v;
  }
}
#ifdef QXF_MAP_AVX2
template <bool NEG>
QXF_AVX2_BUILD void realFaceProductsAvx2(const double* E, const double* H, const double* P, long d,
                                         long n, double* out) {
  realFaceProducts<NEG>(E, H, P, d, n, out);
}
template <bool NEG>
QXF_AVX512_BUILD void realFaceProductsAvx512(const double* E, const double* H, const double* P,
                                             long d, long n, double* out) {
  realFaceProducts<NEG>(E, H, P, d, n, out);
}
#endif

// out[s] = v or 0 - v with v = Re(E(b) m), m the mean of H, P at a and b,
// for the nodes a = s, b = s - d (node offsets relative to the pointers).
// Real fields: the real lanes alone (the imaginary lanes are +0 and their
// product leaves the real part as it is), a node per vector lane.
template <bool NEG, class T>
inline void faceProducts(const T* __restrict E, const T* __restrict H, const T* __restrict P,
                         long d, long n, double* __restrict out, int w) {
  if constexpr (isComplexField<T>()) {
    for (long s = 0; s < n; ++s) {
      const double v = reProd(ld(E + s - d), pairMean4(H, P, s, s - d));
      out[s] = NEG ? 0.0 - v : v;
    }
  } else {
#ifdef QXF_MAP_AVX2
    if (w >= 512) return realFaceProductsAvx512<NEG>(E, H, P, d, n, out);
    if (w >= 256) return realFaceProductsAvx2<NEG>(E, H, P, d, n, out);
#endif
    (void)w;
    realFaceProducts<NEG>(E, H, P, d, n, out);
  }
}

// Products over the region row with its lower x neighbour slot: out[0] is
// the node RX0 - 1 (a copy of RX0 when RX0 has no lower neighbour), out[1
// + s] the node RX0 + s.  base is the node RX0 of the row, d the offset of
// the lower neighbour along the face normal.
template <bool NEG, class T>
inline void slotProducts(const T* E, const T* H, const T* P, long base, long d, bool lower,
                         long nxr, double* out, int w) {
  if (lower)
    faceProducts<NEG>(E + base - 1, H + base - 1, P + base - 1, d, nxr + 1, out, w);
  else {
    faceProducts<NEG>(E + base, H + base, P + base, d, nxr, out + 1, w);
    out[0] = out[1];
  }
}

// f[s] = 1/2 [1/2 (a0[s] + b0[s]) + 1/2 (a1[s] + b1[s])] s1 s2.
QXF_LOOP_BODY void facePowersLoop(const double* __restrict a0, const double* __restrict b0,
                                  const double* __restrict a1, const double* __restrict b1,
                                  double s1, double s2, long n, double* __restrict f) {
#pragma omp simd
  for (long s = 0; s < n; ++s)
    f[s] = 0.5 * (0.5 * (a0[s] + b0[s]) + 0.5 * (a1[s] + b1[s])) * s1 * s2;
}
#ifdef QXF_MAP_AVX2
QXF_AVX2_BUILD void facePowersAvx2(const double* a0, const double* b0, const double* a1,
                                   const double* b1, double s1, double s2, long n, double* f) {
  facePowersLoop(a0, b0, a1, b1, s1, s2, n, f);
}
QXF_AVX512_BUILD void facePowersAvx512(const double* a0, const double* b0, const double* a1,
                                       const double* b1, double s1, double s2, long n, double* f) {
  facePowersLoop(a0, b0, a1, b1, s1, s2, n, f);
}
#endif
inline void facePowers(const double* a0, const double* b0, const double* a1, const double* b1,
                       double s1, double s2, long n, double* f, int w) {
#ifdef QXF_MAP_AVX2
  if (w >= 512) return facePowersAvx512(a0, b0, a1, b1, s1, s2, n, f);
  if (w >= 256) return facePowersAvx2(a0, b0, a1, b1, s1, s2, n, f);
#endif
  (void)w;
  facePowersLoop(a0, b0, a1, b1, s1, s2, n, f);
}

// Per-cell sums of the face powers of a row, the terms of absent axes
// left out (FX[s], FX[s + 1] the x faces of cell s, FYc[s], fyp[s] its -y
// and +y faces, fzm[s], fzp[s] its -z and +z faces):
//   OUT = false  d[s] += FX[s] - FX[s + 1] + FYc[s] - fyp[s] + fzm[s] - fzp[s]
//   OUT = true   d[s]  = FX[s + 1] - FX[s] + fyp[s] - FYc[s] + fzp[s] - fzm[s]
template <Model M, bool OUT>
QXF_LOOP_BODY void cellSums(const double* __restrict FX, const double* __restrict FYc,
                            const double* __restrict fyp, const double* __restrict fzm,
                            const double* __restrict fzp, long n, double* __restrict d) {
#pragma omp simd
  for (long s = 0; s < n; ++s) {
    if (OUT) {
      if (M == Model::D3) d[s] = FX[s + 1] - FX[s] + fyp[s] - FYc[s] + fzp[s] - fzm[s];
      if (M == Model::XZ) d[s] = FX[s + 1] - FX[s] + fzp[s] - fzm[s];
      if (M == Model::YZ) d[s] = fyp[s] - FYc[s] + fzp[s] - fzm[s];
    } else {
      if (M == Model::D3) d[s] += FX[s] - FX[s + 1] + FYc[s] - fyp[s] + fzm[s] - fzp[s];
      if (M == Model::XZ) d[s] += FX[s] - FX[s + 1] + fzm[s] - fzp[s];
      if (M == Model::YZ) d[s] += FYc[s] - fyp[s] + fzm[s] - fzp[s];
    }
  }
}
#ifdef QXF_MAP_AVX2
template <Model M, bool OUT>
QXF_AVX2_BUILD void cellSumsAvx2(const double* FX, const double* FYc, const double* fyp,
                                 const double* fzm, const double* fzp, long n, double* d) {
  cellSums<M, OUT>(FX, FYc, fyp, fzm, fzp, n, d);
}
template <Model M, bool OUT>
QXF_AVX512_BUILD void cellSumsAvx512(const double* FX, const double* FYc, const double* fyp,
                                     const double* fzm, const double* fzp, long n, double* d) {
  cellSums<M, OUT>(FX, FYc, fyp, fzm, fzp, n, d);
}
#endif
template <Model M, bool OUT>
inline void rowSums(const double* FX, const double* FYc, const double* fyp, const double* fzm,
                    const double* fzp, long n, double* d, int w) {
#ifdef QXF_MAP_AVX2
  if (w >= 512) return cellSumsAvx512<M, OUT>(FX, FYc, fyp, fzm, fzp, n, d);
  if (w >= 256) return cellSumsAvx2<M, OUT>(FX, FYc, fyp, fzm, fzp, n, d);
#endif
  (void)w;
  cellSums<M, OUT>(FX, FYc, fyp, fzm, fzp, n, d);
}

// rowSums<M, false> into d and, in the same loop, e[s] += a[s] (the
// row's two map sums together).
template <Model M>
QXF_LOOP_BODY void cellAndPowerSums(const double* __restrict FX, const double* __restrict FYc,
                                    const double* __restrict fyp, const double* __restrict fzm,
                                    const double* __restrict fzp, const double* __restrict a,
                                    long n, double* __restrict d, double* __restrict e) {
#pragma omp simd
  for (long s = 0; s < n; ++s) {
    e[s] += a[s];
    if (M == Model::D3) d[s] += FX[s] - FX[s + 1] + FYc[s] - fyp[s] + fzm[s] - fzp[s];
    if (M == Model::XZ) d[s] += FX[s] - FX[s + 1] + fzm[s] - fzp[s];
    if (M == Model::YZ) d[s] += FYc[s] - fyp[s] + fzm[s] - fzp[s];
  }
}
#ifdef QXF_MAP_AVX2
template <Model M>
QXF_AVX2_BUILD void cellAndPowerSumsAvx2(const double* FX, const double* FYc, const double* fyp,
                                         const double* fzm, const double* fzp, const double* a,
                                         long n, double* d, double* e) {
  cellAndPowerSums<M>(FX, FYc, fyp, fzm, fzp, a, n, d, e);
}
template <Model M>
QXF_AVX512_BUILD void cellAndPowerSumsAvx512(const double* FX, const double* FYc, const double* fyp,
                                             const double* fzm, const double* fzp, const double* a,
                                             long n, double* d, double* e) {
  cellAndPowerSums<M>(FX, FYc, fyp, fzm, fzp, a, n, d, e);
}
#endif
template <Model M>
inline void rowAndPowerSums(const double* FX, const double* FYc, const double* fyp,
                            const double* fzm, const double* fzp, const double* a, long n,
                            double* d, double* e, int w) {
#ifdef QXF_MAP_AVX2
  if (w >= 512) return cellAndPowerSumsAvx512<M>(FX, FYc, fyp, fzm, fzp, a, n, d, e);
  if (w >= 256) return cellAndPowerSumsAvx2<M>(FX, FYc, fyp, fzm, fzp, a, n, d, e);
#endif
  (void)w;
  cellAndPowerSums<M>(FX, FYc, fyp, fzm, fzp, a, n, d, e);
}

struct NodeRows {
  double *exr, *exi, *eyr, *eyi, *ezr, *ezi, *hxr, *hxi, *hyr, *hyi, *hzr, *hzi;
  double* pow;
  double* p[6];     // the six products of CELLPOW's chain
  double *x0, *x1;  // the x-face products X0, X1 at the nodes
};

// The node field and CELLPOW (the extended-precision chain of the cell
// kernel, formed a row at a time by cellPowerRow) for n nodes from the pointers' node on; dx, dy,
// dz: offsets of the lower neighbours.  FULL = false keeps CELLPOW alone.  XF: also the products
// X0, X1 of the -x face of each node, whose H means begin with the sums of the node's Hy and Hz
// means (the same additions in the same order). Real fields: the real lanes of the same sums and
// products, a node per vector lane; the imaginary parts of the node field are +0.
template <bool FULL, bool XF>
QXF_LOOP_BODY void nodeFieldReal(const CellInputsOf<double>& c, long base, long dx, long dy,
                                 long dz, long n, const NodeRows& o, long o0) {
  const double* __restrict EX = c.EX + base;
  const double* __restrict EY = c.EY + base;
  const double* __restrict EZ = c.EZ + base;
  const double* __restrict HX = c.HX + base;
  const double* __restrict HY = c.HY + base;
  const double* __restrict HZ = c.HZ + base;
  const double* __restrict PX = c.HXPREV + base;
  const double* __restrict PY = c.HYPREV + base;
  const double* __restrict PZ = c.HZPREV + base;
  double* __restrict p0 = o.p[0] + o0;
  double* __restrict p1 = o.p[1] + o0;
  double* __restrict p2 = o.p[2] + o0;
  double* __restrict p3 = o.p[3] + o0;
  double* __restrict p4 = o.p[4] + o0;
  double* __restrict p5 = o.p[5] + o0;
  double* __restrict x0 = o.x0 + o0;
  double* __restrict x1 = o.x1 + o0;
  double* __restrict ex = o.exr + o0;
  double* __restrict ey = o.eyr + o0;
  double* __restrict ez = o.ezr + o0;
  double* __restrict hx = o.hxr + o0;
  double* __restrict hy = o.hyr + o0;
  double* __restrict hz = o.hzr + o0;
  const long dyz = dy + dz, dxz = dx + dz, dxy = dx + dy;
#pragma omp simd
  for (long s = 0; s < n; ++s) {
    const double Ex = (EX[s] + EX[s - dx]) * 0.5;
    const double Ey = (EY[s] + EY[s - dy]) * 0.5;
    const double Ez = (EZ[s] + EZ[s - dz]) * 0.5;
    const double sx = ((HX[s] + PX[s]) + HX[s - dy]) + PX[s - dy];
    const double sy = ((HY[s] + PY[s]) + HY[s - dx]) + PY[s - dx];
    const double sz = ((HZ[s] + PZ[s]) + HZ[s - dx]) + PZ[s - dx];
    const double Hx = ((((sx + HX[s - dz]) + PX[s - dz]) + HX[s - dyz]) + PX[s - dyz]) * 0.125;
    const double Hy = ((((sy + HY[s - dz]) + PY[s - dz]) + HY[s - dxz]) + PY[s - dxz]) * 0.125;
    const double Hz = ((((sz + HZ[s - dy]) + PZ[s - dy]) + HZ[s - dxy]) + PZ[s - dxy]) * 0.125;
    if (XF) {
      x0[s] = 0.0 - EZ[s - dx] * (sy * 0.25);
      x1[s] = EY[s - dx] * (sz * 0.25);
    }
    if (FULL) {
      ex[s] = Ex;
      ey[s] = Ey;
      ez[s] = Ez;
      hx[s] = Hx;
      hy[s] = Hy;
      hz[s] = Hz;
    }
    p0[s] = Ey * Hz;
    p1[s] = Ez * Hy;
    p2[s] = Ez * Hx;
    p3[s] = Ex * Hz;
    p4[s] = Ex * Hy;
    p5[s] = Ey * Hx;
  }
  if (FULL)
    for (double* q : {o.exi, o.eyi, o.ezi, o.hxi, o.hyi, o.hzi}) std::fill(q + o0, q + o0 + n, 0.0);
}

#ifdef QXF_MAP_AVX2
template <bool FULL, bool XF>
QXF_AVX2_BUILD void nodeFieldRealAvx2(const CellInputsOf<double>& c, long base, long dx, long dy,
                                      long dz, long n, const NodeRows& o, long o0) {
  nodeFieldReal<FULL, XF>(c, base, dx, dy, dz, n, o, o0);
}
template <bool FULL, bool XF>
QXF_AVX512_BUILD void nodeFieldRealAvx512(const CellInputsOf<double>& c, long base, long dx,
                                          long dy, long dz, long n, const NodeRows& o, long o0) {
  nodeFieldReal<FULL, XF>(c, base, dx, dy, dz, n, o, o0);
}
#endif

// Complex fields: (real, imaginary) pairs.
template <bool FULL, bool XF, class T>
inline void nodeFieldPairs(const CellInputsOf<T>& c, long base, long dx, long dy, long dz, long n,
                           const NodeRows& o, long o0) {
  const T* __restrict EX = c.EX + base;
  const T* __restrict EY = c.EY + base;
  const T* __restrict EZ = c.EZ + base;
  const T* __restrict HX = c.HX + base;
  const T* __restrict HY = c.HY + base;
  const T* __restrict HZ = c.HZ + base;
  const T* __restrict PX = c.HXPREV + base;
  const T* __restrict PY = c.HYPREV + base;
  const T* __restrict PZ = c.HZPREV + base;
  const pair2 half{0.5, 0.5}, quarter{0.25, 0.25}, eighth{0.125, 0.125};
  // the mean over 8, and in s4 the sum of its first four terms
  auto mean8 = [eighth](const T* H, const T* P, long a, long u, long v, long w, pair2& s4) {
    pair2 t = ld(H + a);
    t += ld(P + a);
    t += ld(H + a - u);
    t += ld(P + a - u);
    s4 = t;
    t += ld(H + a - v);
    t += ld(P + a - v);
    t += ld(H + a - w);
    t += ld(P + a - w);
    return t * eighth;
  };
  for (long s = 0; s < n; ++s) {
    const pair2 Ex = (ld(EX + s) + ld(EX + s - dx)) * half;
    const pair2 Ey = (ld(EY + s) + ld(EY + s - dy)) * half;
    const pair2 Ez = (ld(EZ + s) + ld(EZ + s - dz)) * half;
    pair2 sx, sy, sz;
    const pair2 Hx = mean8(HX, PX, s, dy, dz, dy + dz, sx);
    const pair2 Hy = mean8(HY, PY, s, dx, dz, dx + dz, sy);
    const pair2 Hz = mean8(HZ, PZ, s, dx, dy, dx + dy, sz);
    const long t = o0 + s;
    if (XF) {
      o.x0[t] = 0.0 - reProd(ld(EZ + s - dx), sy * quarter);
      o.x1[t] = reProd(ld(EY + s - dx), sz * quarter);
    }
    if (FULL) {
      o.exr[t] = Ex[0];
      o.exi[t] = Ex[1];
      o.eyr[t] = Ey[0];
      o.eyi[t] = Ey[1];
      o.ezr[t] = Ez[0];
      o.ezi[t] = Ez[1];
      o.hxr[t] = Hx[0];
      o.hxi[t] = Hx[1];
      o.hyr[t] = Hy[0];
      o.hyi[t] = Hy[1];
      o.hzr[t] = Hz[0];
      o.hzi[t] = Hz[1];
    }
    o.p[0][t] = reProd(Ey, Hz);
    o.p[1][t] = reProd(Ez, Hy);
    o.p[2][t] = reProd(Ez, Hx);
    o.p[3][t] = reProd(Ex, Hz);
    o.p[4][t] = reProd(Ex, Hy);
    o.p[5][t] = reProd(Ey, Hx);
  }
}

template <bool FULL, bool XF, class T>
inline void nodeField(const CellInputsOf<T>& c, long base, long dx, long dy, long dz, long n,
                      const NodeRows& o, long o0, double dzk, int w) {
  if constexpr (isComplexField<T>())
    nodeFieldPairs<FULL, XF>(c, base, dx, dy, dz, n, o, o0);
  else {
#ifdef QXF_MAP_AVX2
    if (w >= 512)
      nodeFieldRealAvx512<FULL, XF>(c, base, dx, dy, dz, n, o, o0);
    else if (w >= 256)
      nodeFieldRealAvx2<FULL, XF>(c, base, dx, dy, dz, n, o, o0);
    else
#endif
      nodeFieldReal<FULL, XF>(c, base, dx, dy, dz, n, o, o0);
  }
  (void)w;
  const double* const p[6] = {o.p[0] + o0, o.p[1] + o0, o.p[2] + o0,
                              o.p[3] + o0, o.p[4] + o0, o.p[5] + o0};
  cellPowerRow(p, n, c.DX, c.DY, dzk, c.DT, o.pow + o0);
}

// CELLQ of a node for MAP_QTY 1..3 from its node field.
template <class T>
inline double mapQuantity(const CellInputsOf<T>& c, const NodeRows& o, long s, long n, double dzk) {
  using LD = long double;
  auto sq = [](double r, double i) { return cplx(r * r - i * i, r * i + i * r); };
  const double nr = c.MAT_N[c.MATC[n]];
  const double n2 = nr * nr, z2 = qx::qxf_const::Z0 * qx::qxf_const::Z0;
  const cplx PE = n2 * (sq(o.exr[s], o.exi[s]) + sq(o.eyr[s], o.eyi[s]) + sq(o.ezr[s], o.ezi[s]));
  const cplx PH = z2 * (sq(o.hxr[s], o.hxi[s]) + sq(o.hyr[s], o.hyi[s]) + sq(o.hzr[s], o.hzi[s]));
  const int q = c.MAP_QTY;
  const cplx P = q == 1 ? PE + PH : q == 2 ? PE : PH;
  const LD mod =
      std::sqrt(static_cast<LD>(P.real()) * P.real() + static_cast<LD>(P.imag()) * P.imag());
  const LD cf = static_cast<LD>(qx::qxf_const::EPS0) *
                ((((static_cast<LD>(dzk) * (static_cast<LD>(c.DX) * c.DY)) / c.DT) * 0.5L) / nr);
  return static_cast<double>(cf * mod);
}

template <Model M, class T>
struct RowPass {
  const CellInputsOf<T>& c;
  const PassBox& b;
  const PassMaps& maps;
  MonitorScratch& sc;
  long L;     // row length with the lower slot
  bool xlow;  // RX0 has a lower x neighbour
  int w;      // vector width of the row loops
  double *X0c, *X1c, *X0m, *X1m, *FX, *Y0, *Y1, *FYc, *FYn, *Z0r, *Z1r, *FZn, *pow;
  double* fz[ROW_BLOCK];          // -z face powers of the block's rows on the current plane
  double* y0prev[ROW_BLOCK + 1];  // Y0 of the block's face rows on the plane below
  unsigned char* flag;            // nodes of a row with balance terms beyond EIN_T
  NodeRows nr;

  RowPass(const CellInputsOf<T>& c_, const PassBox& b_, const PassMaps& m_, MonitorScratch& sc_,
          PlaneWork& pw)
      : c(c_), b(b_), maps(m_), sc(sc_) {
    w = maps.width;
    L = b.nxr + 1;
    xlow = hasX(M) && b.RX0 > 0;
    const long need = L * (31 + 2 * ROW_BLOCK + 1);
    if (static_cast<long>(pw.rows.size()) < need) pw.rows.resize(static_cast<std::size_t>(need));
    if (static_cast<long>(pw.flags.size()) < L) pw.flags.resize(static_cast<std::size_t>(L));
    flag = pw.flags.data();
    double* p = pw.rows.data();
    auto take = [&p, this]() {
      double* r = p;
      p += L;
      return r;
    };
    X0c = take(), X1c = take(), X0m = take(), X1m = take(), FX = take();
    Y0 = take(), Y1 = take(), FYc = take(), FYn = take();
    Z0r = take(), Z1r = take(), FZn = take(), pow = take();
    nr.pow = pow;
    double** f[] = {&nr.exr, &nr.exi, &nr.eyr, &nr.eyi, &nr.ezr, &nr.ezi,
                    &nr.hxr, &nr.hxi, &nr.hyr, &nr.hyi, &nr.hzr, &nr.hzi};
    for (double** q : f) *q = take();
    for (double*& q : nr.p) q = take();
    for (double*& q : fz) q = take();
    for (double*& q : y0prev) q = take();
  }

  long lowY(int q) const { return c.template ym<M>(q) != q ? c.sj : 0; }
  long lowZ(int r) const { return c.zm(r) != r ? c.sk : 0; }

  // X-face products of row (j, k) at the faces p = RX0..XE into x0[s], x1[s], s = p - RX0.
  void xProducts(int j, int k, double* x0, double* x1) const {
    const long base = c.at(b.RX0, j, k);
    const long n = b.nxe;
    if (xlow) {
      faceProducts<true>(c.EZ + base, c.HY + base, c.HYPREV + base, 1, n, x0, w);
      faceProducts<false>(c.EY + base, c.HZ + base, c.HZPREV + base, 1, n, x1, w);
    } else {
      faceProducts<true>(c.EZ + base, c.HY + base, c.HYPREV + base, 0, 1, x0, w);
      faceProducts<false>(c.EY + base, c.HZ + base, c.HZPREV + base, 0, 1, x1, w);
      if (n > 1) {
        faceProducts<true>(c.EZ + base + 1, c.HY + base + 1, c.HYPREV + base + 1, 1, n - 1, x0 + 1,
                           w);
        faceProducts<false>(c.EY + base + 1, c.HZ + base + 1, c.HZPREV + base + 1, 1, n - 1, x1 + 1,
                            w);
      }
    }
  }
  // Y0 of face row q of plane k (region nodes, slot layout).
  void y0Products(int q, int k, double* y0) const {
    const long base = c.at(b.RX0, q, k);
    faceProducts<true>(c.EX + base, c.HZ + base, c.HZPREV + base, lowY(q), b.nxr, y0 + 1, w);
  }
  // Fy of face row q of plane k into f[s]; slot: Y0 of the row on plane
  // k - 1, which then holds that of plane k.
  void yFaces(int q, int k, double*& slot, double* f) {
    const long base = c.at(b.RX0, q, k);
    y0Products(q, k, Y0);
    slotProducts<false>(c.EZ, c.HX, c.HXPREV, base, lowY(q), xlow, b.nxr, Y1, w);
    const double* y0m = c.zm(k) != k ? slot : Y0;
    facePowers(Y0 + 1, y0m + 1, Y1 + 1, Y1, c.DZK[k], c.DX, b.nxr, f, w);
    std::swap(Y0, slot);
  }
  // Fz of the z faces of plane r on row j into f[s].
  void zFacesRow(int j, int r, double* f) {
    const long base = c.at(b.RX0, j, r);
    slotProducts<true>(c.EY, c.HX, c.HXPREV, base, lowZ(r), xlow, b.nxr, Z0r, w);
    slotProducts<false>(c.EX, c.HY, c.HYPREV, base, lowZ(r), xlow, b.nxr, Z1r, w);
    facePowers(Z0r + 1, Z0r, Z1r + 1, Z1r, c.DX, c.DY, b.nxr, f, w);
  }

  void block(int jb0, int jb1, int k0, int k1) {
    const int qe = hasY(M) ? c.template yp<M>(jb1) : jb1;
    for (int j = jb0; j <= jb1; ++j) zFacesRow(j, k0, fz[j - jb0]);
    if (hasY(M) && c.zm(k0) != k0)
      for (int q = jb0; q <= qe; ++q) y0Products(q, c.zm(k0), y0prev[q - jb0]);
    for (int k = k0; k <= k1; ++k) {
      const std::size_t pk = static_cast<std::size_t>(k - b.RZ0);
      std::vector<MonitorEvent>& ev = sc.events[pk];
      std::vector<double>& ein = sc.ein[pk];
      double& e = sc.plane_energy[pk];
      const bool source = sc.source_plane[pk] != 0;
      const bool fbk = k >= b.FBZ1 && k <= b.FBZ2;
      const int kp = c.zp(k);
      for (int j = jb0; j <= jb1; ++j) {
        // x-face products of the row below (those of the row itself come
        // with its node field)
        if (hasX(M) && j == jb0 && c.template ym<M>(j) != j)
          xProducts(c.template ym<M>(j), k, X0m, X1m);
        // y faces
        const double* fyp = FYc;
        if (hasY(M)) {
          if (j == jb0) yFaces(j, k, y0prev[0], FYc);
          const int q = c.template yp<M>(j);
          if (q != j) {
            yFaces(q, k, y0prev[q - jb0], FYn);
            fyp = FYn;
          }
        }
        // z faces
        double*& fzm = fz[j - jb0];
        const double* fzp = fzm;
        if (kp != k) {
          zFacesRow(j, kp, FZn);
          fzp = FZn;
        }
        prefetchNext(j, k, jb0, jb1, k1);
        row(j, k, e, ev, ein, source, fbk, fzm, fzp, fyp);
        if (hasX(M)) {
          std::swap(X0c, X0m);
          std::swap(X1c, X1m);
        }
        if (kp != k) std::swap(fzm, FZn);
        if (hasY(M)) std::swap(FYc, FYn);
      }
    }
  }

  // Asks the cache for what the next row of the walk first touches: its
  // map rows, and the field rows of the plane above it (its +z faces).
  void prefetchNext(int j, int k, int jb0, int jb1, int k1) const {
    int jn = j + 1, kn = k;
    if (jn > jb1) {
      jn = jb0;
      if (++kn > k1) return;
    }
    const int ku = c.zp(kn);
    const long f = c.at(b.RX0, jn, ku);
    const long bytes = (b.nxr + 1) * static_cast<long>(sizeof(T));
    for (const T* a : {c.EX, c.EY, c.EZ, c.HX, c.HY, c.HZ, c.HXPREV, c.HYPREV, c.HZPREV})
      prefetchBytes(a + f, bytes);
    prefetchBytes(c.MATC + f - 1, b.nxr + 2);  // the materials of its +z neighbours
    const long mb = b.nxr * static_cast<long>(sizeof(double));
    prefetchBytes(&(*maps.PSUM)(b.RX0, jn, kn), mb);
    if (maps.accumulate) {
      prefetchBytes(&(*maps.ISUM)(b.RX0, jn, kn), mb);
      prefetchBytes(&(*maps.ASUM)(b.RX0, jn, kn), mb);
    }
  }

  // The node fields of row (j, k).
  template <bool FULL>
  void nodeRow(long base, long dy, long dz, double dzk) {
    constexpr bool XF = hasX(M);
    if (xlow)
      nodeField<FULL, XF>(c, base, 1, dy, dz, b.nxr, nr, 0, dzk, w);
    else {
      nodeField<FULL, XF>(c, base, 0, dy, dz, 1, nr, 0, dzk, w);
      if (b.nxr > 1) nodeField<FULL, XF>(c, base + 1, 1, dy, dz, b.nxr - 1, nr, 1, dzk, w);
    }
  }

  void row(int j, int k, double& e, std::vector<MonitorEvent>& ev, std::vector<double>& ein,
           bool source, bool fbk, const double* fzm, const double* fzp, const double* fyp) {
    const long base = c.at(b.RX0, j, k);
    const long dy = lowY(j), dz = lowZ(k);
    const int q = c.MAP_QTY;
    const bool quantity = maps.accumulate && q >= 1 && q <= 3;
    // The node field itself only where a map quantity or SRCPLANE needs it.
    const double dzk = c.DZK[k];
    nr.x0 = X0c;
    nr.x1 = X1c;
    if (quantity || k == b.RZ0 || k == b.RZ1)
      nodeRow<true>(base, dy, dz, dzk);
    else
      nodeRow<false>(base, dy, dz, dzk);
    // x faces: the upper face of the last node, then the face powers
    if (hasX(M)) {
      if (b.nxe > b.nxr) {
        const long t = b.nxr;
        faceProducts<true>(c.EZ + base + t, c.HY + base + t, c.HYPREV + base + t, 1, 1, X0c + t, w);
        faceProducts<false>(c.EY + base + t, c.HZ + base + t, c.HZPREV + base + t, 1, 1, X1c + t,
                            w);
      }
      if (c.template ym<M>(j) == j)
        facePowers(X0c, X0c, X1c, X1c, c.DY, dzk, b.nxe, FX, w);
      else
        facePowers(X0c, X0m, X1c, X1m, c.DY, dzk, b.nxe, FX, w);
    }
    // the plane energy in cell order, carried in a register (e may alias the rows)
    double es = e;
    for (long s = 0; s < b.nxr; ++s) es += pow[s];
    e = es;
    double* ps = &(*maps.PSUM)(b.RX0, j, k);
    double* is = &(*maps.ISUM)(b.RX0, j, k);
    double* as = &(*maps.ASUM)(b.RX0, j, k);
    storeAround(ps, pow, b.nxr, w);
    // x faces of cell s: FX[s] and FX[s + 1], except FX[s] twice at the upper grid edge
    const long lastUp = (hasX(M) && b.RX1 < c.NX) ? 1 : 0;
    const long n1 = b.nxr - 1;
    if (maps.accumulate && q == 0) {
      // ISUM and ASUM in one loop; the last cell's x faces apart
      if (M == Model::YZ) {
        rowAndPowerSums<M>(FX, FYc, fyp, fzm, fzp, pow, b.nxr, as, is, w);
      } else {
        rowAndPowerSums<M>(FX, FYc, fyp, fzm, fzp, pow, n1, as, is, w);
        is[n1] += pow[n1];
        if (M == Model::D3)
          as[n1] += FX[n1] - FX[n1 + lastUp] + FYc[n1] - fyp[n1] + fzm[n1] - fzp[n1];
        else
          as[n1] += FX[n1] - FX[n1 + lastUp] + fzm[n1] - fzp[n1];
      }
    } else if (maps.accumulate) {
      if (quantity) {
        for (long s = 0; s < b.nxr; ++s) is[s] += mapQuantity(c, nr, s, base + s, dzk);
      } else {
#pragma omp simd
        for (long s = 0; s < b.nxr; ++s) is[s] += 0.0;
      }
      if (M == Model::D3) {
        rowSums<M, false>(FX, FYc, fyp, fzm, fzp, n1, as, w);
        as[n1] += FX[n1] - FX[n1 + lastUp] + FYc[n1] - fyp[n1] + fzm[n1] - fzp[n1];
      } else if (M == Model::XZ) {
        rowSums<M, false>(FX, FYc, fyp, fzm, fzp, n1, as, w);
        as[n1] += FX[n1] - FX[n1 + lastUp] + fzm[n1] - fzp[n1];
      } else {
        rowSums<M, false>(FX, FYc, fyp, fzm, fzp, b.nxr, as, w);
      }
    }
    if (k == b.RZ0)
      for (long s = 0; s < b.nxr; ++s)
        (*maps.SRCPLANE)(b.RX0 + static_cast<int>(s), j, 1) = cplx(nr.ezr[s], nr.ezi[s]);
    if (k == b.RZ1)
      for (long s = 0; s < b.nxr; ++s)
        (*maps.SRCPLANE)(b.RX0 + static_cast<int>(s), j, 2) = cplx(nr.ezr[s], nr.ezi[s]);
    const bool fbj = M == Model::XZ || (j >= b.FBY1 && j <= b.FBY2);
    if (!fbk || !fbj) return;
    const int i0 = M == Model::YZ ? b.RX0 : std::max(b.RX0, b.FBX1);
    const int i1 = M == Model::YZ ? b.RX1 : std::min(b.RX1, b.FBX2);
    if (i0 > i1) return;
    const long s0 = i0 - b.RX0, s1 = i1 - b.RX0;
    // EIN_T terms of the row in cell order
    if (source) {
      const std::size_t at = ein.size();
      ein.resize(at + static_cast<std::size_t>(s1 - s0 + 1));
      double* v = ein.data() + at;
      const long sv = std::min(s1, n1 - 1);  // cells whose +x face is the next cell's -x face
      if (M == Model::D3) {
        if (sv >= s0)
          rowSums<M, true>(FX + s0, FYc + s0, fyp + s0, fzm + s0, fzp + s0, sv - s0 + 1, v, w);
        for (long s = std::max(sv + 1, s0); s <= s1; ++s)
          v[s - s0] = FX[s + lastUp] - FX[s] + fyp[s] - FYc[s] + fzp[s] - fzm[s];
      } else if (M == Model::XZ) {
        if (sv >= s0)
          rowSums<M, true>(FX + s0, FYc + s0, fyp + s0, fzm + s0, fzp + s0, sv - s0 + 1, v, w);
        for (long s = std::max(sv + 1, s0); s <= s1; ++s)
          v[s - s0] = FX[s + lastUp] - FX[s] + fzp[s] - fzm[s];
      } else {
        rowSums<M, true>(FX + s0, FYc + s0, fyp + s0, fzm + s0, fzp + s0, s1 - s0 + 1, v, w);
      }
    }
    // The other terms: on the flux-box faces and where the material
    // changes across a face of the cell.
    auto events = [&](long s) {
      double F[6] = {0, 0, 0, 0, 0, 0};
      if (hasX(M)) {
        F[0] = FX[s];
        F[1] = FX[s < n1 ? s + 1 : s + lastUp];
      }
      if (hasY(M)) {
        F[2] = FYc[s];
        F[3] = fyp[s];
      }
      F[4] = fzm[s];
      F[5] = fzp[s];
      balanceEvents<M>(c, b, b.RX0 + static_cast<int>(s), j, k, F, ev);
    };
    if ((hasY(M) && (j == b.FBY1 || j == b.FBY2)) || k == b.FBZ1 || k == b.FBZ2) {
      for (long s = s0; s <= s1; ++s) events(s);
      return;
    }
    const std::int8_t* m = c.MATC + base;
    const long sj = c.sj, sk = c.sk;
#pragma omp simd
    for (long s = s0; s <= s1; ++s) {
      const std::int8_t v = m[s];
      int d = (m[s - sk] != v) | (m[s + sk] != v);
      if (hasX(M)) d |= (m[s - 1] != v) | (m[s + 1] != v);
      if (hasY(M)) d |= (m[s - sj] != v) | (m[s + sj] != v);
      flag[s] = static_cast<unsigned char>(d);
    }
    if (hasX(M)) flag[s0] = flag[s1] = 1;
    // eight flags at a time: most words are zero
    long s = s0;
    for (; s + 8 <= s1 + 1; s += 8) {
      std::uint64_t w;
      std::memcpy(&w, flag + s, sizeof w);
      if (w == 0) continue;
      for (long t = s; t < s + 8; ++t)
        if (flag[t]) events(t);
    }
    for (; s <= s1; ++s)
      if (flag[s]) events(s);
  }
};

template <Model M, class Elem>
void outputPass(const CellInputsOf<Elem>& c, const Grid& g, const PassMaps& maps,
                MonitorScratch& sc) {
  const PassBox b = passBox<M>(c, g);
  const int nk = b.RZ1 - b.RZ0 + 1;
  sc.plane_energy.assign(static_cast<std::size_t>(std::max(nk, 0)), 0.0);
  sc.events.resize(static_cast<std::size_t>(std::max(nk, 0)));
  sc.ein.resize(static_cast<std::size_t>(std::max(nk, 0)));
  for (auto& e : sc.events) e.clear();
  for (auto& e : sc.ein) e.clear();
  if (nk <= 0 || b.nxr <= 0 || b.nyr <= 0) return;
  const std::size_t threads = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
  if (sc.work.size() < threads) sc.work.resize(threads);
  const long long work = static_cast<long long>(nk) * b.nxr * b.nyr * 4;
#pragma omp parallel if (qx::parallelWorth(work))
  {
    const int T = omp_get_num_threads(), t = omp_get_thread_num();
    const int k0 = b.RZ0 + static_cast<int>(static_cast<long>(nk) * t / T);
    const int k1 = b.RZ0 + static_cast<int>(static_cast<long>(nk) * (t + 1) / T) - 1;
    if (k0 <= k1) {
      RowPass<M, Elem> rp(c, b, maps, sc, sc.work[static_cast<std::size_t>(t)]);
      for (int jb0 = b.RY0; jb0 <= b.RY1; jb0 += ROW_BLOCK)
        rp.block(jb0, std::min(jb0 + ROW_BLOCK - 1, b.RY1), k0, k1);
    }
    storesDone();
  }
}

}  // namespace

template <class T>
void mapSumPass(const CellInputsOf<T>& c, const Grid& g, bool accumulate, GridArray<double>& PSUM,
                GridArray<double>& ISUM, GridArray<double>& ASUM, qx::FArray<cplx, 3>& SRCPLANE,
                MonitorScratch& sc) {
  const PassMaps maps{&PSUM, &ISUM, &ASUM, &SRCPLANE, accumulate, monitorVectorWidth()};
  dispatchModel(g.model(), [&](auto tag) { outputPass<decltype(tag)::value>(c, g, maps, sc); });
}

template <class T>
void energyPass(const CellInputsOf<T>& c, const Grid& g, MonitorScratch& sc) {
  dispatchModel(g.model(), [&](auto tag) { energyPlanes<decltype(tag)::value>(c, g, sc); });
}

template void mapSumPass(const CellInputs&, const Grid&, bool, GridArray<double>&,
                         GridArray<double>&, GridArray<double>&, qx::FArray<cplx, 3>&,
                         MonitorScratch&);
template void mapSumPass(const RealCellInputs&, const Grid&, bool, GridArray<double>&,
                         GridArray<double>&, GridArray<double>&, qx::FArray<cplx, 3>&,
                         MonitorScratch&);
template void energyPass(const CellInputs&, const Grid&, MonitorScratch&);
template void energyPass(const RealCellInputs&, const Grid&, MonitorScratch&);

double regionEnergy(const MonitorScratch& sc) {
  double e = 0;
  for (const double p : sc.plane_energy) e += p;
  return e;
}

// The EIN_T terms and the events are independent series: two threads add
// them at the same time, each series in its own order.
void applyBalance(const MonitorScratch& sc, int J, qx::FArray<double, 2>& HIST,
                  qx::FArray<double, 3>& HISTM, double& EIN) {
  // a second thread when both series are long
  long long ne = 0, ni = 0;
  for (const auto& plane : sc.events) ne += static_cast<long long>(plane.size());
  for (const auto& plane : sc.ein) ni += static_cast<long long>(plane.size());
  const long long work = std::min(ne, ni);
  const int team = std::min(2, omp_get_max_threads());
#pragma omp parallel sections num_threads(team) if (qx::parallelWorth(work))
  {
#pragma omp section
    {
      double ein = EIN;  // in a register: one addition after the other
      for (const auto& plane : sc.ein)
        for (const double v : plane) ein += v;
      EIN = ein;
    }
#pragma omp section
    for (const auto& plane : sc.events)
      for (const MonitorEvent& e : plane) {
        if (e.target > EVENT_HISTM)
          HISTM(J, e.target - EVENT_HISTM, e.mat) += e.v;
        else
          HIST(J, e.target) += e.v;
      }
  }
}

}  // namespace qxf
