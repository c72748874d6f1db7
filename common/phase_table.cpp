// Named timers of the phase tables.
#include "phase_table.h"

namespace qx {

void PhaseTimers::add(const std::string& name, double seconds) {
  // Updating the entry already there keeps names unique, so seconds() can stop at its first match.
  for (Entry& e : entries_) {
    if (e.name == name) {
      e.seconds += seconds;
      ++e.calls;
      return;
    }
  }
  entries_.push_back({name, seconds, 1});
}

double PhaseTimers::seconds(const std::string& name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return e.seconds;
  return 0;
}

double PhaseTimers::total() const {
  double t = 0;
  // Nested timers count twice, since an outer entry also holds the inner seconds.
  for (const Entry& e : entries_) t += e.seconds;
  return t;
}

}  // namespace qx
