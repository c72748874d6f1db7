// END_RECORDS: the end record " c" appended to the map files of the run's
// planes, in this order: the five xz files (x axis present), the five yz
// files (y axis present), and with both axes the five xy files and the
// diagonal files; "i_far.out" last in every kind of run.  "i_xy_f.out" and
// "i_xy_b.out" get none.
#include <string>
#include <vector>

#include "phases.h"
#include "report_records.h"

namespace qxb {

std::vector<std::string> endRecordFiles(const QxbState& s) {
  const char* prefixes[] = {"i_", "a_", "m_", "n_", "k_"};
  std::vector<std::string> names;
  const bool x = s.grid.DX_UM > 0, y = s.grid.DY_UM > 0;
  if (x)
    for (const char* p : prefixes) names.push_back(std::string(p) + "xz.out");
  if (y)
    for (const char* p : prefixes) names.push_back(std::string(p) + "yz.out");
  if (x && y) {
    for (const char* p : prefixes) names.push_back(std::string(p) + "xy.out");
    for (const char* p : prefixes) {
      names.push_back(std::string(p) + "z045.out");
      names.push_back(std::string(p) + "z135.out");
    }
  }
  names.push_back("i_far.out");
  return names;
}

void END_RECORDS(QxbState& s) {
  std::vector<std::string> paths;
  for (const std::string& n : endRecordFiles(s)) paths.push_back(s.path(n));
  qx::appendEndMarks(paths);
}

}  // namespace qxb
