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
#include <utility>

#include "results.h"

namespace qxr {

namespace {

FieldStore& store(QxrState& s, int c) {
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

}  // namespace

// Slot 1 of the three stores := 0 (both kinds, cells 1..NX x 1..NY).
void FLD_CLEAR(FieldStore& A, FieldStore& B, FieldStore& C, int NX, int NY) {
  const long row = 2L * NX, slot = row * NY;
  cplx* p[3] = {A.data() + slot, B.data() + slot, C.data() + slot};
#pragma omp parallel for schedule(static) if (qx::parallelWorth(3 * slot))
  for (int j = 0; j < NY; ++j)
    for (cplx* p1 : p) std::fill(p1 + j * row, p1 + (j + 1) * row, cplx(0.0, 0.0));
}

// Slot 0 := slot 1, then (with clear) slot 1 := 0, row by row, in all
// three stores.
void FLD_SHIFT(FieldStore& A, FieldStore& B, FieldStore& C, int NX, int NY, bool clear) {
  const long row = 2L * NX, slot = row * NY;
  cplx* p[3] = {A.data(), B.data(), C.data()};
#pragma omp parallel for schedule(static) if (qx::parallelWorth(6 * slot))
  for (int j = 0; j < NY; ++j) {
    for (cplx* p0 : p) {
      cplx* p1 = p0 + slot;
      std::copy(p1 + j * row, p1 + (j + 1) * row, p0 + j * row);
      if (clear) std::fill(p1 + j * row, p1 + (j + 1) * row, cplx(0.0, 0.0));
    }
  }
}

bool SPECTRUM_HALVES(const qx::FArray<cplx, 2>& F, const qx::FArray<cplx, 2>* B, int kind, int MX,
                     int MY, double Z0, float& pf, float& pb, bool& loadF, bool& useB) {
  pf = 0.0f;
  pb = 0.0f;
  for (int n = -MY; n <= MY; ++n) {
    for (int m = -MX; m <= MX; ++m) {
      pf = static_cast<float>(static_cast<double>(pf) +
                              std::norm(SPECTRUM_VALUE(F(m, n), kind, Z0)));
      if (B)
        pb = static_cast<float>(static_cast<double>(pb) +
                                std::norm(SPECTRUM_VALUE((*B)(m, n), kind, Z0)));
    }
  }
  const bool useF = static_cast<double>(pf) > SPECTRUM_POWER_MIN;
  useB = B && static_cast<double>(pb) > SPECTRUM_POWER_MIN;
  // A spectrum without power in either half is not used: leave the grid as
  // the values alone would give it (the forward half) so that it still
  // shows what was loaded.
  loadF = useF || !useB;
  return useF || useB;
}

// W(i, j) over 1..NX x 1..NY := the spectrum value of order (i - IC, j - JC)
// of F (plus B when given) inside -MX..MX x -MY..MY, else 0.  F and B are
// indexed (m, n).  pf and pb: the power of each half over the orders, n
// outer and m inner, summed in single precision in that fixed order.
bool FILL_SPECTRUM(qx::FArray<cplx, 2>& W, const qx::FArray<cplx, 2>& F,
                   const qx::FArray<cplx, 2>* B, int kind, int MX, int MY, int IC, int JC, int NX,
                   int NY, double Z0, float& pf, float& pb) {
  bool loadF = false, useB = false;
  const bool used = SPECTRUM_HALVES(F, B, kind, MX, MY, Z0, pf, pb, loadF, useB);

  cplx* w = W.data();
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 1; j <= NY; ++j) {
    const int n = j - JC;
    cplx* row = w + static_cast<long>(j - 1) * NX;
    for (int i = 1; i <= NX; ++i) {
      const int m = i - IC;
      cplx v(0.0, 0.0);
      if (m >= -MX && m <= MX && n >= -MY && n <= MY) {
        if (loadF) v = SPECTRUM_VALUE(F(m, n), kind, Z0);
        if (useB) v += SPECTRUM_VALUE((*B)(m, n), kind, Z0);
      }
      row[i - 1] = v;
    }
  }
  return used;
}

// f(kind, i, j, 1) += W(i, j) over 1..NX x 1..NY.
void ADD_FIELD(FieldStore& f, const qx::FArray<cplx, 2>& W, int kind, int NX, int NY) {
  const cplx* w = W.data();
  cplx* p1 = f.data() + 2L * NX * NY;
#pragma omp parallel for schedule(static) if (qx::parallelWorth(static_cast <long long>(NX) * NY))
  for (int j = 0; j < NY; ++j) {
    cplx* dst = p1 + 2L * NX * j + (kind - 1);
    const cplx* src = w + static_cast<long>(NX) * j;
    for (int i = 0; i < NX; ++i) dst[2 * i] += src[i];
  }
}

// ---- Phase forms on the run state -------------------------------------------

void FLD_CLEAR(QxrState& s) {
  FLD_CLEAR(s.field.FLD_A, s.field.FLD_B, s.field.FLD_C, s.grid.NX, s.grid.NY);
  s.rs.POYNT_1_OK = false;
}

void FLD_SHIFT(QxrState& s) {
  FLD_SHIFT(s.field.FLD_A, s.field.FLD_B, s.field.FLD_C, s.grid.NX, s.grid.NY,
            !FIELD_LINES_ONLY(s.grid.NX, s.grid.NY));
  // The values of S formed for slot 1 by the cell loop of the plane before
  // are those of the new slot 0.
  std::swap(s.rs.POYNT_0, s.rs.POYNT_1);
  s.rs.POYNT_0_OK = s.rs.POYNT_1_OK;
  s.rs.POYNT_1_OK = false;
}

bool FILL_SPECTRUM(QxrState& s, int c, int kind, bool backward, float& pf, float& pb) {
  const qx::FArray<cplx, 2>& F = orders(s, c, kind, false);
  const qx::FArray<cplx, 2>* B = backward ? &orders(s, c, kind, true) : nullptr;
  return FILL_SPECTRUM(s.fft.FFTWORK, F, B, kind, s.harm.MX, s.harm.MY, s.grid.IC, s.grid.JC,
                       s.grid.NX, s.grid.NY, qx::qxr_const::Z0, pf, pb);
}

void ADD_FIELD(QxrState& s, int c, int kind) {
  ADD_FIELD(store(s, c), s.fft.FFTWORK, kind, s.grid.NX, s.grid.NY);
}

}  // namespace qxr
