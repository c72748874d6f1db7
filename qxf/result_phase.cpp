// OUTPUT: the result phase after the time loop.  In order: the final maps
// (cut planes, diagonals, x-y planes), the closing tables and the material
// table, the balance line with the summary "qxf1.out", then "i_far.out" for
// a continuous wave or the flow files for a pulse with spectral output,
// and last the end record " c" of every map, frame and monitor file of the
// run.  The groups of end records follow the model itself (as the set-up
// chose the files), so that a run with both window widths 0 or a window
// narrower than one cell ends the files it wrote like any other run.
#include "loop_hooks.h"
#include "report_records.h"
#include "results.h"

namespace qxf {

std::vector<std::string> endRecordFiles(Model m, bool flows) {
  std::vector<std::string> f;
  if (m != Model::YZ)
    f.insert(f.end(), {"i_xz_t.out", "i_xz.out", "a_xz.out", "m_xz.out", "n_xz.out", "k_xz.out"});
  if (m != Model::XZ)
    f.insert(f.end(), {"i_yz_t.out", "i_yz.out", "a_yz.out", "m_yz.out", "n_yz.out", "k_yz.out"});
  if (m == Model::D3)
    f.insert(f.end(), {"i_xy_t.out", "i_xy.out", "a_xy.out", "m_xy.out", "n_xy.out", "k_xy.out",
                       "i_z045.out", "i_z135.out", "a_z045.out", "a_z135.out", "m_z045.out",
                       "m_z135.out", "n_z045.out", "n_z135.out", "k_z045.out", "k_z135.out"});
  f.push_back("mnt.out");
  if (flows) f.insert(f.end(), {"flow_t.out", "flow_f.out"});
  return f;
}

void OUTPUT(QxfState& s) {
  qx::PhaseTimers& T = s.ctl.timers;
  {
    qx::ScopedTimer t(T, "final_maps");
    FINAL_MAPS(s);
  }
  BALANCE_TABLES(s);
  SUMMARY(s);
  const bool pulse = s.set.WAVE_KIND != 0;
  const bool flows = pulse && s.set.DFT_ON > 0;
  if (!pulse) {
    qx::ScopedTimer t(T, "cw_far_field");
    CW_FAR_FIELD(s);
  } else if (flows) {
    FLOW_FILES(s);
  }
  std::vector<std::string> paths;
  for (const std::string& n : endRecordFiles(s.grid.model(), flows)) paths.push_back(s.path(n));
  qx::appendEndMarks(paths);
}

}  // namespace qxf
