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
// (c2 - c1 + 1) values instead of FX FY.
//
// The half-size shifts of each line are folded into where its values are
// put and read: a value of position p (1-based) of a line of N points goes
// to position ((p - 1 + N - N/2) mod N) + 1 before the transform, and
// position q of the result is read from ((q - 1 + N/2) mod N) + 1, so the
// transform sees the input SFTW gives it and no line is copied twice.  The
// lines are spread over the threads, each on its own buffer of the
// alignment the plan was made on; one plan serves them all, so every line
// gets the same values whichever thread transforms it.
#include <omp.h>

#include <cmath>
#include <vector>

#include "parallel.h"
#include "results.h"
#include "transform2d.h"

namespace qxr {

bool FAR_WINDOW_ONLY(int FX, int FY) {
  return static_cast<long long>(FX) * FY >= FAR_WINDOW_MIN_POINTS;
}

namespace {

// Per-thread line buffers of n points, each aligned as `like`.
struct LineBuffers {
  std::vector<std::vector<cplx>> store;
  std::vector<cplx*> line;
  LineBuffers(int threads, int n, const cplx* like) : store(threads), line(threads) {
    for (int t = 0; t < threads; ++t) {
      store[t].assign(static_cast<std::size_t>(n) + 3, cplx(0.0, 0.0));
      line[t] = like ? ALIGNED_LIKE(store[t].data(), like) : store[t].data();
    }
  }
};

// The shifted one-dimensional transform of a line of N points whose values
// v(k) (k = 0..count-1) sit at positions p = first + k (1-based), the rest
// 0: the result at position q (1-based) is line[(q - 1 + N/2) mod N].
template <class Value>
void shiftedLine(qx::Transform2D& plan, cplx* line, int N, int first, int count, Value value) {
  std::fill(line, line + N, cplx(0.0, 0.0));
  const int h = N / 2;
  for (int k = 0; k < count; ++k) line[(first + k - 1 + N - h) % N] = value(k);
  if (N > 1) plan.execute(line);
}

}  // namespace

void FAR_WINDOW_SPECTRUM(const cplx* W, int hx, int hy, int NX, int NY, int FX, int FY, long c1,
                         long c2, long r1, long r2, qx::FArray<cplx, 2>& G) {
  const double scale = std::sqrt(static_cast<double>(NX) * NY);
  const int offx = NX == 1 ? 0 : 4 * NX, offy = NY == 1 ? 0 : 4 * NY;
  const long nc = c2 - c1 + 1;
  G.allocate(qx::Range(c1, c2), qx::Range(r1, r2));
  if (nc <= 0 || r2 < r1) return;
  const int threads = qx::parallelWorth(static_cast<long long>(NY + nc) * (FX > FY ? FX : FY))
                          ? omp_get_max_threads()
                          : 1;
  auto w = [&](int i, int j) {
    return W[static_cast<long>((i - 1 + hx) % NX) + static_cast<long>(NX) * ((j - 1 + hy) % NY)];
  };

  // Rows: R(c, j) = the shifted x transform of row j + offy, columns c1..c2.
  std::vector<cplx> R(static_cast<std::size_t>(nc) * NY);
  {
    std::vector<cplx> planned(static_cast<std::size_t>(FX));
    qx::Transform2D tx;
    if (FX > 1) tx = qx::Transform2D::plan1d(planned.data(), FX, qx::Transform2D::Forward);
    LineBuffers buf(threads, FX, planned.data());
    const int h = FX / 2;
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int j = 1; j <= NY; ++j) {
      cplx* line = buf.line[threads > 1 ? omp_get_thread_num() : 0];
      shiftedLine(tx, line, FX, offx + 1, NX, [&](int k) { return w(k + 1, j) / scale; });
      for (long c = c1; c <= c2; ++c)
        R[static_cast<std::size_t>((j - 1) * nc + (c - c1))] = line[(c - 1 + h) % FX];
    }
  }
  // Columns: the shifted y transform of column c, rows r1..r2.
  std::vector<cplx> planned(static_cast<std::size_t>(FY));
  qx::Transform2D ty;
  if (FY > 1) ty = qx::Transform2D::plan1d(planned.data(), FY, qx::Transform2D::Forward);
  LineBuffers buf(threads, FY, planned.data());
  const int h = FY / 2;
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
  for (long c = c1; c <= c2; ++c) {
    cplx* line = buf.line[threads > 1 ? omp_get_thread_num() : 0];
    shiftedLine(ty, line, FY, offy + 1, NY,
                [&](int k) { return R[static_cast<std::size_t>(k * nc + (c - c1))]; });
    for (long r = r1; r <= r2; ++r) G(c, r) = line[(r - 1 + h) % FY];
  }
}

void FAR_WINDOW_SPECTRUM(const qx::FArray<cplx, 2>& W, int NX, int NY, int FX, int FY, long c1,
                         long c2, long r1, long r2, qx::FArray<cplx, 2>& G) {
  FAR_WINDOW_SPECTRUM(W.data(), 0, 0, NX, NY, FX, FY, c1, c2, r1, r2, G);
}

}  // namespace qxr
