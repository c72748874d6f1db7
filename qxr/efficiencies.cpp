// DIFFRACTION_EFFICIENCIES and LOWEST_ORDER_FILE.
//
// The power of harmonic i is followed as its z power flux
//     ZFLUX(i, L) = Re(Ex conj(i HY)) - Re(Ey conj(i HX))
// at the top boundary of every layer L (i HX, i HY obey H = k x E for a
// plane wave, k in units of K0), built from the layer's modes:
//     E = W (a + f b),  i^-1 H = V (-a + f b)  at the top of layer L,
// a = forward amplitudes (top of the layer), b = backward amplitudes
// (bottom), f_j = exp(-K0 t gamma_j), t = layer thickness.  The top half-
// space (L = 0) and the bottom one (L = NL+1) carry only their outgoing
// plane waves AMP_V1, AMP_V2 with Ez = -(kx Ex + ky Ey)/kz.
// Reflected and transmitted powers are Re(kz) |E|^2 of the outgoing waves,
// the absorbed power the loss of flux from boundary to boundary, and every
// power is divided by the source power: the jump of the total flux across
// the source interface SRC_IFACE.  The flux just above that interface is
// taken at the bottom of layer SRC_IFACE (the top half-space when it is 0),
// so that the absorption of the layer above the interface counts as loss
// and not as a reduction of the source power.
#include "efficiencies.h"

#include <cmath>
#include <string>
#include <vector>

#include "fortran_format.h"
#include "mode_store.h"
#include "platform.h"
#include "report.h"

namespace qxr {

namespace {

// Field vectors of layer L (1..NL) at its top (atBottom false) or bottom:
// entries 1..NH the forward part, NH+1..2NH the backward part of each
// harmonic.  W and V are expanded into MODE_W and MODE_V.
void layerFields(QxrState& s, int L, bool atBottom) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH, n = 2 * NH;
  v.CW_POS = STORE_EXPAND(v.CW, s.stores.CW_START(L), v.CW_COUNT(L), v.MODE_W.data(), n, n);
  v.CV_POS = STORE_EXPAND(v.CV, s.stores.CV_START(L), v.CV_COUNT(L), v.MODE_V.data(), n, n);
  const double t = s.slices.ZCUM(L) - s.slices.ZCUM(L - 1);
  std::vector<cplx> fa(n), fb(n);
  for (int j = 1; j <= n; ++j) {
    const cplx f = std::exp(-s.inc.K0 * t * v.EIG_VAL(j, L));
    fa[j - 1] = atBottom ? f * v.AMP_L(j, L) : v.AMP_L(j, L);
    fb[j - 1] = atBottom ? v.AMP_L(n + j, L) : f * v.AMP_L(n + j, L);
  }
  const cplx* W = v.MODE_W.data();
  const cplx* V = v.MODE_V.data();
#pragma omp parallel for schedule(static) if (NH >= 16)
  for (int i = 0; i < NH; ++i) {
    cplx ex_a = 0, ex_b = 0, ey_a = 0, ey_b = 0, hx_a = 0, hx_b = 0, hy_a = 0, hy_b = 0;
    for (int j = 0; j < n; ++j) {
      const std::size_t c = static_cast<std::size_t>(j) * n;
      ex_a += W[c + i] * fa[j];
      ex_b += W[c + i] * fb[j];
      ey_a += W[c + NH + i] * fa[j];
      ey_b += W[c + NH + i] * fb[j];
      hx_a += V[c + i] * fa[j];
      hx_b += V[c + i] * fb[j];
      hy_a += V[c + NH + i] * fa[j];
      hy_b += V[c + NH + i] * fb[j];
    }
    v.HFLD_EX(i + 1) = ex_a;
    v.HFLD_EX(NH + i + 1) = ex_b;
    v.HFLD_EY(i + 1) = ey_a;
    v.HFLD_EY(NH + i + 1) = ey_b;
    v.HFLD_HX(i + 1) = -hx_a;
    v.HFLD_HX(NH + i + 1) = hx_b;
    v.HFLD_HY(i + 1) = -hy_a;
    v.HFLD_HY(NH + i + 1) = hy_b;
  }
}

// z flux of every harmonic from the field vectors.
void fluxInto(QxrState& s, double* out) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH;
  const cplx I(0.0, 1.0);
  for (int i = 1; i <= NH; ++i) {
    const cplx Ex = v.HFLD_EX(i) + v.HFLD_EX(NH + i);
    const cplx Ey = v.HFLD_EY(i) + v.HFLD_EY(NH + i);
    const cplx Hx = v.HFLD_HX(i) + v.HFLD_HX(NH + i);
    const cplx Hy = v.HFLD_HY(i) + v.HFLD_HY(NH + i);
    out[i - 1] = (Ex * std::conj(I * Hy)).real() - (Ey * std::conj(I * Hx)).real();
  }
}

double ordPower(const QxrState& s, int m, int n, int k) {
  if (m < -s.harm.MX || m > s.harm.MX || n < -s.harm.MY || n > s.harm.MY) return 0.0;
  return s.orders.ORD_POWER(m, n, k);
}

}  // namespace

void halfSpaceFields(QxrState& s, int L, const qx::FArray<cplx, 1>& amp, bool top) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH;
  const cplx I(0.0, 1.0);
  for (int k = 1; k <= 2 * NH; ++k) {
    v.HFLD_EX(k) = v.HFLD_EY(k) = v.HFLD_HX(k) = v.HFLD_HY(k) = cplx(0.0, 0.0);
  }
  for (int i = 1; i <= NH; ++i) {
    const cplx kx = s.harm.KX(i), ky = s.harm.KY(i), kz = s.harm.KZ(i, L);
    const cplx Ex = amp(i), Ey = amp(NH + i);
    const cplx hx = I * (kx * ky * Ex + (ky * ky + kz * kz) * Ey) / kz;
    const cplx hy = I * ((kx * kx + kz * kz) * Ex + kx * ky * Ey) / kz;
    const int p = top ? NH + i : i;
    v.HFLD_EX(p) = Ex;
    v.HFLD_EY(p) = Ey;
    v.HFLD_HX(p) = top ? -hx : hx;
    v.HFLD_HY(p) = top ? hy : -hy;
  }
}

void DIFFRACTION_EFFICIENCIES(QxrState& s) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH, NL = s.st.NL, n = 2 * NH;

  // 1. z components of the outgoing plane waves.
  for (int i = 1; i <= NH; ++i) {
    v.AMP_V1(n + i) = -(s.harm.KX(i) * v.AMP_V1(i) + s.harm.KY(i) * v.AMP_V1(NH + i)) / s.harm.KZ(i, 0);
    v.AMP_V2(n + i) = -(s.harm.KX(i) * v.AMP_V2(i) + s.harm.KY(i) * v.AMP_V2(NH + i)) / s.harm.KZ(i, NL + 1);
  }
  // 2. Half-space columns of AMP_L.
  for (int k = 1; k <= n; ++k) {
    v.AMP_L(k, 0) = cplx(0.0, 0.0);
    v.AMP_L(n + k, 0) = v.AMP_V1(k);
    v.AMP_L(k, NL + 1) = v.AMP_V2(k);
    v.AMP_L(n + k, NL + 1) = cplx(0.0, 0.0);
  }
  // 3. Flux at the top boundary of every layer and half-space.
  for (int L = 0; L <= NL + 1; ++L) {
    if (L == 0) {
      halfSpaceFields(s, 0, v.AMP_V1, true);
    } else if (L == NL + 1) {
      halfSpaceFields(s, NL + 1, v.AMP_V2, false);
    } else {
      layerFields(s, L, false);
    }
    fluxInto(s, &v.ZFLUX(1, L));
  }
  // Flux just above the source interface: the bottom of layer SRC_IFACE.
  const int I = s.inc.SRC_IFACE;
  std::vector<double> above(NH);
  if (I == 0) {
    for (int i = 1; i <= NH; ++i) above[i - 1] = v.ZFLUX(i, 0);
  } else {
    layerFields(s, I, true);
    fluxInto(s, above.data());
  }
  // 4. Source power.
  v.SRC_POWER = 0.0;
  for (int i = 1; i <= NH; ++i) v.SRC_POWER += v.ZFLUX(i, I + 1) - above[i - 1];
  // 5. Loss per layer; the layer above the source interface loses what its
  // flux drops between its top and its bottom.
  for (int L = 0; L <= NL + 1; ++L) {
    for (int i = 1; i <= NH; ++i) {
      double loss;
      if (L == NL + 1) {
        loss = 0.0;
      } else if (L == I) {
        loss = (I == 0) ? 0.0 : v.ZFLUX(i, L) - above[i - 1];
      } else {
        loss = v.ZFLUX(i, L) - v.ZFLUX(i, L + 1);
      }
      v.ZLOSS(i, L) = loss;
    }
  }
  // 6. Powers per harmonic.
  for (int i = 1; i <= NH; ++i) {
    v.HPOWER(i, 1) = s.harm.KZ(i, 0).real() * (std::norm(v.AMP_V1(i)) + std::norm(v.AMP_V1(NH + i)) +
                                          std::norm(v.AMP_V1(n + i)));
    double a = 0.0;
    for (int L = 0; L <= NL + 1; ++L) a += v.ZLOSS(i, L);
    v.HPOWER(i, 2) = a;
    v.HPOWER(i, 3) = s.harm.KZ(i, NL + 1).real() * (std::norm(v.AMP_V2(i)) +
                                               std::norm(v.AMP_V2(NH + i)) +
                                               std::norm(v.AMP_V2(n + i)));
    v.HPOWER(i, 4) = v.HPOWER(i, 1) + v.HPOWER(i, 3);
    v.HPOWER(i, 5) = v.HPOWER(i, 1) + v.HPOWER(i, 2) + v.HPOWER(i, 3);
  }
  // 7. Order table; orders that the harmonic rule drops carry no power.
  s.orders.ORD_POWER.fill(0.0);
  const qx::FortranFormat orderLine("(2I5,2X,1P,4E10.2,1P,E12.2)");
  int h = 0, i = 0;
  for (int nn = -s.harm.MY; nn <= s.harm.MY; ++nn) {
    for (int m = -s.harm.MX; m <= s.harm.MX; ++m) {
      ++h;
      if (s.harm.HMASK(h) != 0) {
        ++i;
        for (int k = 1; k <= 5; ++k) s.orders.ORD_POWER(m, nn, k) = v.HPOWER(i, k) / v.SRC_POWER;
      }
      if (std::fabs(s.orders.ORD_POWER(m, nn, 1)) > 1e-6 || std::fabs(s.orders.ORD_POWER(m, nn, 2)) > 1e-6 ||
          std::fabs(s.orders.ORD_POWER(m, nn, 3)) > 1e-6) {
        s.run.report->line(orderLine.write({m, nn, s.orders.ORD_POWER(m, nn, 1), s.orders.ORD_POWER(m, nn, 2),
                                        s.orders.ORD_POWER(m, nn, 3), s.orders.ORD_POWER(m, nn, 4),
                                        s.orders.ORD_POWER(m, nn, 5)}));
      }
    }
  }
  // 8-9. Totals.
  s.orders.BAL_WORK.fill(0.0);
  for (int k = 1; k <= 5; ++k) {
    double t = 0.0;
    for (int nn = -s.harm.MY; nn <= s.harm.MY; ++nn) {
      for (int m = -s.harm.MX; m <= s.harm.MX; ++m) t += s.orders.ORD_POWER(m, nn, k);
    }
    s.orders.BAL_WORK(k) = t;
  }
  s.run.report->lines(qx::fformat(
      "(4X,'m',4X,'n',5X,'Ref(-z)',6X,'Absp',3X,'Trn(+z)',7X,'R+T',7X,'R+A+T',4X,'Guided',/,"
      "4X,'Total',3X,4F10.6,F12.6,F10.6)",
      {s.orders.BAL_WORK(1), s.orders.BAL_WORK(2), s.orders.BAL_WORK(3), s.orders.BAL_WORK(4), s.orders.BAL_WORK(5),
       1.0 - s.orders.BAL_WORK(5)}));
}

void LOWEST_ORDER_FILE(QxrState& s) {
  std::string text;
  if (s.harm.MY <= 1) {
    text = qx::fformat("(3(2X,'R(',I2,', 0)'),3(2X,'T(',I2,', 0)'))", {-1, 0, 1, -1, 0, 1});
    text += '\n';
    text += qx::fformat("(6F10.6)", {ordPower(s, -1, 0, 1), ordPower(s, 0, 0, 1),
                                     ordPower(s, 1, 0, 1), ordPower(s, -1, 0, 3),
                                     ordPower(s, 0, 0, 3), ordPower(s, 1, 0, 3)});
  } else if (s.harm.MX <= 1) {
    text = qx::fformat("(3(2X,'R( 0,',I2,')'),3(2X,'T( 0,',I2,')'))", {-1, 0, 1, -1, 0, 1});
    text += '\n';
    text += qx::fformat("(6F10.6)", {ordPower(s, 0, -1, 1), ordPower(s, 0, 0, 1),
                                     ordPower(s, 0, 1, 1), ordPower(s, 0, -1, 3),
                                     ordPower(s, 0, 0, 3), ordPower(s, 0, 1, 3)});
  } else {
    std::vector<qx::FValue> heads, row;
    for (int k : {1, 3}) {
      for (int n = -1; n <= 1; ++n) {
        for (int m = -1; m <= 1; ++m) {
          heads.emplace_back(m);
          heads.emplace_back(n);
          row.emplace_back(ordPower(s, m, n, k));
        }
      }
    }
    text = qx::fformat("(9(2X,'R(',I2,',',I2,')'),9(2X,'T(',I2,',',I2,')'))", heads);
    text += '\n';
    text += qx::fformat("(18F10.6)", row);
  }
  qx::platform::appendTo(s.path("qxr2.out"), text);
}

}  // namespace qxr
