// The run order of a program as a table of named phases, each run under a
// named wall-clock timer.
//
// A program lists its phases once, in run order; main, the tests and the
// benchmark run the same table (whole, or up to a named phase).  A phase
// returns Next to go on, or ToEnd to skip the phases that follow up to the
// first one marked `final` (the end stage, which still completes the
// output files).  The timers are the run's own accounting for benchmarks
// and tests; the report keeps only the timing lines its phases write.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <chrono>

namespace qx {

enum class PhaseStatus { Next, ToEnd };

// Accumulated elapsed seconds per name, in order of first use.
class PhaseTimers {
 public:
  void add(const std::string& name, double seconds);
  // Seconds under `name` (0 when it never ran).
  double seconds(const std::string& name) const;
  double total() const;
  struct Entry {
    std::string name;
    double seconds = 0;
    long calls = 0;
  };
  const std::vector<Entry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

// Times the enclosing scope under `name` (nested scopes count in both).
// Its own steady clock: the program's run clock is left alone.
class ScopedTimer {
 public:
  ScopedTimer(PhaseTimers& timers, const char* name)
      : timers_(timers), name_(name), t0_(std::chrono::steady_clock::now()) {}
  ~ScopedTimer() {
    timers_.add(name_,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count());
  }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

 private:
  PhaseTimers& timers_;
  const char* name_;
  std::chrono::steady_clock::time_point t0_;
};

template <class State>
struct Phase {
  const char* name;
  PhaseStatus (*run)(State&);
  bool final = false;  // runs even after a phase returned ToEnd
};

// Runs table[0..] in order, each under its timer, through the phase named
// `last` (all phases when last is null).  Returns ToEnd when a phase asked
// to skip to the end stage (the final phases within the range then ran).
// Throws std::logic_error when `last` names no phase of the table.
template <class State>
PhaseStatus runPhases(const std::vector<Phase<State>>& table, State& s, PhaseTimers& timers,
                      const char* last = nullptr);

// The same for the phases from the one named `first` (the first of the
// table when null) through the one named `last`: a test runs a stretch of
// the run on a state prepared by hand.
template <class State>
PhaseStatus runPhaseRange(const std::vector<Phase<State>>& table, State& s, PhaseTimers& timers,
                          const char* first, const char* last);

// Index of the phase named `name` in the table, or -1.
template <class State>
long phaseIndex(const std::vector<Phase<State>>& table, const std::string& name) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (name == table[i].name) return static_cast<long>(i);
  return -1;
}

}  // namespace qx

#include <stdexcept>

namespace qx {

namespace detail {
// Index of the named phase, or `fallback` for a null name.
template <class State>
long phaseBound(const std::vector<Phase<State>>& table, const char* name, long fallback) {
  if (!name) return fallback;
  const long i = phaseIndex(table, name);
  if (i < 0) throw std::logic_error(std::string("no phase named ") + name);
  return i;
}
}  // namespace detail

template <class State>
PhaseStatus runPhaseRange(const std::vector<Phase<State>>& table, State& s, PhaseTimers& timers,
                          const char* first, const char* last) {
  const long begin = detail::phaseBound(table, first, 0);
  const long end = detail::phaseBound(table, last, static_cast<long>(table.size()) - 1);
  PhaseStatus status = PhaseStatus::Next;
  for (long i = begin; i <= end; ++i) {
    const Phase<State>& p = table[static_cast<std::size_t>(i)];
    if (status == PhaseStatus::ToEnd && !p.final) continue;
    ScopedTimer t(timers, p.name);
    if (p.run(s) == PhaseStatus::ToEnd) status = PhaseStatus::ToEnd;
  }
  return status;
}

template <class State>
PhaseStatus runPhases(const std::vector<Phase<State>>& table, State& s, PhaseTimers& timers,
                      const char* last) {
  return runPhaseRange(table, s, timers, nullptr, last);
}

}  // namespace qx
