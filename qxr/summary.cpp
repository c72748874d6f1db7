// BALANCE_SUMMARY: the material table and the balance line of the run, in
// the report and in the summary file "qxr1.out".
//
// Reported materials: m = 1..NMAT with report flag 1 that the structure
// uses, in increasing order; their values are the totals over the layers
// MATFLOW(0, m, 0..6) (absorbed, then the inflows through the faces -x, +x,
// -y, +y, -z, +z), as fractions of the source power.  The faces shown:
// -x, +x, -z, +z when MY = 0; -y, +y, -z, +z when MX = 0; all six
// otherwise.  Balance values:
//   T = -BND_FLOW(6) and R = -BND_FLOW(5), each in single precision;
//   A = 1 + BND_FLOW(0); Total = A + (T + R), the sum T + R in single
//   precision.
#include "balance.h"
#include "profile.h"
#include "report.h"
#include "results.h"

namespace qxr {

void BALANCE_SUMMARY(QxrState& s) {
  ResultArrays& r = s.rs;
  const qx::Structure& st = s.st;

  // 1. Reported list.
  std::vector<qx::ReportedMaterial> mats;
  r.NREP = 0;
  for (int m : qx::reportedMaterialNumbers(st)) {
    ++r.NREP;
    s.balance.MAT_REPLIST(r.NREP) = m;
    qx::ReportedMaterial rm;
    rm.number = m;
    rm.n = st.MAT_N(m);
    rm.k = st.MAT_K(m);
    rm.name = st.MAT_NAME(m);
    for (int f = 0; f <= 6; ++f) {
      s.balance.MATREP_FLOW(r.NREP, f) = s.balance.MATFLOW(0, m, f);
      rm.values[static_cast<std::size_t>(f)] = s.balance.MATFLOW(0, m, f);
    }
    mats.push_back(rm);
  }

  // 2-4. Material table with its closing empty line.
  const qx::FaceSet faces = qx::faceSetByOrders(s.harm.MX, s.harm.MY);
  qx::writeMaterialTable(*s.run.report, qx::qxrProfile().material_table, faces, mats);

  // 5-8. Balance line to the console, the report and "qxr1.out".
  const float T = static_cast<float>(-r.BND_FLOW(6));
  const float R = static_cast<float>(-r.BND_FLOW(5));
  const double A = 1.0 + r.BND_FLOW(0);
  const float TR = T + R;
  const double total = A + static_cast<double>(TR);
  const qx::BalanceForm& form = qx::qxrProfile().balance;
  qx::writeBalanceLine(
      *s.run.report, s.path(qx::qxrProfile().summary_name), qx::balanceHead(form, faces, mats),
      qx::balanceValues(form, faces, T, R, A, total, mats), qx::qxrProfile().balance_blank);

  // 9. Release.
  s.sv.AMP_V1.release();
  s.sv.AMP_V2.release();
  s.sv.HFLD_EX.release();
  s.sv.HFLD_EY.release();
  s.sv.HFLD_EZ.release();
  s.orders.ORD_B3.release();
  s.orders.ORD_B2.release();
  s.orders.ORD_B1.release();
  s.maps.POSMAP.release();
  s.maps.MATMAP.release();
  s.fft.FFTWORK.release();
  s.fft.FFTSAVE.release();
  s.fft.FARBUF.release();
  s.fft.FARSAVE.release();
  s.field.INTENSITY_MAP.release();
  s.field.I_MAP.release();
  s.field.A_MAP.release();
  s.maps.SHAPE_MASK.release();
  s.maps.CUT_MASK.release();
}

}  // namespace qxr
