// The z step of qxb and the pass loop around it.
//
//   PASS_LOOP       passes 1..NPASS, odd forward (+z), even backward (-z):
//                   per step the slot map (repainted on a change of layer),
//                   the material map in pass 1, the boundary marks, FLD;
//                   the pass totals at the last step (pass_loop.cpp);
//   FLD             one z step with its power compensation (step_driver.cpp);
//   MARK_BOUNDARY,
//   CLEAR_BOUNDARY  the index-change marks of slot pairs (step_marks.cpp);
//   HNDL0           local direction cosines and material z flows
//                   (step_accumulate.cpp);
//   HNDL,
//   PASS_TOTALS     per-cell results, step row and pass row (step_report.cpp).
// The per-pass and end results are hooks (pass_hooks.h).
#pragma once

#include <string>
#include <vector>

#include "state.h"

namespace qxb {

// ---- Slots of a layer (step_slots.cpp) ---------------------------------
// Material of slot `slot` in layer L: MAT_TOP for layer 0, LAY_BG(L) for
// slot 0 and for a list position that names no element, else EL_MAT of
// the element at that position.
int slotMaterial(const QxbState& s, int L, int slot);
// The slots of layer L: 0, then every s = 1..LAY_NSLOT(L) whose list entry
// is not 0, in increasing order.
std::vector<int> layerSlots(const QxbState& s, int L);
// The step the pass came from: max(step - 1, 0) forward, min(step + 1,
// NZSTEP) backward.
int neighbourStep(const QxbState& s, int step);
// Layer of a step, with the steps beyond NZSTEP counting as layer 0.
int stepLayer(const QxbState& s, int step);
// The (s_nb, s) arguments of the kernel calls of a step, in call order:
// (s, s) for every slot of the step's layer when the step has no marked
// pair, else every pair, slots of the neighbour layer outer.
struct SlotPair {
  int s_nb = 0, s = 0;
};
std::vector<SlotPair> kernelCalls(int BND_STEP, const std::vector<int>& slots_nb,
                                  const std::vector<int>& slots);

// ---- Marks (step_marks.cpp) --------------------------------------------
void MARK_BOUNDARY(QxbState& s, int step);
void CLEAR_BOUNDARY(QxbState& s);

// ---- The step (step_driver.cpp, step_accumulate.cpp, step_report.cpp) --
void FLD(QxbState& s, int pass, int step);
void HNDL0(QxbState& s, int pass, int step);
void HNDL(QxbState& s, int pass, int step);
void PASS_TOTALS(QxbState& s, int pass);
// The rows of the step table.
std::string STEP_ROW(const QxbState& s, int step);
std::string PASS_ROW(const QxbState& s);
// The head written before every pass after the first: an empty line, the
// pass number (I2) with "-Forward" or "-Backward", the column head.
std::string PASS_HEAD(int pass);

// ---- Pass loop (pass_loop.cpp) -----------------------------------------
// Work arrays of the step made once; the marks zeroed.
void STEP_WORK_INIT(QxbState& s);
void FORWARD_PASS(QxbState& s, int pass);
void BACKWARD_PASS(QxbState& s, int pass);
void PASS_LOOP(QxbState& s);

}  // namespace qxb
