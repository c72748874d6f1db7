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
// step that is not an output step forms the plane energies alone.
#include <omp.h>

#include <algorithm>
#include <cmath>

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
};

// Balance events of flux-box node (i, j, k) with its six face powers F.
template <Model M, class T>
void balanceEvents(const CellInputsOf<T>& c, const PassBox& b, int i, int j, int k,
                   const double F[6], bool source, std::vector<MonitorEvent>& ev,
                   std::vector<double>* ein = nullptr) {
  if (hasX(M)) {
    if (i == b.FBX1)
      ev.push_back({1, 0, -F[0]});
    else if (i == b.FBX2)
      ev.push_back({2, 0, F[1]});
  }
  if (hasY(M)) {
    if (j == b.FBY1)
      ev.push_back({3, 0, -F[2]});
    else if (j == b.FBY2)
      ev.push_back({4, 0, F[3]});
  }
  if (k == b.FBZ1)
    ev.push_back({5, 0, -F[4]});
  else if (k == b.FBZ2)
    ev.push_back({6, 0, F[5]});
  const long n = c.at(i, j, k);
  const std::int8_t m = c.MATC[n];
  const std::int16_t mat = m;
  if (hasX(M)) {
    if (i == b.FBX1 || c.MATC[n - 1] != m) ev.push_back({EVENT_HISTM + 1, mat, F[0]});
    if (i == b.FBX2 || c.MATC[n + 1] != m) ev.push_back({EVENT_HISTM + 2, mat, -F[1]});
  }
  if (hasY(M)) {
    if (j == b.FBY1 || c.MATC[n - c.sj] != m) ev.push_back({EVENT_HISTM + 3, mat, F[2]});
    if (j == b.FBY2 || c.MATC[n + c.sj] != m) ev.push_back({EVENT_HISTM + 4, mat, -F[3]});
  }
  if (k == b.FBZ1 || c.MATC[n - c.sk] != m) ev.push_back({EVENT_HISTM + 5, mat, F[4]});
  if (k == b.FBZ2 || c.MATC[n + c.sk] != m) ev.push_back({EVENT_HISTM + 6, mat, -F[5]});
  if (source) {
    double v;
    if (M == Model::D3)
      v = F[1] - F[0] + F[3] - F[2] + F[5] - F[4];
    else if (M == Model::XZ)
      v = F[1] - F[0] + F[5] - F[4];
    else
      v = F[3] - F[2] + F[5] - F[4];
    if (ein)
      ein->push_back(v);
    else
      ev.push_back({EVENT_EIN, 0, v});
  }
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
// row of plane k needs are still in the cache.  Per row the face products,
// face powers and the node field are formed into contiguous rows of doubles
// (the complex values read as pairs, real fields with imaginary parts 0), with the arithmetic of
// the cell kernels; only the root and scale chains of the cell power run in long double, one node
// at a time.  Per block the -z face powers and the y-face products of the plane below are carried
// from one plane to the next, and within a plane the x-face products and the +y face powers of a
// row are those the next row needs.
constexpr int ROW_BLOCK = 8;

// out[s] = v or 0 - v with v = Re(E(b) m), m the mean of H, P at a and b,
// for the nodes a = s, b = s - d (node offsets relative to the pointers).
// W: doubles per element (2 complex, 1 real: imaginary parts 0).
template <int W>
inline double imAt(const double* p, long q) {
  if constexpr (W == 2)
    return p[q + 1];
  else
    return 0.0;
}

template <bool NEG, int W>
inline void faceProducts(const double* __restrict E, const double* __restrict H,
                         const double* __restrict P, long d, long n, double* __restrict out) {
#pragma omp simd
  for (long s = 0; s < n; ++s) {
    const long a = W * s, b = W * (s - d);
    double mr = H[a];
    double mi = imAt<W>(H, a);
    mr += P[a];
    mi += imAt<W>(P, a);
    mr += H[b];
    mi += imAt<W>(H, b);
    mr += P[b];
    mi += imAt<W>(P, b);
    mr = mr / 4.0;
    mi = mi / 4.0;
    const double v = E[b] * mr - imAt<W>(E, b) * mi;
    out[s] = NEG ? 0.0 - v : v;
  }
}

// Products over the region row with its lower x neighbour slot: out[0] is
// the node RX0 - 1 (a copy of RX0 when RX0 has no lower neighbour), out[1
// + s] the node RX0 + s.  base is the node RX0 of the row, d the offset of
// the lower neighbour along the face normal.
template <bool NEG, class T>
inline void slotProducts(const T* E, const T* H, const T* P, long base, long d, bool lower,
                         long nxr, double* out) {
  constexpr int W = fieldWidth<T>();
  if (lower)
    faceProducts<NEG, W>(doubles(E + base - 1), doubles(H + base - 1), doubles(P + base - 1), d,
                         nxr + 1, out);
  else {
    faceProducts<NEG, W>(doubles(E + base), doubles(H + base), doubles(P + base), d, nxr, out + 1);
    out[0] = out[1];
  }
}

// f[s] = 1/2 [1/2 (a0[s] + b0[s]) + 1/2 (a1[s] + b1[s])] s1 s2.
inline void facePowers(const double* __restrict a0, const double* __restrict b0,
                       const double* __restrict a1, const double* __restrict b1, double s1,
                       double s2, long n, double* __restrict f) {
#pragma omp simd
  for (long s = 0; s < n; ++s)
    f[s] = 0.5 * (0.5 * (a0[s] + b0[s]) + 0.5 * (a1[s] + b1[s])) * s1 * s2;
}

struct NodeRows {
  double *exr, *exi, *eyr, *eyi, *ezr, *ezi, *hxr, *hxi, *hyr, *hyi, *hzr, *hzi;
  double *p1, *p2, *p3, *p4, *p5, *p6;
};

// The node field and its six products for n nodes from the pointers' node
// on; dx, dy, dz: offsets of the lower neighbours.
template <class T>
inline void nodeField(const CellInputsOf<T>& c, long base, long dx, long dy, long dz, long n,
                      const NodeRows& o, long o0) {
  constexpr int W = fieldWidth<T>();
  const double* __restrict EX = doubles(c.EX + base);
  const double* __restrict EY = doubles(c.EY + base);
  const double* __restrict EZ = doubles(c.EZ + base);
  const double* __restrict HX = doubles(c.HX + base);
  const double* __restrict HY = doubles(c.HY + base);
  const double* __restrict HZ = doubles(c.HZ + base);
  const double* __restrict PX = doubles(c.HXPREV + base);
  const double* __restrict PY = doubles(c.HYPREV + base);
  const double* __restrict PZ = doubles(c.HZPREV + base);
  double* __restrict exr = o.exr + o0;
  double* __restrict exi = o.exi + o0;
  double* __restrict eyr = o.eyr + o0;
  double* __restrict eyi = o.eyi + o0;
  double* __restrict ezr = o.ezr + o0;
  double* __restrict ezi = o.ezi + o0;
  double* __restrict hxr = o.hxr + o0;
  double* __restrict hxi = o.hxi + o0;
  double* __restrict hyr = o.hyr + o0;
  double* __restrict hyi = o.hyi + o0;
  double* __restrict hzr = o.hzr + o0;
  double* __restrict hzi = o.hzi + o0;
  double* __restrict p1 = o.p1 + o0;
  double* __restrict p2 = o.p2 + o0;
  double* __restrict p3 = o.p3 + o0;
  double* __restrict p4 = o.p4 + o0;
  double* __restrict p5 = o.p5 + o0;
  double* __restrict p6 = o.p6 + o0;
  const long DX = W * dx, DY = W * dy, DZ = W * dz;
#pragma omp simd
  for (long s = 0; s < n; ++s) {
    const long a = W * s;
    const double Exr = (EX[a] + EX[a - DX]) / 2.0,
                 Exi = (imAt<W>(EX, a) + imAt<W>(EX, a - DX)) / 2.0;
    const double Eyr = (EY[a] + EY[a - DY]) / 2.0,
                 Eyi = (imAt<W>(EY, a) + imAt<W>(EY, a - DY)) / 2.0;
    const double Ezr = (EZ[a] + EZ[a - DZ]) / 2.0,
                 Ezi = (imAt<W>(EZ, a) + imAt<W>(EZ, a - DZ)) / 2.0;
    // Part m (0 real, 1 imaginary) of the mean of H and P over four nodes.
    auto mean8 = [a](const double* H, const double* P, long u, long v, long w, int m) {
      auto at = [m](const double* q, long e) { return m == 0 ? q[e] : imAt<W>(q, e); };
      double t = at(H, a);
      t += at(P, a);
      t += at(H, a - u);
      t += at(P, a - u);
      t += at(H, a - v);
      t += at(P, a - v);
      t += at(H, a - w);
      t += at(P, a - w);
      return t / 8.0;
    };
    const double Hxr = mean8(HX, PX, DY, DZ, DY + DZ, 0), Hxi = mean8(HX, PX, DY, DZ, DY + DZ, 1);
    const double Hyr = mean8(HY, PY, DX, DZ, DX + DZ, 0), Hyi = mean8(HY, PY, DX, DZ, DX + DZ, 1);
    const double Hzr = mean8(HZ, PZ, DX, DY, DX + DY, 0), Hzi = mean8(HZ, PZ, DX, DY, DX + DY, 1);
    exr[s] = Exr;
    exi[s] = Exi;
    eyr[s] = Eyr;
    eyi[s] = Eyi;
    ezr[s] = Ezr;
    ezi[s] = Ezi;
    hxr[s] = Hxr;
    hxi[s] = Hxi;
    hyr[s] = Hyr;
    hyi[s] = Hyi;
    hzr[s] = Hzr;
    hzi[s] = Hzi;
    p1[s] = Eyr * Hzr - Eyi * Hzi;
    p2[s] = Ezr * Hyr - Ezi * Hyi;
    p3[s] = Ezr * Hxr - Ezi * Hxi;
    p4[s] = Exr * Hzr - Exi * Hzi;
    p5[s] = Exr * Hyr - Exi * Hyi;
    p6[s] = Eyr * Hxr - Eyi * Hxi;
  }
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
  double* buf;
  double *X0c, *X1c, *X0m, *X1m, *FX, *Y0, *Y1, *FYc, *FYn, *Z0r, *Z1r, *FZn, *FZprev, *Y0prev,
      *pow;
  NodeRows nr;

  RowPass(const CellInputsOf<T>& c_, const PassBox& b_, const PassMaps& m_, MonitorScratch& sc_,
          PlaneWork& w)
      : c(c_), b(b_), maps(m_), sc(sc_) {
    L = b.nxr + 1;
    xlow = hasX(M) && b.RX0 > 0;
    const long need = L * (34 + 2 * ROW_BLOCK + 1);
    if (static_cast<long>(w.rows.size()) < need) w.rows.resize(static_cast<std::size_t>(need));
    double* p = w.rows.data();
    auto take = [&p](long n) {
      double* r = p;
      p += n;
      return r;
    };
    X0c = take(L), X1c = take(L), X0m = take(L), X1m = take(L), FX = take(L);
    Y0 = take(L), Y1 = take(L), FYc = take(L), FYn = take(L);
    Z0r = take(L), Z1r = take(L), FZn = take(L), pow = take(L);
    double** f[] = {&nr.exr, &nr.exi, &nr.eyr, &nr.eyi, &nr.ezr, &nr.ezi, &nr.hxr, &nr.hxi, &nr.hyr,
                    &nr.hyi, &nr.hzr, &nr.hzi, &nr.p1,  &nr.p2,  &nr.p3,  &nr.p4,  &nr.p5,  &nr.p6};
    for (double** q : f) *q = take(L);
    FZprev = take(L * ROW_BLOCK);
    Y0prev = take(L * (ROW_BLOCK + 1));
  }

  static constexpr int W = fieldWidth<T>();

  long lowY(int q) const { return c.template ym<M>(q) != q ? c.sj : 0; }
  long lowZ(int r) const { return c.zm(r) != r ? c.sk : 0; }

  // X-face products of row (j, k) at the faces p = RX0..XE into x0[s], x1[s], s = p - RX0.
  void xProducts(int j, int k, double* x0, double* x1) const {
    const long base = c.at(b.RX0, j, k);
    const long n = b.nxe;
    if (xlow) {
      faceProducts<true, W>(doubles(c.EZ + base), doubles(c.HY + base), doubles(c.HYPREV + base), 1,
                            n, x0);
      faceProducts<false, W>(doubles(c.EY + base), doubles(c.HZ + base), doubles(c.HZPREV + base),
                             1, n, x1);
    } else {
      faceProducts<true, W>(doubles(c.EZ + base), doubles(c.HY + base), doubles(c.HYPREV + base), 0,
                            1, x0);
      faceProducts<false, W>(doubles(c.EY + base), doubles(c.HZ + base), doubles(c.HZPREV + base),
                             0, 1, x1);
      if (n > 1) {
        faceProducts<true, W>(doubles(c.EZ + base + 1), doubles(c.HY + base + 1),
                              doubles(c.HYPREV + base + 1), 1, n - 1, x0 + 1);
        faceProducts<false, W>(doubles(c.EY + base + 1), doubles(c.HZ + base + 1),
                               doubles(c.HZPREV + base + 1), 1, n - 1, x1 + 1);
      }
    }
  }
  // Y0 of face row q of plane k (region nodes, slot layout).
  void y0Products(int q, int k, double* y0) const {
    const long base = c.at(b.RX0, q, k);
    faceProducts<true, W>(doubles(c.EX + base), doubles(c.HZ + base), doubles(c.HZPREV + base),
                          lowY(q), b.nxr, y0 + 1);
  }
  // Fy of face row q of plane k into f[s]; y0prev: Y0 of the row on plane
  // k - 1, replaced by that of plane k.
  void yFaces(int q, int k, double* y0prev, double* f) {
    const long base = c.at(b.RX0, q, k);
    y0Products(q, k, Y0);
    slotProducts<false>(c.EZ, c.HX, c.HXPREV, base, lowY(q), xlow, b.nxr, Y1);
    const double* y0m = c.zm(k) != k ? y0prev : Y0;
    facePowers(Y0 + 1, y0m + 1, Y1 + 1, Y1, c.DZK[k], c.DX, b.nxr, f);
    std::copy(Y0 + 1, Y0 + 1 + b.nxr, y0prev + 1);
  }
  // Fz of the z faces of plane r on row j into f[s].
  void zFacesRow(int j, int r, double* f) {
    const long base = c.at(b.RX0, j, r);
    slotProducts<true>(c.EY, c.HX, c.HXPREV, base, lowZ(r), xlow, b.nxr, Z0r);
    slotProducts<false>(c.EX, c.HY, c.HYPREV, base, lowZ(r), xlow, b.nxr, Z1r);
    facePowers(Z0r + 1, Z0r, Z1r + 1, Z1r, c.DX, c.DY, b.nxr, f);
  }

  void block(int jb0, int jb1, int k0, int k1) {
    const int qe = hasY(M) ? c.template yp<M>(jb1) : jb1;
    for (int j = jb0; j <= jb1; ++j) zFacesRow(j, k0, FZprev + (j - jb0) * L);
    if (hasY(M) && c.zm(k0) != k0)
      for (int q = jb0; q <= qe; ++q) y0Products(q, c.zm(k0), Y0prev + (q - jb0) * L);
    for (int k = k0; k <= k1; ++k) {
      std::vector<MonitorEvent>& ev = sc.events[static_cast<std::size_t>(k - b.RZ0)];
      std::vector<double>& ein = sc.ein[static_cast<std::size_t>(k - b.RZ0)];
      double& e = sc.plane_energy[static_cast<std::size_t>(k - b.RZ0)];
      const bool source = sc.source_plane[static_cast<std::size_t>(k - b.RZ0)] != 0;
      const bool fbk = k >= b.FBZ1 && k <= b.FBZ2;
      const int kp = c.zp(k);
      for (int j = jb0; j <= jb1; ++j) {
        // x faces
        if (hasX(M)) {
          const int jm = c.template ym<M>(j);
          if (j == jb0 && jm != j) xProducts(jm, k, X0m, X1m);
          xProducts(j, k, X0c, X1c);
          if (jm == j)
            facePowers(X0c, X0c, X1c, X1c, c.DY, c.DZK[k], b.nxe, FX);
          else
            facePowers(X0c, X0m, X1c, X1m, c.DY, c.DZK[k], b.nxe, FX);
          std::swap(X0c, X0m);
          std::swap(X1c, X1m);
        }
        // y faces
        const double* fyp = FYc;
        if (hasY(M)) {
          if (j == jb0) yFaces(j, k, Y0prev, FYc);
          const int q = c.template yp<M>(j);
          if (q != j) {
            yFaces(q, k, Y0prev + (q - jb0) * L, FYn);
            fyp = FYn;
          }
        }
        // z faces
        double* fzm = FZprev + (j - jb0) * L;
        const double* fzp = fzm;
        if (kp != k) {
          zFacesRow(j, kp, FZn);
          fzp = FZn;
        }
        row(j, k, e, ev, ein, source, fbk, fzm, fzp, fyp);
        if (kp != k) std::copy(FZn, FZn + b.nxr, fzm);
        if (hasY(M)) std::swap(FYc, FYn);
      }
    }
  }

  void row(int j, int k, double& e, std::vector<MonitorEvent>& ev, std::vector<double>& ein,
           bool source, bool fbk, const double* fzm, const double* fzp, const double* fyp) {
    using LD = long double;
    const long base = c.at(b.RX0, j, k);
    const long dy = lowY(j), dz = lowZ(k);
    if (xlow)
      nodeField(c, base, 1, dy, dz, b.nxr, nr, 0);
    else {
      nodeField(c, base, 0, dy, dz, 1, nr, 0);
      if (b.nxr > 1) nodeField(c, base + 1, 1, dy, dz, b.nxr - 1, nr, 1);
    }
    const double dzk = c.DZK[k];
    for (long s = 0; s < b.nxr; ++s) {
      const LD Sx = static_cast<LD>(nr.p1[s]) - static_cast<LD>(nr.p2[s]);
      const LD Sy = static_cast<LD>(nr.p3[s]) - static_cast<LD>(nr.p4[s]);
      const LD Sz = static_cast<LD>(nr.p5[s]) - static_cast<LD>(nr.p6[s]);
      const LD S = std::sqrt(Sx * Sx + Sy * Sy + Sz * Sz);
      pow[s] = static_cast<double>(((((S * c.DX) * c.DY) * dzk) / c.DT) * qx::qxf_const::EPS0 *
                                   qx::qxf_const::Z0);
    }
    for (long s = 0; s < b.nxr; ++s) e += pow[s];
    double* ps = &(*maps.PSUM)(b.RX0, j, k);
    double* is = &(*maps.ISUM)(b.RX0, j, k);
    double* as = &(*maps.ASUM)(b.RX0, j, k);
#pragma omp simd
    for (long s = 0; s < b.nxr; ++s) ps[s] = 0.0 + pow[s];
    const int q = c.MAP_QTY;
    // x faces of cell s: FX[s] and FX[s + 1], except FX[s] twice at the upper grid edge
    const long lastUp = (hasX(M) && b.RX1 < c.NX) ? 1 : 0;
    if (maps.accumulate) {
      if (q == 0)
#pragma omp simd
        for (long s = 0; s < b.nxr; ++s) is[s] += pow[s];
      else if (q >= 1 && q <= 3)
        for (long s = 0; s < b.nxr; ++s) is[s] += mapQuantity(c, nr, s, base + s, dzk);
      else
        for (long s = 0; s < b.nxr; ++s) is[s] += 0.0;
      const long n1 = b.nxr - 1;
      for (long s = 0; s < b.nxr; ++s) {
        double net;
        if (M == Model::D3) {
          const double f1 = FX[s < n1 ? s + 1 : s + lastUp];
          net = FX[s] - f1 + FYc[s] - fyp[s] + fzm[s] - fzp[s];
        } else if (M == Model::XZ) {
          const double f1 = FX[s < n1 ? s + 1 : s + lastUp];
          net = FX[s] - f1 + fzm[s] - fzp[s];
        } else {
          net = FYc[s] - fyp[s] + fzm[s] - fzp[s];
        }
        as[s] += net;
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
    for (int i = i0; i <= i1; ++i) {
      const long s = i - b.RX0;
      double F[6] = {0, 0, 0, 0, 0, 0};
      if (hasX(M)) {
        F[0] = FX[s];
        F[1] = FX[s < b.nxr - 1 ? s + 1 : s + lastUp];
      }
      if (hasY(M)) {
        F[2] = FYc[s];
        F[3] = fyp[s];
      }
      F[4] = fzm[s];
      F[5] = fzp[s];
      balanceEvents<M>(c, b, i, j, k, F, source, ev, &ein);
    }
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
  }
}

}  // namespace

template <class T>
void mapSumPass(const CellInputsOf<T>& c, const Grid& g, bool accumulate, GridArray<double>& PSUM,
                GridArray<double>& ISUM, GridArray<double>& ASUM, qx::FArray<cplx, 3>& SRCPLANE,
                MonitorScratch& sc) {
  const PassMaps maps{&PSUM, &ISUM, &ASUM, &SRCPLANE, accumulate};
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

void applyBalance(const MonitorScratch& sc, int J, qx::FArray<double, 2>& HIST,
                  qx::FArray<double, 3>& HISTM, double& EIN) {
  for (const auto& plane : sc.events)
    for (const MonitorEvent& e : plane) {
      if (e.target == EVENT_EIN)
        EIN += e.v;
      else if (e.target > EVENT_HISTM)
        HISTM(J, e.target - EVENT_HISTM, e.mat) += e.v;
      else
        HIST(J, e.target) += e.v;
    }
  for (const auto& plane : sc.ein)
    for (const double v : plane) EIN += v;
}

}  // namespace qxf
