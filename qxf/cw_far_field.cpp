// "i_far.out" of a continuous-wave run: the angular spectra of the top
// (z node RZ0, block 1) and the bottom plane (RZ1, block 2) of the region
// box, from the single-frequency phasors FARPL2 and FARPL1 of the cell-node
// Ez over the last period.
//
// A plane is laid on the transform grid FARFFT (NFX x NFY, 1 along an
// absent axis) with the structure origin (IC, JC) on the zero order (ICF,
// JCF) = (NFX/2 + 1, NFY/2 + 1); nodes outside the region box are 0.  A
// plane with power is shifted by half the grid, transformed in place with
// sign +1 (two-dimensional in three dimensions, one-dimensional otherwise)
// and shifted back, so that order (p, q) lies at (ICF + p, JCF + q).  Only
// the window of the orders that propagate in the medium of that side
// (index n of the background of the first or last layer), plus one more on
// each side, is normalised by sqrt(NFX NFY) and written: half-widths
// min(ICF - 1, NFX - ICF, trunc(n / DFX) + 1) with DFX = LAMBDA / NFX /
// DX in single precision (likewise along y): the window stays on the grid,
// whose last order on the plus side is NFX - ICF = NFX/2 - 1.  Levels
// are |z|^2 10^EXP_I truncated (saturating), EXP_I = DIGITS - trunc(log10
// of the largest |z|^2); a plane without power, or whose window is all
// zero, keeps EXP_I = 0 and zero levels.  An empty transform grid gives a block of 0 x 0 values.
// The two blocks are followed by the end record.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fortran_format.h"
#include "map_file.h"
#include "parallel.h"
#include "platform.h"
#include "report_records.h"
#include "results.h"
#include "saturate.h"

namespace qxf {

FarBlock farFieldBlock(Model m, const Grid& g, double LAMBDA, int DIGITS, double n,
                       const qx::FArray<cplx, 2>& plane, FarField& far, qx::Transform2D& plan) {
  FarBlock out;
  const int NFX = far.NFX, NFY = far.NFY;
  if (NFX <= 0 || NFY <= 0) return out;
  const long long points = static_cast<long long>(NFX) * static_cast<long long>(NFY);
  const int ICF = m == Model::YZ ? 1 : NFX / 2 + 1;
  const int JCF = m == Model::XZ ? 1 : NFY / 2 + 1;
  long long NWXF = 0, NWYF = 0;
  if (m != Model::YZ) {
    const float DFX = static_cast<float>(LAMBDA / NFX / g.DX);
    NWXF = std::min<long long>(
        {ICF - 1, NFX - ICF, static_cast<long long>(truncSat(n / static_cast<double>(DFX))) + 1});
  }
  if (m != Model::XZ) {
    const float DFY = static_cast<float>(LAMBDA / NFY / g.DY);
    NWYF = std::min<long long>(
        {JCF - 1, NFY - JCF, static_cast<long long>(truncSat(n / static_cast<double>(DFY))) + 1});
  }
  NWXF = std::max(0LL, NWXF);
  NWYF = std::max(0LL, NWYF);

  // Fill; the power only decides whether the plane is transformed.
  qx::FArray<cplx, 2>& F = far.FARFFT;
  double power = 0;
#pragma omp parallel for schedule(static) reduction(+ : power) if (qx::parallelWorth(points))
  for (int j = 1; j <= NFY; ++j)
    for (int i = 1; i <= NFX; ++i) {
      const int x = i - ICF + g.IC, y = j - JCF + g.JC;
      const cplx v =
          (x >= g.RX0 && x <= g.RX1 && y >= g.RY0 && y <= g.RY1) ? plane(x, y) : cplx(0, 0);
      F(i, j) = v;
      power += std::norm(v);
    }

  double M = -std::numeric_limits<double>::infinity();
  if (power > 0) {
    plan.shifted(far.FARFFT_W);
    const double root = std::sqrt(static_cast<double>(points));
    const long long window = (2 * NWXF + 1) * (2 * NWYF + 1);
#pragma omp parallel for schedule(static) reduction(max : M) if (qx::parallelWorth(window))
    for (long long j = JCF - NWYF; j <= JCF + NWYF; ++j)
      for (long long i = ICF - NWXF; i <= ICF + NWXF; ++i) {
        cplx& z = F(i, j);
        z /= root;
        M = std::max(M, std::norm(z));
      }
  }
  out.EXP_I = power > 0 && M > 0 ? qx::peakExponent(M, DIGITS) : 0;
  const double f = qx::powerOfTen(out.EXP_I);
  auto level = [&](long long i, long long j) { return qx::scaledLevel(std::norm(F(i, j)), f); };

  if (m == Model::XZ) {
    out.n1 = 2 * NWXF + 1;
    out.n2 = 2;
    for (int r = 0; r < 2; ++r)
      for (long long a = 0; a < out.n1; ++a) out.levels.push_back(level(ICF - NWXF + a, 1));
  } else if (m == Model::YZ) {
    out.n1 = 2;
    out.n2 = 2 * NWYF + 1;
    for (long long b = 0; b < out.n2; ++b) {
      const std::int32_t v = level(1, JCF - NWYF + b);
      out.levels.push_back(v);
      out.levels.push_back(v);
    }
  } else {
    out.n1 = 2 * NWXF + 1;
    out.n2 = 2 * NWYF + 1;
    out.levels.resize(static_cast<std::size_t>(out.n1 * out.n2));
#pragma omp parallel for schedule(static) if (qx::parallelWorth(out.n1 * out.n2))
    for (long long b = 0; b < out.n2; ++b)
      for (long long a = 0; a < out.n1; ++a)
        out.levels[static_cast<std::size_t>(b * out.n1 + a)] =
            level(ICF - NWXF + a, JCF - NWYF + b);
  }
  return out;
}

std::string farBlockText(Model, const FarBlock& b) {
  std::string t = qx::fformat("(2I10,7X,'2.0',7X,'2.0',I10,9X,'0')", {b.n1, b.n2, -b.EXP_I});
  for (long r = 0; r < b.n2; ++r) {
    t += '\n';
    qx::appendI0Row(t, b.levels.data() + r * b.n1, b.n1);
  }
  return t;
}

void CW_FAR_FIELD(QxfState& s) {
  FarField& far = s.far;
  const Model m = s.grid.model();
  const qx::Structure& st = s.media.st;
  qx::Transform2D plan;
  if (far.NFX > 0 && far.NFY > 0)
    plan = qx::Transform2D::plan(far.FARFFT, qx::Transform2D::Backward);

  const std::string path = s.path("i_far.out");
  qx::platform::emptyFile(path);
  std::FILE* f = qx::platform::openOldAppend(path);
  try {
    const qx::FArray<cplx, 2>* planes[2] = {&far.FARPL2, &far.FARPL1};
    const int layers[2] = {1, st.NL};
    for (int blk = 0; blk < 2; ++blk) {
      const double n = st.MAT_N(st.LAY_BG(layers[blk]));
      const FarBlock b =
          farFieldBlock(m, s.grid, s.set.LAMBDA, s.set.DIGITS, n, *planes[blk], far, plan);
      qx::platform::writeLine(f, farBlockText(m, b), path);
    }
    qx::platform::writeLine(f, qx::END_MARK, path);
  } catch (...) {
    std::fclose(f);
    throw;
  }
  qx::platform::closeFile(f, path);
}

}  // namespace qxf
