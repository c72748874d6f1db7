// Boundary marks of the z steps.
//
// MARK_BOUNDARY(step): at a step whose slot map was repainted, each slot s
// of the step's layer L is paired with the previous slot s' of the first
// of its cells (rows j outer, columns i inner) whose real index differs
// from its index at the neighbour step (layer Lnb, slot s'), and
// BNDMASK(step, s', s) := 1.  A change of extinction alone marks nothing;
// each slot gets at most one mark.
//
// CLEAR_BOUNDARY(): for every step k, with its neighbour step under the
// current DIRECTION, BNDMASK(k, 0..LAY_NSLOT(Lnb), 0..LAY_NSLOT(L)),
// PARTMARK(k, 0..LAY_NSLOT(L)) and THINMARK(k, 0..LAY_NSLOT(L)) := 0:
// exactly the entries the pass can set and read.  The other entries are
// never set by any pass and keep the zeros of the start of the run.
#include <vector>

#include "step_phases.h"

namespace qxb {

void MARK_BOUNDARY(QxbState& s, int step) {
  if (s.step.LAYER_CHANGED != 1) return;
  const int nb = neighbourStep(s, step);
  const int L = stepLayer(s, step), Lnb = stepLayer(s, nb);
  const int NS = s.steps.NSLOT_MAX;
  std::vector<double> n_cur(static_cast<std::size_t>(NS) + 1),
      n_prev(static_cast<std::size_t>(NS) + 1);
  for (int k = 0; k <= NS; ++k) {
    n_cur[static_cast<std::size_t>(k)] = s.st.MAT_N(slotMaterial(s, L, k));
    n_prev[static_cast<std::size_t>(k)] = s.st.MAT_N(slotMaterial(s, Lnb, k));
  }
  std::vector<char> done(static_cast<std::size_t>(NS) + 1, 0);
  const long NX = s.grid.NX, NY = s.grid.NY;
  const std::int8_t* cur = s.maps.SLOT_CUR.data();
  const std::int8_t* prev = s.maps.SLOT_PREV.data();
  // One scan in cell order finds, for every slot, its first changed cell.
  for (long g = 0; g < NX * NY; ++g) {
    const int sc = cur[g], sp = prev[g];
    if (sc < 0 || sc > NS || sp < 0 || sp > NS || done[static_cast<std::size_t>(sc)]) continue;
    if (n_cur[static_cast<std::size_t>(sc)] != n_prev[static_cast<std::size_t>(sp)]) {
      s.results.BNDMASK(step, sp, sc) = 1;
      done[static_cast<std::size_t>(sc)] = 1;
    }
  }
}

void CLEAR_BOUNDARY(QxbState& s) {
  Results& r = s.results;
  for (int k = 0; k <= s.steps.NZSTEP; ++k) {
    const int L = stepLayer(s, k), Lnb = stepLayer(s, neighbourStep(s, k));
    const int nL = s.layers.LAY_NSLOT(L), nLnb = s.layers.LAY_NSLOT(Lnb);
    for (int sc = 0; sc <= nL; ++sc) {
      for (int sp = 0; sp <= nLnb; ++sp) r.BNDMASK(k, sp, sc) = 0;
      r.PARTMARK(k, sc) = 0;
      r.THINMARK(k, sc) = 0;
    }
  }
}

}  // namespace qxb
