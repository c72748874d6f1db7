// Absorbing widths and the z grid.
//
// Nodes k = 0..NZ along z; cell k lies between nodes k-1 and k and has the
// size DZK(k); ZK(k) is the z of node k, ZK(P) = 0 at the top of layer 1
// (P = NPMLZ), z growing towards layer NL.  With the reference step
// w = DZ (metres):
//   top slab     cells 1..P of size w (DZK(0) = w too), ZK(k) = ZK(k+1) - w;
//   layer l      n = max(1, ceil(t/DZ)) cells of size THICK(l)/n, t and DZ
//                in micrometres, ZK by repeated addition;
//   bottom slab  P+1 cells of size w (one even when P = 0), NZ = N + P + 1.
// PLANE_LAYER(k+1) is the layer of cell k: 0 above the stack, 1..NL inside
// it, NL+1 below it.  THICK turns into metres, ZCUM(l) is the depth of the
// bottom of layer l (ZCUM(NL+1) holds w), DZ_MIN the smallest cell.
//
// The source depth ZSRC: for source layer 1, 3 w below the top for a wave
// towards +z, else ZK(NZ-P) - 3 w; the direction is taken from the header's
// polar angle as read (the angle that also chose the default source layer).
// For any other layer the middle of the layer rounded to 1e-8 m, the
// product n * 1e-8 formed in 128-bit floating point and rounded once.
#include <algorithm>
#include <cmath>
#include <string>

#include "constants.h"
#include "input_error.h"
#include "phases.h"
#include "saturate.h"

namespace qxf {

namespace {

double times1e8Rounded(std::int32_t n) {
#if defined(__SIZEOF_FLOAT128__)
  const __float128 step = static_cast<__float128>(1) / static_cast<__float128>(100000000);
  return static_cast<double>(static_cast<__float128>(n) * step);
#else
  const long double step = 1.0L / 100000000.0L;
  return static_cast<double>(static_cast<long double>(n) * step);
#endif
}

}  // namespace

int zGrid(int NL, qx::FArray<double, 1>& THICK, double DZ_um, int P, qx::FArray<double, 1>& DZK,
          qx::FArray<double, 1>& ZK, qx::FArray<int, 1>& PLANE_LAYER, int& NZ, double& DZ_MIN) {
  const double w = DZ_um * 1e-6;
  // Cell counts first, so that the tables are allocated once.
  long long N = P;
  std::vector<int> cells(static_cast<std::size_t>(NL) + 1, 0);
  for (int l = 1; l <= NL; ++l) {
    const std::int32_t n = std::max<std::int32_t>(1, ceilSat(THICK(l) / DZ_um));
    cells[static_cast<std::size_t>(l)] = n;
    N += n;
    if (N > MAX_Z_CELLS) return l;
  }
  NZ = static_cast<int>(N + P + 1);
  DZK.allocate(qx::Range(0, NZ + 1));
  ZK.allocate(qx::Range(0, NZ + 1));
  PLANE_LAYER.allocate(qx::Range(0, NZ + 2));

  for (int k = 0; k <= P; ++k) DZK(k) = w;
  ZK(P) = 0;
  for (int k = P - 1; k >= 0; --k) ZK(k) = ZK(k + 1) - w;
  PLANE_LAYER(P + 1) = 0;
  int n0 = P;
  for (int l = 1; l <= NL; ++l) {
    const int n = cells[static_cast<std::size_t>(l)];
    THICK(l) = THICK(l) * 1e-6;
    const double size = THICK(l) / n;
    for (int c = 1; c <= n; ++c) {
      DZK(n0 + c) = size;
      ZK(n0 + c) = ZK(n0 + c - 1) + size;
      PLANE_LAYER(n0 + c + 1) = l;
    }
    n0 += n;
  }
  for (int k = n0 + 1; k <= NZ; ++k) {
    DZK(k) = w;
    ZK(k) = ZK(k - 1) + w;
    PLANE_LAYER(k + 1) = NL + 1;
  }
  // Entries past the last node (read by neighbours of the last plane).
  DZK(NZ + 1) = w;
  ZK(NZ + 1) = ZK(NZ) + w;
  PLANE_LAYER(NZ + 2) = NL + 1;
  DZ_MIN = DZK(1);
  for (int k = 2; k <= NZ; ++k) DZ_MIN = std::min(DZ_MIN, DZK(k));
  return 0;
}

double sourceDepth(int L, double THETA_IN_deg, int NZ, int P, double w,
                   const qx::FArray<double, 1>& ZK, const qx::FArray<double, 1>& THICK) {
  if (L == 1) {
    if (std::cos(THETA_IN_deg * qx::qxf_const::DEG) > 0) return 3 * w;
    return ZK(NZ - P) - 3 * w;
  }
  double sum = 0;
  for (int l = 1; l <= L; ++l) sum += THICK(l);
  const double x = (sum - THICK(L) / 2) * 1e8;
  return times1e8Rounded(nintSat(x));
}

qx::PhaseStatus Z_GRID(QxfState& s) {
  qx::Structure& st = s.media.st;
  SetupValues& h = s.set;
  Grid& g = s.grid;
  g.NPMLZ = h.NPML;
  g.NPMLX = h.BCX == '1' ? 0 : h.NPML;
  g.NPMLY = h.BCY == '1' ? 0 : h.NPML;
  const int P = g.NPMLZ;
  const int bad = zGrid(st.NL, st.THICK, h.DZ_IN, P, g.DZK, g.ZK, g.PLANE_LAYER, g.NZ, g.DZ_MIN);
  if (bad != 0)
    throw qx::InputError(st.INPUT_NAME, st.LAY_LINE(bad),
                         "the layers up to this one need more than " + std::to_string(MAX_Z_CELLS) +
                             " z cells with the z step DZ of the header");
  const double w = h.DZ_IN * 1e-6;
  h.ZSRC = sourceDepth(h.SRC_LAYER, h.THETA_IN, g.NZ, P, w, g.ZK, st.THICK);
  st.THICK(0) = 0;
  g.ZCUM.allocate(qx::Range(0, st.NL + 1));
  for (int l = 1; l <= st.NL; ++l) g.ZCUM(l) = g.ZCUM(l - 1) + st.THICK(l);
  g.DZ = w;
  g.ZCUM(st.NL + 1) = w;
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
