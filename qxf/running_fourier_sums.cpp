// Running spectra of a pulsed run: per step J, seven amplitudes for the
// region (slot 0) and for every monitored material (slots 1..NMAT):
//   q = 0  source: the incident E on the source plane, its two in-plane
//          components weighted cos PSI, sin PSI, times the cell area
//          (KDR 0: (EINC_X cp + EINC_Y sp) DX DY over i, j at KSRC;
//           1: (EINC_Z cp + EINC_Y sp) DY DZ; 2: (EINC_Z cp + EINC_X sp) DZ DX),
//          over the nodes of the extent SB*0..SB*1H inside the region box;
//   q = 1..6  faces -x, +x, -y, +y, -z, +z: v_x = (Re Ez cp + Re Ey sp) DY DZ,
//          v_y = (Re Ez cp + Re Ex sp) DZ DX, v_z = (Re Ex cp + Re Ey sp) DX DY
//          on the faces of the region box (slot 0), and on the boundary
//          nodes of a monitored material (its neighbour along the axis, clamped
//          into the flux box, of another material, or the node on the flux box
//          face);
// the absent axis of a two-dimensional model forms no terms.  With S the
// step's sum of an amplitude,
//   FLOWT(q, m, J) = (NLAM + 1) S   (added once per wavelength),
//   FLOWF(q, m, b) += S exp(-i J w_b),  w_b = 2 PI C0 DT / (LAM0 + b DLAM).
// Sums are formed per z plane (per row for the source) and added in index
// order, so the spectra do not depend on the thread count.
#include <cmath>
#include <vector>

#include "constants.h"
#include "stepping.h"

namespace qxf {

namespace {

// Source amplitude of the step.
double sourceSum(const Grid& g, const SpectraInputs& si, const IncidentWave& w, double TNOW) {
  const Model m = g.model();
  const double cp = std::cos(si.PSI), sp = std::sin(si.PSI);
  int a0, a1, b0, b1;  // outer and inner ranges
  if (si.KDR == 0) {
    a0 = std::max(g.RY0, w.SBY0);
    a1 = std::min(g.RY1, w.SBY1H);
    b0 = std::max(g.RX0, w.SBX0);
    b1 = std::min(g.RX1, w.SBX1H);
  } else if (si.KDR == 1) {
    a0 = std::max(g.RZ0, w.SBZ0);
    a1 = std::min(g.RZ1, w.SBZ1H);
    b0 = std::max(g.RY0, w.SBY0);
    b1 = std::min(g.RY1, w.SBY1H);
  } else if (si.KDR == 2) {
    a0 = std::max(g.RZ0, w.SBZ0);
    a1 = std::min(g.RZ1, w.SBZ1H);
    b0 = std::max(g.RX0, w.SBX0);
    b1 = std::min(g.RX1, w.SBX1H);
  } else {
    return 0;
  }
  (void)m;
  if (a1 < a0 || b1 < b0) return 0;
  std::vector<double> rows(static_cast<std::size_t>(a1 - a0 + 1), 0.0);
  const double DX = g.DX, DY = g.DY, DZ = g.DZ;
#pragma omp parallel for schedule( \
    static) if (qx::parallelWorth(64L * (a1 - a0 + 1) * (b1 - b0 + 1)))
  for (int a = a0; a <= a1; ++a) {
    double r = 0;
    for (int b = b0; b <= b1; ++b) {
      double v;
      if (si.KDR == 0)
        v = (w.EINC_X(b, a, si.KSRC, TNOW) * cp + w.EINC_Y(b, a, si.KSRC, TNOW) * sp) * DX * DY;
      else if (si.KDR == 1)
        v = (w.EINC_Z(si.ISRC, b, a, TNOW) * cp + w.EINC_Y(si.ISRC, b, a, TNOW) * sp) * DY * DZ;
      else
        v = (w.EINC_Z(b, si.JSRC, a, TNOW) * cp + w.EINC_X(b, si.JSRC, a, TNOW) * sp) * DZ * DX;
      r += v;
    }
    rows[static_cast<std::size_t>(a - a0)] = r;
  }
  double s = 0;
  for (double r : rows) s += r;
  return s;
}

}  // namespace

void FREQ(int J, const Grid& g, const SpectraInputs& si, const IncidentWave& w, double TNOW,
          const Media& md, const Fields& f, qx::FArray<double, 3>& FLOWT,
          qx::FArray<cplx, 3>& FLOWF) {
  using namespace qx::qxf_const;
  if (si.NLAM < 0) return;
  const int NMAT = md.st.NMAT;
  const Model M = g.model();
  const bool X = hasX(M), Y = hasY(M);
  const double cp = std::cos(si.PSI), sp = std::sin(si.PSI);
  const double DX = g.DX, DY = g.DY, DZ = g.DZ;
  std::vector<char> mon(static_cast<std::size_t>(NMAT) + 1, 0);
  for (int m = 1; m <= NMAT; ++m)
    mon[static_cast<std::size_t>(m)] = md.st.MAT_USED(m) == 1 && md.st.MAT_REP(m) == 1;

  // Per-plane sums S(q, slot) of the face and material terms.
  const int nk = g.RZ1 - g.RZ0 + 1;
  const std::size_t slotN = 7 * (static_cast<std::size_t>(NMAT) + 1);
  std::vector<double> planes(static_cast<std::size_t>(std::max(nk, 0)) * slotN, 0.0);
  const int RX0 = g.RX0, RX1 = g.RX1, RY0 = g.RY0, RY1 = g.RY1, RZ0 = g.RZ0, RZ1 = g.RZ1;
  const int FBX1 = g.FBX1, FBX2 = g.FBX2, FBY1 = g.FBY1, FBY2 = g.FBY2, FBZ1 = g.FBZ1,
            FBZ2 = g.FBZ2;
  const long work = static_cast<long>(nk) * (RX1 - RX0 + 1) * (RY1 - RY0 + 1);
  f.visit([&](const auto& F) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(work))
    for (int k = RZ0; k <= RZ1; ++k) {
      double* S = planes.data() + static_cast<std::size_t>(k - RZ0) * slotN;
      for (int j = RY0; j <= RY1; ++j)
        for (int i = RX0; i <= RX1; ++i) {
          const double ex = realOf(F.EX(i, j, k)), ey = realOf(F.EY(i, j, k)),
                       ez = realOf(F.EZ(i, j, k));
          const double vx = (ez * cp + ey * sp) * DY * DZ;
          const double vy = (ez * cp + ex * sp) * DZ * DX;
          const double vz = (ex * cp + ey * sp) * DX * DY;
          if (X && i == RX0) S[1] += vx;
          if (X && i == RX1) S[2] += vx;
          if (Y && j == RY0) S[3] += vy;
          if (Y && j == RY1) S[4] += vy;
          if (k == RZ0) S[5] += vz;
          if (k == RZ1) S[6] += vz;
          const int m = md.MATC(i, j, k);
          if (m < 1 || m > NMAT || !mon[static_cast<std::size_t>(m)]) continue;
          double* T = S + 7 * static_cast<std::size_t>(m);
          if (X) {
            if (i == FBX1 || md.MATC(std::max(i - 1, FBX1), j, k) != m) T[1] += vx;
            if (i == FBX2 || md.MATC(std::min(i + 1, FBX2), j, k) != m) T[2] += vx;
          }
          if (Y) {
            if (j == FBY1 || md.MATC(i, std::max(j - 1, FBY1), k) != m) T[3] += vy;
            if (j == FBY2 || md.MATC(i, std::min(j + 1, FBY2), k) != m) T[4] += vy;
          }
          if (k == FBZ1 || md.MATC(i, j, std::max(k - 1, FBZ1)) != m) T[5] += vz;
          if (k == FBZ2 || md.MATC(i, j, std::min(k + 1, FBZ2)) != m) T[6] += vz;
        }
    }
  });
  std::vector<double> S(slotN, 0.0);
  for (int p = 0; p < nk; ++p)
    for (std::size_t q = 0; q < slotN; ++q) S[q] += planes[static_cast<std::size_t>(p) * slotN + q];
  S[0] = sourceSum(g, si, w, TNOW);

  for (int b = 0; b <= si.NLAM; ++b) {
    const double lam = static_cast<double>(b) * si.DLAM + si.LAM0;
    const double wb = (C0 * si.DT) * (2 * PI) / lam;
    const double th = static_cast<double>(static_cast<float>(J)) * wb;
    const cplx e(std::cos(th), -std::sin(th));
    for (int m = 0; m <= NMAT; ++m)
      for (int q = 0; q <= 6; ++q) {
        const double v = S[7 * static_cast<std::size_t>(m) + static_cast<std::size_t>(q)];
        if (v == 0) continue;
        FLOWT(q, m, J) += v;
        FLOWF(q, m, b) += v * e;
      }
  }
}

}  // namespace qxf
