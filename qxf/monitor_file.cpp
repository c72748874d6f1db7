// The rows of one time step: the monitor-table row on the console and in
// the report, and the row of the monitor file "mnt.out".
//
// Faces of the model: three-dimensional -x, +x, -y, +y, -z, +z (HIST
// columns 1..6), x-z -x, +x, -z, +z (1, 2, 5, 6), y-z -y, +y, -z, +z
// (3, 4, 5, 6).  A monitored material's group holds its absorbed power
// (column 0) and its inflows through the model's faces.
//
// Monitor-table row:
//   (I7,F10.4,4X,F10.6,1P,3E10.2,1X,<faces>E10.2)            no material
//   (I7,F10.4,4X,F10.6,1P,3E10.2,1X,6E10.2,1X,<n>(3X,7E10.2))  3-D
//   (I7,F10.4,4X,F10.6,1P,2E10.2,1X,E10.2,4E10.2,1X,<n>(3X,5E10.2))  2-D
//   step, distance, stability, region energy, source input, outflow, faces.
// "mnt.out" row:
//   (1P,12E15.6,<n>(1X,7E15.6))                                3-D
//   (1P,10E15.6[,1X,<n>(1X,5E15.6)])                           2-D
//   distance, stability, source amplitude, region energy, source input,
//   outflow, faces.
// The distance is the single-precision value of TNOW C0 / UM.
#include <cstdio>

#include "fortran_format.h"
#include "monitors.h"
#include "platform.h"

namespace qxf {

namespace {

const int* faceColumns(Model m) {
  static const int d3[6] = {1, 2, 3, 4, 5, 6}, xz[4] = {1, 2, 5, 6}, yz[4] = {3, 4, 5, 6};
  return m == Model::XZ ? xz : m == Model::YZ ? yz : d3;
}
int faceCount(Model m) { return m == Model::D3 ? 6 : 4; }

void addGroups(Model m, const MonitorRow& r, std::vector<qx::FValue>& v) {
  const std::size_t groups = r.MONAVG.size() / 7;
  for (std::size_t n = 0; n < groups; ++n) {
    const double* g = &r.MONAVG[7 * n];
    v.push_back(g[0]);
    for (int f = 0; f < faceCount(m); ++f) v.push_back(g[faceColumns(m)[f]]);
  }
}

}  // namespace

std::string monitorTableRow(Model m, const MonitorRow& r) {
  std::vector<qx::FValue> v = {
      r.J, static_cast<double>(static_cast<float>(r.D)), r.STAB, r.EREG, r.EIN, r.HIST[0]};
  for (int f = 0; f < faceCount(m); ++f) v.push_back(r.HIST[faceColumns(m)[f]]);
  const long groups = static_cast<long>(r.MONAVG.size() / 7);
  if (groups == 0)
    return qx::fformat(m == Model::D3 ? "(I7,F10.4,4X,F10.6,1P,3E10.2,1X,6E10.2)"
                                      : "(I7,F10.4,4X,F10.6,1P,3E10.2,1X,4E10.2)",
                       v);
  addGroups(m, r, v);
  if (m == Model::D3)
    return qx::fformat("(I7,F10.4,4X,F10.6,1P,3E10.2,1X,6E10.2,1X,<n>(3X,7E10.2))", v, {groups});
  return qx::fformat("(I7,F10.4,4X,F10.6,1P,2E10.2,1X,E10.2,4E10.2,1X,<n>(3X,5E10.2))", v,
                     {groups});
}

std::string monitorFileRow(Model m, const MonitorRow& r) {
  std::vector<qx::FValue> v = {
      static_cast<double>(static_cast<float>(r.D)), r.STAB, r.AMPIN, r.EREG, r.EIN, r.HIST[0]};
  for (int f = 0; f < faceCount(m); ++f) v.push_back(r.HIST[faceColumns(m)[f]]);
  const long groups = static_cast<long>(r.MONAVG.size() / 7);
  if (groups == 0) return qx::fformat(m == Model::D3 ? "(1P,12E15.6)" : "(1P,10E15.6)", v);
  addGroups(m, r, v);
  if (m == Model::D3) return qx::fformat("(1P,12E15.6,<n>(1X,7E15.6))", v, {groups});
  return qx::fformat("(1P,10E15.6,1X,<n>(1X,5E15.6))", v, {groups});
}

void appendMonitorRow(const std::string& path, const std::string& row) {
  std::FILE* f = qx::platform::openOldAppend(path);
  // A row that cannot be written is dropped; the run goes on.
  if (std::fwrite(row.data(), 1, row.size(), f) == row.size()) std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace qxf
