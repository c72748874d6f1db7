// Output reset by the kind of run.  "qxb1.out" and "i_far.out" start empty
// in every run.  A three-dimensional run empties the 25 map files (planes
// xy, xz, yz, z045, z135 under the prefixes m_, n_, k_, i_, a_), and
// "i_xy_f.out" when it has at least three passes, "i_xy_b.out" when it has
// at least four (with fewer passes they are left as they are).  A
// two-dimensional run deletes the maps of the planes it lacks and both
// i_xy files, and empties the five maps of its own plane.
#include "phases.h"
#include "platform.h"

namespace qxb {

namespace {
const char* const PREFIXES[] = {"m_", "n_", "k_", "i_", "a_"};
const char* const PLANES[] = {"xy", "xz", "yz", "z045", "z135"};

void resetPlane(const QxbState& s, const std::string& own) {
  for (const char* p : PREFIXES)
    for (const char* q : PLANES)
      if (own != q) qx::platform::deleteFile(s.path(std::string(p) + q + ".out"));
  qx::platform::deleteFile(s.path("i_xy_f.out"));
  qx::platform::deleteFile(s.path("i_xy_b.out"));
  for (const char* p : PREFIXES) qx::platform::emptyFile(s.path(std::string(p) + own + ".out"));
}
}  // namespace

void OUTPUT_RESET(QxbState& s) {
  qx::platform::emptyFile(s.path("qxb1.out"));
  qx::platform::emptyFile(s.path("i_far.out"));
  switch (s.run.kind) {
    case RunKind::ThreeD:
      for (const char* p : PREFIXES)
        for (const char* q : PLANES) qx::platform::emptyFile(s.path(std::string(p) + q + ".out"));
      if (s.run.NPASS >= 3) qx::platform::emptyFile(s.path("i_xy_f.out"));
      if (s.run.NPASS >= 4) qx::platform::emptyFile(s.path("i_xy_b.out"));
      break;
    case RunKind::YZ: resetPlane(s, "yz"); break;
    case RunKind::XZ: resetPlane(s, "xz"); break;
  }
}

}  // namespace qxb
