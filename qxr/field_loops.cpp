// Grid loops of the field of one z plane: the two plane slots of the field
// store, the spectrum of one field component on the transform grid and the
// accumulation of the transformed component into the store.
//
// Field store FLD_A (z), FLD_B (y), FLD_C (x): complex (1..2, 1..NX, 1..NY,
// 0..1), element (kind, i, j, slot); kind 1 the electric field, kind 2 the
// magnetic field times i/Z0; slot 1 the current plane, slot 0 the one
// above it.  The slot index is the slowest, so a slot is one contiguous
// block of 2 NX NY values and row j of it the run of 2 NX values from
// (1, 1, j).
//
// Spectrum: the order (m, n) sits at cell (m + IC, n + JC) of FFTWORK; the
// backward transform (sign +1, not normalised) then gives the component on
// the grid, so a single order of amplitude 1 gives modulus 1 everywhere.
// The forward and backward halves of a plane (the waves travelling towards
// +z and towards -z) are added in the spectrum, which gives the same field
// as transforming each half and adding the results, with one transform per
// component and kind instead of two.
#include <cstring>

#include "results.h"

namespace qxr {

namespace {

qx::FArray<cplx, 4>& store(QxrState& s, int c) {
  return c == COMP_Z ? s.field.FLD_A : (c == COMP_Y ? s.field.FLD_B : s.field.FLD_C);
}

const qx::FArray<cplx, 2>& orders(const QxrState& s, int c, int kind, bool backward) {
  const ResultArrays& r = s.rs;
  if (kind == 1) {
    if (c == COMP_Z) return backward ? r.ORDW_B1 : s.orders.ORD_B1;
    if (c == COMP_Y) return backward ? r.ORDW_B2 : s.orders.ORD_B2;
    return backward ? r.ORDW_B3 : s.orders.ORD_B3;
  }
  if (c == COMP_Z) return backward ? r.ORDW_A1 : s.orders.ORD_A1;
  if (c == COMP_Y) return backward ? r.ORDW_A2 : s.orders.ORD_A2;
  return backward ? r.ORDW_A3 : s.orders.ORD_A3;
}

// The spectrum value of an order amplitude: E itself, or i H / Z0 formed
// as (-Im/Z0, Re/Z0).
inline cplx spectrumValue(cplx a, int kind, double Z0) {
  if (kind == 1) return a;
  return cplx(-a.imag() / Z0, a.real() / Z0);
}

}  // namespace

void FLD_CLEAR(QxrState& s) {
  const long row = 2L * s.grid.NX, slot = row * s.grid.NY;
  cplx* p[3] = {s.field.FLD_A.data() + slot, s.field.FLD_B.data() + slot, s.field.FLD_C.data() + slot};
#pragma omp parallel for schedule(static) if (3 * slot >= PARALLEL_MIN_WORK)
  for (int j = 0; j < s.grid.NY; ++j)
    for (cplx* p1 : p) std::fill(p1 + j * row, p1 + (j + 1) * row, cplx(0.0, 0.0));
}

void FLD_SHIFT(QxrState& s) {
  const long row = 2L * s.grid.NX, slot = row * s.grid.NY;
  cplx* p[3] = {s.field.FLD_A.data(), s.field.FLD_B.data(), s.field.FLD_C.data()};
#pragma omp parallel for schedule(static) if (3 * slot >= PARALLEL_MIN_WORK)
  for (int j = 0; j < s.grid.NY; ++j) {
    for (cplx* p0 : p) {
      cplx* p1 = p0 + slot;
      std::copy(p1 + j * row, p1 + (j + 1) * row, p0 + j * row);
      std::fill(p1 + j * row, p1 + (j + 1) * row, cplx(0.0, 0.0));
    }
  }
}

bool FILL_SPECTRUM(QxrState& s, int c, int kind, bool backward, float& pf, float& pb) {
  const qx::FArray<cplx, 2>& F = orders(s, c, kind, false);
  const qx::FArray<cplx, 2>* B = backward ? &orders(s, c, kind, true) : nullptr;
  const int MX = s.harm.MX, MY = s.harm.MY, IC = s.grid.IC, JC = s.grid.JC, NX = s.grid.NX, NY = s.grid.NY;
  const double Z0 = qx::qxr_const::Z0;

  // Power of each half over the cells that carry an order, in the order of
  // the grid cells (rows j, then columns i), summed in single precision.
  pf = 0.0f;
  pb = 0.0f;
  for (int n = -MY; n <= MY; ++n) {
    for (int m = -MX; m <= MX; ++m) {
      pf = static_cast<float>(static_cast<double>(pf) + std::norm(spectrumValue(F(m, n), kind, Z0)));
      if (B)
        pb = static_cast<float>(static_cast<double>(pb) +
                                std::norm(spectrumValue((*B)(m, n), kind, Z0)));
    }
  }
  const bool useF = static_cast<double>(pf) > SPECTRUM_POWER_MIN;
  const bool useB = B && static_cast<double>(pb) > SPECTRUM_POWER_MIN;
  // A spectrum without power in either half is not used: leave FFTWORK as
  // the values alone would give it (the forward half) so that the grid
  // still shows what was loaded.
  const bool loadF = useF || !useB;

  cplx* w = s.fft.FFTWORK.data();
#pragma omp parallel for schedule(static) if (static_cast<long>(NX) * NY >= PARALLEL_MIN_WORK)
  for (int j = 1; j <= NY; ++j) {
    const int n = j - JC;
    cplx* row = w + static_cast<long>(j - 1) * NX;
    for (int i = 1; i <= NX; ++i) {
      const int m = i - IC;
      cplx v(0.0, 0.0);
      if (m >= -MX && m <= MX && n >= -MY && n <= MY) {
        if (loadF) v = spectrumValue(F(m, n), kind, Z0);
        if (useB) v += spectrumValue((*B)(m, n), kind, Z0);
      }
      row[i - 1] = v;
    }
  }
  return useF || useB;
}

void ADD_FIELD(QxrState& s, int c, int kind) {
  qx::FArray<cplx, 4>& f = store(s, c);
  const int NX = s.grid.NX, NY = s.grid.NY;
  const cplx* w = s.fft.FFTWORK.data();
  cplx* p1 = f.data() + 2L * NX * NY;
#pragma omp parallel for schedule(static) if (static_cast<long>(NX) * NY >= PARALLEL_MIN_WORK)
  for (int j = 0; j < NY; ++j) {
    cplx* dst = p1 + 2L * NX * j + (kind - 1);
    const cplx* src = w + static_cast<long>(NX) * j;
    for (int i = 0; i < NX; ++i) dst[2 * i] += src[i];
  }
}

}  // namespace qxr
