// SUMMARY: the run summary "qxb1.out" (the balance line of qxb with one
// group per reported material), the same two lines on the console and in
// the report after an empty line; then the transform plans are released.
#include "balance.h"
#include "phases.h"
#include "profile.h"
#include "report.h"
#include "result_kernels.h"

namespace qxb {

SummaryValues summaryValues(int NPASS, int NZ, bool coherent, const qx::FArray<double, 1>& PASS_T,
                            const qx::FArray<double, 2>& STEP_ABS) {
  SummaryValues v;
  auto add = [](float& x, double y) { x = static_cast<float>(static_cast<double>(x) + y); };
  for (int p = 1; p <= NPASS; ++p) {
    if (coherent)
      (p % 2 == 1 ? v.T : v.R) = static_cast<float>(PASS_T(p));
    else
      add(p % 2 == 1 ? v.T : v.R, PASS_T(p));
    for (int s = 0; s <= NZ; ++s) add(v.A, STEP_ABS(p, s));
  }
  const float TR = v.T + v.R;
  v.total = TR + v.A;
  return v;
}

void SUMMARY(QxbState& s) {
  Results& r = s.results;
  const qx::Structure& st = s.st;
  const SummaryValues v =
      summaryValues(s.run.NPASS, s.steps.NZSTEP, s.run.COHERENT == 1, r.PASS_T, r.STEP_ABS);
  std::vector<qx::ReportedMaterial> mats;
  r.NREP = 0;
  for (int m : qx::reportedMaterialNumbers(st)) {
    ++r.NREP;
    r.MAT_REPLIST(r.NREP) = m;
    qx::ReportedMaterial rm;
    rm.number = m;
    for (int k = 0; k <= 2; ++k) r.MATREP_FLOW(r.NREP, k) = r.MATREP(0, m, k);
    rm.values[0] = r.MATREP_FLOW(r.NREP, 0);
    rm.values[5] = r.MATREP_FLOW(r.NREP, 1);
    rm.values[6] = r.MATREP_FLOW(r.NREP, 2);
    mats.push_back(rm);
  }
  const qx::Profile& prof = qx::qxbProfile();
  qx::writeBalanceLine(
      *s.ctl.report, s.path(prof.summary_name), qx::balanceHead(prof.balance, qx::FaceSet::Z, mats),
      qx::balanceValues(prof.balance, qx::FaceSet::Z, v.T, v.R, v.A, v.total, mats),
      prof.balance_blank);
  s.fields.PLAN_FWD.reset();
  s.fields.PLAN_BWD.reset();
  s.fields.PLAN_FAR.reset();
}

}  // namespace qxb
