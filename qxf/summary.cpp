// The balance line of a qxf run: transmitted (outflow through the +z face
// of the flux box), reflected (through the -z face), absorbed (input less
// the total outflow) and their total, as fractions of BAL_NORM, then the
// absorbed and face inflow fractions of every monitored material.  Head and
// value line go to the console (after an empty line there), the report and
// the summary "qxf1.out", which the run emptied at its start.
#include "balance.h"
#include "profile.h"
#include "report.h"
#include "results.h"

namespace qxf {

BalanceFractions balanceFractions(const Monitors& mo) {
  const double N = mo.BAL_NORM;
  const float T = static_cast<float>(mo.HIST(0, 6) / N);
  const float R = static_cast<float>(mo.HIST(0, 5) / N);
  const float A = static_cast<float>((mo.EIN_T(0) - mo.HIST(0, 0)) / N);
  const float TR = T + R;
  BalanceFractions b;
  b.T = T;
  b.R = R;
  b.A = A;
  b.total = static_cast<float>(A + TR);
  return b;
}

void SUMMARY(QxfState& s) {
  const Monitors& mo = s.mon;
  const Model m = s.grid.model();
  const qx::FaceSet fs = m == Model::XZ   ? qx::FaceSet::XZ
                         : m == Model::YZ ? qx::FaceSet::YZ
                                          : qx::FaceSet::XYZ;
  std::vector<qx::ReportedMaterial> mats;
  for (int k = 1; k <= mo.NMON; ++k) {
    qx::ReportedMaterial r;
    r.number = mo.MONLIST(k);
    for (int c = 0; c <= 6; ++c) r.values[static_cast<std::size_t>(c)] = mo.MONAVG(k, c);
    mats.push_back(r);
  }
  const BalanceFractions b = balanceFractions(mo);
  const qx::Profile& prof = qx::qxfProfile();
  qx::writeBalanceLine(
      s.report(), s.path(prof.summary_name), qx::balanceHead(prof.balance, fs, mats),
      qx::balanceValues(prof.balance, fs, b.T, b.R, b.A, b.total, mats), prof.balance_blank);
}

}  // namespace qxf
