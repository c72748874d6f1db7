// Window of the padded far-field spectrum, on the whole padded grid or row
// by row; see far_field.h.
#include "far_field.h"

#include <fftw3.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "parallel.h"
#include "sftw.h"

namespace qxb {

int farWindowFull(const double* re, const double* im, int NX, int NY, int PADF, RunKind kind,
                  qx::FArray<cplx, 2>& B, qx::FArray<cplx, 2>& S, qx::Transform2D& plan,
                  double* out_re, double* out_im) {
  const long M1 = static_cast<long>(PADF) * NX, M2 = static_cast<long>(PADF) * NY;
  if (B.extent(1) != M1 || B.extent(2) != M2 || S.extent(1) != M1 || S.extent(2) != M2 ||
      !plan.valid())
    return 1;
  const int IC = NX / 2 + 1, JC = NY / 2 + 1;
  const long c1 = M1 / 2 + 1, c2 = M2 / 2 + 1;
  cplx* b = B.data();
#pragma omp parallel for schedule(static) if (qx::parallelWorth(M1 * M2))
  for (long q = 0; q < M2; ++q)
    for (long p = 0; p < M1; ++p) b[p + q * M1] = cplx(0.0, 0.0);
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      const long k = (i - 1) + static_cast<long>(j - 1) * NX;
      B(c1 + (i - IC), c2 + (j - JC)) = cplx(re[k], im[k]);
    }
  qx::SFTW(B, S);
  plan.execute();
  qx::SFTW(B, S);
  (void)kind;  // the plan covers the field line of the run's kind
  const double norm = std::sqrt(static_cast<double>(M1) * static_cast<double>(M2));
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      const long k = (i - 1) + static_cast<long>(j - 1) * NX;
      const cplx v = B(c1 + (i - IC), c2 + (j - JC)) / norm;
      out_re[k] = v.real();
      out_im[k] = v.imag();
    }
  return 0;
}

namespace {

struct FftwFree {
  void operator()(cplx* p) const { fftw_free(p); }
};

// One line buffer of M points and its plan per thread; the buffers come
// from fftw_malloc, so every plan sees the same alignment and computes the
// same values whichever thread runs a line.
struct LineSet {
  long M = 0;
  std::unique_ptr<cplx, FftwFree> buf;
  std::vector<qx::Transform2D> plans;
  bool make(long m, int threads) {
    M = m;
    buf.reset(
        static_cast<cplx*>(fftw_malloc(sizeof(cplx) * static_cast<std::size_t>(m * threads))));
    if (!buf) return false;
    for (int t = 0; t < threads; ++t) {
      plans.push_back(
          qx::Transform2D::plan1d(line(t), static_cast<int>(m), qx::Transform2D::Backward));
      if (!plans.back().valid()) return false;
    }
    return true;
  }
  cplx* line(int t) { return buf.get() + static_cast<long>(t) * M; }
};

// Offset d (-M/2 <= d < M/2) of a centred line of M points (M even) after
// the half shift: index d mod M.
inline long at(long d, long M) { return d >= 0 ? d : d + M; }

}  // namespace

int farWindowLines(const double* re, const double* im, int NX, int NY, int PADF, cplx* tmp,
                   double* out_re, double* out_im) {
  const long M1 = static_cast<long>(PADF) * NX, M2 = static_cast<long>(PADF) * NY;
  if (PADF < 2 || PADF % 2 != 0 || NX < 1 || NY < 1) return 1;
  const int IC = NX / 2 + 1, JC = NY / 2 + 1;
  const long cells = static_cast<long>(NX) * NY;
  const bool par = qx::parallelWorth(static_cast<long long>(PADF) * cells);
  const int threads = par ? omp_get_max_threads() : 1;
  for (long k = 0; k < cells; ++k) tmp[k] = cplx(re[k], im[k]);

  // Rows j = 1..NY along x (none when the x axis has one point).
  if (NX > 1) {
    LineSet L;
    if (!L.make(M1, threads)) return 1;
#pragma omp parallel num_threads(threads) if (par)
    {
      const int t = omp_get_thread_num();
      cplx* b = L.line(t);
#pragma omp for schedule(static)
      for (int j = 1; j <= NY; ++j) {
        cplx* row = tmp + static_cast<long>(j - 1) * NX;
        std::fill(b, b + M1, cplx(0.0, 0.0));
        for (int i = 1; i <= NX; ++i) b[at(i - IC, M1)] = row[i - 1];
        L.plans[static_cast<std::size_t>(t)].execute(b);
        for (int i = 1; i <= NX; ++i) row[i - 1] = b[at(i - IC, M1)];
      }
    }
  }
  // Columns i = 1..NX along y (none when the y axis has one point).
  if (NY > 1) {
    LineSet L;
    if (!L.make(M2, threads)) return 1;
#pragma omp parallel num_threads(threads) if (par)
    {
      const int t = omp_get_thread_num();
      cplx* b = L.line(t);
#pragma omp for schedule(static)
      for (int i = 1; i <= NX; ++i) {
        std::fill(b, b + M2, cplx(0.0, 0.0));
        for (int j = 1; j <= NY; ++j)
          b[at(j - JC, M2)] = tmp[(i - 1) + static_cast<long>(j - 1) * NX];
        L.plans[static_cast<std::size_t>(t)].execute(b);
        for (int j = 1; j <= NY; ++j)
          tmp[(i - 1) + static_cast<long>(j - 1) * NX] = b[at(j - JC, M2)];
      }
    }
  }
  const double norm = std::sqrt(static_cast<double>(M1) * static_cast<double>(M2));
  for (long k = 0; k < cells; ++k) {
    const cplx v = tmp[k] / norm;
    out_re[k] = v.real();
    out_im[k] = v.imag();
  }
  return 0;
}

}  // namespace qxb
