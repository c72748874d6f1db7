// The far-field spectrum over the window only, for fine grids.
//
// The padded far grid P (FX x FY) is zero outside its central block,
// P(i + offx, j + offy) = W(i, j) / sqrt(NX NY), i = 1..NX, j = 1..NY
// (offx = 4NX, offy = 4NY; 0 along an absent axis).  Its shifted forward
// transform
//     G = SFTW(F(SFTW(P))),  F(u, v) = sum_{p,q} X(p, q) exp(-2 pi i ((u-1)(p-1)/FX +
//     (v-1)(q-1)/FY))
// is separable: the shifted one-dimensional transform along x of every
// row, then along y of every column.  Only the NY nonzero rows are
// transformed along x, and of their results only the columns c1..c2 are
// kept and transformed along y, of which the rows r1..r2 are kept:
//     G(c, r), c = c1..c2, r = r1..r2
// are the values of the full transform up to rounding, with NY + (c2 - c1
// + 1) transforms of one line instead of FX + FY lines, and memory for NY
// (c2 - c1 + 1) values instead of FX FY.  The transforms run one after
// another on the calling thread.
#include <cmath>
#include <vector>

#include "results.h"
#include "transform2d.h"

namespace qxr {

bool FAR_WINDOW_ONLY(int FX, int FY) {
  return static_cast<long long>(FX) * FY >= FAR_WINDOW_MIN_POINTS;
}

void FAR_WINDOW_SPECTRUM(const qx::FArray<cplx, 2>& W, int NX, int NY, int FX, int FY, long c1,
                         long c2, long r1, long r2, qx::FArray<cplx, 2>& G) {
  const double scale = std::sqrt(static_cast<double>(NX) * NY);
  const int offx = NX == 1 ? 0 : 4 * NX, offy = NY == 1 ? 0 : 4 * NY;
  const long nc = c2 - c1 + 1;
  G.allocate(qx::Range(c1, c2), qx::Range(r1, r2));
  if (nc <= 0 || r2 < r1) return;

  // Rows: R(c, j) = the shifted x transform of row j + offy, columns c1..c2.
  std::vector<cplx> line(static_cast<std::size_t>(FX > FY ? FX : FY)), work(line.size());
  std::vector<cplx> R(static_cast<std::size_t>(nc) * NY);
  {
    qx::Transform2D tx;
    if (FX > 1) tx = qx::Transform2D::plan1d(line.data(), FX, qx::Transform2D::Forward);
    for (int j = 1; j <= NY; ++j) {
      std::fill(line.begin(), line.begin() + FX, cplx(0.0, 0.0));
      for (int i = 1; i <= NX; ++i) line[static_cast<std::size_t>(i + offx - 1)] = W(i, j) / scale;
      if (FX > 1) tx.shifted(work.data());
      for (long c = c1; c <= c2; ++c)
        R[static_cast<std::size_t>((j - 1) * nc + (c - c1))] =
            line[static_cast<std::size_t>(c - 1)];
    }
  }
  // Columns: the shifted y transform of column c, rows r1..r2.
  qx::Transform2D ty;
  if (FY > 1) ty = qx::Transform2D::plan1d(line.data(), FY, qx::Transform2D::Forward);
  for (long c = c1; c <= c2; ++c) {
    std::fill(line.begin(), line.begin() + FY, cplx(0.0, 0.0));
    for (int j = 1; j <= NY; ++j)
      line[static_cast<std::size_t>(j + offy - 1)] =
          R[static_cast<std::size_t>((j - 1) * nc + (c - c1))];
    if (FY > 1) ty.shifted(work.data());
    for (long r = r1; r <= r2; ++r) G(c, r) = line[static_cast<std::size_t>(r - 1)];
  }
}

}  // namespace qxr
