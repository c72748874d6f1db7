// The field of one z plane on a fine grid from its six order spectra, by
// one-dimensional transforms of the lines that hold values.
//
// A spectrum of the plane is nonzero only at the orders -MX..MX x -MY..MY,
// that is in 2MX+1 of the NX columns and 2MY+1 of the NY rows of the
// transform grid.  Its backward transform (sign +1, not normalised)
//     T(a, b) = sum_{p, q} W(p, q) exp(+2 pi i (a p / NX + b q / NY))
// (W the spectrum in its shifted positions, as FILL_SHIFTED puts it;
// p, a = 0..NX-1, q, b = 0..NY-1) is separable:
//     C_p(b)  = sum_q W(p, q) exp(+2 pi i b q / NY)   for the columns p
//               that hold orders (one transform of NY points each),
//     T(., b) = the transform of NX points of the row b of C,
//               C_p(b) at the columns p that hold orders, 0 elsewhere.
// That is 2MX+1 column transforms and NY row transforms instead of the
// NX + NY lines of the two-dimensional transform, and no grid array: each
// row is formed in a buffer of its thread, transformed, and added through
// the inverse half-size shift into slot 1 of its field store (field row
// j takes T(., (j - 1 + NY/2) mod NY), cell i the value at
// (i - 1 + NX/2) mod NX), as PLANE_FIELD_TRANSFORMS adds it.  The values
// are those of the two-dimensional transform up to rounding.  Overwriting,
// the rows of slot 1 are written instead of added to, with the bits an
// addition into a cleared slot gives (0 + value), and the (component,
// kind) pairs without power are cleared: the caller need not clear the
// slot first.  Given S, the point values of S = E x conj(H) of slot 1 are
// formed row by row as PLANE_POYNTING forms them, each row as soon as its
// six components are in the stores.
//
// Every line runs the one plan of its length on a buffer of the alignment
// that plan was made on, so a line gets the same values whichever thread
// transforms it; the rows are split statically over the threads, and each
// element of a store receives one addition per spectrum.
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "cell_flows.h"
#include "results.h"

namespace qxr {

namespace {

// Points of a line rounded up to whole 64-byte runs, so that every line of
// a block shares the alignment of the first.
long lineStride(int n) { return (static_cast<long>(n) + 3) / 4 * 4; }

// The orders of one axis that fall on the grid: order m at grid cell
// m + C (1..N) sits at shifted position ((m + C - 1 + N - N/2) mod N).
int shiftedPositions(int M, int C, int N, int order[], int pos[]) {
  int count = 0;
  for (int m = -M; m <= M; ++m) {
    const int i = m + C;
    if (i < 1 || i > N) continue;
    order[count] = m;
    pos[count] = (i - 1 + N - N / 2) % N;
    ++count;
  }
  return count;
}

}  // namespace

bool FIELD_LINES_ONLY(int NX, int NY) {
  return NX > 1 && NY > 1 && qx::parallelWorth(static_cast<long long>(NX) * NY);
}

void PLANE_LINES_ALLOCATE(PlaneLines& w, int MX, int NX, int NY, int threads) {
  w.threads = std::max(1, threads);
  w.maxColumns = std::min(2 * MX + 1, NX);
  w.colLd = lineStride(NY);
  w.rowLd = lineStride(NX);
  w.COLS.allocate(qx::Range(6L * w.maxColumns * w.colLd + 3));
  w.ROWS.allocate(qx::Range(static_cast<long>(w.threads) * w.rowLd + 3));
  w.col = ALIGNED_64(w.COLS.data());
  w.row = ALIGNED_64(w.ROWS.data());
  w.alongY = qx::Transform2D::plan1d(w.col, NY, qx::Transform2D::Backward);
  w.alongX = qx::Transform2D::plan1d(w.row, NX, qx::Transform2D::Backward);
}

void PLANE_LINES_RELEASE(PlaneLines& w) {
  w.alongY.reset();
  w.alongX.reset();
  w.COLS.release();
  w.ROWS.release();
  w.col = w.row = nullptr;
}

void PLANE_FIELD_LINES(PlaneLines& w, const PlaneOrderSpectra& sp, FieldStore* const store[3],
                       int MX, int MY, int IC, int JC, int NX, int NY, double Z0, bool overwrite,
                       cplx* S) {
  PlaneSpectrum used[6];
  const int count = PLANE_SPECTRA_USED(sp, MX, MY, Z0, used);
  std::vector<int> om(2 * MX + 1), px(2 * MX + 1), on(2 * MY + 1), py(2 * MY + 1);
  const int ncol = shiftedPositions(MX, IC, NX, om.data(), px.data());
  const int nrow = shiftedPositions(MY, JC, NY, on.data(), py.data());
  if (ncol > w.maxColumns) throw std::logic_error("PLANE_FIELD_LINES: more columns than planned");
  const int threads = w.threads;

  // Columns: line (q, a) := the y transform of column px[a] of spectrum q.
  const int lines = count * ncol;
  if (lines == 0 && !overwrite) return;
#pragma omp parallel for schedule(static) num_threads( \
    threads) if (threads > 1 && qx::parallelWorth(static_cast <long long>(lines) * NY))
  for (int l = 0; l < lines; ++l) {
    const PlaneSpectrum& p = used[l / ncol];
    const int m = om[l % ncol];
    const qx::FArray<cplx, 2>& F = *sp.fwd[p.kind - 1][p.c - 1];
    const qx::FArray<cplx, 2>* B = sp.bwd[p.kind - 1][p.c - 1];
    cplx* line = w.col + l * w.colLd;
    std::fill(line, line + NY, cplx(0.0, 0.0));
    for (int r = 0; r < nrow; ++r) {
      const int n = on[r];
      cplx v(0.0, 0.0);
      if (p.loadF) v = SPECTRUM_VALUE(F(m, n), p.kind, Z0);
      if (p.useB) v += SPECTRUM_VALUE((*B)(m, n), p.kind, Z0);
      line[py[r]] = v;
    }
    w.alongY.execute(line);
  }

  // Rows: field row j of every spectrum from transform row b.  Overwriting,
  // a store row takes 0 + value (the bits an addition into a cleared row
  // gives), and the (component, kind) pairs without power take 0.
  int slot[3][2];
  for (auto& c : slot) c[0] = c[1] = -1;
  for (int q = 0; q < count; ++q) slot[used[q].c - 1][used[q].kind - 1] = q;
  const int hx = NX / 2, hy = NY / 2;
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
  for (int j = 0; j < NY; ++j) {
    cplx* row = w.row + (threads > 1 ? omp_get_thread_num() : 0) * w.rowLd;
    const int b = (j + hy) % NY;
    for (int c = 0; c < 3; ++c)
      for (int kind = 0; kind < 2; ++kind) {
        const int q = slot[c][kind];
        cplx* dst = store[c]->data() + 2L * NX * NY + 2L * NX * j + kind;
        if (q < 0) {
          if (overwrite)
            for (int i = 0; i < NX; ++i) dst[2 * i] = cplx(0.0, 0.0);
          continue;
        }
        std::fill(row, row + NX, cplx(0.0, 0.0));
        const cplx* col = w.col + static_cast<long>(q) * ncol * w.colLd + b;
        for (int a = 0; a < ncol; ++a) row[px[a]] = col[a * w.colLd];
        w.alongX.execute(row);
        // Cells 0..NX-hx-1 read hx.., the rest read 0..hx-1.
        if (overwrite) {
          const cplx zero(0.0, 0.0);
          for (int i = 0; i < NX - hx; ++i) dst[2 * i] = zero + row[hx + i];
          for (int i = NX - hx; i < NX; ++i) dst[2 * i] = zero + row[i - (NX - hx)];
        } else {
          for (int i = 0; i < NX - hx; ++i) dst[2 * i] += row[hx + i];
          for (int i = NX - hx; i < NX; ++i) dst[2 * i] += row[i - (NX - hx)];
        }
      }
    // The point values of S of the finished row, while it is at hand.
    if (S) {
      const cells::Stores st = cells::storesOf(*store[0], *store[1], *store[2]);
      for (int i = 1; i <= NX; ++i) {
        const cells::Point pt = cells::pointAt(st, i, j + 1, 1);
        cplx* o = S + 3 * ((i - 1) + static_cast<long>(NX) * j);
        o[0] = cells::sx(pt);
        o[1] = cells::sy(pt);
        o[2] = cells::sz(pt);
      }
    }
  }
}

}  // namespace qxr
