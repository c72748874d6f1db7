// The field of one z plane on the grid: the backward transforms of the
// plane's six order spectra (three components of two field kinds), run
// concurrently, each on its own work array.
//
// Each spectrum is loaded as FILL_SPECTRUM loads it, but straight into the
// positions the half-size shift SFTW would move it to (the order of cell
// i goes to cell ((i - 1 + N - N/2) mod N) + 1 along each axis), so the
// transform sees the same input as PLAN_BWD.shifted() gives it; the result
// is read back through the inverse move (cell i from cell
// ((i - 1 + N/2) mod N) + 1) and added into slot 1 of its field store.
// Every transform runs the one plan PLAN_BWD on an array of the planned
// shape and alignment, and FFTW's execution with new arrays is safe from
// several threads at once, so each component gets the same values whatever
// the number of threads and whichever thread transforms it.  Components
// write distinct elements of the stores.
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "results.h"

namespace qxr {

namespace {}  // namespace

void FILL_SHIFTED(cplx* W, const qx::FArray<cplx, 2>& F, const qx::FArray<cplx, 2>& B, bool loadF,
                  bool useB, int kind, int MX, int MY, int IC, int JC, int NX, int NY, double Z0) {
  std::fill(W, W + static_cast<long>(NX) * NY, cplx(0.0, 0.0));
  const int sx = NX - NX / 2, sy = NY - NY / 2;
  for (int n = -MY; n <= MY; ++n) {
    const int j = n + JC;
    if (j < 1 || j > NY) continue;
    const long col = static_cast<long>((j - 1 + sy) % NY) * NX;
    for (int m = -MX; m <= MX; ++m) {
      const int i = m + IC;
      if (i < 1 || i > NX) continue;
      cplx v(0.0, 0.0);
      if (loadF) v = SPECTRUM_VALUE(F(m, n), kind, Z0);
      if (useB) v += SPECTRUM_VALUE(B(m, n), kind, Z0);
      W[col + (i - 1 + sx) % NX] = v;
    }
  }
}

namespace {

// f(kind, i, j, 1) += W at the cell the inverse shift takes (i, j) from.
void addShifted(FieldStore& f, const cplx* W, int kind, int NX, int NY) {
  cplx* p1 = f.data() + 2L * NX * NY;
  const int hx = NX / 2, hy = NY / 2;
  for (int j = 0; j < NY; ++j) {
    cplx* dst = p1 + 2L * NX * j + (kind - 1);
    const cplx* src = W + static_cast<long>((j + hy) % NY) * NX;
    // Cells 0..NX-hx-1 read hx.., the rest read 0..hx-1.
    for (int i = 0; i < NX - hx; ++i) dst[2 * i] += src[hx + i];
    for (int i = NX - hx; i < NX; ++i) dst[2 * i] += src[i - (NX - hx)];
  }
}

}  // namespace

cplx* ALIGNED_LIKE(cplx* base, const cplx* like) {
  const auto a = reinterpret_cast<std::uintptr_t>(like) % 64;
  for (int k = 0; k < 4; ++k)
    if (reinterpret_cast<std::uintptr_t>(base + k) % 64 == a) return base + k;
  return nullptr;
}

cplx* ALIGNED_64(cplx* base) {
  for (int k = 0; k < 4; ++k)
    if (reinterpret_cast<std::uintptr_t>(base + k) % 64 == 0) return base + k;
  throw std::logic_error("line buffer without a 64-byte boundary");
}

int PLANE_SPECTRA_USED(const PlaneOrderSpectra& sp, int MX, int MY, double Z0,
                       PlaneSpectrum used[6]) {
  int count = 0;
  for (int kind = 1; kind <= 2; ++kind) {
    for (int c : {COMP_X, COMP_Y, COMP_Z}) {
      PlaneSpectrum p;
      p.c = c;
      p.kind = kind;
      float pf = 0.0f, pb = 0.0f;
      if (SPECTRUM_HALVES(*sp.fwd[kind - 1][c - 1], sp.bwd[kind - 1][c - 1], kind, MX, MY, Z0, pf,
                          pb, p.loadF, p.useB))
        used[count++] = p;
    }
  }
  return count;
}

void PLANE_FIELD_TRANSFORMS(qx::Transform2D& plan, cplx* const work[], int nwork,
                            const PlaneOrderSpectra& sp, FieldStore* const store[3], int MX, int MY,
                            int IC, int JC, int NX, int NY, double Z0) {
  PlaneSpectrum used[6];
  const int count = PLANE_SPECTRA_USED(sp, MX, MY, Z0, used);
  const int team = std::max(1, std::min(nwork, count));
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
  for (int q = 0; q < count; ++q) {
    const PlaneSpectrum& p = used[q];
    cplx* W = work[team > 1 ? omp_get_thread_num() : 0];
    FILL_SHIFTED(W, *sp.fwd[p.kind - 1][p.c - 1], *sp.bwd[p.kind - 1][p.c - 1], p.loadF, p.useB,
                 p.kind, MX, MY, IC, JC, NX, NY, Z0);
    plan.execute(W);
    addShifted(*store[p.c - 1], W, p.kind, NX, NY);
  }
}

}  // namespace qxr
