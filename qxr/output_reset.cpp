// Output reset: every output file that the run writes in pieces starts
// empty, and the map files of the planes the run does not write are
// removed (the three programs share the map names, so a run also clears
// the maps an earlier run of any of them left).  The planes follow the
// highest harmonic orders: an x-z run when MY <= 1, a y-z run when
// MY >= 2 and MX <= 1, a three-dimensional run otherwise.
#include "phases.h"
#include "platform.h"

namespace qxr {

namespace {

void empty(const QxrState& s, const std::string& name) { qx::platform::emptyFile(s.path(name)); }
void remove(const QxrState& s, const std::string& name) { qx::platform::deleteFile(s.path(name)); }

// Deletes the maps of the planes a two-dimensional run does not have and
// empties the five maps of its plane; `other` is the vertical plane it
// lacks ("yz" in an x-z run, "xz" in a y-z run).
void resetPlane(const QxrState& s, const char* plane, const char* other) {
  for (const char* p : {"m_", "n_", "k_", "i_", "a_"}) remove(s, std::string(p) + "xy.out");
  for (const char* p : {"m_", "n_", "k_", "i_", "a_"}) remove(s, std::string(p) + other + ".out");
  remove(s, "eps.out");
  for (const char* f : {"m_z045", "n_z045", "k_z045", "m_z135", "n_z135", "k_z135", "i_z045",
                        "a_z045", "i_z135", "a_z135"})
    remove(s, std::string(f) + ".out");
  for (const char* p : {"m_", "n_", "k_", "i_", "a_"}) empty(s, std::string(p) + plane + ".out");
  empty(s, "eps.out");
}

}  // namespace

void OUTPUT_RESET(QxrState& s) {
  empty(s, "qxr1.out");
  empty(s, "qxr2.out");
  empty(s, "i_far.out");
  if (s.harm.MY <= 1) {
    resetPlane(s, "xz", "yz");
  } else if (s.harm.MX <= 1) {
    resetPlane(s, "yz", "xz");
  } else {
    for (const char* p : {"m_", "n_", "k_", "i_", "a_"})
      for (const char* q : {"xy", "xz", "yz"}) empty(s, std::string(p) + q + ".out");
    empty(s, "eps.out");
    for (const char* f : {"i_z045", "i_z135", "a_z045", "a_z135", "m_z045", "m_z135", "n_z045",
                          "n_z135", "k_z045", "k_z135"})
      empty(s, std::string(f) + ".out");
  }
}

}  // namespace qxr
