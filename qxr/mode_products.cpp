// Products of a layer's mode matrix with two vectors at once, from the
// compressed store or from the expanded matrix, in a summation order that
// does not depend on the number of threads.
//
// The field walk uses them with the mode matrices W and V: a layer whose
// stores hold more than half of the entries is expanded once (into MODE_W,
// MODE_V) and multiplied in fixed row blocks; a sparser one is multiplied
// straight from its stores in a fixed number of entry ranges whose partial
// products are added in range order.
#include <algorithm>
#include <vector>

#include "field_walk.h"
#include "parallel.h"

namespace qxr {

void modeStoreProduct(const ModeStore& st, std::int64_t start, std::int64_t entries, const cplx* x1,
                      const cplx* x2, cplx* y1, cplx* y2, int n) {
  for (int r = 0; r < n; ++r) y1[r] = y2[r] = cplx(0.0, 0.0);
  if (start <= 0 || entries <= 0) return;
  const std::int64_t chunks = std::max<std::int64_t>(1, std::min<std::int64_t>(32, entries / 8192));
  // part[q][r] holds 4 doubles: re/im of y1, re/im of y2.
  std::vector<double> part(static_cast<std::size_t>(chunks) * 4 * n, 0.0);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(entries))
  for (std::int64_t q = 0; q < chunks; ++q) {
    const std::int64_t a = start + entries * q / chunks, b = start + entries * (q + 1) / chunks;
    double* p = part.data() + static_cast<std::size_t>(q) * 4 * n;
    for (std::int64_t e1 = a; e1 < b; ++e1) {
      const std::size_t e = static_cast<std::size_t>(e1 - 1);
      const double vr = st.VAL[e].real(), vi = st.VAL[e].imag();
      const int r = st.ROW[e] - 1, c = st.COL[e] - 1;
      double* y = p + 4 * r;
      mac(y[0], y[1], vr, vi, x1[c].real(), x1[c].imag());
      mac(y[2], y[3], vr, vi, x2[c].real(), x2[c].imag());
    }
  }
#pragma omp parallel for schedule(static) if (qx::parallelWorth(4 * chunks * n))
  for (int r = 0; r < n; ++r) {
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::int64_t q = 0; q < chunks; ++q) {
      const double* y = part.data() + static_cast<std::size_t>(q) * 4 * n + 4 * r;
      for (int k = 0; k < 4; ++k) s[k] += y[k];
    }
    y1[r] = cplx(s[0], s[1]);
    y2[r] = cplx(s[2], s[3]);
  }
}

void modeDenseProduct(const cplx* M, const cplx* x1, const cplx* x2, cplx* y1, cplx* y2, int n) {
  constexpr int block = 64;
  const int nblocks = (n + block - 1) / block;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(n) * n))
  for (int b = 0; b < nblocks; ++b) {
    const int r0 = b * block, r1 = std::min(n, r0 + block);
    double acc[block][4] = {};
    for (int c = 0; c < n; ++c) {
      const cplx* col = M + static_cast<std::size_t>(c) * n;
      const double ar = x1[c].real(), ai = x1[c].imag(), br = x2[c].real(), bi = x2[c].imag();
      for (int r = r0; r < r1; ++r) {
        const double mr = col[r].real(), mi = col[r].imag();
        double* y = acc[r - r0];
        mac(y[0], y[1], mr, mi, ar, ai);
        mac(y[2], y[3], mr, mi, br, bi);
      }
    }
    for (int r = r0; r < r1; ++r) {
      y1[r] = cplx(acc[r - r0][0], acc[r - r0][1]);
      y2[r] = cplx(acc[r - r0][2], acc[r - r0][3]);
    }
  }
}

}  // namespace qxr
