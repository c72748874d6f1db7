// The far-field window of a component straight from its order spectrum,
// for fine grids.
//
// The far-field values of a component are linear in its orders: the
// spectrum F(m, n) goes to the grid by the shifted backward transform,
//     g(i, j) = sum_{m, n} F(m, n) exp(+2 pi i (p_m a_i / NX + q_n b_j / NY)),
//     p_m = (m + IC - 1 - NX/2) mod NX,  a_i = (i - 1 + NX/2) mod NX
// (q_n, b_j likewise along y), is padded into the middle of the FX x FY far
// grid (FX = R NX with R = 8, or 1 along an absent axis) and transformed
// forward between two half-size shifts (far_field_intensity.cpp).  Both
// steps are separable, so the far-grid value at column c, row r is
//     G(c, r) = 1/sqrt(NX NY) sum_n Ky(r, n) sum_m Kx(c, m) F(m, n),
//     Kx(c, m) = sum_{t=0}^{NX-1} exp(2 pi i E(t) / FX),
//     E(t) = (R ((p_m a_{t+1}) mod NX) - v_c t) mod FX,
//     v_c = (c - 1 + FX/2) mod FX,
// (Ky the same along y), where t = i - 1 is the position of grid column i
// in the shifted padded row.  The exponents are reduced exactly in integers
// and read from one table of the FX roots of unity, so Kx is a plain sum
// of NX table values; the window then costs its columns times the orders
// times NX (and likewise along y) instead of transforms of the grid and of
// every padded row.  The values are those of the transforms up to
// rounding.  The columns of Kx (rows of Ky) are formed by the threads, each
// its own; every sum runs in a fixed order, so nothing depends on the
// number of threads.
#include <cmath>
#include <vector>

#include "parallel.h"
#include "results.h"

namespace qxr {

namespace {

// K(w, o) for the far-grid lines w = w1..w2 and the orders o = -M..M that
// fall on the grid (cell o + C in 1..N): the sums above, stored at
// K[(w - w1) * (2M + 1) + (o + M)]; orders off the grid get 0.
std::vector<cplx> lineKernel(int N, int F, int M, int C, long w1, long w2) {
  const long nw = w2 - w1 + 1, no = 2L * M + 1;
  std::vector<cplx> K(static_cast<std::size_t>(nw * no), cplx(0.0, 0.0));
  const long R = F / N, h = N / 2;
  const double step = 2.0 * 3.14159265358979323846 / F;
  std::vector<cplx> root(static_cast<std::size_t>(F));
  for (long k = 0; k < F; ++k)
    root[static_cast<std::size_t>(k)] = cplx(std::cos(step * k), std::sin(step * k));
#pragma omp parallel for schedule(static) if (qx::parallelWorth(nw * no * N))
  for (long w = w1; w <= w2; ++w) {
    const long v = ((w - 1 + F / 2) % F + F) % F;
    for (int o = -M; o <= M; ++o) {
      const long cell = o + C;
      if (cell < 1 || cell > N) continue;
      const long p = ((cell - 1 - h) % N + N) % N;
      // x = (p a_{t+1}) mod N and y = (v t) mod F, stepped from t = 0.
      long x = (p * h) % N, y = 0;
      double re = 0.0, im = 0.0;
      for (long t = 0; t < N; ++t) {
        long e = R * x - y;
        if (e < 0) e += F;
        re += root[static_cast<std::size_t>(e)].real();
        im += root[static_cast<std::size_t>(e)].imag();
        x += p;
        if (x >= N) x -= N;
        y += v;
        if (y >= F) y -= F;
      }
      K[static_cast<std::size_t>((w - w1) * no + (o + M))] = cplx(re, im);
    }
  }
  return K;
}

}  // namespace

void FAR_ORDER_WINDOW(const qx::FArray<cplx, 2>& F, int MX, int MY, int IC, int JC, int NX, int NY,
                      int FX, int FY, long c1, long c2, long r1, long r2, qx::FArray<cplx, 2>& G) {
  G.allocate(qx::Range(c1, c2), qx::Range(r1, r2));
  if (c2 < c1 || r2 < r1) return;
  const std::vector<cplx> Kx = lineKernel(NX, FX, MX, IC, c1, c2);
  const std::vector<cplx> Ky = lineKernel(NY, FY, MY, JC, r1, r2);
  const long nc = c2 - c1 + 1, nox = 2L * MX + 1, noy = 2L * MY + 1;
  const double scale = std::sqrt(static_cast<double>(NX) * NY);
  // H(c, n) = sum_m Kx(c, m) F(m, n), m ascending.
  std::vector<cplx> H(static_cast<std::size_t>(nc * noy));
  for (int n = -MY; n <= MY; ++n)
    for (long c = c1; c <= c2; ++c) {
      cplx sum(0.0, 0.0);
      for (int m = -MX; m <= MX; ++m)
        sum += Kx[static_cast<std::size_t>((c - c1) * nox + (m + MX))] * F(m, n);
      H[static_cast<std::size_t>((n + MY) * nc + (c - c1))] = sum;
    }
  // G(c, r) = sum_n Ky(r, n) H(c, n) / sqrt(NX NY), n ascending.
  for (long r = r1; r <= r2; ++r)
    for (long c = c1; c <= c2; ++c) {
      cplx sum(0.0, 0.0);
      for (int n = -MY; n <= MY; ++n)
        sum += Ky[static_cast<std::size_t>((r - r1) * noy + (n + MY))] *
               H[static_cast<std::size_t>((n + MY) * nc + (c - c1))];
      G(c, r) = sum / scale;
    }
}

}  // namespace qxr
