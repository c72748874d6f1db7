// When a loop is worth a team of threads.
//
// Every parallel loop of the suite asks parallelWorth(work) in its `if`
// clause, with `work` the number of elements the whole loop touches (cells
// of a grid, entries of a matrix).  Loops below PARALLEL_MIN_WORK run on the
// calling thread: starting and joining a team costs more than such a loop,
// and far more on a loaded machine.  A loop gives the same result either way
// (its reductions, where they are not exact, are ordered by the caller).
#pragma once

namespace qx {

constexpr long PARALLEL_MIN_WORK = 16384;

constexpr bool parallelWorth(long long work) { return work >= PARALLEL_MIN_WORK; }

}  // namespace qx
