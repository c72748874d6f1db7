// Source layer of the run: 1 for a plane source normal to x or y; for a
// source normal to z the top layer when the header's polar angle points the
// wave down (cos >= 0), else the last layer NL; a layer whose source flag
// is 1 replaces it (the last such layer wins).  The half-space entries 0
// and NL+1 of the source flags take those of layers 1 and NL.
#include <cmath>

#include "constants.h"
#include "phases.h"

namespace qxf {

int sourceLayer(int NL, int KDR, double THETA_IN_deg, const qx::FArray<int, 1>& LAY_SRC) {
  int L = 1;
  if (KDR == 0) L = std::cos(THETA_IN_deg * qx::qxf_const::DEG) < 0 ? NL : 1;
  for (int l = 1; l <= NL; ++l)
    if (LAY_SRC(l) == 1) L = l;
  return L;
}

qx::PhaseStatus SOURCE_LAYER(QxfState& s) {
  qx::Structure& st = s.media.st;
  s.set.SRC_LAYER = sourceLayer(st.NL, s.set.KDR, s.set.THETA_IN, st.LAY_SRC);
  st.LAY_SRC(0) = st.LAY_SRC(1);
  st.LAY_SRC(st.NL + 1) = st.LAY_SRC(st.NL);
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
