// Start of the stepping stage: the summary "qxf1.out" emptied, the list
// of monitored materials (used and reported, ascending) and the title
// lines of the monitor table: one line on the console and in the report,
// one record in "mnt.out".  When "mnt.out" cannot be created the run ends
// with a message before any title is written.
#include <cstdio>
#include <string>

#include "input_error.h"
#include "phases.h"
#include "platform.h"
#include "report.h"

namespace qxf {

namespace {

// The model's faces as the titles name them.
std::vector<std::string> faceNames(Model m) {
  if (m == Model::XZ) return {"-x", "+x", "-z", "+z"};
  if (m == Model::YZ) return {"-y", "+y", "-z", "+z"};
  return {"-x", "+x", "-y", "+y", "-z", "+z"};
}

// Material number in two digits with a leading zero, "**" from 100 on.
std::string two(int m) {
  if (m < 0 || m > 99) return "**";
  char b[8];
  std::snprintf(b, sizeof b, "%02d", m);
  return b;
}

}  // namespace

std::string monitorConsoleTitle(Model m, const std::vector<int>& mons) {
  std::string s = "   Step  ";
  if (mons.empty()) {
    if (m == Model::XZ)
      s +=
          "Distance(um) Stability Region_En  Input_En Outflow_B       B_-x      B_+x      B_-z      B_+z ";
    else if (m == Model::YZ)
      s +=
          "Distance(um) Stability Region_En  Input_En Outflow_B       B_-y      B_+y      B_-z      B_+z ";
    else
      s +=
          "Distance(um) Stability Region_En  Input_En Outflow_B       B_-x      B_+x      B_-y      B_+y      B_-z B_+z ";
    return s;
  }
  if (m == Model::XZ)
    s +=
        "Distance(um) Stability Region_En  Input_En  Outflow_B      B_-x      B_+x      B_-z      B_+z";
  else if (m == Model::YZ)
    s +=
        "Distance(um) Stability Region_En  Input_En  Outflow_B      B_-y      B_+y      B_-z      B_+z";
  else
    s +=
        "Distance(um) Stability Region_En  Input_En  Outflow_B      B_-x      B_+x      B_-y      B_+y      B_-z B_+z";
  s += " ";
  for (int mat : mons) {
    s += m == Model::YZ ? " Absorbed M" : " Absorbed_M";
    s += two(mat);
    for (const std::string& f : faceNames(m)) s += "    M" + two(mat) + "_" + f;
  }
  return s;
}

std::string monitorFileTitle(Model m, const std::vector<int>& mons) {
  std::string s =
      "       Distance      Stability     Amp_Source  Region_Energy   Input_Energy      Outflow_B";
  for (const std::string& f : faceNames(m)) s += "   Outflow_B_" + f;
  if (mons.empty()) return s;
  if (m != Model::D3) s += " ";
  for (int mat : mons) {
    s += m == Model::YZ ? "    Absorbed M" : "    Absorbed_M";
    s += two(mat);
    for (const std::string& f : faceNames(m)) s += "  Inflow_M" + two(mat) + "_" + f;
  }
  return s;
}

qx::PhaseStatus MONITOR_START(QxfState& s) {
  const std::string sum = s.path("qxf1.out");
  std::FILE* f1 = std::fopen(sum.c_str(), "w");
  if (!f1) throw qx::RunTimeError("the summary file \"" + sum + "\" cannot be created");
  std::fclose(f1);

  const qx::Structure& st = s.media.st;
  Monitors& mo = s.mon;
  std::vector<int> mons;
  for (int m = 1; m <= st.NMAT; ++m)
    if (st.MAT_USED(m) == 1 && st.MAT_REP(m) == 1) {
      mons.push_back(m);
      mo.MONLIST(static_cast<long>(mons.size())) = static_cast<std::int8_t>(m);
    }
  mo.NMON = static_cast<int>(mons.size());

  const std::string mnt = s.path("mnt.out");
  // Every step appends its row to "mnt.out": a run without it cannot go on.
  std::FILE* f = std::fopen(mnt.c_str(), "w");
  if (!f)
    throw qx::RunTimeError(" *** run-time error: the monitor file \"" + mnt +
                           "\" cannot be created");
  const Model m = s.grid.model();
  s.report().line(monitorConsoleTitle(m, mons));
  const std::string rec = monitorFileTitle(m, mons) + "\n";
  std::fputs(rec.c_str(), f);
  std::fclose(f);
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
