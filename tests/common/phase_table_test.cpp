// The phase table: run order, the skip to the final phase, stretches of the
// table and the timers of the phases.
#include "phase_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Context handed to each phase: `ran` collects one letter per executed phase, and `fail` must be
// set before the run to make `solve` return `ToEnd`.
struct Trace {
  std::vector<std::string> ran;
  bool fail = false;
};

// Each letter instantiates a separate function with the signature the table expects.
template <char C>
qx::PhaseStatus step(Trace& t) {
  t.ran.push_back(std::string(1, C));
  return qx::PhaseStatus::Next;
}

qx::PhaseStatus solve(Trace& t) {
  t.ran.push_back("s");
  return t.fail ? qx::PhaseStatus::ToEnd : qx::PhaseStatus::Next;
}

const std::vector<qx::Phase<Trace>>& table() {
  // Built once and shared by the tests, so per-run state belongs in `Trace`. The trailing `true`
  // marks END as the final phase, which still runs after `ToEnd`.
  static const std::vector<qx::Phase<Trace>> t = {
      {"A", step<'a'>}, {"SOLVE", solve}, {"B", step<'b'>}, {"END", step<'e'>, true}};
  return t;
}

std::string joined(const Trace& t) {
  std::string s;
  for (const std::string& r : t.ran) s += r;
  return s;
}

}  // namespace

TEST(PhaseTable, RunsEveryPhaseInOrderUnderItsTimer) {
  Trace t;
  qx::PhaseTimers timers;
  EXPECT_EQ(qx::runPhases(table(), t, timers), qx::PhaseStatus::Next);
  EXPECT_EQ(joined(t), "asbe");
  // ASSERT rather than EXPECT, because indexing `entries()[1]` below needs the entries to exist.
  ASSERT_EQ(timers.entries().size(), 4u);
  EXPECT_EQ(timers.entries()[1].name, "SOLVE");
  EXPECT_EQ(timers.entries()[1].calls, 1);
  EXPECT_GE(timers.seconds("END"), 0.0);
  EXPECT_EQ(timers.seconds("NONE"), 0.0);
}

TEST(PhaseTable, ToEndSkipsToTheFinalPhase) {
  Trace t;
  t.fail = true;
  qx::PhaseTimers timers;
  EXPECT_EQ(qx::runPhases(table(), t, timers), qx::PhaseStatus::ToEnd);
  EXPECT_EQ(joined(t), "ase");
  EXPECT_EQ(timers.seconds("B"), 0.0);
}

TEST(PhaseTable, RunsAStretchOfTheTable) {
  Trace t;
  qx::PhaseTimers timers;
  // The named last phase is included, and END does not run.
  qx::runPhases(table(), t, timers, "SOLVE");
  EXPECT_EQ(joined(t), "as");
  // The trace is not reset, so expected strings accumulate; `nullptr` runs through to the table's
  // end.
  qx::runPhaseRange(table(), t, timers, "B", nullptr);
  EXPECT_EQ(joined(t), "asbe");
  qx::runPhaseRange(table(), t, timers, "A", "A");
  EXPECT_EQ(joined(t), "asbea");
  // A ran in the first and third stretches, sharing one entry.
  EXPECT_EQ(timers.entries()[0].calls, 2);
  EXPECT_THROW(qx::runPhases(table(), t, timers, "C"), std::logic_error);
  EXPECT_THROW(qx::runPhaseRange(table(), t, timers, "C", nullptr), std::logic_error);
}
