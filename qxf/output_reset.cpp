// Output files at run start, by the model's planes.
//
// IA_RESET deletes "mnt.out" and the two flow files, then empties the
// i_ and a_ maps and the frame files of the planes the model has and
// deletes those of the planes it lacks; MNK_RESET does the same for the
// m_, n_ and k_ maps.  An x-z run keeps the xz files, a y-z run the yz
// files, a three-dimensional run all five planes (the frame files exist
// for xy, xz and yz only).  The summary, "i_far.out" and "360far.out" are
// left to the result phase.
#include <string>
#include <vector>

#include "phases.h"
#include "platform.h"

namespace qxf {

std::vector<ResetAction> iaResetActions(Model m) {
  std::vector<ResetAction> a = {{"mnt.out", false}, {"flow_t.out", false}, {"flow_f.out", false}};
  auto del = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) a.push_back({n, false});
  };
  auto emp = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) a.push_back({n, true});
  };
  switch (m) {
    case Model::XZ:
      del({"i_xy_t.out", "i_xy.out", "a_xy.out", "i_yz_t.out", "i_yz.out", "a_yz.out", "i_z045.out",
           "a_z045.out", "i_z135.out", "a_z135.out"});
      emp({"i_xz_t.out", "i_xz.out", "a_xz.out"});
      break;
    case Model::YZ:
      del({"i_xy_t.out", "i_xy.out", "a_xy.out", "i_xz_t.out", "i_xz.out", "a_xz.out", "i_z045.out",
           "a_z045.out", "i_z135.out", "a_z135.out"});
      emp({"i_yz_t.out", "i_yz.out", "a_yz.out"});
      break;
    case Model::D3:
      emp({"i_xy_t.out", "i_xy.out", "a_xy.out", "i_xz_t.out", "i_xz.out", "a_xz.out", "i_yz_t.out",
           "i_yz.out", "a_yz.out", "i_z045.out", "i_z135.out", "a_z045.out", "a_z135.out"});
      break;
  }
  return a;
}

std::vector<ResetAction> mnkResetActions(Model m) {
  std::vector<ResetAction> a;
  auto del = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) a.push_back({n, false});
  };
  auto emp = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) a.push_back({n, true});
  };
  switch (m) {
    case Model::XZ:
      del({"m_xy.out", "m_yz.out", "n_xy.out", "n_yz.out", "k_xy.out", "k_yz.out", "m_z045.out",
           "n_z045.out", "k_z045.out", "m_z135.out", "n_z135.out", "k_z135.out"});
      emp({"m_xz.out", "n_xz.out", "k_xz.out"});
      break;
    case Model::YZ:
      del({"m_xy.out", "m_xz.out", "n_xy.out", "n_xz.out", "k_xy.out", "k_xz.out", "m_z045.out",
           "n_z045.out", "k_z045.out", "m_z135.out", "n_z135.out", "k_z135.out"});
      emp({"m_yz.out", "n_yz.out", "k_yz.out"});
      break;
    case Model::D3:
      emp({"m_xy.out", "m_xz.out", "m_yz.out", "m_z045.out", "m_z135.out", "n_xy.out", "n_xz.out",
           "n_yz.out", "n_z045.out", "n_z135.out", "k_xy.out", "k_xz.out", "k_yz.out", "k_z045.out",
           "k_z135.out"});
      break;
  }
  return a;
}

void applyResetActions(const QxfState& s, const std::vector<ResetAction>& actions) {
  for (const ResetAction& a : actions) {
    if (a.empty)
      qx::platform::emptyFile(s.path(a.name));
    else
      qx::platform::deleteFile(s.path(a.name));
  }
}

qx::PhaseStatus MNK_RESET(QxfState& s) {
  applyResetActions(s, mnkResetActions(s.grid.model()));
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
