// The per-plane monitor pass over the region box RX0..RX1, RY0..RY1,
// RZ0..RZ1 (the x-z model visits j = 1 only, the y-z model i = 1 only).
//
// The planes are split statically over the threads, each thread taking a
// contiguous range.  Per plane k a thread forms the face powers once: the
// x faces p = RX0..min(RX1+1, NX) of every row, the y faces q =
// RY0..min(RY1+1, NY) of every column and the z faces of plane k+1 (the +z
// faces of plane k), kept from one plane to the next; a node's +x face is
// the -x face of its +x neighbour (at the upper grid edge its own -x
// face).  Then, node by node in cell order (j, then i):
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
// series receives its additions in the order of a walk in cell order.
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

template <Model M>
PassBox passBox(const CellInputs& c, const Grid& g) {
  PassBox b{g.RX0, g.RX1, g.RY0, g.RY1, g.RZ0, g.RZ1, g.FBX1, g.FBX2, g.FBY1, g.FBY2, g.FBZ1, g.FBZ2, 0, 0, 0, 0, 0, 0};
  b.XE = hasX(M) ? std::min(b.RX1 + 1, c.NX) : b.RX1;
  b.YE = hasY(M) ? std::min(b.RY1 + 1, c.NY) : b.RY1;
  b.nxr = b.RX1 - b.RX0 + 1;
  b.nyr = b.RY1 - b.RY0 + 1;
  b.nxe = b.XE - b.RX0 + 1;
  b.nye = b.YE - b.RY0 + 1;
  return b;
}

// z faces of plane r over the region's (i, j).
template <Model M>
void zFaces(const CellInputs& c, const PassBox& b, int r, double* fz) {
  for (int j = b.RY0; j <= b.RY1; ++j) {
    double* o = fz + (j - b.RY0) * b.nxr - b.RX0;
    for (int i = b.RX0; i <= b.RX1; ++i) o[i] = faceFluxZ<M>(c, i, j, r);
  }
}

template <Model M>
void lateralFaces(const CellInputs& c, const PassBox& b, int k, double* fx, double* fy) {
  if (hasX(M))
    for (int j = b.RY0; j <= b.RY1; ++j) {
      double* o = fx + (j - b.RY0) * b.nxe - b.RX0;
      for (int p = b.RX0; p <= b.XE; ++p) o[p] = faceFluxX<M>(c, p, j, k);
    }
  if (hasY(M))
    for (int q = b.RY0; q <= b.YE; ++q) {
      double* o = fy + (q - b.RY0) * b.nxr - b.RX0;
      for (int i = b.RX0; i <= b.RX1; ++i) o[i] = faceFluxY<M>(c, i, q, k);
    }
}

struct PassMaps {
  GridArray<double>* PSUM;
  GridArray<double>* ISUM;
  GridArray<double>* ASUM;
  qx::FArray<cplx, 3>* SRCPLANE;
  bool accumulate;
};

// Balance events of flux-box node (i, j, k) with its six face powers F.
template <Model M>
void balanceEvents(const CellInputs& c, const PassBox& b, int i, int j, int k, const double F[6], bool source,
                   std::vector<MonitorEvent>& ev) {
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
    ev.push_back({EVENT_EIN, 0, v});
  }
}

// Plane k of an output pass (OUT) or of an energy pass.
template <Model M, bool OUT>
double passPlane(const CellInputs& c, const PassBox& b, int k, const PlaneWork& w, const double* fzm,
                 const double* fzp, const PassMaps& maps, MonitorScratch& sc) {
  double e = 0;
  std::vector<MonitorEvent>* ev = OUT ? &sc.events[static_cast<std::size_t>(k - b.RZ0)] : nullptr;
  const bool source = OUT && sc.source_plane[static_cast<std::size_t>(k - b.RZ0)] != 0;
  const bool fbk = k >= b.FBZ1 && k <= b.FBZ2;
  CellResult r;
  for (int j = b.RY0; j <= b.RY1; ++j) {
    double *ps = nullptr, *is = nullptr, *as = nullptr;
    const double *fx = nullptr, *fy = nullptr, *fyp = nullptr, *zm = nullptr, *zp = nullptr;
    if (OUT) {
      ps = &(*maps.PSUM)(b.RX0, j, k) - b.RX0;
      is = &(*maps.ISUM)(b.RX0, j, k) - b.RX0;
      as = &(*maps.ASUM)(b.RX0, j, k) - b.RX0;
      fx = w.FX.data() + (j - b.RY0) * b.nxe - b.RX0;
      fy = w.FY.data() + (j - b.RY0) * b.nxr - b.RX0;
      fyp = w.FY.data() + (c.yp<M>(j) - b.RY0) * b.nxr - b.RX0;
      zm = fzm + (j - b.RY0) * b.nxr - b.RX0;
      zp = fzp + (j - b.RY0) * b.nxr - b.RX0;
    }
    const bool fbj = M == Model::XZ || (j >= b.FBY1 && j <= b.FBY2);
    for (int i = b.RX0; i <= b.RX1; ++i) {
      cellIntensity<M, OUT>(c, i, j, k, r);
      e += r.CELLPOW;
      if (!OUT) continue;
      double F[6] = {0, 0, 0, 0, 0, 0};
      if (hasX(M)) {
        F[0] = fx[i];
        F[1] = fx[c.xp<M>(i)];
      }
      if (hasY(M)) {
        F[2] = fy[i];
        F[3] = fyp[i];
      }
      F[4] = zm[i];
      F[5] = zp[i];
      ps[i] = 0.0 + r.CELLPOW;
      if (maps.accumulate) {
        is[i] += r.CELLQ;
        double net;
        if (M == Model::D3)
          net = F[0] - F[1] + F[2] - F[3] + F[4] - F[5];
        else if (M == Model::XZ)
          net = F[0] - F[1] + F[4] - F[5];
        else
          net = F[2] - F[3] + F[4] - F[5];
        as[i] += net;
      }
      if (k == b.RZ0) (*maps.SRCPLANE)(i, j, 1) = r.CELLEH[2];
      if (k == b.RZ1) (*maps.SRCPLANE)(i, j, 2) = r.CELLEH[2];
      const bool fbi = M == Model::YZ || (i >= b.FBX1 && i <= b.FBX2);
      if (fbk && fbj && fbi) balanceEvents<M>(c, b, i, j, k, F, source, *ev);
    }
  }
  return e;
}

template <Model M, bool OUT>
void pass(const CellInputs& c, const Grid& g, const PassMaps& maps, MonitorScratch& sc) {
  const PassBox b = passBox<M>(c, g);
  const int nk = b.RZ1 - b.RZ0 + 1;
  sc.plane_energy.assign(static_cast<std::size_t>(std::max(nk, 0)), 0.0);
  if (OUT) sc.events.resize(static_cast<std::size_t>(std::max(nk, 0)));
  if (nk <= 0 || b.nxr <= 0 || b.nyr <= 0) {
    for (auto& e : sc.events) e.clear();
    return;
  }
  const std::size_t threads = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
  if (sc.work.size() < threads) sc.work.resize(threads);
  const long long work = static_cast<long long>(nk) * b.nxr * b.nyr * (OUT ? 4 : 1);
#pragma omp parallel if (qx::parallelWorth(work))
  {
    const int T = omp_get_num_threads(), t = omp_get_thread_num();
    const int k0 = b.RZ0 + static_cast<int>(static_cast<long>(nk) * t / T);
    const int k1 = b.RZ0 + static_cast<int>(static_cast<long>(nk) * (t + 1) / T) - 1;
    PlaneWork& w = sc.work[static_cast<std::size_t>(t)];
    if (OUT && k0 <= k1) {
      w.FX.resize(static_cast<std::size_t>(b.nxe * b.nyr));
      w.FY.resize(static_cast<std::size_t>(b.nxr * b.nye));
      w.FZ0.resize(static_cast<std::size_t>(b.nxr * b.nyr));
      w.FZ1.resize(static_cast<std::size_t>(b.nxr * b.nyr));
      zFaces<M>(c, b, k0, w.FZ0.data());
    }
    double* fzm = w.FZ0.data();
    double* fzn = w.FZ1.data();
    for (int k = k0; k <= k1; ++k) {
      const double* fzp = fzm;
      if (OUT) {
        const int kp = c.zp(k);
        if (kp != k) {
          zFaces<M>(c, b, kp, fzn);
          fzp = fzn;
        }
        lateralFaces<M>(c, b, k, w.FX.data(), w.FY.data());
        sc.events[static_cast<std::size_t>(k - b.RZ0)].clear();
      }
      sc.plane_energy[static_cast<std::size_t>(k - b.RZ0)] = passPlane<M, OUT>(c, b, k, w, fzm, fzp, maps, sc);
      if (OUT && fzp == fzn) std::swap(fzm, fzn);
    }
  }
}

}  // namespace

void mapSumPass(const CellInputs& c, const Grid& g, bool accumulate, GridArray<double>& PSUM,
                GridArray<double>& ISUM, GridArray<double>& ASUM, qx::FArray<cplx, 3>& SRCPLANE,
                MonitorScratch& sc) {
  const PassMaps maps{&PSUM, &ISUM, &ASUM, &SRCPLANE, accumulate};
  dispatchModel(g.model(), [&](auto tag) { pass<decltype(tag)::value, true>(c, g, maps, sc); });
}

void energyPass(const CellInputs& c, const Grid& g, MonitorScratch& sc) {
  const PassMaps maps{nullptr, nullptr, nullptr, nullptr, false};
  dispatchModel(g.model(), [&](auto tag) { pass<decltype(tag)::value, false>(c, g, maps, sc); });
}

double regionEnergy(const MonitorScratch& sc) {
  double e = 0;
  for (const double p : sc.plane_energy) e += p;
  return e;
}

void applyBalance(const MonitorScratch& sc, int J, qx::FArray<double, 2>& HIST, qx::FArray<double, 3>& HISTM,
                  double& EIN) {
  for (const auto& plane : sc.events)
    for (const MonitorEvent& e : plane) {
      if (e.target == EVENT_EIN)
        EIN += e.v;
      else if (e.target > EVENT_HISTM)
        HISTM(J, e.target - EVENT_HISTM, e.mat) += e.v;
      else
        HIST(J, e.target) += e.v;
    }
}

}  // namespace qxf
