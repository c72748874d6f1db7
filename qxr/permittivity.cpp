// Permittivity spectra of the layers: the convolution (Toeplitz) matrices
// of the permittivity and of its inverse over the kept harmonics.
//
// For layer L the permittivity eps(x, y) = (n - ik)^2 is sampled on the
// NX x NY grid (natural order, centre point at (IC, JC)), shifted by half
// its size, transformed forward (sign -1, unnormalised) and shifted back,
// so that
//   EPS_COEF(m, n) = FFTWORK(IC + m, JC + n) / (NX NY)
//                  = 1/(NX NY) sum_ij eps(i, j) exp(-2 pi i (m (i-IC)/NX + n (j-JC)/NY)),
// m = -2MX..2MX, n = -2MY..2MY.  Then, for kept harmonics r, c with orders
// (m_r, n_r), (m_c, n_c):
//   CONV_EPS(r, c, L) = EPS_COEF(m_r - m_c, n_r - n_c),
// and CONV_INV likewise from the cell-wise inverse 1/eps.  The half-spaces
// (layers 0 and NL+1) get diagonal matrices from their index raised by
// 0.001 in its real part.  LAYER_KIND(L) = 1 when CONV_INV of the layer
// has a nonzero off-diagonal entry.
//
// Each layer also appends one block of levels trunc(10^E |EPS_COEF(m, n)|)
// to "eps.out", E = DIGITS - int(log10 max |EPS_COEF|).
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "fortran_format.h"
#include "input_error.h"
#include "layer_grids.h"
#include "level_scale.h"
#include "parallel.h"
#include "permittivity.h"
#include "phases.h"
#include "platform.h"
#include "profile.h"
#include "raster.h"
#include "results.h"

namespace qxr {

double EPS_COEFFICIENTS(const qx::FArray<cplx, 2>& W, int IC, int JC, int MX, int MY, double div,
                        qx::FArray<cplx, 2>& EPS_COEF) {
  double M = 0;
  for (int n = -2 * MY; n <= 2 * MY; ++n)
    for (int m = -2 * MX; m <= 2 * MX; ++m) {
      const cplx c = W(IC + m, JC + n);
      EPS_COEF(m, n) = cplx(c.real() / div, c.imag() / div);
      M = std::max(M, std::abs(EPS_COEF(m, n)));
    }
  return M;
}

double EPS_COEFFICIENTS(const cplx* W, int hx, int hy, int NX, int NY, int IC, int JC, int MX,
                        int MY, double div, qx::FArray<cplx, 2>& EPS_COEF) {
  double M = 0;
  for (int n = -2 * MY; n <= 2 * MY; ++n) {
    const long col = static_cast<long>((JC + n - 1 + hy) % NY) * NX;
    for (int m = -2 * MX; m <= 2 * MX; ++m) {
      const cplx c = W[col + (IC + m - 1 + hx) % NX];
      EPS_COEF(m, n) = cplx(c.real() / div, c.imag() / div);
      M = std::max(M, std::abs(EPS_COEF(m, n)));
    }
  }
  return M;
}

void CONV_MATRIX(const qx::FArray<cplx, 2>& EPS_COEF, const qx::FArray<int, 1>& HARM_M,
                 const qx::FArray<int, 1>& HARM_N, int NH, qx::FArray<cplx, 3>& C, int L) {
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NH) * NH))
  for (int c = 1; c <= NH; ++c)
    for (int r = 1; r <= NH; ++r)
      C(r, c, L) = EPS_COEF(HARM_M(r) - HARM_M(c), HARM_N(r) - HARM_N(c));
}

bool MIXES_HARMONICS(const qx::FArray<cplx, 3>& C, int NH, int L) {
  for (int c = 1; c <= NH; ++c)
    for (int r = 1; r <= NH; ++r)
      if (r != c && std::abs(C(r, c, L)) > 0) return true;
  return false;
}

void HALF_SPACE_MATRICES(cplx N_TOP, cplx N_BOT, int NH, int NL, qx::FArray<cplx, 2>& NN_WORK,
                         qx::FArray<cplx, 3>& CONV_EPS, qx::FArray<cplx, 3>& CONV_INV) {
  const double raise = static_cast<double>(0.001f);  // 0.0010000000474974513
  const cplx t = cplx(N_TOP.real() + raise, N_TOP.imag());
  const cplx b = cplx(N_BOT.real() + raise, N_BOT.imag());
  const cplx t2 = t * t, b2 = b * b;
  const cplx it2 = 1.0 / t2, ib2 = 1.0 / b2;
  const cplx one(1.0, 0.0), zero(0.0, 0.0);
  for (int c = 1; c <= NH; ++c)
    for (int r = 1; r <= NH; ++r) {
      const bool d = r == c;
      NN_WORK(r, c) = d ? one : zero;
      CONV_EPS(r, c, 0) = d ? t2 : zero;
      CONV_INV(r, c, 0) = d ? it2 : zero;
      CONV_EPS(r, c, NL + 1) = d ? b2 : zero;
      CONV_INV(r, c, NL + 1) = d ? ib2 : zero;
    }
}

namespace {

// trunc(p10 |EPS_COEF(m, n)|); false when it leaves the 64-bit range.
bool level(const qx::FArray<cplx, 2>& EPS_COEF, float p10, int m, int n, long long& out) {
  const double v = static_cast<double>(p10) * std::abs(EPS_COEF(m, n));
  if (!(v < 9.2e18)) return false;
  out = static_cast<long long>(v);
  return true;
}

}  // namespace

bool EPS_BLOCK(const qx::FArray<cplx, 2>& EPS_COEF, int MX, int MY, int E, std::string& out) {
  const float p10 = POW10_SINGLE(E);
  std::vector<long long> row;
  long long v = 0;
  if (MY <= 1) {
    out = qx::fformat("(5I10,9X,'0')", {4 * MX + 1, 2, 4 * MX, 4 * MX, -E});
    for (int m = -2 * MX; m <= 2 * MX; ++m) {
      if (!level(EPS_COEF, p10, m, 0, v)) return false;
      row.push_back(v);
    }
    for (int rep = 0; rep < 2; ++rep) {
      out += '\n';
      qx::appendI0Row(out, row.data(), static_cast<long>(row.size()));
    }
  } else if (MX <= 1) {
    out = qx::fformat("(5I10,9X,'0')", {2, 4 * MY + 1, 4 * MY, 4 * MY, -E});
    for (int n = -2 * MY; n <= 2 * MY; ++n) {
      if (!level(EPS_COEF, p10, 0, n, v)) return false;
      const long long pair[2] = {v, v};
      out += '\n';
      qx::appendI0Row(out, pair, 2);
    }
  } else {
    out = qx::fformat("(5I10,9X,'0')", {4 * MX + 1, 4 * MY + 1, 4 * MX, 4 * MY, -E});
    for (int n = -2 * MY; n <= 2 * MY; ++n) {
      row.clear();
      for (int m = -2 * MX; m <= 2 * MX; ++m) {
        if (!level(EPS_COEF, p10, m, n, v)) return false;
        row.push_back(v);
      }
      out += '\n';
      qx::appendI0Row(out, row.data(), static_cast<long>(row.size()));
    }
  }
  return true;
}

// ---- Phases ---------------------------------------------------------------

namespace {

// Coefficients in EPS_COEF of the forward transform W of a shifted grid,
// read as the half-size shift back would place them; returns the largest
// modulus.
double spectrumCoefficients(QxrState& s, const cplx* W) {
  const int NX = s.grid.NX, NY = s.grid.NY;
  const double div = static_cast<double>(static_cast<long long>(NX) * NY);
  return EPS_COEFFICIENTS(W, NX / 2, NY / 2, NX, NY, s.grid.IC, s.grid.JC, s.harm.MX, s.harm.MY,
                          div, s.layers.EPS_COEF);
}

// The permittivity of layer L and its inverse loaded in their shifted
// positions into W[0] and W[1] and transformed forward (the values
// FFTWORK holds after EPS_GRID or INV_EPS_GRID and PLAN_FWD.shifted, before
// the shift back), the two transforms at the same time on a grid worth it:
// both run the one plan PLAN_FWD on arrays of its alignment.  On a fine
// grid only the window of orders the coefficients read is transformed, by
// lines.
void layerTransforms(QxrState& s, int L, cplx* const W[2]) {
  const int NX = s.grid.NX, NY = s.grid.NY;
  EPS_GRIDS_SHIFTED(W[0], W[1], s.maps.MATMAP, L, NX, NY, s.st,
                    s.hdr.MARGIN != 0 ? &s.maps.MRG_EXT : nullptr);
  const int MX = s.harm.MX, MY = s.harm.MY;
  if (EPS_WINDOW_ONLY(NX, NY, MX, MY)) {
    // Only the positions spectrumCoefficients reads.
    std::vector<int> cols, rows;
    for (int m = -2 * MX; m <= 2 * MX; ++m) cols.push_back((s.grid.IC + m - 1 + NX / 2) % NX);
    for (int n = -2 * MY; n <= 2 * MY; ++n) rows.push_back((s.grid.JC + n - 1 + NY / 2) % NY);
    WINDOW_FORWARD_LINES(W, 2, NX, NY, cols, rows);
    return;
  }
  const int team = qx::parallelWorth(static_cast<long long>(NX) * NY) ? 2 : 1;
#pragma omp parallel for schedule(static, 1) num_threads(team) if (team > 1)
  for (int q = 0; q < 2; ++q) s.fft.PLAN_FWD.execute(W[q]);
}

// One block of "eps.out" for the coefficients in EPS_COEF.
void writeEpsBlock(QxrState& s) {
  std::string out;
  if (!EPS_BLOCK(s.layers.EPS_COEF, s.harm.MX, s.harm.MY, s.layers.EXP_I, out))
    throw qx::InputError(
        "qxr.dat", 3,
        "DIGITS = " + std::to_string(s.hdr.DIGITS - 4) +
            " scales the permittivity levels of \"eps.out\" beyond 64-bit integers");
  qx::platform::appendTo(s.path("eps.out"), out);
}

}  // namespace

void HALF_SPACE_MATRICES(QxrState& s) {
  HALF_SPACE_MATRICES(s.inc.N_TOP, s.inc.N_BOT, s.harm.NH, s.st.NL, s.layers.NN_WORK,
                      s.layers.CONV_EPS, s.layers.CONV_INV);
}

void LAYER_SPECTRUM(QxrState& s, int L) {
  // 1-2. Kind reset and the element positions of the layer.
  s.layers.LAYER_KIND(L) = 0;
  const qx::RasterGrid g = s.grid.raster();
  const qx::RasterOptions& opt = qx::qxrProfile().raster;
  qx::IND(s.st, L, g, opt, s.maps.POSMAP, s.maps.SHAPE_MASK, s.maps.CUT_MASK);

  // 3-4. Material map, window edges, margins.
  LAYER_MAP(s, L);
  if (s.harm.MY != 0) WIN_EDGE_Y(s, L);
  if (s.harm.MX != 0) WIN_EDGE_X(s, L);
  if (s.hdr.MARGIN != 0) {
    if (s.harm.MY != 0) MARGIN_MAP_Y(s, L);
    if (s.harm.MX != 0) MARGIN_MAP_X(s, L);
    MARGIN_EXT(s, L);
  }

  // 5-9. Permittivity spectrum, its level exponent and its "eps.out" block
  // (with the spectrum of the inverse beside it).
  const long points = static_cast<long>(s.grid.NX) * s.grid.NY;
  if (static_cast<long>(s.fft.EPS_WORK.size()) < points + 3)
    s.fft.EPS_WORK.allocate(qx::Range(points + 3));
  cplx* const W[2] = {s.fft.FFTWORK.data(),
                      ALIGNED_LIKE(s.fft.EPS_WORK.data(), s.fft.FFTWORK.data())};
  {
    qx::ScopedTimer t(s.run.timers, "LAYER_TRANSFORMS");
    layerTransforms(s, L, W);
  }
  const double M = spectrumCoefficients(s, W[0]);
  // In 64 bits: a DIGITS far below 0 must not overflow the difference.
  const long long e =
      M != 0 ? static_cast<long long>(s.hdr.DIGITS) - static_cast<long long>(std::log10(M)) : 0;
  s.layers.EXP_I =
      static_cast<int>(std::max<long long>(INT_MIN / 2, std::min<long long>(INT_MAX / 2, e)));
  writeEpsBlock(s);

  // 10. Convolution matrix of the permittivity.
  CONV_MATRIX(s.layers.EPS_COEF, s.harm.HARM_M, s.harm.HARM_N, s.harm.NH, s.layers.CONV_EPS, L);

  // 11-13. The same for the inverse permittivity.
  spectrumCoefficients(s, W[1]);
  CONV_MATRIX(s.layers.EPS_COEF, s.harm.HARM_M, s.harm.HARM_N, s.harm.NH, s.layers.CONV_INV, L);

  // 14. A layer mixes harmonics when its inverse matrix is not diagonal.
  if (MIXES_HARMONICS(s.layers.CONV_INV, s.harm.NH, L)) s.layers.LAYER_KIND(L) = 1;
}

void PERMITTIVITY_SPECTRA(QxrState& s) {
  for (int L = 1; L <= s.st.NL; ++L) LAYER_SPECTRUM(s, L);
  s.fft.EPS_WORK.release();
}

}  // namespace qxr
