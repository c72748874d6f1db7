// A plain Yee leapfrog in vacuum, written independently of the programs'
// updates: the reference against which the absorbing layers are judged.
//
// Fields are complex values on an (nx+1) x (ny+1) x (nz+1) node lattice,
// x fastest, at the usual staggered positions (Ex at i+1/2, j, k; Hx at i,
// j+1/2, k+1/2; and so on), with equal steps d along every present axis.
// An absent axis (ny = 0 or nx = 0 with present[a] false) holds the single
// index 0 here and its derivatives vanish.  Tangential E on the outer faces
// stays zero (perfect conductor); the update touches only the positions
// whose neighbours exist.
#pragma once

#include <complex>
#include <vector>

namespace qxtest {

struct YeeVacuum {
  using cplx = std::complex<double>;
  int n[3];
  bool present[3];
  double ce, ch;  // dt / (eps0 d), dt / (mu0 d)
  std::vector<cplx> E[3], H[3];

  YeeVacuum(int nx, int ny, int nz, bool px, bool py, double ce_, double ch_)
      : n{nx, ny, nz}, present{px, py, true}, ce(ce_), ch(ch_) {
    const std::size_t size = static_cast<std::size_t>(nx + 1) * (ny + 1) * (nz + 1);
    for (int c = 0; c < 3; ++c) {
      E[c].assign(size, cplx(0, 0));
      H[c].assign(size, cplx(0, 0));
    }
  }
  long at(int i, int j, int k) const {
    return i + static_cast<long>(n[0] + 1) * (j + static_cast<long>(n[1] + 1) * k);
  }
  long stride(int a) const {
    return a == 0 ? 1 : a == 1 ? n[0] + 1 : static_cast<long>(n[0] + 1) * (n[1] + 1);
  }

  // dE_c/dt = (dH_b/da - dH_a/db) / eps0 with (c, a, b) cyclic.
  void stepE() {
    for (int c = 0; c < 3; ++c) {
      const int a = (c + 1) % 3, b = (c + 2) % 3;
      int lo[3], hi[3];
      for (int q = 0; q < 3; ++q) {
        lo[q] = present[q] ? (q == c ? 0 : 1) : 0;
        hi[q] = present[q] ? n[q] - 1 : 0;
      }
      for (int k = lo[2]; k <= hi[2]; ++k)
        for (int j = lo[1]; j <= hi[1]; ++j)
          for (int i = lo[0]; i <= hi[0]; ++i) {
            const long p = at(i, j, k);
            cplx curl(0, 0);
            if (present[a]) curl += H[b][p] - H[b][p - stride(a)];
            if (present[b]) curl -= H[a][p] - H[a][p - stride(b)];
            E[c][p] += ce * curl;
          }
    }
  }
  // dH_c/dt = -(dE_b/da - dE_a/db) / mu0.
  void stepH() {
    for (int c = 0; c < 3; ++c) {
      const int a = (c + 1) % 3, b = (c + 2) % 3;
      int lo[3], hi[3];
      for (int q = 0; q < 3; ++q) {
        lo[q] = present[q] ? (q == c ? 1 : 0) : 0;
        hi[q] = present[q] ? (q == c ? n[q] - 1 : n[q] - 1) : 0;
      }
      for (int k = lo[2]; k <= hi[2]; ++k)
        for (int j = lo[1]; j <= hi[1]; ++j)
          for (int i = lo[0]; i <= hi[0]; ++i) {
            const long p = at(i, j, k);
            cplx curl(0, 0);
            if (present[a]) curl += E[b][p + stride(a)] - E[b][p];
            if (present[b]) curl -= E[a][p + stride(b)] - E[a][p];
            H[c][p] -= ch * curl;
          }
    }
  }
};

}  // namespace qxtest
