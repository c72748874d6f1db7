// Runs of qxr inside the test process: "qxr.dat" written into a fresh
// folder, the phase table from OUTPUT_RESET through the layer solution and
// the diffraction efficiencies; the run state stays open for the test to
// inspect.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qxr_testing.h"

namespace soltest {

struct SolvedRun {
  qxrtest::TempDir dir;
  std::unique_ptr<qxrtest::ReadState> rs;
  int rc = -1;  // LAYER_SOLUTION's result

  qxr::QxrState& s() { return rs->s; }
  std::string console() const { return rs->console.str(); }
  double R(int m, int n = 0) { return s().orders.ORD_POWER(m, n, 1); }
  double A(int m, int n = 0) { return s().orders.ORD_POWER(m, n, 2); }
  double T(int m, int n = 0) { return s().orders.ORD_POWER(m, n, 3); }
  double total(int k) { return s().orders.BAL_WORK(k); }  // 1 R, 2 A, 3 T, 4 R+T, 5 R+A+T
};

// Writes qxr.dat, reads it, runs the table through LAYER_SOLUTION; with
// efficiencies, through DIFFRACTION_EFFICIENCIES and LOWEST_ORDER_FILE
// when the solution succeeded.
inline std::unique_ptr<SolvedRun> solveRun(const qxrtest::Header& h,
                                           const std::vector<std::string>& mats,
                                           const std::vector<std::string>& elems,
                                           const std::vector<std::string>& layers,
                                           bool efficiencies = true) {
  auto run = std::make_unique<SolvedRun>();
  qxrtest::writeFile(run->dir.file("qxr.dat"), qxrtest::qxrDat(h, mats, elems, layers));
  run->rs = std::make_unique<qxrtest::ReadState>(run->dir.path());
  const char* last = efficiencies ? "LOWEST_ORDER_FILE" : "LAYER_SOLUTION";
  const qx::PhaseStatus status = qxrtest::runTable(run->s(), "OUTPUT_RESET", last);
  run->rc = status == qx::PhaseStatus::Next ? 0 : 1;
  return run;
}

// Number of cells of layer L whose material is `mat` along the grid row j.
inline int paintedCells(qxr::QxrState& s, int L, int mat, int j = 1) {
  int n = 0;
  for (int i = 1; i <= s.grid.NX; ++i) n += s.maps.MATMAP(i, j, L) == mat ? 1 : 0;
  return n;
}

}  // namespace soltest
