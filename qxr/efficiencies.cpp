// DIFFRACTION_EFFICIENCIES and LOWEST_ORDER_FILE.
//
// The phase unpacks the run state for the kernels of efficiency_kernel.h:
// the z flux of every harmonic at the top boundary of every layer L, from
// the layer's modes (W and V expanded from the stores into MODE_W, MODE_V)
// and its amplitudes AMP_L(:, L); the top half-space (L = 0) and the bottom
// one (L = NL+1) carry only their outgoing plane waves AMP_V1, AMP_V2.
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

#include "efficiency_kernel.h"
#include "fortran_format.h"
#include "mode_store.h"
#include "platform.h"
#include "report.h"

namespace qxr {

namespace {

// Field vectors HFLD_EX..HFLD_HY of layer L (1..NL) at its top (atBottom
// false) or bottom.  W and V are expanded into MODE_W and MODE_V.
void layerFields(QxrState& s, int L, bool atBottom) {
  SolverArrays& v = s.sv;
  const int n = 2 * s.harm.NH;
  v.CW_POS = STORE_EXPAND(v.CW, s.stores.CW_START(L), v.CW_COUNT(L), v.MODE_W.data(), n, n);
  v.CV_POS = STORE_EXPAND(v.CV, s.stores.CV_START(L), v.CV_COUNT(L), v.MODE_V.data(), n, n);
  const double t = s.slices.ZCUM(L) - s.slices.ZCUM(L - 1);
  layerFieldVectors(s.harm.NH, v.MODE_W.data(), v.MODE_V.data(), &v.EIG_VAL(1, L), s.inc.K0, t,
                    &v.AMP_L(1, L), atBottom, v.HFLD_EX.data(), v.HFLD_EY.data(), v.HFLD_HX.data(),
                    v.HFLD_HY.data());
}

// z flux of every harmonic from the field vectors.
void fluxInto(QxrState& s, double* out) {
  SolverArrays& v = s.sv;
  zPowerFlux(s.harm.NH, v.HFLD_EX.data(), v.HFLD_EY.data(), v.HFLD_HX.data(), v.HFLD_HY.data(),
             out);
}

double ordPower(const QxrState& s, int m, int n, int k) {
  if (m < -s.harm.MX || m > s.harm.MX || n < -s.harm.MY || n > s.harm.MY) return 0.0;
  return s.orders.ORD_POWER(m, n, k);
}

}  // namespace

void halfSpaceFields(QxrState& s, int L, const qx::FArray<cplx, 1>& amp, bool top) {
  SolverArrays& v = s.sv;
  planeWaveFieldVectors(s.harm.NH, s.harm.KX.data(), s.harm.KY.data(), &s.harm.KZ(1, L), amp.data(),
                        top, v.HFLD_EX.data(), v.HFLD_EY.data(), v.HFLD_HX.data(),
                        v.HFLD_HY.data());
}

void DIFFRACTION_EFFICIENCIES(QxrState& s) {
  SolverArrays& v = s.sv;
  const int NH = s.harm.NH, NL = s.st.NL, n = 2 * NH;

  // 1. z components of the outgoing plane waves.
  outgoingZComponents(NH, s.harm.KX.data(), s.harm.KY.data(), &s.harm.KZ(1, 0), v.AMP_V1.data());
  outgoingZComponents(NH, s.harm.KX.data(), s.harm.KY.data(), &s.harm.KZ(1, NL + 1),
                      v.AMP_V2.data());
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
  // 4-6. Source power, loss per layer, powers per harmonic.
  harmonicPowers(NH, NL, I, &v.ZFLUX(1, 0), above.data(), &s.harm.KZ(1, 0), &s.harm.KZ(1, NL + 1),
                 v.AMP_V1.data(), v.AMP_V2.data(), &v.ZLOSS(1, 0), &v.HPOWER(1, 0), v.SRC_POWER);
  // 7-9. Order table (orders that the harmonic rule drops carry no power)
  // and totals.
  double totals[5];
  orderPowers(s.harm.MX, s.harm.MY, s.harm.HMASK.data(), NH, &v.HPOWER(1, 0), v.SRC_POWER,
              s.orders.ORD_POWER, totals);
  const qx::FortranFormat orderLine("(2I5,2X,1P,4E10.2,1P,E12.2)");
  for (int nn = -s.harm.MY; nn <= s.harm.MY; ++nn) {
    for (int m = -s.harm.MX; m <= s.harm.MX; ++m) {
      if (std::fabs(s.orders.ORD_POWER(m, nn, 1)) > 1e-6 ||
          std::fabs(s.orders.ORD_POWER(m, nn, 2)) > 1e-6 ||
          std::fabs(s.orders.ORD_POWER(m, nn, 3)) > 1e-6) {
        s.run.report->line(
            orderLine.write({m, nn, s.orders.ORD_POWER(m, nn, 1), s.orders.ORD_POWER(m, nn, 2),
                             s.orders.ORD_POWER(m, nn, 3), s.orders.ORD_POWER(m, nn, 4),
                             s.orders.ORD_POWER(m, nn, 5)}));
      }
    }
  }
  s.orders.BAL_WORK.fill(0.0);
  for (int k = 1; k <= 5; ++k) s.orders.BAL_WORK(k) = totals[k - 1];
  s.run.report->lines(qx::fformat(
      "(4X,'m',4X,'n',5X,'Ref(-z)',6X,'Absp',3X,'Trn(+z)',7X,'R+T',7X,'R+A+T',4X,'Guided',/,"
      "4X,'Total',3X,4F10.6,F12.6,F10.6)",
      {s.orders.BAL_WORK(1), s.orders.BAL_WORK(2), s.orders.BAL_WORK(3), s.orders.BAL_WORK(4),
       s.orders.BAL_WORK(5), 1.0 - s.orders.BAL_WORK(5)}));
}

void LOWEST_ORDER_FILE(QxrState& s) {
  std::string text;
  if (s.harm.MY <= 1) {
    text = qx::fformat("(3(2X,'R(',I2,', 0)'),3(2X,'T(',I2,', 0)'))", {-1, 0, 1, -1, 0, 1});
    text += '\n';
    text += qx::fformat("(6F10.6)",
                        {ordPower(s, -1, 0, 1), ordPower(s, 0, 0, 1), ordPower(s, 1, 0, 1),
                         ordPower(s, -1, 0, 3), ordPower(s, 0, 0, 3), ordPower(s, 1, 0, 3)});
  } else if (s.harm.MX <= 1) {
    text = qx::fformat("(3(2X,'R( 0,',I2,')'),3(2X,'T( 0,',I2,')'))", {-1, 0, 1, -1, 0, 1});
    text += '\n';
    text += qx::fformat("(6F10.6)",
                        {ordPower(s, 0, -1, 1), ordPower(s, 0, 0, 1), ordPower(s, 0, 1, 1),
                         ordPower(s, 0, -1, 3), ordPower(s, 0, 0, 3), ordPower(s, 0, 1, 3)});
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
