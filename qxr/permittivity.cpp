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
#include <cmath>

#include "parallel.h"
#include "fortran_format.h"
#include "input_error.h"
#include "level_scale.h"
#include "phases.h"
#include "platform.h"
#include "raster.h"

namespace qxr {

namespace {

// Coefficients of the spectrum in FFTWORK into EPS_COEF; returns the
// largest modulus.
double takeCoefficients(QxrState& s) {
  const double div = static_cast<double>(static_cast<long long>(s.NX) * s.NY);
  double M = 0;
  for (int n = -2 * s.MY; n <= 2 * s.MY; ++n)
    for (int m = -2 * s.MX; m <= 2 * s.MX; ++m) {
      const cplx c = s.FFTWORK(s.IC + m, s.JC + n);
      s.EPS_COEF(m, n) = cplx(c.real() / div, c.imag() / div);
      M = std::max(M, std::abs(s.EPS_COEF(m, n)));
    }
  return M;
}

// Forward transform of FFTWORK bracketed by the half-size shifts.
void forwardSpectrum(QxrState& s) {
  s.PLAN_FWD.shifted(s.FFTSAVE);
}

// Convolution matrix of layer L from EPS_COEF.
void fillConvolution(QxrState& s, qx::FArray<cplx, 3>& C, int L) {
  const int NH = s.NH;
#pragma omp parallel for schedule(static) if (static_cast<long>(NH) * NH >= qx::PARALLEL_MIN_WORK)
  for (int c = 1; c <= NH; ++c)
    for (int r = 1; r <= NH; ++r)
      C(r, c, L) = s.EPS_COEF(s.HARM_M(r) - s.HARM_M(c), s.HARM_N(r) - s.HARM_N(c));
}

long long level(const QxrState& s, float p10, int m, int n) {
  const double v = static_cast<double>(p10) * std::abs(s.EPS_COEF(m, n));
  if (!(v < 9.2e18))
    throw qx::InputError("qxr.dat", 3,
                         "DIGITS = " + std::to_string(s.DIGITS - 4) +
                             " scales the permittivity levels of \"eps.out\" beyond 64-bit integers");
  return static_cast<long long>(v);
}

// One block of "eps.out" for the coefficients in EPS_COEF.
void writeEpsBlock(QxrState& s) {
  const int MX = s.MX, MY = s.MY, E = s.EXP_I;
  const float p10 = POW10_SINGLE(E);
  std::string out;
  std::vector<long long> row;
  if (MY <= 1) {
    out = qx::fformat("(5I10,9X,'0')", {4 * MX + 1, 2, 4 * MX, 4 * MX, -E});
    for (int m = -2 * MX; m <= 2 * MX; ++m) row.push_back(level(s, p10, m, 0));
    for (int rep = 0; rep < 2; ++rep) {
      out += '\n';
      qx::appendI0Row(out, row.data(), static_cast<long>(row.size()));
    }
  } else if (MX <= 1) {
    out = qx::fformat("(5I10,9X,'0')", {2, 4 * MY + 1, 4 * MY, 4 * MY, -E});
    for (int n = -2 * MY; n <= 2 * MY; ++n) {
      const long long v[2] = {level(s, p10, 0, n), level(s, p10, 0, n)};
      out += '\n';
      qx::appendI0Row(out, v, 2);
    }
  } else {
    out = qx::fformat("(5I10,9X,'0')", {4 * MX + 1, 4 * MY + 1, 4 * MX, 4 * MY, -E});
    for (int n = -2 * MY; n <= 2 * MY; ++n) {
      row.clear();
      for (int m = -2 * MX; m <= 2 * MX; ++m) row.push_back(level(s, p10, m, n));
      out += '\n';
      qx::appendI0Row(out, row.data(), static_cast<long>(row.size()));
    }
  }
  qx::platform::appendTo(s.path("eps.out"), out);
}

}  // namespace

void HALF_SPACE_MATRICES(QxrState& s) {
  const int NH = s.NH, NL = s.st.NL;
  const double raise = static_cast<double>(0.001f);  // 0.0010000000474974513
  const cplx t = cplx(s.N_TOP.real() + raise, s.N_TOP.imag());
  const cplx b = cplx(s.N_BOT.real() + raise, s.N_BOT.imag());
  const cplx t2 = t * t, b2 = b * b;
  const cplx it2 = 1.0 / t2, ib2 = 1.0 / b2;
  for (int c = 1; c <= NH; ++c)
    for (int r = 1; r <= NH; ++r) {
      const bool d = r == c;
      s.NN_WORK(r, c) = d ? s.CONE : s.CZERO;
      s.CONV_EPS(r, c, 0) = d ? t2 : s.CZERO;
      s.CONV_INV(r, c, 0) = d ? it2 : s.CZERO;
      s.CONV_EPS(r, c, NL + 1) = d ? b2 : s.CZERO;
      s.CONV_INV(r, c, NL + 1) = d ? ib2 : s.CZERO;
    }
}

void LAYER_SPECTRUM(QxrState& s, int L) {
  // 1-2. Kind reset and the element positions of the layer.
  s.LAYER_KIND(L) = 0;
  qx::RasterGrid g;
  g.NX = s.NX;
  g.NY = s.NY;
  g.IC = s.IC;
  g.JC = s.JC;
  g.DX = s.DX;
  g.DY = s.DY;
  g.XOFF = s.XOFF;
  g.YOFF = s.YOFF;
  g.WIN_I1 = s.WIN_I1;
  g.WIN_I2 = s.WIN_I2;
  g.WIN_J1 = s.WIN_J1;
  g.WIN_J2 = s.WIN_J2;
  qx::RasterOptions opt;  // the qxr form
  qx::IND(s.st, L, g, opt, s.POSMAP, s.SHAPE_MASK, s.CUT_MASK);

  // 3-4. Material map, window edges, margins.
  LAYER_MAP(s, L);
  if (s.MY != 0) WIN_EDGE_Y(s, L);
  if (s.MX != 0) WIN_EDGE_X(s, L);
  if (s.MARGIN != 0) {
    if (s.MY != 0) MARGIN_MAP_Y(s, L);
    if (s.MX != 0) MARGIN_MAP_X(s, L);
    MARGIN_EXT(s, L);
  }

  // 5-9. Permittivity spectrum, its level exponent and its "eps.out" block.
  EPS_GRID(s, L);
  forwardSpectrum(s);
  const double M = takeCoefficients(s);
  s.EXP_I = M != 0 ? s.DIGITS - static_cast<int>(std::log10(M)) : 0;
  writeEpsBlock(s);

  // 10. Convolution matrix of the permittivity.
  fillConvolution(s, s.CONV_EPS, L);

  // 11-13. The same for the inverse permittivity.
  INV_EPS_GRID(s, L);
  forwardSpectrum(s);
  takeCoefficients(s);
  fillConvolution(s, s.CONV_INV, L);

  // 14. A layer mixes harmonics when its inverse matrix is not diagonal.
  for (int c = 1; c <= s.NH && s.LAYER_KIND(L) == 0; ++c)
    for (int r = 1; r <= s.NH; ++r)
      if (r != c && std::abs(s.CONV_INV(r, c, L)) > 0) {
        s.LAYER_KIND(L) = 1;
        break;
      }
}

void PERMITTIVITY_SPECTRA(QxrState& s) {
  for (int L = 1; L <= s.st.NL; ++L) LAYER_SPECTRUM(s, L);
}

}  // namespace qxr
