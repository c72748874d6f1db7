// MAT_INFLOW: the material accounts of a pass condensed per material, and
// at the end (pass 0) the run totals and the material table; see
// result_kernels.h for the rules.
#include <algorithm>
#include <vector>

#include "balance.h"
#include "phases.h"
#include "profile.h"
#include "report.h"
#include "result_kernels.h"

namespace qxb {

// Adds one pass into M(p, ...): absorption over all steps, ZF2 where the pass starts or enters
// another layer, ZF1 where it enters another layer or ends. The values accumulate, so each pass
// may be added only once. Returns 1 with M untouched when p lies outside 1..ABS.hi(1).
int materialInflowsOfPass(int p, int direction, int NZ, int NMAT, const qx::FArray<int, 1>& layer,
                          const qx::FArray<int, 1>& used, const qx::FArray<double, 3>& ABS,
                          const qx::FArray<double, 3>& ZF1, const qx::FArray<double, 3>& ZF2,
                          qx::FArray<double, 3>& M) {
  if (p < 1 || p > ABS.hi(1)) return 1;
  const bool fwd = direction == 1;
  auto layerOf = [&](int s) { return s > NZ ? 0 : layer(s); };
  for (int s = 0; s <= NZ; ++s) {
    // The step passed just before s. With layers 0, 1, 1, 2 at steps 0..3, a forward pass adds ZF2
    // at 0, 1, 3 and ZF1 at 1, 3; a backward pass adds both at 3, 2, 0, since layerOf counts step
    // NZ + 1 as layer 0.
    const int e = fwd ? (s > 0 ? s - 1 : 0) : s + 1;
    const bool starts = layerOf(e) != layerOf(s);
    const bool in1 = fwd ? (s == 0 || starts) : (s == NZ || starts);
    const bool in2 = fwd ? (starts || s == NZ) : (starts || s == 0);
    for (int m = 0; m <= NMAT; ++m) {
      if (used(m) == 0) continue;
      M(p, m, 0) += ABS(p, m, s);
      if (in1) M(p, m, 1) += ZF2(p, m, s);
      if (in2) M(p, m, 2) += ZF1(p, m, s);
    }
  }
  return 0;
}

void materialInflowTotals(int NPASS, int NMAT, bool coherent, const qx::FArray<int, 1>& used,
                          qx::FArray<double, 3>& M) {
  for (int m = 1; m <= NMAT; ++m) {
    if (used(m) == 0) continue;
    double a = 0;
    for (int p = 1; p <= NPASS; ++p) a += M(p, m, 0);
    M(0, m, 0) += a;
    for (int k = 1; k <= 2; ++k) {
      double odd = 0, even = 0;
      // Absorption sums every pass, but a coherent run takes its flows from the last two passes:
      // NPASS = 4 gives pass 3 minus pass 4, and max keeps NPASS = 1 at pass 1.
      for (int p = coherent ? std::max(1, NPASS - 1) : 1; p <= NPASS; ++p)
        (p % 2 == 1 ? odd : even) += M(p, m, k);
      M(0, m, k) += odd - even;
    }
  }
}

void MAT_INFLOW(QxbState& s, int pass) {
  Results& r = s.results;
  const qx::Structure& st = s.st;
  if (pass >= 1) {
    materialInflowsOfPass(pass, pass % 2 == 1 ? 1 : -1, s.steps.NZSTEP, st.NMAT, s.steps.STEP_LAYER,
                          st.MAT_USED, r.MAT_ABS, r.MAT_ZFLOW1, r.MAT_ZFLOW2, r.MATREP);
    return;
  }
  materialInflowTotals(s.run.NPASS, st.NMAT, s.run.COHERENT == 1, st.MAT_USED, r.MATREP);
  std::vector<qx::ReportedMaterial> mats;
  for (int m : qx::reportedMaterialNumbers(st)) {
    qx::ReportedMaterial rm;
    rm.number = m;
    rm.n = st.MAT_N(m);
    rm.k = st.MAT_K(m);
    rm.name = st.MAT_NAME(m);
    rm.values[0] = r.MATREP(0, m, 0);
    rm.values[5] = r.MATREP(0, m, 1);
    rm.values[6] = r.MATREP(0, m, 2);
    mats.push_back(rm);
  }
  qx::writeMaterialTable(*s.ctl.report, qx::qxbProfile().material_table, qx::FaceSet::Z, mats);
}

}  // namespace qxb
