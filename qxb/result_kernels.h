// Kernels of the end of a qxb run: material inflows, summary values and
// the viewer command line.
#pragma once

#include <string>
#include <vector>

#include "farray.h"

namespace qxb {

// Material inflows of pass p (forward when direction = +1): for every step
// s = 0..NZSTEP and every material m = 0..NMAT with used(m) != 0,
//   MATREP(p, m, 0) += MAT_ABS(p, m, s);
//   forward:  MATREP(p, m, 1) += MAT_ZFLOW2(p, m, s) when s = 0 or s starts
//             a layer; MATREP(p, m, 2) += MAT_ZFLOW1(p, m, s) when s starts
//             a layer or s = NZSTEP;
//   backward: MATREP(p, m, 1) += MAT_ZFLOW2(p, m, s) when s = NZSTEP or s
//             starts a layer; MATREP(p, m, 2) += MAT_ZFLOW1(p, m, s) when s
//             starts a layer or s = 0.
// Step s starts a layer when the layer of its entry-side neighbour
// (max(s - 1, 0) forward, s + 1 backward, the layer after NZSTEP being 0)
// differs from its own.  Additions run in step order.
// Arrays: step_layer (0..NZSTEP), used (0..NMAT), MAT_* (NPASS, 0..NMAT,
// 0..NZSTEP), MATREP (0..NPASS, 0..NMAT, 0..2).  Returns 0, 1 on a bad pass.
int materialInflowsOfPass(int pass, int direction, int NZSTEP, int NMAT,
                          const qx::FArray<int, 1>& step_layer, const qx::FArray<int, 1>& used,
                          const qx::FArray<double, 3>& MAT_ABS,
                          const qx::FArray<double, 3>& MAT_ZFLOW1,
                          const qx::FArray<double, 3>& MAT_ZFLOW2, qx::FArray<double, 3>& MATREP);

// Run totals into MATREP(0, m, ·), m = 1..NMAT used: the absorbed power
// summed over all passes; each inflow the sum over the odd passes minus the
// sum over the even passes, over the last two passes only when coherent.
void materialInflowTotals(int NPASS, int NMAT, bool coherent, const qx::FArray<int, 1>& used,
                          qx::FArray<double, 3>& MATREP);

// T, R, A and their total in single precision, every addition rounded to
// single precision.  Incoherent: T sums PASS_T of the odd passes, R of the
// even passes; coherent: T = PASS_T of the last odd pass, R of the last even
// pass (0 with one pass).  A sums STEP_ABS(p, s), p = 1..NPASS, s =
// 0..NZSTEP, in that order; total = (T + R) + A.
struct SummaryValues {
  float T = 0, R = 0, A = 0, total = 0;
};
SummaryValues summaryValues(int NPASS, int NZSTEP, bool coherent,
                            const qx::FArray<double, 1>& PASS_T,
                            const qx::FArray<double, 2>& STEP_ABS);

// The viewer command line from the three 10-character words: keyword
// "i_xz", "i_yz", "qxb_xz" or "qxb_yz" as given (trailing blanks ignored),
// "bch" gives "" (no start), any other word "qxb_xz" when range_x is
// nonzero, else "qxb_yz"; then "start qxcnt.exe <key> 1 <word 2> <word 3>"
// with the two words at their full ten characters (44 or 46 characters).
std::string viewerCommand(const std::string words[3], double range_x);

// Word n (1-based) of the command line as exactly 10 characters: cut to 10,
// blank-padded on the right; ten blanks when there is no word n.
std::string commandWord10(const std::vector<std::string>& args, int n);

}  // namespace qxb
