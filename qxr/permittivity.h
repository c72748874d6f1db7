// Kernels of the permittivity spectra (permittivity.cpp): the coefficients
// of a transformed permittivity grid, the convolution matrices over the
// kept harmonics, the diagonal matrices of the half-spaces and the levels
// of one "eps.out" block.
//
// Arrays: the spectrum W(i, j) over 1..NX x 1..NY with order (m, n) at
// (IC + m, JC + n); EPS_COEF(m, n), m = -2MX..2MX, n = -2MY..2MY; the kept
// harmonics r = 1..NH with orders (HARM_M(r), HARM_N(r)); convolution
// matrices C(r, c, L), r, c = 1..NH, L = 0..NL+1.
#pragma once

#include <complex>
#include <string>

#include <vector>

#include "farray.h"

namespace qxr {

// EPS_COEF(m, n) = W(IC + m, JC + n) / div for every (m, n) of EPS_COEF's
// range (real and imaginary parts divided apart); returns the largest
// modulus, walking n outer, m inner.
double EPS_COEFFICIENTS(const qx::FArray<std::complex<double>, 2>& W, int IC, int JC, int MX,
                        int MY, double div, qx::FArray<std::complex<double>, 2>& EPS_COEF);
// The same with W(i, j) read from W[((i - 1 + hx) mod NX) + NX ((j - 1 +
// hy) mod NY)]: hx = NX/2, hy = NY/2 read a transform of the shifted grid
// as the half-size shift back would place it.
double EPS_COEFFICIENTS(const std::complex<double>* W, int hx, int hy, int NX, int NY, int IC,
                        int JC, int MX, int MY, double div,
                        qx::FArray<std::complex<double>, 2>& EPS_COEF);
// Whether the permittivity spectra of a layer are transformed over their
// window only (WINDOW_FORWARD_LINES): grids of two axes with at least
// EPS_WINDOW_MIN_POINTS points (256 x 256) that hold the orders -2MX..2MX
// and -2MY..2MY.  Coarser grids keep the two-dimensional transform.
constexpr long long EPS_WINDOW_MIN_POINTS = 1LL << 16;
bool EPS_WINDOW_ONLY(int NX, int NY, int MX, int MY);
// The forward transform of the NX x NY grids W[0..grids-1] (each at
// W[g][p + NX q]) at the columns `cols` and rows `rows` alone (0-based
// transform indices), written back into those positions of W; every other
// position keeps an unspecified value.  The same values as the
// two-dimensional transform up to rounding, on any number of threads the
// same (window_forward_lines.cpp).
void WINDOW_FORWARD_LINES(std::complex<double>* const W[], int grids, int NX, int NY,
                          const std::vector<int>& cols, const std::vector<int>& rows);
// C(r, c, L) = EPS_COEF(HARM_M(r) - HARM_M(c), HARM_N(r) - HARM_N(c)).
void CONV_MATRIX(const qx::FArray<std::complex<double>, 2>& EPS_COEF,
                 const qx::FArray<int, 1>& HARM_M, const qx::FArray<int, 1>& HARM_N, int NH,
                 qx::FArray<std::complex<double>, 3>& C, int L);
// True when C(., ., L) has a nonzero entry off its diagonal.
bool MIXES_HARMONICS(const qx::FArray<std::complex<double>, 3>& C, int NH, int L);
// Layers 0 (index N_TOP) and NL+1 (N_BOT) of CONV_EPS and CONV_INV: the
// diagonal matrices of eps = (n + 0.001)^2 (the single-precision 0.001 on
// the real part) and of 1/eps; NN_WORK := the identity.
void HALF_SPACE_MATRICES(std::complex<double> N_TOP, std::complex<double> N_BOT, int NH, int NL,
                         qx::FArray<std::complex<double>, 2>& NN_WORK,
                         qx::FArray<std::complex<double>, 3>& CONV_EPS,
                         qx::FArray<std::complex<double>, 3>& CONV_INV);
// The records of one "eps.out" block of EPS_COEF with level exponent E:
// levels trunc(10^E |EPS_COEF(m, n)|) (10^E in single precision), header
// (5I10,9X,'0'), rows of (<n>(1X,I0)).  A one-axis run writes its row twice
// (MY <= 1) or each value twice (MX <= 1).  Returns false, leaving `out`
// incomplete, when a level does not fit in 64 bits.
bool EPS_BLOCK(const qx::FArray<std::complex<double>, 2>& EPS_COEF, int MX, int MY, int E,
               std::string& out);

}  // namespace qxr
