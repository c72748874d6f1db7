// Slots of a layer and neighbour steps; see step_phases.h.
#include "step_phases.h"

#include <algorithm>

namespace qxb {

// An element number outside 1..NELEM falls back to the layer background, so EL_MAT is read only
// with a valid index.
int slotMaterial(const QxbState& s, int L, int slot) {
  if (L == 0) return s.run.MAT_TOP;
  if (slot == 0) return s.st.LAY_BG(L);
  const int e = slot <= qx::MAX_LIST ? s.layers.LAYER_ELEM(slot, L) : 0;
  if (e < 1 || e > s.st.NELEM) return s.st.LAY_BG(L);
  return s.st.EL_MAT(e);
}

// Slot 0 comes first and empty entries are skipped: elements 5, 0, 7 give slots 0, 1, 3.
std::vector<int> layerSlots(const QxbState& s, int L) {
  std::vector<int> v{0};
  const int n = std::min(s.layers.LAY_NSLOT(L), qx::MAX_LIST);
  for (int k = 1; k <= n; ++k)
    if (s.layers.LAYER_ELEM(k, L) != 0) v.push_back(k);
  return v;
}

// At either end of the stack the clamp returns the end step itself.
int neighbourStep(const QxbState& s, int step) {
  return s.step.DIRECTION == 1 ? std::max(step - 1, 0) : std::min(step + 1, s.steps.NZSTEP);
}

int stepLayer(const QxbState& s, int step) {
  return step > s.steps.NZSTEP ? 0 : s.steps.STEP_LAYER(step);
}

// For BND_STEP 0 slots_nb is ignored; otherwise slots_nb {0, 1} with slots {0, 2} gives (0,0),
// (0,2), (1,0), (1,2).
std::vector<SlotPair> kernelCalls(int BND_STEP, const std::vector<int>& slots_nb,
                                  const std::vector<int>& slots) {
  std::vector<SlotPair> v;
  if (BND_STEP == 0) {
    for (int q : slots) v.push_back({q, q});
  } else {
    for (int p : slots_nb)
      for (int q : slots) v.push_back({p, q});
  }
  return v;
}

}  // namespace qxb
